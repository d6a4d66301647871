// A FITS file held in memory, as its headers declare it, checked before the
// FITS library is handed any of it. The headers are read as text: the
// picture must be a two- or three-axis image (further axes of length 1 only),
// its scaling keys finite numbers, and its data within the file; a file that
// fails is never opened by the library. A plain file is opened by the library
// on the caller's bytes, which it only reads; one whose last block a writer
// cut short, on a copy of its image filled out with zeros. A gzip-compressed
// file is inflated by this class front to back: of what comes before the
// image only the headers are read, the image's header and data are held for
// the library (the fill of a last block made up too), and the rest is
// inflated only to check the file against its trailers. The file's bytes
// must outlive the object. One object per file and thread.
#ifndef KELVRIX_FITSFILE_H
#define KELVRIX_FITSFILE_H

#include "picture/fitskeys.h"

#include <QString>

#include <cstdint>
#include <memory>

// The FITS library's text for a status; its message stack is emptied.
QString fitsStatusText(int status);

// The image a FITS file holds: the primary one, or the first image extension
// with data when the primary has none.
struct FitsImage {
    int hdu = 0;  // 1 for the primary
    int bitpix = 0;
    int64_t width = 0;
    int64_t height = 0;
    int64_t planes = 0;   // 1 for a two-axis image
    double scale = 1.0;   // BSCALE
    double zero = 0.0;    // BZERO
    bool hasRange = false;  // DATAMIN and DATAMAX, finite and in order
    double dataMin = 0.0;
    double dataMax = 0.0;
    FitsKeys keys;        // what the header tells of the capture
    int64_t samples() const { return width * height * planes; }
    int64_t bytesPerSample() const { return (bitpix < 0 ? -bitpix : bitpix) / 8; }
    // 16-bit samples stored with the unsigned offset (BZERO 32768, BSCALE 1).
    bool unsigned16() const { return bitpix == 16 && scale == 1.0 && zero == 32768.0; }
};

class FitsFile {
public:
    enum Status { Ok, Unreadable, TooLarge };

    // byteLimit: the most bytes a header may take, a compressed file may
    // inflate to, and open() may hold.
    explicit FitsFile(int64_t byteLimit);
    ~FitsFile();
    FitsFile(const FitsFile&) = delete;
    FitsFile& operator=(const FitsFile&) = delete;

    // True when the file's first card is "SIMPLE  =" (gzip-compressed or not).
    static bool hasFitsContent(const char* bytes, int64_t size);

    // Reads the headers of the size bytes at bytes, the whole file (of a
    // compressed file only as far as they go), and picks the image. No call
    // of the FITS library. name is the file's, for the log only.
    Status scan(const char* bytes, int64_t size, const QString& name);
    const FitsImage& image() const;
    bool compressed() const;

    // The memory open() takes for a scanned compressed file, or a plain one
    // cut short in its last block (the image's header and data); 0 for other
    // plain files, which the library reads where they lie.
    int64_t memoryHeld() const;

    // Opens the scanned file in the FITS library at its image; a compressed
    // file is inflated to its end first. False, reported, when the data is
    // not all there, a compressed member is damaged or does not match its
    // trailer, the file inflates beyond the byte limit, an HDU as the
    // library reckons it runs past the end of the file, or the library
    // refuses.
    bool open();
    // count samples from sample first (0-based, planes one after the other)
    // as the library's data type; with scaled set, BSCALE and BZERO applied
    // and undefined samples set to *nullValue when given, else the stored
    // values bit for bit.
    bool read(int type, int64_t first, int64_t count, void* out, bool scaled, const void* nullValue = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

#endif
