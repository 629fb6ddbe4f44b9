/*
 * Serializes PDF objects into a byte array owned by the caller. Objects hands out object numbers
 * with reserve(), records each object's byte offset when begin() writes its header, and finish()
 * turns those offsets into the cross reference table and trailer. Stream bodies go through
 * deflate(), which gives back nothing when packing is off or compression fails, so the raw data is
 * stored instead. Numbers are formatted by hand, with digits written backwards into a stack
 * buffer, no locale and no trailing zeros.
 */
#include "PdfObjects.h"

#include <libdeflate.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace ovantis::report::pdf {

QByteArray deflate(const QByteArray& data, Packing packing)
{
    if (packing == Packing::None)
        return QByteArray();
    // one compressor per thread, kept for every later stream: it holds the match finder's tables
    struct Compressor
    {
        // Level 1. If allocation returns null, every call on this thread returns empty, so its
        // streams are stored uncompressed.
        libdeflate_compressor* c = libdeflate_alloc_compressor(1);
        ~Compressor() { libdeflate_free_compressor(c); }
    };
    thread_local Compressor compressor;
    if (!compressor.c)
        return QByteArray();
    // The buffer is sized to libdeflate's worst case for this input, and truncate() trims it to
    // the bytes actually written.
    QByteArray out(qsizetype(libdeflate_zlib_compress_bound(compressor.c, size_t(data.size()))),
                   Qt::Uninitialized);
    const size_t written = libdeflate_zlib_compress(
        compressor.c, data.constData(), size_t(data.size()), out.data(), size_t(out.size()));
    if (written == 0)
        return QByteArray();
    out.truncate(qsizetype(written));
    return out;
}

namespace {

// Writes the decimal digits of u backwards, ending before end; returns the first.
char* digitsBefore(char* end, quint64 u)
{
    do {
        *--end = char('0' + u % 10);
        u /= 10;
    } while (u);
    return end;
}

} // namespace

void appendInt(QByteArray& out, qint64 v)
{
    char buf[24];
    char* end = buf + sizeof buf;
    // Negating through quint64 keeps the minimum qint64 exact: -9223372036854775808 becomes
    // 9223372036854775808 without overflow.
    char* p = digitsBefore(end, v < 0 ? 0 - quint64(v) : quint64(v));
    if (v < 0)
        *--p = '-';
    out.append(p, end - p);
}

char* writeNumber(char* out, double v, int decimals)
{
    static constexpr qint64 Scale[] = {1, 10, 100, 1000, 10000, 100000};
    decimals = std::clamp(decimals, 0, 5);
    // Non-finite or huge values are written as 0, which also keeps the scaled value inside qint64.
    if (!std::isfinite(v) || std::abs(v) > 1e12)
        v = 0;
    // Example: v = -1.2345 with 2 decimals gives scaled -123, magnitude 123 and frac 23, written
    // as "-1.23".
    const qint64 scaled = qint64(std::llround(v * double(Scale[decimals])));
    const quint64 magnitude = scaled < 0 ? 0 - quint64(scaled) : quint64(scaled);
    quint64 frac = magnitude % quint64(Scale[decimals]);
    // written backwards, then moved to out
    char buf[NumberChars];
    char* end = buf + sizeof buf;
    char* p = end;
    if (frac != 0) {
        int digits = decimals;
        // Trailing zeros of the fraction are dropped: 1.50 gives frac 50, then 5 with one digit,
        // written "1.5". A frac of 0 writes no point at all.
        while (frac % 10 == 0) {
            frac /= 10;
            --digits;
        }
        for (int i = 0; i < digits; ++i) {
            *--p = char('0' + frac % 10);
            frac /= 10;
        }
        *--p = '.';
    }
    p = digitsBefore(p, magnitude / quint64(Scale[decimals]));
    if (scaled < 0)
        *--p = '-';
    memcpy(out, p, size_t(end - p));
    return out + (end - p);
}

void appendNumber(QByteArray& out, double v, int decimals)
{
    char buf[NumberChars];
    out.append(buf, writeNumber(buf, v, decimals) - buf);
}

QByteArray textString(const QString& s)
{
    QByteArray out("<FEFF");
    static const char hex[] = "0123456789ABCDEF";
    for (QChar c : s) {
        // Each UTF-16 code unit becomes four hex digits, so surrogate pairs pass through as two
        // units, as UTF-16BE expects.
        const ushort u = c.unicode();
        out.append(hex[u >> 12])
            .append(hex[(u >> 8) & 15])
            .append(hex[(u >> 4) & 15])
            .append(hex[u & 15]);
    }
    out.append('>');
    return out;
}

QByteArray nameOf(const QString& s)
{
    QByteArray out;
    for (QChar c : s)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out.append(char(c.unicode()));
    // If every character is filtered out, the name falls back to "Font" so it is never empty.
    return out.isEmpty() ? QByteArray("Font") : out;
}

Objects::Objects(QByteArray& o) : out(o) {}

int Objects::reserve()
{
    // An offset of -1 marks a number reserved but not yet written. Slot 0 is the free head entry
    // set up by m_offsets{0}, so object numbers start at 1.
    m_offsets.push_back(-1);
    return int(m_offsets.size()) - 1;
}

void Objects::begin(int n)
{
    // The offset is taken before the header, so the xref entry points at "n 0 obj".
    m_offsets[size_t(n)] = out.size();
    appendInt(out, n);
    out.append(" 0 obj\n");
}

void Objects::end()
{
    out.append("\nendobj\n");
}

void Objects::stream(int n, const QByteArray& entries, const QByteArray& data, Packing packing)
{
    const QByteArray packed = deflate(data, packing);
    const bool packedOk = !packed.isNull();
    // A null packed result means data is written as it is, without /Filter, and /Length counts the
    // bytes actually stored.
    const QByteArray& body = packedOk ? packed : data;
    begin(n);
    out.append("<<");
    out.append(entries);
    if (packedOk)
        out.append("/Filter/FlateDecode");
    out.append("/Length ");
    appendInt(out, body.size());
    out.append(">>\nstream\n");
    out.append(body);
    out.append("\nendstream");
    end();
}

void Objects::finish(int catalog, int info)
{
    const qint64 xref = out.size();
    out.append("xref\n0 ");
    appendInt(out, qint64(m_offsets.size()));
    out.append("\n0000000000 65535 f \n");
    char line[40];
    for (size_t i = 1; i < m_offsets.size(); ++i) {
        // an object reserved but never written is marked free
        if (m_offsets[i] < 0)
            std::snprintf(line, sizeof line, "%010d 00000 f \n", 0);
        else
            std::snprintf(line, sizeof line, "%010lld 00000 n \n",
                          static_cast<long long>(m_offsets[i]));
        // Each xref entry is exactly 20 bytes, including the space and newline, so only those are
        // appended and snprintf's terminating zero is left out.
        out.append(line, 20);
    }
    out.append("trailer\n<</Size ");
    appendInt(out, qint64(m_offsets.size()));
    out.append("/Root ");
    appendInt(out, catalog);
    out.append(" 0 R/Info ");
    appendInt(out, info);
    out.append(" 0 R>>\nstartxref\n");
    // startxref gives the byte offset of the xref keyword, captured before the table was written.
    appendInt(out, xref);
    out.append("\n%%EOF\n");
}

} // namespace ovantis::report::pdf
