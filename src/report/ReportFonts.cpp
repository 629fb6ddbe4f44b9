#include "ReportFonts.h"

#include "PageModel.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>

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

QList<QGlyphRun> shapeText(const QString& text, const QFont& font)
{
    if (text.isEmpty())
        return {};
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
