#pragma once
// The object layer of the PDF writer: numbered objects, streams (Flate compressed), the cross
// reference table, and numbers written the way content streams want them.

#include <QByteArray>
#include <QString>

#include <vector>

namespace ovantis::report::pdf {

// zlib level of every compressed stream. Measured on the complete report (24 pages): level 1
// is several times faster than the default 6 and the file only a little larger.
constexpr int DeflateLevel = 1;

QByteArray deflate(const QByteArray& data, int level = DeflateLevel);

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
    // A stream object: dictionary entries (without << >>), data compressed when asked.
    void stream(int n, const QByteArray& entries, const QByteArray& data, bool compress = true);
    // Cross reference table and trailer.
    void finish(int catalog, int info);

    QByteArray& out;

private:
    std::vector<qint64> m_offsets{0};
};

} // namespace ovantis::report::pdf
