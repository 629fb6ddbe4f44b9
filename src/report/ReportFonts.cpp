#include "ReportFonts.h"

#include "PageModel.h"

#include <QHash>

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

} // namespace ovantis::report
