// What the decoder process hands back to the program, in a memory file the
// program made and gave it: a header at its start, then the picture's rows,
// then what else was read (FITS keys, a maker note, a colour table) as a
// data stream. The rows start on a page of their own, so that the program
// maps them as they lie and the picture reaches it without a copy.
//
// The program reads the reply only once the decoder has ended, and checks
// every size and offset in it against the memory file's own size before it
// maps anything.
#ifndef KELVRIX_DECODERREPLY_H
#define KELVRIX_DECODERREPLY_H

#include "picture/exifstore.h"
#include "picture/picturereader.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>

struct stat;

// The decoder's exit status when the file changed while it was read.
constexpr int kDecoderExitChanged = 3;

// What the program asks of the decoder.
enum class DecoderTask {
    Picture,    // the picture and its maker note
    MakerNote,  // the maker note only
    Calibrate,  // how fast this machine decodes a JPEG, and the decoder's own memory
    StoreExif,  // the EXIF step of a save (exifstore.h)
};

// The descriptors the decoder finds its files at: the file it reads, the
// reply's memory file, and for StoreExif the file whose entries are kept
// (empty when none) and the measurement block.
constexpr int kDecoderFileFd = 3;
constexpr int kDecoderReplyFd = 4;
constexpr int kDecoderKeepFromFd = 5;
constexpr int kDecoderBlockFd = 6;

struct DecoderReply {
    ImageFileRead picture;
    QByteArray makerNote;  // the EXIF maker note's bytes; empty for none
    // Calibrate: the processor time of one open of a reference JPEG whose
    // work (jpegscans.h) is calibrationWork, the processor time the decoder
    // took to start, and its resident memory before it decodes anything.
    int64_t calibrationNs = 0;
    int64_t calibrationStartNs = 0;
    int64_t calibrationWork = 0;
    int64_t baselineBytes = 0;
    // StoreExif: what became of the file, and the file made.
    ExifStored stored = ExifStored::Failed;
    QByteArray file;
};

// Whether a file stands as it stood (its size and times): one that changed
// between the two looks is not decoded.
bool fileUnchanged(const struct stat& before, const struct stat& after);

// The resident memory of the process whose statm file (/proc/<pid>/statm)
// is open at fd; 0 when it cannot be read.
int64_t residentBytes(int statm);

// The decoder's side: the memory file it writes its reply into.
class ReplyWriter {
public:
    explicit ReplyWriter(int fd);
    ~ReplyWriter();
    ReplyWriter(const ReplyWriter&) = delete;
    ReplyWriter& operator=(const ReplyWriter&) = delete;
    // A picture whose rows lie in the memory file; null when it cannot be
    // made. One picture a reply: a second call gives one of the heap.
    QImage picture(QSize size, QImage::Format format);
    // Writes the reply; a picture not made by picture() is copied in.
    bool write(const DecoderReply& reply);

private:
    int m_fd;
    uchar* m_rows = nullptr;
    int64_t m_rowBytes = 0;
};

// The program's side: the reply in the memory file of a decoder that ended
// well; false when it is malformed. The picture maps the file's rows.
bool readReply(int fd, DecoderReply& reply);

#endif
