#pragma once
// The object layer of the PDF writer: numbered objects, streams (Flate compressed), the cross
// reference table, and numbers written the way content streams want them.

#include <QByteArray>
#include <QString>

#include <vector>

namespace ovantis::report::pdf {

// How streams are compressed, chosen by measurement on the complete report (24 pages): zlib
// level 1. Page contents and Unicode maps: 69 KB against 61 KB at the default level 6, in a
// third less time; font subsets (338 KB): 226 KB against 213 KB at level 6 in less than half
// the time. Huffman coding alone (278 KB) saved only a fifth of the font subsets' time.
enum class Packing
{
    None,
    Fast,    // level 1
    Huffman, // entropy coding only
};

QByteArray deflate(const QByteArray& data, Packing packing = Packing::Fast);

// Appends v with at most `decimals` digits after the point, without trailing zeros.
void appendNumber(QByteArray& out, double v, int decimals = 2);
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
