#include "Statistics.h"

#include "AnalysisRules.h"
#include "AssessmentRows.h"
#include "Sql.h"
#include "TRpDM.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <deque>
#include <map>

namespace ovantis::stats {

namespace {

const QString kNotMeasured = QStringLiteral("未测");
const QString kNotGiven = QStringLiteral("未填");
constexpr int kNoBand = -1000; // age not given

const QString kFrom = QStringLiteral("qavo_id i inner join qavo_jbxx j on j.bianh = i.bianh");

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Counts of one table by (sex, age band), before the columns are laid out.
struct GroupKey
{
    QString sex;
    int band = kNoBand;
    bool operator<(const GroupKey& o) const { return sex != o.sex ? sex < o.sex : band < o.band; }
};
using GroupCounts = std::map<GroupKey, qint64>;

struct Tally
{
    QString key, title;
    bool exclusive = true;
    QStringList order; // categories in display order; others are added as they come
    QHash<QString, GroupCounts> counts;

    void add(const QString& category, const GroupKey& g, qint64 n = 1)
    {
        if (!order.contains(category))
            order << category;
        counts[category][g] += n;
    }
};

int bandOf(const QVariant& age)
{
    const auto a = rules::wholeNumberOf(age);
    if (!a)
        return kNoBand;
    return static_cast<int>(*a >= 0 ? *a / 10 : -1);
}

GroupKey groupOf(const QVariantMap& person)
{
    return {person.value(QStringLiteral("xingb")).toString().trimmed(),
            bandOf(person.value(QStringLiteral("nianl")))};
}

QString bandLabel(int band)
{
    if (band == kNoBand)
        return QStringLiteral("未填年龄");
    if (band < 0)
        return QStringLiteral("年龄有误");
    return QStringLiteral("%1-%2岁").arg(band * 10).arg(band * 10 + 9);
}

bool bindAll(QSqlQuery& q, const QVariantMap& params)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    return sql::exec(q);
}

// A grouped count in the database: category expression by sex and age band.
bool groupedCount(QSqlDatabase db, const Filter& f, const QString& joins, const QString& expr,
                  Tally& tally, QString* error)
{
    // The age band at the assessment, as the streaming pass sees the person.
    const QString band = QStringLiteral("cast(%1 as integer) / 10").arg(kAgeAtAssessment);
    // Grouped by position: a constant category (the totals) is left out of the grouping.
    const bool constant = expr.startsWith(QLatin1Char('\''));
    const QString sql =
        QStringLiteral("select j.xingb, %1, %2, count(*) from %3 %4\nwhere %5\ngroup by 1, 2%6")
            .arg(band, expr, kFrom, joins, f.where, constant ? QString() : QStringLiteral(", 3"));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql) || !bindAll(q, f.params))
        return fail(error, sql::reason(q));
    while (q.next()) {
        const GroupKey g{q.value(0).toString().trimmed(),
                         q.value(1).isNull() ? kNoBand : q.value(1).toInt()};
        const QString c = q.value(2).isNull() || q.value(2).toString().trimmed().isEmpty()
                              ? kNotGiven
                              : q.value(2).toString();
        tally.add(c, g, q.value(3).toLongLong());
    }
    return true;
}

QString sectionJoin(const QString& table, const QString& alias)
{
    return QStringLiteral(" left join %1 %2 on %2.bianh = i.bianh and %2.qavo_id = i.qavo_id")
        .arg(table, alias);
}

const QStringList& ratioBands()
{
    static const QStringList b = {QStringLiteral("不高于同龄人"),
                                  QStringLiteral("高于同龄人，不到2倍"),
                                  QStringLiteral("同龄人的2至3倍"),
                                  QStringLiteral("同龄人的3倍及以上"), QStringLiteral("无法计算")};
    return b;
}

QString ratioBand(std::optional<double> base, std::optional<double> index)
{
    if (!base || !index || *base <= 0)
        return ratioBands().at(4);
    const double r = *index / *base;
    if (r <= 1 + 1e-9)
        return ratioBands().at(0);
    if (r < 2)
        return ratioBands().at(1);
    if (r < 3)
        return ratioBands().at(2);
    return ratioBands().at(3);
}

} // namespace

QString ageBandLabel(std::optional<qint64> age)
{
    return bandLabel(age ? bandOf(*age) : kNoBand);
}

std::optional<Filter> buildFilter(const Criteria& c, QString* error)
{
    Filter f;
    QStringList where{QStringLiteral("1 = 1")};
    QString dates;
    if (c.from && c.to) {
        // Whole days: from the first day's midnight up to, not including, the midnight after
        // the last day; the same text bounds order correctly on both engines.
        const QString q = c.from->toString(QStringLiteral("yyyy-MM-dd"));
        const QString z = c.to->addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
        where << QStringLiteral("i.lurrq >= :date_q and i.lurrq < :date_z");
        f.params.insert(QStringLiteral("date_q"), q);
        f.params.insert(QStringLiteral("date_z"), z);
        dates = QStringLiteral(" and l.lurrq >= :date_q2 and l.lurrq < :date_z2");
        f.params.insert(QStringLiteral("date_q2"), q);
        f.params.insert(QStringLiteral("date_z2"), z);
    }
    if (!c.sex.trimmed().isEmpty()) {
        where << QStringLiteral("j.xingb = :xb");
        f.params.insert(QStringLiteral("xb"), c.sex.trimmed());
    }
    const QString a = c.ageFrom.trimmed(), b = c.ageTo.trimmed();
    if (!a.isEmpty() && !b.isEmpty()) {
        bool okA = false, okB = false;
        const qint64 na = a.toLongLong(&okA), nb = b.toLongLong(&okB);
        if (!okA || !okB) {
            fail(error, QStringLiteral("录入内容不合法!"));
            return std::nullopt;
        }
        // The age at the assessment (kAgeAtAssessment): a person examined at 48 and 50 falls in
        // the range 40-49 with the first visit only. Written out so that both parts answer from
        // the index on the assessments' age.
        where << QStringLiteral("(i.nianl between :nianl_q and :nianl_z or (i.nianl is null and "
                                "j.nianl between :nianl_q2 and :nianl_z2))");
        f.params.insert(QStringLiteral("nianl_q"), na);
        f.params.insert(QStringLiteral("nianl_z"), nb);
        f.params.insert(QStringLiteral("nianl_q2"), na);
        f.params.insert(QStringLiteral("nianl_z2"), nb);
    }
    if (!c.workUnit.trimmed().isEmpty()) {
        where << QStringLiteral("j.gongzdw = :dw");
        f.params.insert(QStringLiteral("dw"), c.workUnit.trimmed());
    }
    // The latest of each person (numbers are unique across persons): one grouping pass over the
    // assessments instead of a lookup per row, which took minutes at 500 000 on PostgreSQL.
    if (c.latestOnly)
        where << QStringLiteral("i.qavo_id in (select max(l.qavo_id) from qavo_id l where 1=1") +
                     dates + QStringLiteral(" group by l.bianh)");
    f.where = where.join(QStringLiteral("\nand "));
    return f;
}

std::optional<qint64> countMatching(QSqlDatabase db, const Criteria& c, QString* error)
{
    const auto f = buildFilter(c, error);
    if (!f)
        return std::nullopt;
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("select count(*) from %1 where %2").arg(kFrom, f->where)) ||
        !bindAll(q, f->params) || !q.next()) {
        fail(error, sql::reason(q));
        return std::nullopt;
    }
    return q.value(0).toLongLong();
}

const Table* Result::table(const QString& key) const
{
    for (const Table& t : tables)
        if (t.key == key)
            return &t;
    return nullptr;
}

qint64 Result::count(const QString& tableKey, const QString& category, int column) const
{
    const Table* t = table(tableKey);
    if (!t)
        return 0;
    const int i = t->categories.indexOf(category);
    return i < 0 ? 0 : t->counts.at(i).at(column);
}

double Result::percent(const Table& t, int category, int column) const
{
    const qint64 all = columnTotals.value(column);
    return all == 0 ? 0.0 : 100.0 * double(t.counts.at(category).at(column)) / double(all);
}

QVariantMap Result::toVariant() const
{
    QVariantMap out;
    out.insert(QStringLiteral("total"), total);
    out.insert(QStringLiteral("columns"), columns);
    QVariantList totals;
    for (qint64 n : columnTotals)
        totals << n;
    out.insert(QStringLiteral("columnTotals"), totals);
    QVariantList ts;
    for (const Table& t : tables) {
        QVariantMap m;
        m.insert(QStringLiteral("key"), t.key);
        m.insert(QStringLiteral("title"), t.title);
        m.insert(QStringLiteral("exclusive"), t.exclusive);
        QVariantList rows;
        for (int r = 0; r < t.categories.size(); ++r) {
            QVariantMap row;
            row.insert(QStringLiteral("category"), t.categories.at(r));
            // In the order of "columns".
            QVariantList counts, percents;
            for (int c = 0; c < columns.size(); ++c) {
                counts << t.counts.at(r).at(c);
                percents << qRound(percent(t, r, c) * 10) / 10.0;
            }
            row.insert(QStringLiteral("count"), counts);
            row.insert(QStringLiteral("percent"), percents);
            rows << row;
        }
        m.insert(QStringLiteral("rows"), rows);
        ts << m;
    }
    out.insert(QStringLiteral("tables"), ts);
    return out;
}

std::optional<Result> computeStatistics(QSqlDatabase db, const Criteria& c, QString* error,
                                        const Progress& progress)
{
    const auto f = buildFilter(c, error);
    if (!f)
        return std::nullopt;

    // Assessments per group: the column totals.
    Tally all{QStringLiteral("all"), QString(), true, {}, {}};
    if (!groupedCount(db, *f, QString(), QStringLiteral("'x'"), all, error))
        return std::nullopt;
    qint64 total = 0;
    for (const auto& [g, n] : all.counts.value(QStringLiteral("x")))
        total += n;

    std::deque<Tally> tallies; // references to its elements stay valid as it grows
    auto tally = [&](const char* key, const QString& title, const QStringList& order) -> Tally& {
        tallies.push_back({QString::fromLatin1(key), title, true, order, {}});
        return tallies.back();
    };

    // Stored answers and measured values: grouped in the database.
    {
        Tally& t = tally("age", QStringLiteral("年龄段"), {});
        for (const auto& [g, n] : all.counts.value(QStringLiteral("x")))
            t.add(bandLabel(g.band), g, n);
    }
    const QString tgjc = sectionJoin(QStringLiteral("qavo_tgjc"), QStringLiteral("t"));
    const QString shfs = sectionJoin(QStringLiteral("qavo_shfs"), QStringLiteral("s"));
    const QString ydfs = sectionJoin(QStringLiteral("qavo_ydfs"), QStringLiteral("y"));
    struct Grouped
    {
        const char* key;
        QString title;
        QStringList order;
        QString joins, expr;
    };
    const QList<Grouped> grouped = {
        {"bmi",
         QStringLiteral("体重指数分类"),
         {QStringLiteral("偏瘦(<18.5)"), QStringLiteral("正常(18.5-23.9)"),
          QStringLiteral("超重(24-27.9)"), QStringLiteral("肥胖(≥28)"), kNotMeasured},
         tgjc,
         QStringLiteral("case when t.tizzs is null or t.tizzs <= 0 then '未测' when t.tizzs < 18.5 "
                        "then '偏瘦(<18.5)' when t.tizzs < 24 then '正常(18.5-23.9)' when t.tizzs "
                        "< 28 then '超重(24-27.9)' else '肥胖(≥28)' end")},
        {"smoking", QStringLiteral("吸烟"), {}, shfs, QStringLiteral("s.shifxy")},
        {"drinking", QStringLiteral("饮酒"), {}, shfs, QStringLiteral("s.shifyj")},
        {"exercise", QStringLiteral("运动是否充足"), {}, ydfs, QStringLiteral("y.yundjg")},
    };
    for (const Grouped& g : grouped) {
        if (!groupedCount(db, *f, g.joins, g.expr, tally(g.key, g.title, g.order), error))
            return std::nullopt;
    }

    // Computed results: one pass over the matching assessments.
    const auto analyzer = Analyzer::load(db, error);
    if (!analyzer)
        return std::nullopt;

    Tally& bp =
        tally("bp", QStringLiteral("血压分级"),
              {QString::fromUtf8(rules::kBpNormal), QStringLiteral("1级"), QStringLiteral("2级"),
               QStringLiteral("3级"), QString::fromUtf8(rules::kBpDiastolicHigh),
               QString::fromUtf8(rules::kBpLow), QString::fromUtf8(rules::kBpOther), kNotMeasured});
    Tally& waist = tally("waist", QStringLiteral("腰围"),
                         {QStringLiteral("不超标"), QStringLiteral("超标"),
                          QStringLiteral("低于参考范围"), kNotMeasured});
    QStringList abnormalOrder;
    for (const char* label : {"总胆固醇", "甘油三酯", "高密度脂蛋白", "低密度脂蛋白"})
        abnormalOrder << QString::fromUtf8(label) + QStringLiteral("偏高")
                      << QString::fromUtf8(label) + QStringLiteral("偏低");
    abnormalOrder << QStringLiteral("血脂异常(任一项)");
    for (const char* label : {"空腹血糖", "糖耐量", "糖化血红蛋白"})
        abnormalOrder << QString::fromUtf8(label) + QStringLiteral("偏高")
                      << QString::fromUtf8(label) + QStringLiteral("偏低");
    abnormalOrder << QStringLiteral("血糖异常(任一项)");
    Tally& abnormal = tally("abnormal", QStringLiteral("血脂与血糖异常"), abnormalOrder);
    abnormal.exclusive = false;
    Tally& metabolic = tally("metabolic", QStringLiteral("代谢紊乱"),
                             {rules::metabolicLevel(0), rules::metabolicLevel(3),
                              rules::metabolicLevel(4), rules::metabolicLevel(5)});
    Tally& diet = tally(
        "diet", QStringLiteral("膳食评价"),
        {QStringLiteral("合理"), QStringLiteral("不合理"), QStringLiteral("很不合理"), kNotGiven});
    Tally& gxb = tally("gxb", QStringLiteral("冠心病指数(与同龄人相比)"), ratioBands());
    Tally& ncz = tally("ncz", QStringLiteral("脑卒中指数(与同龄人相比)"), ratioBands());
    Tally& tnb = tally("tnb", QStringLiteral("糖尿病指数(与同龄人相比)"), ratioBands());

    const QStringList lipids = {QStringLiteral("zongdgc"), QStringLiteral("ganysz"),
                                QStringLiteral("gaomdzdb"), QStringLiteral("dimdzdb")};
    const QStringList glucose = {QStringLiteral("kongfxt"), QStringLiteral("canhexsxt"),
                                 QStringLiteral("tanghxhdb")};
    QHash<QString, QString> labels;
    for (const rules::ExamValue& v : rules::examValues())
        labels.insert(v.column, v.label);

    qint64 done = 0;
    bool cancelled = false;
    if (progress && !progress(0, total))
        cancelled = true;
    QString rowError;
    const bool ok =
        cancelled ||
        forEachAssessment(
            db, *f,
            [&](const AssessmentRow& row) {
                const GroupKey g = groupOf(row.person);
                const AssessmentResults res = analyzer->compute(row);
                bp.add(res.bpLevel.isEmpty() ? kNotMeasured : res.bpLevel, g);
                const QString w = res.judgements.value(QStringLiteral("yaow"));
                waist.add(w == QStringLiteral("↑")   ? QStringLiteral("超标")
                          : w == QStringLiteral("↓") ? QStringLiteral("低于参考范围")
                          : w.isEmpty()              ? kNotMeasured
                                                     : w,
                          g);
                auto abnormalOf = [&](const QStringList& columns, const QString& any) {
                    bool hit = false;
                    for (const QString& c : columns) {
                        const QString j = res.judgements.value(c);
                        if (j == QStringLiteral("↑") || j == QStringLiteral("↓")) {
                            abnormal.add(labels.value(c) + (j == QStringLiteral("↑")
                                                                ? QStringLiteral("偏高")
                                                                : QStringLiteral("偏低")),
                                         g);
                            hit = true;
                        }
                    }
                    if (hit)
                        abnormal.add(any, g);
                };
                abnormalOf(lipids, QStringLiteral("血脂异常(任一项)"));
                abnormalOf(glucose, QStringLiteral("血糖异常(任一项)"));
                metabolic.add(res.metabolicLevel, g);
                diet.add(res.diet.isEmpty() ? kNotGiven : res.diet, g);
                gxb.add(ratioBand(res.gxbBase, res.gxb), g);
                ncz.add(ratioBand(res.nczBase, res.ncz), g);
                tnb.add(ratioBand(res.tnbBase, res.tnb), g);

                ++done;
                if (progress && (done % 500 == 0 || done == total) && !progress(done, total)) {
                    cancelled = true;
                    return false;
                }
                return true;
            },
            error);
    if (!ok)
        return std::nullopt;

    // Lay the groups out as columns: total, men, women, then the age bands that occur.
    Result r;
    r.total = total;
    r.cancelled = cancelled;
    std::map<int, int> bandColumn;
    for (const auto& [g, n] : all.counts.value(QStringLiteral("x")))
        bandColumn[g.band] = 0;
    r.columns = {QStringLiteral("合计"), QStringLiteral("男"), QStringLiteral("女")};
    // Bands in age order, "no age" last.
    QList<int> order;
    for (const auto& [b, unused] : bandColumn)
        if (b != kNoBand)
            order << b;
    if (bandColumn.count(kNoBand))
        order << kNoBand;
    for (int b : order) {
        bandColumn[b] = int(r.columns.size());
        r.columns << bandLabel(b);
    }
    auto columnsOf = [&](const GroupKey& g) {
        QList<int> cs{0};
        if (g.sex == QStringLiteral("男"))
            cs << 1;
        else if (g.sex == QStringLiteral("女"))
            cs << 2;
        cs << bandColumn.at(g.band);
        return cs;
    };
    r.columnTotals = QList<qint64>(r.columns.size(), 0);
    for (const auto& [g, n] : all.counts.value(QStringLiteral("x")))
        for (int col : columnsOf(g))
            r.columnTotals[col] += n;
    for (const Tally& t : tallies) {
        Table out;
        out.key = t.key;
        out.title = t.title;
        out.exclusive = t.exclusive;
        // Stored answers: the answers in order of frequency, the blank ones last.
        QStringList cats = t.order;
        if (cats.isEmpty() || t.key == QLatin1String("smoking") ||
            t.key == QLatin1String("drinking") || t.key == QLatin1String("exercise")) {
            cats = t.counts.keys();
            auto sum = [&](const QString& k) {
                qint64 s = 0;
                for (const auto& [g, n] : t.counts.value(k))
                    s += n;
                return s;
            };
            std::sort(cats.begin(), cats.end(), [&](const QString& a, const QString& b) {
                if ((a == kNotGiven) != (b == kNotGiven))
                    return b == kNotGiven;
                const qint64 sa = sum(a), sb = sum(b);
                return sa != sb ? sa > sb : a < b;
            });
        }
        if (t.key == QLatin1String("age")) {
            cats.clear();
            for (int b : order)
                cats << bandLabel(b);
        }
        for (const QString& cat : cats) {
            QList<qint64> row(r.columns.size(), 0);
            for (const auto& [g, n] : t.counts.value(cat))
                for (int col : columnsOf(g))
                    row[col] += n;
            out.categories << cat;
            out.counts << row;
        }
        r.tables << out;
    }
    return r;
}

} // namespace ovantis::stats
