#pragma once
// The object layer of the PDF writer: numbered objects, streams (Flate compressed), the cross
// reference table, and numbers written the way content streams want them.

#include <QByteArray>
#include <QString>

#include <vector>

namespace ovantis::report::pdf {

// Streams are zlib streams made by libdeflate at level 1, chosen by measurement on the complete
// report (24 pages, callgrind): page contents and Unicode maps (278 KB) become 64 KB, font
// subsets (338 KB) 220 KB, in 24 M instructions; zlib took 54 M at its level 1 for 297 KB in
// all (and 93 M at level 6 for 273 KB). Reusing one zlib stream saved nothing, nor did a smaller
// window for small streams; Huffman coding alone made the page contents twice as large.
enum class Packing
{
    None,
    Fast,
};

// Empty when packing is None or compression failed (the data is then stored as it is).
QByteArray deflate(const QByteArray& data, Packing packing = Packing::Fast);

// Appends v with at most `decimals` digits after the point, without trailing zeros.
void appendNumber(QByteArray& out, double v, int decimals = 2);
// Writes v as appendNumber() does at p (room for NumberChars); returns the end.
constexpr int NumberChars = 24;
char* writeNumber(char* p, double v, int decimals = 2);
void appendInt(QByteArray& out, qint64 v);
// A string as a PDF text string (UTF-16BE with byte order mark in hex).
QByteArray textString(const QString& s);
// A name made of letters and digits only (font names).
QByteArray nameOf(const QString& s);

class Objects
{
public:
    explicit Objects(QByteArray& out);

    int reserve();
    // Starts object n ("n 0 obj"); the caller writes its body, then end().
    void begin(int n);
    void end();
    // A stream object: dictionary entries (without << >>), data compressed as asked.
    void stream(int n, const QByteArray& entries, const QByteArray& data,
                Packing packing = Packing::Fast);
    // Cross reference table and trailer.
    void finish(int catalog, int info);

    QByteArray& out;

private:
    std::vector<qint64> m_offsets{0};
};

} // namespace ovantis::report::pdf
