/*
 * Collects the glyphs a PDF document draws and writes them as embedded fonts. A process-wide
 * cache, guarded by a mutex, holds one FontFace per family and style. A FontFace either maps a
 * TrueType file that matches Qt's own tables and cuts subset fonts from it, or makes and keeps
 * Type 3 glyph procedures from Qt's outlines at 1000 units per em. DocumentFonts maps raw fonts to
 * faces (faceOf), gives each drawn glyph a code in a document font (glyph) and records the text
 * behind each code (mapText). At the end, write emits the font, descriptor, program and ToUnicode
 * objects and returns the font object numbers in the order of the codes' font indexes.
 */
#include "PdfFont.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QPainterPath>
#include <QtEndian>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace ovantis::report::pdf {

namespace {

// Big-endian readers; every caller checks the bounds before reading.
quint16 u16(const uchar* p)
{
    return quint16((p[0] << 8) | p[1]);
}
qint16 s16(const uchar* p)
{
    return qint16(u16(p));
}
quint32 u32(const uchar* p)
{
    return qFromBigEndian<quint32>(p);
}
// The put forms overwrite bytes already present and need room at that offset; the append forms
// grow the array.
void put16(QByteArray& b, qsizetype at, quint16 v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xff);
}
void put32(QByteArray& b, qsizetype at, quint32 v)
{
    b[at] = char(v >> 24);
    b[at + 1] = char((v >> 16) & 0xff);
    b[at + 2] = char((v >> 8) & 0xff);
    b[at + 3] = char(v & 0xff);
}
void append16(QByteArray& b, quint16 v)
{
    const char bytes[2] = {char(v >> 8), char(v & 0xff)};
    b.append(bytes, 2);
}
void append32(QByteArray& b, quint32 v)
{
    const char bytes[4] = {char(v >> 24), char((v >> 16) & 0xff), char((v >> 8) & 0xff),
                           char(v & 0xff)};
    b.append(bytes, 4);
}

// The sum of the big-endian words of t, padded with zeros to a whole word.
quint32 tableChecksum(QByteArrayView t)
{
    // For the 5 bytes 00 00 00 01 02 the sum is 1 + 0x02000000: the last byte starts a zero-padded
    // word.
    quint32 sum = 0;
    const auto* p = reinterpret_cast<const uchar*>(t.data());
    const qsizetype n = t.size();
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4)
        sum += u32(p + i);
    if (i < n) {
        uchar last[4] = {0, 0, 0, 0};
        for (qsizetype k = 0; i + k < n; ++k)
            last[k] = p[i + k];
        sum += u32(last);
    }
    return sum;
}

// Packs four characters into one big-endian word, as a table directory stores tags, so map order
// by key is tag order.
constexpr quint32 tag(const char* t)
{
    return (quint32(uchar(t[0])) << 24) | (quint32(uchar(t[1])) << 16) |
           (quint32(uchar(t[2])) << 8) | quint32(uchar(t[3]));
}

// composite glyph flags
constexpr quint16 ArgsAreWords = 0x0001;
// Component flags of a composite glyph; subset steps over each component's arguments and transform
// with them.
constexpr quint16 HaveScale = 0x0008;
constexpr quint16 MoreComponents = 0x0020;
constexpr quint16 HaveXYScale = 0x0040;
constexpr quint16 HaveTwoByTwo = 0x0080;

} // namespace

// A face as the process knows it: either a TrueType file mapped read-only (outlines copied into
// subsets) or, for any other face, Type 3 glyph procedures made from Qt's outlines and kept.
class FontFace
{
public:
    QString baseName;
    int unitsPerEm = 1000;
    // These defaults stand until openTrueType or loadFace sets the real values.
    QRectF bbox; // 1/1000 em, y up
    double ascent = 800, descent = -200, capHeight = 700;
    bool trueType = false;

    // TrueType file
    QFile file;
    // The mapping belongs to file, and every Table pointer points into it, so they stay valid only
    // while this face and its open file live.
    const uchar* data = nullptr;
    qint64 size = 0;
    struct Table
    {
        const uchar* at = nullptr;
        quint32 length = 0;
    };
    std::map<quint32, Table> tables;
    Table hmtx, loca, glyf; // looked up once: every glyph needs them
    int numGlyphs = 0;
    int numberOfHMetrics = 0;
    bool longLoca = false;

    // Type 3: glyph procedures at 1000 units per em, kept once made
    QMutex type3Lock;
    QHash<quint32, QByteArray> procs;
    QHash<quint32, double> type3Widths;

    // An absent table comes back with a null pointer and length 0.
    Table table(quint32 t) const
    {
        const auto it = tables.find(t);
        return it == tables.end() ? Table() : it->second;
    }

    // Glyphs past the long metrics share the last stored advance. In 1/1000 em: an advance of 1024
    // at 2048 units per em gives 500.
    double advance(quint32 glyph) const
    {
        if (numberOfHMetrics <= 0)
            return 0;
        const quint32 i = std::min<quint32>(glyph, quint32(numberOfHMetrics - 1));
        if ((i + 1) * 4 > hmtx.length)
            return 0;
        return u16(hmtx.at + i * 4) * 1000.0 / unitsPerEm;
    }

    // The glyph's outline bytes inside the file (empty for blanks and glyphs out of range).
    QByteArrayView glyphBytes(quint32 glyph) const
    {
        // Glyph n needs loca entries n and n + 1. Short loca stores offsets halved, so entries 10
        // and 30 give bytes 20 to 60 of glyf.
        if (glyph >= quint32(numGlyphs))
            return {};
        quint32 from, to;
        if (longLoca) {
            if ((glyph + 2) * 4 > loca.length)
                return {};
            from = u32(loca.at + glyph * 4);
            to = u32(loca.at + glyph * 4 + 4);
        } else {
            if ((glyph + 2) * 2 > loca.length)
                return {};
            from = quint32(u16(loca.at + glyph * 2)) * 2;
            to = quint32(u16(loca.at + glyph * 2 + 2)) * 2;
        }
        // Equal entries mark a glyph without outline, such as a space.
        if (to <= from || to > glyf.length)
            return {};
        return QByteArrayView(reinterpret_cast<const char*>(glyf.at + from), to - from);
    }

    // Reads the face at index inside a font file (a collection holds several).
    bool openTrueType(const QString& path, int index, const QRawFont& raw)
    {
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        size = file.size();
        // The whole file is mapped; a file of 12 bytes or less is refused before any header is
        // read.
        data = size > 12 ? file.map(0, size) : nullptr;
        if (!data)
            return false;
        qint64 offset = 0;
        // A collection header holds the face count at byte 8 and one offset per face from byte 12.
        if (u32(data) == tag("ttcf")) {
            const quint32 count = u32(data + 8);
            if (index < 0 || quint32(index) >= count || 12 + 4 * qint64(count) > size)
                return false;
            offset = u32(data + 12 + 4 * index);
        } else if (index != 0) {
            return false;
        }
        if (offset + 12 > size)
            return false;
        const quint32 version = u32(data + offset);
        if (version != 0x00010000 && version != tag("true"))
            return false; // CFF outlines: Type 3
        const int count = u16(data + offset + 4);
        if (offset + 12 + 16 * qint64(count) > size)
            return false;
        // Each directory record is 16 bytes (tag, checksum, offset, length); a table reaching past
        // the file end refuses the whole file.
        for (int i = 0; i < count; ++i) {
            const uchar* r = data + offset + 12 + 16 * i;
            const quint32 at = u32(r + 8), length = u32(r + 12);
            if (qint64(at) + length > size)
                return false;
            tables[u32(r)] = Table{data + at, length};
        }
        const Table head = table(tag("head")), hhea = table(tag("hhea")), maxp = table(tag("maxp"));
        // These minimum sizes cover every field read from head, hhea and maxp below.
        if (head.length < 54 || hhea.length < 36 || maxp.length < 6 || !table(tag("loca")).at ||
            !table(tag("glyf")).at || !table(tag("hmtx")).at)
            return false;
        // the same face as Qt draws with: its head, hhea and maxp tables agree byte for byte
        for (const char* t : {"head", "hhea", "maxp"}) {
            // A file fontconfig lists under the family may hold another style; refusing it here
            // lets loadFace try the next candidate.
            const Table mine = table(tag(t));
            const QByteArray theirs = raw.fontTable(t);
            if (theirs.size() != qsizetype(mine.length) ||
                memcmp(theirs.constData(), mine.at, mine.length) != 0)
                return false;
        }
        hmtx = table(tag("hmtx"));
        loca = table(tag("loca"));
        glyf = table(tag("glyf"));
        unitsPerEm = u16(head.at + 18);
        if (unitsPerEm < 16)
            return false;
        // indexToLocFormat 1 means 32-bit loca offsets, otherwise halved 16-bit ones.
        longLoca = s16(head.at + 50) == 1;
        numGlyphs = u16(maxp.at + 4);
        numberOfHMetrics = u16(hhea.at + 34);
        // k converts font units to 1/1000 em: an ascent of 1900 at 2048 units per em becomes about
        // 927.7.
        const double k = 1000.0 / unitsPerEm;
        bbox = QRectF(QPointF(s16(head.at + 36) * k, s16(head.at + 38) * k),
                      QPointF(s16(head.at + 40) * k, s16(head.at + 42) * k));
        ascent = s16(hhea.at + 4) * k;
        descent = s16(hhea.at + 6) * k;
        const Table os2 = table(tag("OS/2"));
        // The cap height is read from OS/2 version 2 and later, else the ascent stands in.
        capHeight = os2.length >= 90 && u16(os2.at) >= 2 ? s16(os2.at + 88) * k : ascent;
        trueType = true;
        return true;
    }

    // A TrueType font of the glyphs given (new glyph id = index into glyphs, glyphs[0] = 0);
    // glyphs referred to by composite glyphs are appended.
    QByteArray subset(std::vector<quint32>& glyphs) const
    {
        // new ids by old id; 0xFFFF: not in the subset (a subset holds fewer glyphs than that)
        std::vector<quint16> newId(size_t(std::max(numGlyphs, 1)), 0xFFFF);
        // Old ids beyond the face's glyph count get no entry in newId.
        for (size_t i = 0; i < glyphs.size(); ++i)
            if (glyphs[i] < newId.size())
                newId[glyphs[i]] = quint16(i);
        qsizetype outlines = 0;
        // Reserves room for the padded outlines of the glyphs known now; composite parts appended
        // later may grow it.
        for (quint32 g : glyphs)
            outlines += (glyphBytes(g).size() + 3) & ~3;
        QByteArray glyf, loca, hmtxOut;
        glyf.reserve(outlines);
        loca.reserve(qsizetype(glyphs.size() + 1) * 4);
        hmtxOut.reserve(qsizetype(glyphs.size()) * 4);
        // composite glyphs may append their parts: glyphs grows while it is walked
        for (size_t i = 0; i < glyphs.size(); ++i) {
            append32(loca, quint32(glyf.size()));
            const quint32 old = glyphs[i];
            const quint32 m = std::min<quint32>(old, quint32(std::max(numberOfHMetrics - 1, 0)));
            quint16 aw = 0;
            qint16 lsb = 0;
            if ((m + 1) * 4 <= hmtx.length)
                aw = u16(hmtx.at + m * 4);
            // Long metrics are 4 bytes (advance, side bearing), and later glyphs keep only 2-byte
            // side bearings. With 100 long metrics, glyph 105's side bearing is at 400 + 5 * 2 =
            // 410.
            const quint32 lsbAt =
                old < quint32(numberOfHMetrics)
                    ? old * 4 + 2
                    : quint32(numberOfHMetrics) * 4 + (old - quint32(numberOfHMetrics)) * 2;
            if (lsbAt + 2 <= hmtx.length)
                lsb = s16(hmtx.at + lsbAt);
            append16(hmtxOut, aw);
            append16(hmtxOut, quint16(lsb));
            const QByteArrayView bytes = glyphBytes(old);
            // Anything shorter than the 10-byte glyph header is written as an empty glyph, but its
            // metrics and loca entry remain, so ids stay in step.
            if (bytes.size() < 10)
                continue;
            const qsizetype at0 = glyf.size();
            glyf.append(bytes);
            // A negative contour count marks a composite glyph.
            if (s16(reinterpret_cast<const uchar*>(bytes.data())) < 0) {
                // composite: its parts get ids of their own
                qsizetype at = 10;
                for (;;) {
                    if (at + 4 > bytes.size())
                        break;
                    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
                    const quint16 flags = u16(p + at);
                    // Each component's glyph id is rewritten to its new id; a part not yet in the
                    // subset is appended, so a later pass of the outer loop copies its outline.
                    const quint32 part = u16(p + at + 2);
                    quint16 id = part < newId.size() ? newId[part] : 0xFFFF;
                    if (id == 0xFFFF) {
                        id = quint16(glyphs.size());
                        glyphs.push_back(part);
                        if (part < newId.size())
                            newId[part] = id;
                    }
                    put16(glyf, at0 + at + 2, id);
                    // A component is flags and index (4 bytes), then 2 or 4 bytes of arguments,
                    // then a transform of 2, 4 or 8 bytes.
                    at += 4 + ((flags & ArgsAreWords) ? 4 : 2);
                    if (flags & HaveScale)
                        at += 2;
                    else if (flags & HaveXYScale)
                        at += 4;
                    else if (flags & HaveTwoByTwo)
                        at += 8;
                    if (!(flags & MoreComponents))
                        break;
                }
            }
            // Each outline is padded to 4 bytes, keeping every long loca offset aligned.
            if (const qsizetype pad = (4 - glyf.size() % 4) % 4)
                glyf.append(pad, '\0');
        }
        // The closing loca entry marks where the last glyph ends.
        append32(loca, quint32(glyf.size()));

        auto copy = [&](const char* t) {
            const Table src = table(tag(t));
            return src.at ? QByteArray(reinterpret_cast<const char*>(src.at), src.length)
                          : QByteArray();
        };
        QByteArray head = copy("head");
        put32(head, 8, 0);  // checkSumAdjustment, set below
        put16(head, 50, 1); // long offsets
        QByteArray hhea = copy("hhea");
        // Every glyph written has a full advance and side bearing, so the long metric count and
        // the glyph count both equal the subset's size.
        put16(hhea, 34, quint16(glyphs.size()));
        QByteArray maxp = copy("maxp");
        put16(maxp, 4, quint16(glyphs.size()));

        // tables in tag order
        std::vector<std::pair<const char*, QByteArray>> out{
            {"cvt ", copy("cvt ")}, {"fpgm", copy("fpgm")}, {"glyf", glyf},
            {"head", head},         {"hhea", hhea},         {"hmtx", hmtxOut},
            {"loca", loca},         {"maxp", maxp},         {"prep", copy("prep")}};
        // Tables the face does not have are left out, keeping the directory to what exists.
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [](const auto& t) { return t.second.isEmpty(); }),
                  out.end());
        const quint16 n = quint16(out.size());
        // The directory search fields: for 9 tables the largest power of two is 8, so searchRange
        // is 128, entrySelector 3 and rangeShift 16.
        quint16 power = 1, log = 0;
        while (power * 2 <= n) {
            power *= 2;
            ++log;
        }
        qsizetype total = 12 + 16 * n;
        for (const auto& t : out)
            total += (t.second.size() + 3) & ~3;
        QByteArray font;
        font.reserve(total);
        append32(font, 0x00010000);
        append16(font, n);
        append16(font, quint16(power * 16));
        append16(font, log);
        append16(font, quint16(n * 16 - power * 16));
        // The first table starts after the 12-byte header and 16 bytes per record; each later
        // offset adds the padded size of the previous table.
        quint32 offset = 12 + 16 * n;
        qsizetype headAt = 0;
        // the checksum of the whole font is the sum of its tables' and its directory's
        quint32 fontSum = 0;
        for (const auto& [name, bytes] : out) {
            const quint32 sum = tableChecksum(bytes);
            fontSum += sum;
            append32(font, tag(name));
            append32(font, sum);
            append32(font, offset);
            append32(font, quint32(bytes.size()));
            offset += quint32((bytes.size() + 3) & ~3);
        }
        // The directory's own sum completes the whole-font sum; the head bytes were summed with a
        // zero adjustment, as required.
        fontSum += tableChecksum(font);
        for (const auto& [name, bytes] : out) {
            if (qstrcmp(name, "head") == 0)
                headAt = font.size();
            font.append(bytes);
            if (const qsizetype pad = (4 - font.size() % 4) % 4)
                font.append(pad, '\0');
        }
        // The adjustment makes the finished font's sum come out at the fixed value TrueType
        // defines.
        put32(font, headAt + 8, 0xB1B0AFBA - fontSum);
        return font;
    }

    // Type 3 glyph procedure and width (1000 units per em) from a raw font of that size.
    std::pair<QByteArray, double> type3Glyph(quint32 glyph, const QRawFont& raw1000)
    {
        // A made procedure is returned from the cache; a new one is built outside the lock and
        // stored after relocking.
        QMutexLocker lock(&type3Lock);
        auto it = procs.constFind(glyph);
        if (it != procs.constEnd())
            return {*it, type3Widths.value(glyph)};
        lock.unlock();
        const quint32 g = glyph;
        QPointF advance;
        // At a pixel size of 1000, design-metric advances are already in 1/1000 em.
        raw1000.advancesForGlyphIndexes(&g, &advance, 1, QRawFont::UseDesignMetrics);
        const QPainterPath path = raw1000.pathForGlyph(glyph);
        const QRectF box = path.boundingRect();
        // d1 takes the width and the glyph box; each y is negated because Qt's y grows downward
        // and PDF glyph space upward.
        QByteArray proc;
        appendNumber(proc, advance.x());
        proc.append(" 0 ");
        appendNumber(proc, box.left());
        proc.append(' ');
        appendNumber(proc, -box.bottom());
        proc.append(' ');
        appendNumber(proc, box.right());
        proc.append(' ');
        appendNumber(proc, -box.top());
        proc.append(" d1\n");
        // A curve element is followed by two data elements carrying its remaining points; they are
        // written with it and skipped by i += 2.
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            auto point = [&](const QPainterPath::Element& p) {
                appendNumber(proc, p.x, 1);
                proc.append(' ');
                appendNumber(proc, -p.y, 1);
                proc.append(' ');
            };
            if (e.isMoveTo()) {
                point(e);
                proc.append("m\n");
            } else if (e.isLineTo()) {
                point(e);
                proc.append("l\n");
            } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
                point(e);
                point(path.elementAt(i + 1));
                point(path.elementAt(i + 2));
                proc.append("c\n");
                i += 2;
            }
        }
        // Only a non-empty path is filled; a blank glyph's procedure holds just its d1 line.
        if (!path.isEmpty())
            proc.append("f\n");
        lock.relock();
        procs.insert(glyph, proc);
        type3Widths.insert(glyph, advance.x());
        return {proc, advance.x()};
    }
};

namespace {

// Guards faceCache across threads.
QMutex cacheLock;
QHash<QString, std::shared_ptr<FontFace>>& faceCache()
{
    static QHash<QString, std::shared_ptr<FontFace>> cache;
    return cache;
}

QString faceKey(const QRawFont& raw)
{
    // Family and style only, so every size of a face shares one entry.
    return raw.familyName() + u'\n' + raw.styleName();
}

// The face's PostScript name from its name table (name 6), else family and style.
QString postScriptName(const QRawFont& raw)
{
    const QByteArray table = raw.fontTable("name");
    const auto* p = reinterpret_cast<const uchar*>(table.constData());
    if (table.size() >= 6) {
        const int count = u16(p + 2), strings = u16(p + 4);
        for (int i = 0; i < count && 6 + 12 * (i + 1) <= table.size(); ++i) {
            const uchar* r = p + 6 + 12 * i;
            const int platform = u16(r), nameId = u16(r + 6), length = u16(r + 8),
                      offset = u16(r + 10);
            if (nameId != 6 || strings + offset + length > table.size() || length == 0)
                continue;
            const uchar* text = p + strings + offset;
            QString name;
            if (platform == 3 || platform == 0) {
                for (int k = 0; k + 1 < length; k += 2)
                    name += QChar(u16(text + k));
            } else {
                name = QString::fromLatin1(reinterpret_cast<const char*>(text), length);
            }
            QByteArray clean;
            for (QChar c : name)
                if (c.unicode() > 32 && c.unicode() < 127 &&
                    !QByteArray("[](){}<>/%#").contains(char(c.unicode())))
                    clean.append(char(c.unicode()));
            if (!clean.isEmpty())
                return QString::fromLatin1(clean);
        }
    }
    return QString::fromLatin1(nameOf(raw.familyName() + raw.styleName()));
}

std::shared_ptr<FontFace> loadFace(const QRawFont& raw)
{
    auto face = std::make_shared<FontFace>();
    face->baseName = postScriptName(raw);
    // the font file, as fontconfig knows it; a face that cannot be found or read there is
    // written as Type 3 from the outlines Qt gives
    if (FcPattern* pattern = FcPatternCreate()) {
        const QByteArray family = raw.familyName().toUtf8();
        FcPatternAddString(pattern, FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(family.constData()));
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
        FcFontSet* set = FcFontList(nullptr, pattern, objects);
        for (int i = 0; set && i < set->nfont && !face->trueType; ++i) {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                continue;
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
            auto candidate = std::make_shared<FontFace>();
            candidate->baseName = face->baseName;
            if (candidate->openTrueType(QFile::decodeName(reinterpret_cast<const char*>(file)),
                                        index, raw))
                face = candidate;
        }
        if (set)
            FcFontSetDestroy(set);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }
    if (!face->trueType) {
        // Type 3 metrics come from the face at 1000 pixels; its box is taken as 1000 wide and from
        // descent to ascent.
        QRawFont big = raw;
        big.setPixelSize(1000);
        face->unitsPerEm = 1000;
        face->ascent = big.ascent();
        face->descent = -big.descent();
        face->capHeight = big.capHeight();
        face->bbox = QRectF(QPointF(0, face->descent), QPointF(1000, face->ascent));
    }
    return face;
}

std::shared_ptr<FontFace> sharedFace(const QRawFont& raw)
{
    const QString key = faceKey(raw);
    QMutexLocker lock(&cacheLock);
    auto it = faceCache().constFind(key);
    if (it != faceCache().constEnd())
        return *it;
    // The face is loaded outside the lock, so fontconfig and file reading do not hold up other
    // threads' lookups.
    lock.unlock();
    auto face = loadFace(raw);
    lock.relock();
    faceCache().insert(key, face);
    return face;
}

// "ABCDEF": subset fonts carry a tag of six capitals that differs with the glyphs they hold
QByteArray subsetTag(const std::vector<quint32>& glyphs, const QByteArray& name)
{
    // The same name and glyph list always give the same tag; each of the first six digest bytes
    // taken modulo 26 picks a capital.
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(name);
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(glyphs.data()),
                                qsizetype(glyphs.size() * sizeof(quint32))));
    const QByteArray digest = hash.result();
    QByteArray tagText;
    for (int i = 0; i < 6; ++i)
        tagText.append(char('A' + uchar(digest[i]) % 26));
    return tagText;
}

// Writes the low `digits` hex digits of v at p; returns the end.
char* hex(char* p, quint32 v, int digits)
{
    // Digits are written right to left, so 0x41 with two digits gives "41".
    static const char symbols[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i) {
        p[i] = symbols[v & 15];
        v >>= 4;
    }
    return p + digits;
}

// Builds the ToUnicode CMap: codes with no recorded text are left out, and the rest go out in
// bfchar blocks of at most 100 entries each.
QByteArray toUnicodeMap(const std::vector<QString>& texts, bool twoByte)
{
    QByteArray m("/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                 "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                 "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                 "1 begincodespacerange\n");
    // Two-byte codes for TrueType fonts, one byte for Type 3, matching the codes glyph hands out.
    m.append(twoByte ? "<0000><FFFF>" : "<00><FF>");
    m.append("\nendcodespacerange\n");
    std::vector<size_t> mapped;
    for (size_t code = 0; code < texts.size(); ++code)
        if (!texts[code].isEmpty())
            mapped.push_back(code);
    for (size_t start = 0; start < mapped.size(); start += 100) {
        const size_t n = std::min<size_t>(100, mapped.size() - start);
        appendInt(m, qint64(n));
        m.append(" beginbfchar\n");
        for (size_t i = start; i < start + n; ++i) {
            const size_t code = mapped[i];
            const QString& text = texts[code];
            // "<code><text as UTF-16BE>\n"
            char line[32];
            char* p = line;
            *p++ = '<';
            p = hex(p, quint32(code), twoByte ? 4 : 2);
            *p++ = '>';
            *p++ = '<';
            // Up to four UTF-16 units fit the 32-character buffer: 1 + 4 + 2 + 16 + 2 = 25
            // characters at most. Longer texts are appended unit by unit.
            if (text.size() <= 4) {
                for (QChar c : text)
                    p = hex(p, c.unicode(), 4);
                *p++ = '>';
                *p++ = '\n';
                m.append(line, p - line);
                continue;
            }
            m.append(line, p - line);
            for (QChar c : text) {
                char unit[4];
                m.append(unit, hex(unit, c.unicode(), 4) - unit);
            }
            m.append(">\n");
        }
        m.append("endbfchar\n");
    }
    m.append("endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n");
    return m;
}

} // namespace

// A face as one document uses it: its shared FontFace, the document fonts made from it, and the
// code each glyph got.
struct DocumentFonts::Face
{
    std::shared_ptr<FontFace> face;
    QRawFont raw1000;       // Type 3 faces: outlines at 1000 units per em
    std::vector<int> fonts; // document fonts of this face (Type 3: 255 glyphs each)
    // the glyph of each UTF-16 code unit plus one (0: not asked yet), filled by mapText()
    std::vector<quint32> charGlyphs;

    // The code of a glyph drawn before, else null.
    const GlyphCode* find(quint32 glyph) const
    {
        // codeOf holds one more than the index into codes, so 0 means the glyph has no code yet.
        return glyph < codeOf.size() && codeOf[glyph] ? &codes[size_t(codeOf[glyph] - 1)] : nullptr;
    }
    void insert(quint32 glyph, const GlyphCode& code)
    {
        // Grows to at least double, so glyphs arriving one by one do not resize each time.
        if (glyph >= codeOf.size())
            codeOf.resize(std::max<size_t>(glyph + 1, codeOf.size() * 2));
        codes.push_back(code);
        codeOf[glyph] = int(codes.size());
    }

private:
    std::vector<int> codeOf; // glyph index -> 1 + index into codes (0: not drawn yet)
    std::vector<GlyphCode> codes;
};

// One PDF font: code c draws glyphs[c] with widths[c]; texts[c] is what ToUnicode maps it to.
struct DocumentFonts::Font
{
    int face = 0;
    std::vector<quint32> glyphs{0}; // code -> glyph (code 0 is the blank glyph / unused)
    std::vector<double> widths{0.0};
    std::vector<QString> texts{QString()};
};

DocumentFonts::DocumentFonts() = default;
DocumentFonts::~DocumentFonts() = default;

// m_rawFaces keeps the last match at the back, where the backward search starts.
int DocumentFonts::faceOf(const QRawFont& raw)
{
    // raw fonts of one face and size share their font engine, which is what == compares; the
    // one matched last is tried first (texts come in runs of one font)
    for (size_t i = m_rawFaces.size(); i-- > 0;) {
        if (m_rawFaces[i].first == raw) {
            if (i + 1 != m_rawFaces.size())
                std::swap(m_rawFaces[i], m_rawFaces.back());
            return m_rawFaces.back().second;
        }
    }
    // Another raw font of a known face, such as another size, reuses that face's index.
    const QString key = faceKey(raw);
    const auto it = m_faceIndex.constFind(key);
    if (it != m_faceIndex.constEnd()) {
        m_rawFaces.emplace_back(raw, *it);
        return *it;
    }
    auto f = std::make_unique<Face>();
    // Type 3 faces keep a copy at 1000 pixels for their outlines and widths.
    f->face = sharedFace(raw);
    if (!f->face->trueType) {
        f->raw1000 = raw;
        f->raw1000.setPixelSize(1000);
    }
    m_faces.push_back(std::move(f));
    const int index = int(m_faces.size()) - 1;
    m_faceIndex.insert(key, index);
    m_rawFaces.emplace_back(raw, index);
    return index;
}

GlyphCode DocumentFonts::glyph(int faceIndex, quint32 glyphIndex)
{
    Face& f = *m_faces[size_t(faceIndex)];
    // Any larger index is drawn as glyph 0.
    if (glyphIndex > 0xFFFF)
        glyphIndex = 0; // glyph indexes are 16 bits in every face a font file holds
    if (const GlyphCode* known = f.find(glyphIndex))
        return *known;
    GlyphCode code;
    if (f.face->trueType) {
        // A TrueType face gets a single document font. Its codes are positions in glyphs, which
        // subset keeps as new glyph ids, so the Identity CID-to-glyph map in write holds.
        if (f.fonts.empty()) {
            f.fonts.push_back(int(m_fonts.size()));
            m_fonts.push_back(Font{faceIndex, {0}, {f.face->advance(0)}, {QString()}});
        }
        Font& font = m_fonts[size_t(f.fonts.front())];
        code.font = f.fonts.front();
        code.width = f.face->advance(glyphIndex);
        // Glyph 0 always keeps code 0, which the font's first entry holds.
        if (glyphIndex == 0) {
            code.code = 0;
        } else if (font.glyphs.size() < 0xFFFF) {
            code.code = quint16(font.glyphs.size());
            font.glyphs.push_back(glyphIndex);
            font.widths.push_back(code.width);
            font.texts.emplace_back();
        }
    } else {
        // Type 3 codes are single bytes: a new font starts once one holds 256 entries, code 0 and
        // 255 glyphs.
        if (f.fonts.empty() || m_fonts[size_t(f.fonts.back())].glyphs.size() >= 256) {
            f.fonts.push_back(int(m_fonts.size()));
            m_fonts.push_back(Font{faceIndex, {0}, {0.0}, {QString()}});
        }
        Font& font = m_fonts[size_t(f.fonts.back())];
        code.font = f.fonts.back();
        code.width = f.face->type3Glyph(glyphIndex, f.raw1000).second;
        code.code = quint16(font.glyphs.size());
        font.glyphs.push_back(glyphIndex);
        font.widths.push_back(code.width);
        font.texts.emplace_back();
    }
    // Remembered, so each glyph gets its code once per document.
    f.insert(glyphIndex, code);
    return code;
}

int DocumentFonts::fontCount() const
{
    return int(m_fonts.size());
}

bool DocumentFonts::twoByteCodes(int font) const
{
    // TrueType fonts take two-byte codes (Identity-H); Type 3 fonts one byte.
    return m_faces[size_t(m_fonts[size_t(font)].face)]->face->trueType;
}

// Records which characters each coded glyph stands for. A run whose glyphs all have text or no
// code yet returns at once; code 0 never takes text.
void DocumentFonts::mapText(int faceIndex, const QGlyphRun& run, QStringView text)
{
    Face& f = *m_faces[size_t(faceIndex)];
    auto unmapped = [&](quint32 g) {
        const GlyphCode* code = f.find(g);
        return code && code->code != 0 && m_fonts[size_t(code->font)].texts[code->code].isEmpty();
    };
    const QList<quint32> glyphs = run.glyphIndexes();
    if (std::none_of(glyphs.begin(), glyphs.end(), unmapped))
        return;
    // the glyph of each character (one per surrogate pair), asked of the font once per face
    const QRawFont raw = run.rawFont();
    // A character the font cannot map, or maps to more than one glyph, gives glyph 0 and no text.
    auto glyphOf = [&](const QChar* c, int len) {
        quint32 g = 0;
        int n = 1;
        if (!raw.glyphIndexesForChars(c, len, &g, &n) || n != 1)
            g = 0;
        return g;
    };
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        quint32 g = 0;
        if (len == 2) {
            g = glyphOf(text.data() + i, 2);
        } else {
            // A per-face table of 65536 entries for single UTF-16 units holds glyph plus one: 'A'
            // at glyph 36 is stored as 37, and 0 means not asked yet.
            if (f.charGlyphs.empty())
                f.charGlyphs.resize(0x10000);
            quint32& known = f.charGlyphs[text[i].unicode()];
            if (known == 0)
                known = glyphOf(text.data() + i, 1) + 1;
            g = known - 1;
        }
        // The first text seen for a glyph stays; a glyph that none of the characters maps to
        // alone, such as a ligature, gets none.
        if (g != 0 && unmapped(g)) {
            const GlyphCode* code = f.find(g);
            m_fonts[size_t(code->font)].texts[code->code] = text.mid(i, len).toString();
        }
        i += len;
    }
}

std::vector<int> DocumentFonts::write(Objects& pdf)
{
    std::vector<int> numbers;
    for (Font& font : m_fonts) {
        Face& f = *m_faces[size_t(font.face)];
        const FontFace& face = *f.face;
        // Object numbers are reserved before the objects are written, so each can refer to the
        // others; numbers[i] belongs to font i.
        const int fontObject = pdf.reserve();
        numbers.push_back(fontObject);
        const int unicode = pdf.reserve();
        const bool twoByte = face.trueType;
        pdf.stream(unicode, QByteArray(), toUnicodeMap(font.texts, twoByte));
        auto bboxText = [&] {
            QByteArray b("[");
            appendNumber(b, face.bbox.left(), 0);
            b.append(' ');
            appendNumber(b, face.bbox.top(), 0);
            b.append(' ');
            appendNumber(b, face.bbox.right(), 0);
            b.append(' ');
            appendNumber(b, face.bbox.bottom(), 0);
            b.append(']');
            return b;
        };
        if (twoByte) {
            // subset appends composite parts to its argument, so it works on a copy; the tag is
            // taken from the document's own list.
            std::vector<quint32> glyphs = font.glyphs;
            const QByteArray program = face.subset(glyphs);
            const QByteArray base =
                subsetTag(font.glyphs, face.baseName.toLatin1()) + '+' + face.baseName.toLatin1();
            const int file = pdf.reserve(), descriptor = pdf.reserve(), cid = pdf.reserve();
            QByteArray entries("/Length1 ");
            appendInt(entries, program.size());
            pdf.stream(file, entries, program);
            pdf.begin(descriptor);
            pdf.out.append("<</Type/FontDescriptor/FontName/" + base + "/Flags 4/FontBBox" +
                           bboxText() + "/ItalicAngle 0/Ascent ");
            appendNumber(pdf.out, face.ascent, 0);
            pdf.out.append("/Descent ");
            appendNumber(pdf.out, face.descent, 0);
            pdf.out.append("/CapHeight ");
            appendNumber(pdf.out, face.capHeight, 0);
            pdf.out.append("/StemV 80/FontFile2 ");
            appendInt(pdf.out, file);
            pdf.out.append(" 0 R>>");
            pdf.end();
            pdf.begin(cid);
            pdf.out.append("<</Type/Font/Subtype/CIDFontType2/BaseFont/" + base +
                           "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
                           "/FontDescriptor ");
            appendInt(pdf.out, descriptor);
            pdf.out.append(" 0 R/CIDToGIDMap/Identity/DW 1000/W[");
            // runs of codes whose width is not the default one (most CJK glyphs have it)
            auto isDefault = [](double w) { return std::abs(w - 1000.0) < 0.05; };
            for (size_t i = 0; i < font.widths.size();) {
                if (isDefault(font.widths[i])) {
                    ++i;
                    continue;
                }
                appendInt(pdf.out, qint64(i));
                pdf.out.append('[');
                for (bool first = true; i < font.widths.size() && !isDefault(font.widths[i]);
                     ++i, first = false) {
                    if (!first)
                        pdf.out.append(' ');
                    appendNumber(pdf.out, font.widths[i], 1);
                }
                pdf.out.append(']');
            }
            pdf.out.append("]>>");
            pdf.end();
            pdf.begin(fontObject);
            pdf.out.append("<</Type/Font/Subtype/Type0/BaseFont/" + base +
                           "/Encoding/Identity-H/DescendantFonts[");
            appendInt(pdf.out, cid);
            pdf.out.append(" 0 R]/ToUnicode ");
            appendInt(pdf.out, unicode);
            pdf.out.append(" 0 R>>");
            pdf.end();
        } else {
            // Each glyph becomes a stream named /g plus its code, and Differences from code 1 ties
            // codes to those names.
            QByteArray procs("<<"), differences("[1");
            for (size_t code = 1; code < font.glyphs.size(); ++code) {
                const int proc = pdf.reserve();
                pdf.stream(proc, QByteArray(),
                           f.face->type3Glyph(font.glyphs[code], f.raw1000).first);
                QByteArray name("/g");
                appendInt(name, qint64(code));
                procs.append(name + ' ');
                appendInt(procs, proc);
                procs.append(" 0 R");
                differences.append(name);
            }
            procs.append(">>");
            differences.append(']');
            pdf.begin(fontObject);
            pdf.out.append("<</Type/Font/Subtype/Type3/Name/" + face.baseName.toLatin1() +
                           "/BaseFont/" + face.baseName.toLatin1() + "/FontBBox" + bboxText() +
                           "/FontMatrix[0.001 0 0 0.001 0 0]/Resources<<>>/CharProcs" + procs +
                           "/Encoding<</Type/Encoding/Differences" + differences +
                           ">>/FirstChar 1/LastChar ");
            // LastChar is at least 1, and an empty font writes one zero width so Widths still
            // covers FirstChar to LastChar.
            appendInt(pdf.out, qint64(std::max<size_t>(1, font.glyphs.size() - 1)));
            pdf.out.append("/Widths[");
            for (size_t code = 1; code < font.glyphs.size(); ++code) {
                if (code > 1)
                    pdf.out.append(' ');
                appendNumber(pdf.out, font.widths[code], 1);
            }
            if (font.glyphs.size() <= 1)
                pdf.out.append('0');
            pdf.out.append("]/ToUnicode ");
            appendInt(pdf.out, unicode);
            pdf.out.append(" 0 R>>");
            pdf.end();
        }
    }
    return numbers;
}

void clearFaceCache()
{
    // Documents that still hold a face keep it through their shared pointer; only the cache entry
    // goes.
    QMutexLocker lock(&cacheLock);
    faceCache().clear();
}

int cachedFaceCount()
{
    QMutexLocker lock(&cacheLock);
    return int(faceCache().size());
}

} // namespace ovantis::report::pdf
