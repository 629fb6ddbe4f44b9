/*
 * Holds one static table of plausible ranges keyed by table and column, found by plausibleRange.
 * It turns a range into display text and a typed value into an operator message.
 * implausibleValueMessage reads the text through numberFromText and treats both bounds as inside.
 */
#include "PlausibleRanges.h"

#include <cmath>
#include <vector>

namespace ovantis::records {

namespace {

QString s(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// Every entry built here belongs to qavo_tgjc and refuses rather than warns. The two text-box
// answers, xuens and meirjl, are written out in full with warnOnly true.
PlausibleRange exam(const char16_t* column, const char16_t* caption, double min, double max,
                    int decimals, const char16_t* unit)
{
    return {s(u"qavo_tgjc"), s(column), s(caption), min, max, decimals, s(unit), false};
}

// Built on first use. plausibleRange returns pointers into it, which stay valid for the whole
// program.
const std::vector<PlausibleRange>& ranges()
{
    static const std::vector<PlausibleRange> table{
        {s(u"qavo_jbxx"), s(u"nianl"), s(u"年龄"), 0, 120, 0, s(u"岁"), false},
        exam(u"sheng", u"身高", 0.5, 2.5, 2, u"m"),
        exam(u"tiz", u"体重", 2, 300, 0, u"kg"),
        exam(u"yaow", u"腰围", 30, 250, 0, u"cm"),
        exam(u"tunw", u"臀围", 30, 250, 0, u"cm"),
        exam(u"shousy", u"收缩压", 50, 300, 0, u"mmHg"),
        exam(u"shuzy", u"舒张压", 20, 200, 0, u"mmHg"),
        exam(u"zongdgc", u"总胆固醇", 0.5, 30, 0, u"mmol/L"),
        exam(u"ganysz", u"甘油三酯", 0.1, 60, 0, u"mmol/L"),
        exam(u"gaomdzdb", u"高密度脂蛋白", 0.1, 10, 0, u"mmol/L"),
        exam(u"dimdzdb", u"低密度脂蛋白", 0, 20, 0, u"mmol/L"),
        exam(u"kongfxt", u"空腹血糖", 1, 50, 0, u"mmol/L"),
        exam(u"canhexsxt", u"糖耐量", 1, 50, 0, u"mmol/L"),
        exam(u"tanghxhdb", u"糖化血红蛋白", 2, 20, 0, u"%"),
        {s(u"qavo_tgjc"), s(u"xuens"), s(u"血尿酸"), 50, 1500, 0, s(u"umol/L"), true},
        {s(u"qavo_shfs"), s(u"meirjl"), s(u"每日平均饮酒"), 0, 5000, 0, s(u"ml/日"), true},
    };
    return table;
}

// Example: 0.5 with 2 places gives "0.50" and 120 with 0 places gives "120", so the height range
// reads "0.50-2.50 m".
QString number(double v, int decimals)
{
    // A fixed number of places where the box asks for them (height in metres), otherwise the
    // shortest form.
    return decimals > 0 ? QString::number(v, 'f', decimals) : QString::number(v, 'g', 6);
}

} // namespace

const PlausibleRange* plausibleRange(const QString& table, const QString& column)
{
    for (const PlausibleRange& r : ranges())
        if (r.table == table && r.column == column)
            return &r;
    return nullptr;
}

QString rangeText(const PlausibleRange& range)
{
    return number(range.min, range.decimals) + QLatin1Char('-') +
           number(range.max, range.decimals) + QLatin1Char(' ') + range.unit;
}

std::optional<double> numberFromText(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // The trimmed text must parse as a whole. A text that parses to infinity or NaN is refused
    // too, so the range check never sees such a value.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString implausibleValueMessage(const PlausibleRange& range, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const std::optional<double> v = numberFromText(t);
    if (!v)
        return QStringLiteral("%1“%2”不是有效数字,分析时不能使用,请核对!").arg(range.caption, t);
    // Both bounds count as inside, so a height of 2.5 passes. "170" typed for height gets the
    // message naming 0.50-2.50 m.
    if (*v >= range.min && *v <= range.max)
        return {};
    return QStringLiteral("%1%2超出合理范围(%3),请核对单位和数值!")
        .arg(range.caption, t, rangeText(range));
}

} // namespace ovantis::records
