/*
 * Builds the follow-up comparison of one person's assessments for the report. loadVisits reads
 * every assessment of the person up to the given one, fills each visit's examination,
 * questionnaire, lifestyle and exercise rows, and computes its three risk indices with the bands
 * of the index tables. distances turns each visit into one number per quantity, where smaller
 * means closer to good, and trends compares each visit with the one just before it. visitTable,
 * comparisonTable and headerTable write the result tables from the same visit list; the comparison
 * and header tables both show the last kShownVisits visits.
 */
#include "FollowUp.h"

#include "Dialect.h"
#include "Sql.h"
#include "TRpDM.h"
#include "TRpDM2.h"

#include <QSqlQuery>

#include <cmath>
#include <functional>

namespace ovantis::followup {

namespace {
// Number of visit columns (v1..v5, q1..q5, rq1..rq5) in the comparison and header tables; older
// visits still count for the trends.
constexpr int kShownVisits = 5;

// Printed for a quantity without a value; visitTable also checks for this text to write a null
// blood pressure.
const QString kUnmeasured = QStringLiteral("未测");

// A text that does not read as a number (such as "未查") gives nothing here, just like a null.
std::optional<double> valueOf(const Visit& v, const QString& column)
{
    return rules::measuredValue(v.in.tgjc.value(column));
}

QString sexOf(const Visit& v)
{
    return v.in.tgjc.value(QStringLiteral("xingb")).toString();
}

// True once an examination row was read for the visit; without one, the index and metabolic values
// are left out.
bool measuredExamination(const Visit& v)
{
    return !v.in.tgjc.isEmpty();
}

// Ranks the exercise result so that a lower rank is better, as distances needs; any other answer
// gives -1 and yields no distance.
int exerciseRank(const QVariant& answer)
{
    const QString a = answer.toString();
    if (a == QStringLiteral("合适"))
        return 0;
    if (a == QStringLiteral("一般"))
        return 1;
    if (a == QStringLiteral("不合适"))
        return 2;
    return -1;
}

// Counts of 0 to 2 print as "无", the target printed in the comparison table's range column.
QString shortLevel(int count)
{
    return count <= 2 ? QStringLiteral("无") : rules::metabolicLevel(count);
}

QVariant nullable(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant();
}

// The value of a quantity as the comparison table prints it.
QString shown(const Visit& v, const QString& key)
{
    // A measured value printed as the report prints it everywhere; for example a fasting glucose
    // of 5 prints "5.0".
    auto number = [&](const char* column) {
        const auto x = valueOf(v, QString::fromLatin1(column));
        return x ? rules::displayValue(QString::fromLatin1(column), *x) : kUnmeasured;
    };
    auto index = [&](const std::optional<IndexValue>& i) {
        return i ? rules::indexShortText(i->index) : kUnmeasured;
    };
    // Only when both pressures are missing is it unmeasured; a single missing pressure prints as
    // "-", for example "135/-".
    if (key == QLatin1String("xueya")) {
        const auto s = valueOf(v, QStringLiteral("shousy"));
        const auto d = valueOf(v, QStringLiteral("shuzy"));
        if (!s && !d)
            return kUnmeasured;
        return (s ? rules::shortestText(*s) : QStringLiteral("-")) + QLatin1Char('/') +
               (d ? rules::shortestText(*d) : QStringLiteral("-"));
    }
    if (key == QLatin1String("gxb"))
        return index(v.coronary);
    if (key == QLatin1String("ncz"))
        return index(v.stroke);
    if (key == QLatin1String("tnb"))
        return index(v.diabetes);
    // The metabolic count is only judged when there is an examination, since its criteria read the
    // examination values.
    if (key == QLatin1String("dxjb"))
        return measuredExamination(v) ? shortLevel(rules::metabolicCount(v.in.tgjc, v.in.mqzk))
                                      : kUnmeasured;
    if (key == QLatin1String("xiyan")) {
        const QVariant a = v.in.shfs.value(QStringLiteral("shifxy"));
        return rules::isBlank(a) ? QStringLiteral("未填") : a.toString();
    }
    if (key == QLatin1String("yundong")) {
        return rules::isBlank(v.exercise) ? QStringLiteral("未填") : v.exercise.toString();
    }
    // Any other key is taken to be an examination column of the same name.
    return number(key.toLatin1().constData());
}
} // namespace

// Trend::None, meaning no earlier or no current value, prints as the empty text.
QString trendText(Trend t)
{
    switch (t) {
    case Trend::Better:
        return QStringLiteral("√好转");
    case Trend::Worse:
        return QStringLiteral("×变差");
    case Trend::Same:
        return QStringLiteral("＝持平");
    case Trend::None:
        break;
    }
    return QString();
}

// Worked example with the range 3.9 to 6.0: 6.3 gives 0.3, measured from the written limit and not
// from the next step; 3.5 gives 0.4; any value inside gives 0, so two visits in range compare as
// equal.
double distanceFromRange(double value, const rules::ReferenceRange& r)
{
    // Inside as the judgement reads the range: an upper limit covers the values below its
    // next step (6.05 is inside 3.9-6.0).
    if (rules::belowRange(value, r))
        return *r.min - value;
    if (rules::aboveRange(value, r))
        return value - *r.max;
    return 0;
}

// A smaller distance is better. The tolerance keeps two distances that differ only by
// floating-point error from counting as a change.
Trend compare(std::optional<double> previous, std::optional<double> current)
{
    if (!previous || !current)
        return Trend::None;
    const double eps = 1e-9;
    if (*current < *previous - eps)
        return Trend::Better;
    if (*current > *previous + eps)
        return Trend::Worse;
    return Trend::Same;
}

// Order of the rows of the comparison table and of the _qs trend fields of the visit table; each
// key is read by shown and distances.
const QList<Quantity>& quantities()
{
    static const QList<Quantity> q{
        {"xueya", "血压(mmHg)"},     {"tizzs", "体重指数"},   {"yaow", "腰围(cm)"},
        {"zongdgc", "总胆固醇"},     {"ganysz", "甘油三酯"},  {"gaomdzdb", "高密度脂蛋白"},
        {"dimdzdb", "低密度脂蛋白"}, {"kongfxt", "空腹血糖"}, {"gxb", "冠心病指数"},
        {"ncz", "脑卒中指数"},       {"tnb", "糖尿病指数"},   {"dxjb", "代谢紊乱"},
        {"xiyan", "吸烟"},           {"yundong", "运动"},
    };
    return q;
}

// One non-negative number per quantity for which the visit has a value; a missing key means no
// value, and compare then gives no trend.
QHash<QString, double> distances(const Visit& v,
                                 const QHash<QString, rules::ReferenceRange>& ranges)
{
    QHash<QString, double> out;
    const QString sex = sexOf(v);
    // The waist is looked up in the range of the visit's sex; the other columns use the same name
    // for both sexes.
    for (const char* column :
         {"tizzs", "yaow", "zongdgc", "ganysz", "gaomdzdb", "dimdzdb", "kongfxt"}) {
        const QString c = QString::fromLatin1(column);
        if (const auto x = valueOf(v, c))
            out.insert(c, distanceFromRange(*x, ranges.value(rules::referenceName(c, sex))));
    }
    // Blood pressure: both pressures, each against its own range.
    const auto s = valueOf(v, QStringLiteral("shousy"));
    const auto d = valueOf(v, QStringLiteral("shuzy"));
    // With one pressure missing the pair gets no distance, so blood pressure shows no trend for
    // that visit or the next.
    if (s && d)
        out.insert(QStringLiteral("xueya"),
                   distanceFromRange(*s, ranges.value(QStringLiteral("shousy"))) +
                       distanceFromRange(*d, ranges.value(QStringLiteral("shuzy"))));
    // Only the excess over the same-age peer counts: an index of 3.1 against a peer value of 2.4
    // gives 0.7, and any index at or below its peer gives 0.
    auto index = [&](const char* key, const std::optional<IndexValue>& i) {
        if (i)
            out.insert(QString::fromLatin1(key), std::max(0.0, i->index - i->sameAge));
    };
    index("gxb", v.coronary);
    index("ncz", v.stroke);
    index("tnb", v.diabetes);
    // The raw count of criteria met serves as the distance, so every criterion gained or lost
    // changes the trend.
    if (measuredExamination(v))
        out.insert(QStringLiteral("dxjb"), rules::metabolicCount(v.in.tgjc, v.in.mqzk));
    // A rank of -1 (no answer) is left out, so an unanswered visit yields no trend.
    if (const int r = rules::smokingRank(v.in.shfs.value(QStringLiteral("shifxy"))); r >= 0)
        out.insert(QStringLiteral("xiyan"), r);
    if (const int r = exerciseRank(v.exercise); r >= 0)
        out.insert(QStringLiteral("yundong"), r);
    return out;
}

namespace {
// Turns an absent key into nullopt, which compare reads as "no value".
std::optional<double> lookup(const QHash<QString, double>& h, const QString& key)
{
    const auto it = h.constFind(key);
    return it == h.cend() ? std::nullopt : std::optional<double>(*it);
}

// Trends of every visit against the one before it, by quantity key.
QList<QHash<QString, Trend>> trends(const QList<Visit>& visits,
                                    const QHash<QString, rules::ReferenceRange>& ranges)
{
    // The trend list has one entry per visit, in the order of visits.
    QList<QHash<QString, Trend>> out;
    QHash<QString, double> previous;
    for (int i = 0; i < visits.size(); ++i) {
        const QHash<QString, double> now = distances(visits.at(i), ranges);
        QHash<QString, Trend> t;
        for (const Quantity& q : quantities())
            t.insert(q.key,
                     i == 0 ? Trend::None : compare(lookup(previous, q.key), lookup(now, q.key)));
        out << t;
        // Replaced on every pass, including by a visit without values, so values of an older visit
        // are never compared.
        previous = now;
    }
    return out;
}
} // namespace

// One row per visit, oldest first, with the raw values, indices, peer values, trend marks and
// normal limits that the curves and the visit list read.
ReportTable visitTable(const QList<Visit>& visits,
                       const QHash<QString, rules::ReferenceRange>& ranges)
{
    ReportTable t;
    t.name = QStringLiteral("frxDB_sfjl");
    const QStringList values{"shousy", "shuzy",    "tizzs",   "yaow",   "zongdgc",
                             "ganysz", "gaomdzdb", "dimdzdb", "kongfxt"};
    // The quantities whose normal limits go into _min and _max fields, looked up under the column
    // name itself.
    const QStringList banded{"shousy", "shuzy", "tizzs", "zongdgc", "kongfxt"};
    // The order of these field names must match the order in which the values are appended to each
    // row below.
    t.fields << "cis"
             << "qavo_id"
             << "rq"
             << "xueya" << values << "gxb"
             << "ncz"
             << "tnb"
             << "gxb_tl"
             << "ncz_tl"
             << "tnb_tl"
             << "dxjb"
             << "xiyan"
             << "yundong";
    for (const Quantity& q : quantities())
        t.fields << q.key + QStringLiteral("_qs");
    for (const QString& b : banded)
        t.fields << b + QStringLiteral("_min") << b + QStringLiteral("_max");
    const QList<QHash<QString, Trend>> tr = trends(visits, ranges);
    for (int i = 0; i < visits.size(); ++i) {
        const Visit& v = visits.at(i);
        QVariantList row;
        // cis counts visits from 1 in load order, which is ascending assessment id.
        row << i + 1 << v.qavoid << v.date;
        const QString bp = shown(v, QStringLiteral("xueya"));
        // An unmeasured pair becomes a null, not the text "未测".
        row << (bp == kUnmeasured ? QVariant() : QVariant(bp));
        for (const QString& c : values)
            row << nullable(valueOf(v, c));
        // First the three indices, then the three peer values (the _tl fields), in coronary,
        // stroke, diabetes order.
        for (const auto* i2 : {&v.coronary, &v.stroke, &v.diabetes})
            row << (*i2 ? QVariant((*i2)->index) : QVariant());
        for (const auto* i2 : {&v.coronary, &v.stroke, &v.diabetes})
            row << (*i2 ? QVariant((*i2)->sameAge) : QVariant());
        // The full level text is written here, unlike the comparison table, which prints "无" for
        // counts up to 2.
        row << (measuredExamination(v)
                    ? QVariant(rules::metabolicLevel(rules::metabolicCount(v.in.tgjc, v.in.mqzk)))
                    : QVariant());
        row << v.in.shfs.value(QStringLiteral("shifxy")) << v.exercise;
        // Trend marks of all fourteen quantities; the first visit's marks are empty.
        for (const Quantity& q : quantities())
            row << trendText(tr.at(i).value(q.key));
        for (const QString& b : banded) {
            const rules::ReferenceRange r = ranges.value(b);
            row << nullable(r.min) << nullable(r.max);
        }
        t.rows << row;
    }
    return t;
}

// One row per quantity: its label, the normal range or target, then the printed values and trend
// marks of the last five visits, oldest first.
ReportTable comparisonTable(const QList<Visit>& visits,
                            const QHash<QString, rules::ReferenceRange>& ranges)
{
    ReportTable t;
    t.name = QStringLiteral("frxDB_sfdb");
    t.fields << QStringLiteral("xiangm") << QStringLiteral("fanw");
    for (int i = 1; i <= kShownVisits; ++i)
        t.fields << QStringLiteral("v%1").arg(i);
    for (int i = 1; i <= kShownVisits; ++i)
        t.fields << QStringLiteral("q%1").arg(i);
    const QList<QHash<QString, Trend>> tr = trends(visits, ranges);
    // Seven visits give first = 2, so the columns show visits 3 to 7. Three visits give first = 0
    // and leave columns 4 and 5 empty.
    const int first = std::max(0, int(visits.size()) - kShownVisits);
    const Visit* last = visits.isEmpty() ? nullptr : &visits.last();
    // Ranges that depend on sex (the waist) follow the sex of the latest visit; with no visits no
    // sex is known.
    const QString sex = last ? sexOf(*last) : QString();
    for (const Quantity& q : quantities()) {
        QVariantList row;
        row << q.label;
        QString range;
        // The unit is dropped from both ranges so that the pair reads like "90～139/60～89"; without
        // systolic limits the whole range is left empty.
        if (q.key == QLatin1String("xueya")) {
            const rules::ReferenceRange s = ranges.value(QStringLiteral("shousy"));
            const QString sText = rules::rangeText(rules::ReferenceRange{s.min, s.max, QString()});
            const rules::ReferenceRange d = ranges.value(QStringLiteral("shuzy"));
            range = sText.isEmpty()
                        ? QString()
                        : sText + QLatin1Char('/') + rules::rangeText({d.min, d.max, QString()});
        } else if (q.key == QLatin1String("gxb") || q.key == QLatin1String("ncz") ||
                   q.key == QLatin1String("tnb")) {
            // The target of an index is the latest visit's peer value, since the peer value
            // depends on age.
            if (last) {
                const std::optional<IndexValue>& i = q.key == QLatin1String("gxb") ? last->coronary
                                                     : q.key == QLatin1String("ncz")
                                                         ? last->stroke
                                                         : last->diabetes;
                if (i)
                    range = QStringLiteral("同龄人%1").arg(rules::indexShortText(i->sameAge));
            }
        } else if (q.key == QLatin1String("dxjb")) {
            range = QStringLiteral("无");
        } else if (q.key == QLatin1String("xiyan")) {
            range = QStringLiteral("不吸烟");
        } else if (q.key == QLatin1String("yundong")) {
            range = QStringLiteral("合适");
        } else {
            range = rules::rangeText(ranges.value(rules::referenceName(q.key, sex)));
        }
        row << range;
        QVariantList trendsOf;
        // Trends come from the full list, so the first shown column still compares with the visit
        // before it when there are more than five.
        for (int i = 0; i < kShownVisits; ++i) {
            const int at = first + i;
            if (at < visits.size()) {
                row << shown(visits.at(at), q.key);
                trendsOf << trendText(tr.at(at).value(q.key));
            } else {
                row << QString();
                trendsOf << QString();
            }
        }
        // Appends the five marks one by one, after the five values, matching the q1..q5 fields.
        row << trendsOf;
        t.rows << row;
    }
    return t;
}

// A single row: the headings of the shown columns, the number of visits and the explanation above
// the table.
ReportTable headerTable(const QList<Visit>& visits)
{
    ReportTable t;
    t.name = QStringLiteral("frxDB_sfdb_rq");
    for (int i = 1; i <= kShownVisits; ++i)
        t.fields << QStringLiteral("rq%1").arg(i);
    t.fields << QStringLiteral("cishu") << QStringLiteral("shuom");
    QVariantList row;
    const int first = std::max(0, int(visits.size()) - kShownVisits);
    for (int i = 0; i < kShownVisits; ++i) {
        const int at = first + i;
        // A heading numbers the visit by its place among all visits, so seven visits give "第3次" to
        // "第7次" with the date on a second line.
        row << (at < visits.size()
                    ? QVariant(QStringLiteral("第%1次\n%2").arg(at + 1).arg(visits.at(at).date))
                    : QVariant(QString()));
    }
    row << int(visits.size());
    // With no visit or a single visit nothing can be compared, so the first-visit text is written.
    if (visits.size() <= 1)
        row << QStringLiteral("这是您在本中心的第一次评估，还没有可以对比的记录。下次评估后，这里将"
                              "逐项对比两次评估的结果：每项指标是好转、变差还是持平，并画出血压、"
                              "体重指数、总胆固醇和空腹血糖的变化曲线。");
    else
        // The marks on a line of their own, so that a line break never parts a mark from its
        // word.
        row << QStringLiteral("您在本中心共有%1次评估，下表列出最近%2次的主要结果，每个值后的标记"
                              "是与上一次相比的变化：\n√好转（更接近正常范围）　×变差（离正常范围"
                              "更远）　＝持平（包括两次都在正常范围内）")
                   .arg(visits.size())
                   .arg(std::min<qsizetype>(visits.size(), kShownVisits));
    t.rows << row;
    return t;
}

// Visits of the person numbered bh, up to and including the assessment qavoid, in ascending id
// order. Returns nothing as soon as one query or the band tables fail.
std::optional<QList<Visit>> loadVisits(TRpDM2& rp2, const QString& bh, qint64 qavoid,
                                       QString* error)
{
    const QSqlDatabase db = rp2.connection();
    const QVariantMap params{{"bh", bh}, {"qavoid", qavoid}};
    // Subquery of the ids of those assessments; each section query below puts it in place of %1
    // and binds the same parameters.
    const QString mine =
        QStringLiteral("select qavo_id from qavo_id where bianh = :bh and qavo_id <= :qavoid");
    QList<Visit> visits;
    QHash<qint64, int> at;
    {
        QSqlQuery q(db);
        if (!sql::exec(q,
                       QStringLiteral("select qavo_id, lurrq from qavo_id where bianh = :bh and "
                                      "qavo_id <= :qavoid order by qavo_id"),
                       params, error))
            return std::nullopt;
        while (q.next()) {
            Visit v;
            v.qavoid = rules::wholeNumberOf(q.value(0)).value_or(0);
            const QDateTime when = dialect::readDateTime(q.value(1));
            v.date = when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd")) : QString();
            // Maps an assessment id to its place in visits, so that section rows, which come back
            // in any order, find their visit.
            at.insert(v.qavoid, int(visits.size()));
            visits << v;
        }
    }
    // Each section's rows of those assessments, in the form the report reads them.
    auto read = [&](const QString& statement,
                    const std::function<void(Visit&, const QVariantMap&)>& put) {
        QSqlQuery q(db);
        if (!sql::exec(q, statement.arg(mine), params, error))
            return false;
        const ReportTable rows = ReportTable::fromQuery(QString(), q);
        for (int r = 0; r < rows.rowCount(); ++r) {
            const QVariantMap m = rows.rowMap(r);
            const auto id = rules::wholeNumberOf(m.value(QStringLiteral("qavo_id")));
            if (id && at.contains(*id))
                put(visits[at.value(*id)], m);
        }
        return true;
    };
    // Each visit at the age the person had then: an earlier visit keeps its indices when the
    // person's age is corrected later.
    if (!read(QStringLiteral("select j.xingb, ") + kAgeAtAssessment +
                  QStringLiteral(" as nianl, j.zhiy, t.qavo_id, t.lurrq, t.sheng, t.tiz, t.tizzs, "
                                 "t.yaow, t.tunw, t.shousy, t.shuzy, t.zuoxsfd, t.zongdgc, "
                                 "t.ganysz, t.gaomdzdb, t.dimdzdb, t.kongfxt, t.canhexsxt, "
                                 "t.tanghxhdb, t.xuens, t.zhifg_bc "
                                 "from qavo_jbxx j inner join qavo_tgjc t on t.bianh = j.bianh "
                                 "left join qavo_id i on i.qavo_id = t.qavo_id "
                                 "where t.qavo_id in (%1)"),
              [](Visit& v, const QVariantMap& m) { v.in.tgjc = m; }) ||
        !read(QStringLiteral("select * from qavo_mqzk where qavo_id in (%1)"),
              [](Visit& v, const QVariantMap& m) { v.in.mqzk = m; }) ||
        !read(QStringLiteral("select * from qavo_shfs where qavo_id in (%1)"),
              [](Visit& v, const QVariantMap& m) { v.in.shfs = m; }) ||
        !read(
            QStringLiteral("select qavo_id, yundjg from qavo_ydfs where qavo_id in (%1)"),
            [](Visit& v, const QVariantMap& m) { v.exercise = m.value(QStringLiteral("yundjg")); }))
        return std::nullopt;
    // The band tables are read only after every row has loaded, since the indices need all three
    // rows of a visit.
    const auto bands = rp2.indexBands(error);
    if (!bands)
        return std::nullopt;
    for (Visit& v : visits) {
        // A visit without an examination keeps empty indices, which print as "未测" and give no
        // distance.
        if (v.in.tgjc.isEmpty())
            continue; // without an examination the indices say nothing
        v.coronary = rules::riskIndex(rules::RiskIndexKind::Coronary, v.in, *bands);
        v.stroke = rules::riskIndex(rules::RiskIndexKind::Stroke, v.in, *bands);
        v.diabetes = rules::riskIndex(rules::RiskIndexKind::Diabetes, v.in, *bands);
    }
    return visits;
}

} // namespace ovantis::followup
