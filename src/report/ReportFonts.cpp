#include "ReportFonts.h"

#include "PageModel.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRawFont>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>
#include <deque>
#include <memory>
#include <unordered_map>

namespace ovantis::report {

namespace {

QStringList familiesFor(const QString& family)
{
    static const QStringList zenHei{QStringLiteral("WenQuanYi Zen Hei"),
                                    QStringLiteral("WenQuanYi Micro Hei")};
    static const QStringList microHei{QStringLiteral("WenQuanYi Micro Hei"),
                                      QStringLiteral("WenQuanYi Zen Hei")};
    // The cover title's heavy display face, installed for the user by setup; without it the
    // title falls back to the bold Hei face. Its Chinese glyphs copy out of a PDF as radicals
    // (月 as ⽉), so it suits Latin titles only; "Ovantis" copies and searches as typed.
    static const QStringList displayHei =
        QStringList{QStringLiteral("Noto Sans CJK SC Black")} + microHei;
    static const QHash<QString, QStringList> map{
        {QStringLiteral("宋体"), zenHei},
        {QStringLiteral("simsun"), zenHei},
        {QStringLiteral("新宋体"), zenHei},
        {QStringLiteral("隶书"), zenHei},
        {QStringLiteral("楷体"), zenHei},
        {QStringLiteral("楷体_gb2312"), zenHei},
        {QStringLiteral("仿宋"), zenHei},
        {QStringLiteral("仿宋_gb2312"), zenHei},
        {QStringLiteral("黑体"), microHei},
        {QStringLiteral("simhei"), microHei},
        {QStringLiteral("方正大黑简体"), displayHei},
        {QStringLiteral("微软雅黑"), microHei},
    };
    const auto it = map.constFind(family.toLower());
    if (it != map.constEnd())
        return *it;
    // Any other family is used when installed; Chinese characters it lacks come from WenQuanYi.
    return QStringList{family} + zenHei;
}

// A face of the report fonts as a thread reads it once: the glyphs' advances from the face's
// own tables, so that measuring a text asks FreeType for nothing, and the face at each size the
// report uses (sizes share the face's data).
struct Face
{
    QRawFont raw;
    std::vector<quint16> advances; // font units, by glyph
    double unitsPerEm = 0.0;
    QHash<int, QRawFont> sized;

    const QRawFont& at(int pixelSize)
    {
        auto it = sized.find(pixelSize);
        if (it == sized.end()) {
            QRawFont font = raw;
            font.setPixelSize(pixelSize);
            it = sized.insert(pixelSize, font);
        }
        return *it;
    }

    double advance(quint32 glyph, int pixelSize) const
    {
        if (advances.empty())
            return 0.0;
        const quint16 units = advances[std::min<size_t>(glyph, advances.size() - 1)];
        return units * pixelSize / unitsPerEm;
    }
};

quint16 bigEndian16(const QByteArray& table, qsizetype at)
{
    return at + 2 <= table.size() ? quint16(uchar(table[at]) << 8 | uchar(table[at + 1]))
                                  : quint16(0);
}

// The face of an installed family in the given style, nothing when the family is missing or
// its advances cannot be read.
std::unique_ptr<Face> loadFace(const QString& family, bool bold, bool italic)
{
    // the installed families as listed (asking for one family at a time has fontconfig
    // substitute the name each time)
    static const QSet<QString> installed = [] {
        QSet<QString> names;
        for (const QString& name : QFontDatabase::families())
            names.insert(name.toCaseFolded());
        return names;
    }();
    if (!installed.contains(family.toCaseFolded()))
        return nullptr;
    QFont f;
    f.setFamily(family);
    f.setPixelSize(100);
    f.setBold(bold);
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    f.setStyleStrategy(QFont::NoFontMerging);
    auto face = std::make_unique<Face>();
    face->raw = QRawFont::fromFont(f);
    if (!face->raw.isValid())
        return nullptr;
    const QByteArray head = face->raw.fontTable("head"), hhea = face->raw.fontTable("hhea"),
                     hmtx = face->raw.fontTable("hmtx");
    face->unitsPerEm = bigEndian16(head, 18);
    const int metrics = bigEndian16(hhea, 34);
    if (face->unitsPerEm < 16 || metrics == 0 || hmtx.size() < 4 * qsizetype(metrics))
        return nullptr;
    // glyphs past the last metric share its advance
    face->advances.resize(size_t(metrics));
    for (int g = 0; g < metrics; ++g)
        face->advances[size_t(g)] = bigEndian16(hmtx, 4 * g);
    return face;
}

// The installed faces of a report font, in the order of its families: the first is the font's
// own, the others give the characters it lacks.
const std::vector<Face*>& facesOf(const QFont& font)
{
    thread_local std::unordered_map<QString, std::unique_ptr<Face>> faces;
    // a report has a handful of fonts: compared as they are, no key built per text
    struct Set
    {
        QStringList families;
        bool bold, italic;
        std::vector<Face*> faces;
    };
    thread_local std::deque<Set> sets; // stable: callers keep references
    const QStringList families = font.families();
    const bool bold = font.bold(), italic = font.italic();
    for (const Set& set : sets)
        if (set.bold == bold && set.italic == italic && set.families == families)
            return set.faces;
    const QString style = QStringLiteral("|%1%2").arg(int(bold)).arg(int(italic));
    Set set{families, bold, italic, {}};
    for (const QString& family : families) {
        auto known = faces.find(family + style);
        if (known == faces.end())
            known = faces.emplace(family + style, loadFace(family, bold, italic)).first;
        if (known->second)
            set.faces.push_back(known->second.get());
    }
    sets.push_back(std::move(set));
    return sets.back().faces;
}

// Characters laid out one glyph each, left to right, with no shaping.
bool plainCharacter(char16_t c)
{
    if (c < 0x20)
        return false;
    if (c < 0x7f)
        return true;
    if (QChar::isSurrogate(c))
        return false;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        break;
    }
    switch (QChar::script(c)) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
        return true;
    case QChar::Script_Hangul:
        return c >= 0xac00 && c <= 0xd7a3; // precomposed syllables
    default:
        return false;
    }
}

} // namespace

QFont reportFont(const FontSpec& fontSpec)
{
    QFont f;
    f.setFamilies(familiesFor(fontSpec.family));
    const double mm = fontSpec.sizePt * 25.4 / 72.0;
    f.setPixelSize(std::max(1, int(std::lround(mm * LayoutUnitsPerMm))));
    f.setBold(fontSpec.bold);
    f.setItalic(fontSpec.italic);
    f.setUnderline(fontSpec.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

std::optional<PlainShape> shapePlain(QStringView text, const QFont& font)
{
    const int pixelSize = font.pixelSize();
    if (pixelSize <= 0 || font.letterSpacing() != 0.0 || font.wordSpacing() != 0.0)
        return std::nullopt;
    for (QChar c : text)
        if (!plainCharacter(c.unicode()))
            return std::nullopt;
    const std::vector<Face*>& faces = facesOf(font);
    if (faces.empty())
        return std::nullopt;
    PlainShape shape;
    const auto n = size_t(text.size());
    shape.glyphs.assign(n, 0);
    shape.advances.assign(n, 0.0);
    shape.faces.assign(n, 0);
    int count = int(n);
    if (n > 0 &&
        !faces[0]->raw.glyphIndexesForChars(text.data(), int(n), shape.glyphs.data(), &count))
        return std::nullopt;
    if (size_t(count) != n)
        return std::nullopt;
    std::vector<int> used(faces.size(), -1); // face -> index into shape.fonts
    auto fontIndex = [&](size_t face) {
        if (used[face] < 0) {
            used[face] = int(shape.fonts.size());
            shape.fonts.push_back(faces[face]->at(pixelSize));
        }
        return quint8(used[face]);
    };
    for (size_t i = 0; i < n; ++i) {
        size_t face = 0;
        quint32 glyph = shape.glyphs[i];
        while (glyph == 0 && ++face < faces.size()) {
            int one = 1;
            if (!faces[face]->raw.glyphIndexesForChars(text.data() + i, 1, &glyph, &one))
                glyph = 0;
        }
        if (glyph == 0)
            return std::nullopt; // no face has it: Qt finds one among every installed font
        shape.glyphs[i] = glyph;
        shape.faces[i] = fontIndex(face);
        shape.advances[i] = faces[face]->advance(glyph, pixelSize);
    }
    const QRawFont& primary = faces[0]->at(pixelSize);
    shape.ascent = primary.ascent();
    shape.descent = primary.descent();
    shape.underline = font.underline();
    shape.strikeOut = font.strikeOut();
    shape.overline = font.overline();
    return shape;
}

QList<QGlyphRun> plainGlyphRuns(const PlainShape& shape, qsizetype from, qsizetype to)
{
    QList<QGlyphRun> runs;
    double x = 0.0;
    for (qsizetype i = from; i < to;) {
        const quint8 face = shape.faces[size_t(i)];
        QList<quint32> glyphs;
        QList<QPointF> positions;
        for (; i < to && shape.faces[size_t(i)] == face; ++i) {
            glyphs.append(shape.glyphs[size_t(i)]);
            positions.append(QPointF(x, 0.0));
            x += shape.advances[size_t(i)];
        }
        QGlyphRun run;
        run.setRawFont(shape.fonts[face]);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        run.setUnderline(shape.underline);
        run.setStrikeOut(shape.strikeOut);
        run.setOverline(shape.overline);
        runs.append(run);
    }
    return runs;
}

std::vector<PlainLine> breakPlain(QStringView para, const PlainShape& shape, double width)
{
    std::vector<PlainLine> lines;
    auto addLine = [&](qsizetype from, qsizetype to) {
        qsizetype end = to;
        while (end > from && para.at(end - 1).isSpace())
            --end;
        // the paragraph's last line measures its trailing spaces too, as Qt's layout does
        double w = 0.0;
        for (qsizetype i = from; i < (to == para.size() ? to : end); ++i)
            w += shape.advances[size_t(i)];
        lines.push_back(PlainLine{from, end, w});
    };
    const qsizetype n = para.size();
    if (width <= 0.0) {
        addLine(0, n);
        return lines;
    }
    // the break opportunities, the end of the paragraph included: those of the line-breaking
    // rules and, as Qt's layout has it, after every breakable space
    std::vector<char> breakable(size_t(n) + 1, 0);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, para.toString());
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        breakable[size_t(at)] = 1;
    for (qsizetype i = 1; i < n; ++i)
        if (para.at(i - 1).isSpace() && para.at(i - 1).decompositionTag() != QChar::NoBreak &&
            !para.at(i).isSpace())
            breakable[size_t(i)] = 1;
    breakable[size_t(n)] = 1;
    std::vector<qsizetype> breaks;
    for (qsizetype i = 1; i <= n; ++i)
        if (breakable[size_t(i)])
            breaks.push_back(i);
    const double limit = width + 1e-6;
    qsizetype start = 0;    // the line being filled
    double committed = 0.0; // its width up to its last word, that word's trailing spaces excluded
    double spaces = 0.0;    // the spaces after that word
    qsizetype wordStart = 0;
    for (const qsizetype wordEnd : breaks) {
        // the word [wordStart, wordEnd): its letters, then its trailing spaces
        qsizetype letters = wordEnd;
        while (letters > wordStart && para.at(letters - 1).isSpace())
            --letters;
        double word = 0.0, trailing = 0.0;
        for (qsizetype i = wordStart; i < letters; ++i)
            word += shape.advances[size_t(i)];
        for (qsizetype i = letters; i < wordEnd; ++i)
            trailing += shape.advances[size_t(i)];
        if (start < wordStart && committed + spaces + word > limit) {
            addLine(start, wordStart);
            start = wordStart;
            committed = spaces = 0.0;
        }
        if (start == wordStart && word > limit) {
            // a word wider than the line: as many characters as fit on each line
            qsizetype i = wordStart;
            double w = 0.0;
            while (i < letters) {
                const double a = shape.advances[size_t(i)];
                if (i > start && w + a > limit) {
                    addLine(start, i);
                    start = i;
                    w = 0.0;
                }
                w += a;
                ++i;
            }
            committed = w;
        } else {
            committed += spaces + word;
        }
        spaces = trailing;
        wordStart = wordEnd;
    }
    if (start < n || lines.empty())
        addLine(start, n);
    return lines;
}

LineMetrics lineMetrics(const QFont& font)
{
    if (font.pixelSize() > 0) {
        const std::vector<Face*>& faces = facesOf(font);
        if (!faces.empty()) {
            const QRawFont& primary = faces[0]->at(font.pixelSize());
            return LineMetrics{primary.ascent(), primary.ascent() + primary.descent()};
        }
    }
    const QFontMetricsF fm(font);
    return LineMetrics{fm.ascent(), fm.height()};
}

QList<QGlyphRun> shapeText(const QString& text, const QFont& font)
{
    if (text.isEmpty())
        return {};
    if (const auto plain = shapePlain(text, font))
        return plainGlyphRuns(*plain, 0, text.size());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    QTextLayout layout(text, font);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return {};
    }
    line.setLineWidth(1e6);
    layout.endLayout();
    const QPointF origin(line.x(), line.y() + line.ascent());
    QList<QGlyphRun> runs = line.glyphRuns();
    for (QGlyphRun& run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& pos : positions)
            pos -= origin;
        run.setPositions(positions);
    }
    return runs;
}

bool isSyntheticBold(const QRawFont& font)
{
    if (font.weight() < QFont::DemiBold)
        return false;
    // the weight of the face itself, once per face
    static QMutex lock;
    static QHash<QString, int> faceWeights;
    const QString key = font.familyName() + u'\n' + font.styleName();
    QMutexLocker locker(&lock);
    auto it = faceWeights.constFind(key);
    if (it == faceWeights.constEnd()) {
        int weight = QFont::Normal;
        const QByteArray os2 = font.fontTable("OS/2");
        const QByteArray head = font.fontTable("head");
        if (os2.size() >= 6)
            weight = (uchar(os2[4]) << 8) | uchar(os2[5]);
        else if (head.size() >= 46 && (uchar(head[45]) & 1))
            weight = QFont::Bold;
        it = faceWeights.insert(key, weight);
    }
    return *it < QFont::DemiBold;
}

double syntheticBoldWidth(const QRawFont& font)
{
    return font.pixelSize() / 30.0;
}

QRawFont plainFace(const QRawFont& font)
{
    thread_local QHash<QString, QRawFont> plain;
    const QString key =
        font.familyName() + u'\n' + font.styleName() + u'\n' + QString::number(font.pixelSize());
    auto it = plain.constFind(key);
    if (it == plain.constEnd()) {
        QFont f;
        f.setFamily(font.familyName());
        f.setPixelSize(std::max(1, int(std::lround(font.pixelSize()))));
        f.setWeight(QFont::Normal);
        f.setStyle(font.style());
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setStyleStrategy(QFont::NoFontMerging);
        QRawFont regular = QRawFont::fromFont(f);
        // only the very same face will do: same tables, same size
        if (!regular.isValid() || regular.pixelSize() != font.pixelSize() ||
            regular.fontTable("head") != font.fontTable("head") ||
            regular.fontTable("maxp") != font.fontTable("maxp"))
            regular = QRawFont();
        it = plain.insert(key, regular);
    }
    return *it;
}

} // namespace ovantis::report
