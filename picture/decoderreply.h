// What the decoder process hands back to the program, in a memory file the
// program made and gave it: a header at its start, then the picture's rows,
// then what else was read (FITS keys, a maker note, a colour table). The
// EXIF step of a save writes its new file into a file the program made and
// replies only how that went. The rows start on a page of their own, so that the
// program maps them as they lie and the picture reaches it without a copy.
// When the memory file cannot grow (a limit on the size of files, which the
// decoder inherits), the same bytes go through a stream instead.
//
// The decoder is not trusted: a file it decoded may have taken it over. The
// program reads the reply only once the decoder has ended, seals the memory
// file before it looks at its size, and checks every figure in the reply,
// and every length against what remains of it, before it uses or allocates
// anything by it.
#ifndef KELVRIX_DECODERREPLY_H
#define KELVRIX_DECODERREPLY_H

#include "picture/exifstore.h"
#include "picture/picturereader.h"

#include <QByteArray>
#include <QImage>

#include <sys/resource.h>

#include <cstdint>
#include <vector>

struct stat;

// The decoder's exit status when the file changed while it was read.
constexpr int kDecoderExitChanged = 3;

// What the program asks of the decoder.
enum class DecoderTask {
    Picture,    // the picture and its maker note
    MakerNote,  // the maker note only
    Calibrate,  // how fast this machine opens the costliest pictures and stores EXIF
    StoreExif,  // the EXIF step of a save (exifstore.h)
};

// The descriptors the decoder's files are at: the file it reads and for
// StoreExif the file whose entries are kept (both opened by the decoder
// itself, by the paths it is given), the reply's memory file, and for
// StoreExif the socket the measurement block comes through and the new file
// (handed to it by the program with its command).
constexpr int kDecoderFileFd = 3;
constexpr int kDecoderReplyFd = 4;
constexpr int kDecoderKeepFromFd = 5;
constexpr int kDecoderBlockFd = 6;
constexpr int kDecoderOutFd = 9;
// Where the reply goes when the memory file cannot hold it (a limit on the
// size of the program's files): a socket the program reads as it comes.
constexpr int kDecoderStreamFd = 7;
// Where a decoder started ahead of its file reads the rest of its command
// (with the files it is handed, StoreExif's), and the most that command can
// be.
constexpr int kDecoderRequestFd = 8;
constexpr int kDecoderRequestLimit = 1 << 16;
// The soft processor limit (RLIMIT_CPU) that stops a decoder after so many
// seconds, under the hard one it inherited: a second short of that, so
// that the decoder is ended by SIGXCPU (its processor limit, as the
// program tells it) rather than killed at the hard limit.
constexpr rlim_t processorStop(rlim_t seconds, rlim_t hard)
{
    return hard == RLIM_INFINITY || seconds < hard ? seconds : hard > 1 ? hard - 1 : hard;
}
// How far a calibration made ahead of any open steps back for the
// program's own work (a nice value).
constexpr int kAheadNice = 10;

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
    // Calibrate: the processor time of opening the costliest picture the
    // program opens (at its kind's most pixels), and of the EXIF step of a
    // save for each MiB of the file.
    int64_t costliestNs = 0;
    int64_t storeNsPerMiB = 0;
    // StoreExif: what became of the file, and for NotWritten the errno of
    // the write that failed.
    ExifStored stored = ExifStored::Failed;
    int storeError = 0;
    // StoreExif: what became of the entries of the file they are kept from,
    // and for Unreadable the errno that tells why.
    EntriesKept kept = EntriesKept::Kept;
    int keptError = 0;
    // Picture: the opened file's print; StoreExif: the new file's, once
    // stored (exifstore.h).
    EntriesPrint print;
};

// The reply's layout, the same in the memory file and in the stream: this
// header at 0 (the rest of its page zeros), the rows from kReplyRowsAt,
// then the extras at extraAt. A reply without a picture has no rows.
// Figures are in this machine's order: both ends run on it.
constexpr int64_t kReplyRowsAt = 4096;
struct ReplyHeader {
    char magic[8];
    int64_t status;  // ImageFileRead::Status
    int64_t stored;  // ExifStored
    int64_t width;
    int64_t height;
    int64_t format;        // QImage::Format
    int64_t bytesPerLine;  // as QImage lays its rows out for itself
    int64_t rowBytes;      // bytesPerLine * height
    int64_t extraAt;       // kReplyRowsAt + rowBytes
    int64_t extraBytes;    // to the end of the reply
    int64_t maxPixels;
    int64_t calibrationNs;
    int64_t calibrationStartNs;
    int64_t calibrationWork;
    int64_t baselineBytes;
    int64_t costliestNs;
    int64_t storeNsPerMiB;
    int64_t storeError;
    int64_t kept;        // EntriesKept
    int64_t keptError;
    int64_t printBytes;  // EntriesPrint
    int64_t printCrc;
};

// The most bytes a reply can have: its rows and extras together stay within
// the memory budget (picturebudget.h), as the decoder's memory does. A
// stream longer than this is not read on.
int64_t replyStreamLimit();

// Whether a file stands as it stood (its size and times): one that changed
// between the two looks is not decoded.
bool fileUnchanged(const struct stat& before, const struct stat& after);

// The resident memory of the process whose statm file (/proc/<pid>/statm)
// is open at fd; 0 when it cannot be read.
int64_t residentBytes(int statm);

// The decoder's side: the memory file it writes its reply into, and the
// stream it writes it to instead when the memory file refuses to grow
// (EFBIG); -1 for no stream. The memory file then holds no header.
class ReplyWriter {
public:
    ReplyWriter(int memfd, int streamFd);
    ~ReplyWriter();
    ReplyWriter(const ReplyWriter&) = delete;
    ReplyWriter& operator=(const ReplyWriter&) = delete;
    // A picture whose rows lie in the memory file, or on the heap when the
    // reply goes to the stream; null when it cannot be made. One picture a
    // reply: a second call gives one of the heap.
    QImage picture(QSize size, QImage::Format format);
    // Writes the reply; a picture not made by picture() is copied in.
    bool write(const DecoderReply& reply);

private:
    bool mappable() const;
    uchar* mapRows(QSize size, QImage::Format format);
    void streamIfTooLarge(int error);
    bool writeMemory(const ReplyHeader& header, const QImage& rows, const std::vector<QByteArray>& extras);
    bool writeStream(const ReplyHeader& header, const QImage& rows, const std::vector<QByteArray>& extras);

    int m_memfd;
    int m_streamFd;
    bool m_streaming = false;
    uchar* m_rows = nullptr;
    int64_t m_rowBytes = 0;
};

// The program's side, for a decoder that ended well: false (logged) when
// the reply is malformed. readReply seals the memory file the program made
// (with MFD_ALLOW_SEALING) against any change, and the picture maps its
// rows; readReplyBytes reads the stream's bytes, and the picture holds them
// and shows its rows where they lie (read-only: drawing on it, or giving an
// indexed one its colours, copies them).
bool readReply(int memfd, DecoderReply& reply);
bool readReplyBytes(const QByteArray& stream, DecoderReply& reply);

#endif
