// Builds measurement blocks byte by byte from the published layout, apart
// from the program's writer, so that tests can compare the two.
#ifndef KELVRIX_TESTS_EXIFBYTES_H
#define KELVRIX_TESTS_EXIFBYTES_H

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QPoint>
#include <QString>
#include <QtEndian>

#include <cstring>

class Bytes {
public:
    Bytes& i32(qint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m.append(b, 4);
        return *this;
    }
    Bytes& u8(int v)
    {
        m.append(static_cast<char>(v));
        return *this;
    }
    Bytes& real(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        m.append(b, 8);
        return *this;
    }
    Bytes& pt(int x, int y) { return i32(x).i32(y); }
    Bytes& zeros(int n)
    {
        m.append(QByteArray(n, '\0'));
        return *this;
    }
    // UTF-16 little-endian units and the closing zero unit.
    Bytes& units(const QString& s)
    {
        for (const QChar c : s)
            u8(c.unicode() & 0xFF).u8(c.unicode() >> 8);
        return u8(0).u8(0);
    }
    Bytes& raw(const QByteArray& b)
    {
        m.append(b);
        return *this;
    }
    QByteArray bytes() const { return m; }

private:
    QByteArray m;
};

inline QByteArray guidMakerNoteBytes()
{
    return QByteArray::fromHex("0d78f9549a0ac04988881fe8e570874a");
}

inline QByteArray guidLayerBytes()
{
    return QByteArray::fromHex("e102a12ecf6bae4f90a77208805eade6");
}

// A 197-byte record header; the second point and the label as the layout
// says for the code (callers pass them already chosen).
inline Bytes recordHeader(int length, int code, QPoint p1, QPoint p2, int pen, qint32 color, int subKind,
                          QPoint label, bool text = false)
{
    Bytes b;
    b.i32(length).i32(code).pt(p1.x(), p1.y()).pt(p2.x(), p2.y()).i32(text ? 0 : 1).i32(0).i32(pen).i32(1)
        .i32(color).zeros(16).u8(subKind).pt(label.x(), label.y()).zeros(128);
    return b;
}

// A whole block: signatures, MD5 of the length field and the body, length
// field, body header with count records, and the records.
inline QByteArray makeBlock(double resolution, int count, const QList<QByteArray>& records)
{
    Bytes body;
    body.i32(1).i32(-1).i32(0).real(resolution).i32(count).i32(1).zeros(128);
    for (const QByteArray& r : records)
        body.raw(r);
    Bytes covered;
    covered.i32(body.bytes().size() + 36).raw(body.bytes());
    Bytes block;
    block.raw(guidMakerNoteBytes()).raw(guidLayerBytes())
        .raw(QCryptographicHash::hash(covered.bytes(), QCryptographicHash::Md5)).raw(covered.bytes());
    return block.bytes();
}

inline QByteArray makeBlock(double resolution, const QList<QByteArray>& records)
{
    return makeBlock(resolution, records.size(), records);
}

#endif
