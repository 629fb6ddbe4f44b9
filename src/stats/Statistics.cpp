/*
 * Counts the assessments that match a set of criteria, reading their stored results grouped by sex
 * and age band, and lays the counts out as tables. computeStatistics first brings the stored
 * results up to date on the connection that takes writes, then runs one grouped statement over the
 * packed category code and three stored answers. Each row is unpacked into one Tally per table.
 * Codes outside the known lists are counted by extra statements over their raw column. The groups
 * then become columns: total, men, women and each age band found. filterOver builds the shared
 * WHERE clause for both the counting and the count of matches.
 */
#include "Statistics.h"

#include "AnalysisRules.h"
#include "AssessmentRows.h"
#include "Sql.h"
#include "Standby.h"
#include "StoredResults.h"
#include "TRpDM.h"

#include <QHash>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>

#include <deque>
#include <map>

namespace ovantis::stats {

namespace {

// Used only to log why a standby's replay was not waited out.
Q_LOGGING_CATEGORY(lcStatistics, "ovantis.stats")

const QString kNotMeasured = QStringLiteral("未测");
// Label for a blank stored answer; the answer tables sort it after every other answer.
const QString kNotGiven = QStringLiteral("未填");
// Kept apart from -1, the band of a negative age, and from the real bands 0 and up.
constexpr int kNoBand = -1000; // age not given

// The aliases i and j here are the ones buildFilter writes its columns against.
const QString kFrom = QStringLiteral("qavo_id i inner join qavo_jbxx j on j.bianh = i.bianh");

// Returns false so that a bool function can report and leave in one statement, as the others
// lambda does.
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
    // Sex first, then band; GroupCounts is a std::map, so its groups are visited in this order.
    bool operator<(const GroupKey& o) const { return sex != o.sex ? sex < o.sex : band < o.band; }
};
using GroupCounts = std::map<GroupKey, qint64>;

// One output table: for each category, the count of each (sex, band) group, before columns exist.
struct Tally
{
    QString key, title;
    bool exclusive = true;
    QStringList order; // categories in display order; others are added as they come
    QHash<QString, GroupCounts> counts;

    // A category not yet in order is appended on first use; a missing count starts at zero through
    // operator[].
    void add(const QString& category, const GroupKey& g, qint64 n = 1)
    {
        if (!order.contains(category))
            order << category;
        counts[category][g] += n;
    }
};

// Whole decades: 47 gives 4 and 9 gives 0. A negative age gives -1, and a value with no whole
// number gives kNoBand.
int bandOf(const QVariant& age)
{
    const auto a = rules::wholeNumberOf(age);
    if (!a)
        return kNoBand;
    return static_cast<int>(*a >= 0 ? *a / 10 : -1);
}

// Band 4 reads "40-49岁"; the same labels name the result's age columns and the age table's rows.
QString bandLabel(int band)
{
    if (band == kNoBand)
        return QStringLiteral("未填年龄");
    if (band < 0)
        return QStringLiteral("年龄有误");
    return QStringLiteral("%1-%2岁").arg(band * 10).arg(band * 10 + 9);
}

// The params keys carry no colon, so one is added here; the statement runs after all values are
// bound.
bool bindAll(QSqlQuery& q, const QVariantMap& params)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    return sql::exec(q);
}

} // namespace

// Gives an age the label of the statistics column it would fall in, with "未填年龄" for none.
QString ageBandLabel(std::optional<qint64> age)
{
    return bandLabel(age ? bandOf(*age) : kNoBand);
}

namespace {

// The columns a filter is written over: the assessments joined with the persons, or the stored
// results, which carry copies of the person's fields.
struct FilterColumns
{
    const char* lurrq;
    const char* xingb;
    const char* gongzdw;
    bool storedResults;
};

// The clause starts with "1 = 1" so that every condition can be appended with "and". Dates apply
// only when both ends are set, and ages only when both texts are given. A non-numeric age fails
// with an error and no filter. The date bounds are also bound under a second pair of names, used
// only by the latest-per-person part.
std::optional<Filter> filterOver(const Criteria& c, const FilterColumns& on, QString* error)
{
    Filter f;
    QStringList where{QStringLiteral("1 = 1")};
    QString dates;
    if (c.from && c.to) {
        // Whole days: from the first day's midnight up to, not including, the midnight after
        // the last day; the same text bounds order correctly on both engines.
        const QString q = c.from->toString(QStringLiteral("yyyy-MM-dd"));
        // The day after the last day, so the bound is exclusive. For a range ending on day D the
        // clause is "lurrq < D+1", which takes in all of day D.
        const QString z = c.to->addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
        where << QStringLiteral("%1 >= :date_q and %1 < :date_z").arg(QLatin1String(on.lurrq));
        f.params.insert(QStringLiteral("date_q"), q);
        f.params.insert(QStringLiteral("date_z"), z);
        dates = QStringLiteral(" and l.lurrq >= :date_q2 and l.lurrq < :date_z2");
        f.params.insert(QStringLiteral("date_q2"), q);
        f.params.insert(QStringLiteral("date_z2"), z);
    }
    if (!c.sex.trimmed().isEmpty()) {
        where << QStringLiteral("%1 = :xb").arg(QLatin1String(on.xingb));
        f.params.insert(QStringLiteral("xb"), c.sex.trimmed());
    }
    const QString a = c.ageFrom.trimmed(), b = c.ageTo.trimmed();
    if (!a.isEmpty() && !b.isEmpty()) {
        bool okA = false, okB = false;
        const qint64 na = a.toLongLong(&okA), nb = b.toLongLong(&okB);
        if (!okA || !okB) {
            // A single given bound is ignored, but two given bounds that are not whole numbers
            // reject the whole filter.
            fail(error, QStringLiteral("录入内容不合法!"));
            return std::nullopt;
        }
        // The age at the assessment (kAgeAtAssessment): a person examined at 48 and 50 falls in
        // the range 40-49 with the first visit only. Written out so that both parts answer from
        // the index on the assessments' age.
        f.params.insert(QStringLiteral("nianl_q"), na);
        f.params.insert(QStringLiteral("nianl_z"), nb);
        if (on.storedResults) {
            // Stored with the age at the assessment already.
            where << QStringLiteral("r.nianl between :nianl_q and :nianl_z");
        } else {
            where << QStringLiteral("(i.nianl between :nianl_q and :nianl_z or (i.nianl is "
                                    "null and j.nianl between :nianl_q2 and :nianl_z2))");
            // The person's own age is used only for assessments that have no age of their own.
            f.params.insert(QStringLiteral("nianl_q2"), na);
            f.params.insert(QStringLiteral("nianl_z2"), nb);
        }
    }
    if (!c.workUnit.trimmed().isEmpty()) {
        where << QStringLiteral("%1 = :dw").arg(QLatin1String(on.gongzdw));
        f.params.insert(QStringLiteral("dw"), c.workUnit.trimmed());
    }
    // The latest of each person (numbers are unique across persons): one grouping pass over the
    // assessments instead of a lookup per row, which took minutes at 500 000 on PostgreSQL.
    // Over the stored results as a join: PostgreSQL runs "in (...)" as a lookup per person.
    if (c.latestOnly && on.storedResults)
        f.join = QStringLiteral(" inner join (select max(l.qavo_id) as latest_id from qavo_pgjg "
                                "l where 1=1") +
                 dates + QStringLiteral(" group by l.bianh) m on m.latest_id = r.qavo_id");
    else if (c.latestOnly)
        where << QStringLiteral("i.qavo_id in (select max(l.qavo_id) from qavo_id l where 1=1") +
                     dates + QStringLiteral(" group by l.bianh)");
    // The conditions are joined one per line with "and"; the text goes into the statements
    // unchanged.
    f.where = where.join(QStringLiteral("\nand "));
    return f;
}

// The same criteria over the stored results "qavo_pgjg r".
std::optional<Filter> buildResultsFilter(const Criteria& c, QString* error)
{
    // Used by computeStatistics, whose statements read qavo_pgjg under the alias r.
    return filterOver(c, {"r.lurrq", "r.xingb", "r.gongzdw", true}, error);
}

} // namespace

std::optional<Filter> buildFilter(const Criteria& c, QString* error)
{
    return filterOver(c, {"i.lurrq", "j.xingb", "j.gongzdw", false}, error);
}

// Counts over the assessments joined with the persons rather than over the stored results. A
// failed prepare, bind, execute or missing row all return the driver's reason.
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

// A linear search by key; null when no table has it.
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
    // Zero for an unknown table or category; column is not checked and must lie within the table's
    // columns.
    return i < 0 ? 0 : t->counts.at(i).at(column);
}

double Result::percent(const Table& t, int category, int column) const
{
    const qint64 all = columnTotals.value(column);
    // The share of the column's total, not of the table: 30 of a column total of 120 gives 25.0. A
    // column with no assessments gives 0.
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
                // Rounded to one decimal: 33.333 becomes qRound(333.33) = 333, which is 33.3.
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
    // Reads and refreshes through the same connection.
    return computeStatistics(db, db, c, error, progress);
}

std::optional<Result> computeStatistics(QSqlDatabase db, QSqlDatabase primary, const Criteria& c,
                                        QString* error, const Progress& progress)
{
    const auto f = buildResultsFilter(c, error);
    if (!f)
        return std::nullopt;
    Result r;
    // Shown before the first statement: on a large register the stamp check alone takes a
    // moment.
    if (progress && !progress(0, 0)) {
        r.cancelled = true;
        return r;
    }
    // The stored results first: rows computed from other ranges or tables, or missing, are
    // computed again (on the server that takes writes).
    const RefreshOutcome refreshed = refreshStoredResults(primary, progress);
    if (refreshed.cancelled) {
        r.cancelled = true;
        return r;
    }
    if (!refreshed.ok) {
        fail(error, refreshed.error);
        return std::nullopt;
    }
    // A standby is given a while to replay them; one that lags (its replay paused, say) counts
    // what it has, and the log says why.
    if (db.connectionName() != primary.connectionName() && isStandby(db)) {
        QString lag;
        if (!waitForReplay(primary, db, 10000, &lag))
            qCWarning(lcStatistics).noquote() << lag;
    }

    std::deque<Tally> tallies; // references to its elements stay valid as it grows
    // The tables come out in the order of these calls. all is kept outside the deque, so it is
    // never output as a table.
    auto tally = [&](const char* key, const QString& title, const QStringList& order) -> Tally& {
        tallies.push_back({QString::fromLatin1(key), title, true, order, {}});
        return tallies.back();
    };
    Tally all{QStringLiteral("all"), QString(), true, {}, {}};
    Tally& age = tally("age", QStringLiteral("年龄段"), {});
    Tally& bmi = tally("bmi", QStringLiteral("体重指数分类"), bmiCategories());
    Tally& smoking = tally("smoking", QStringLiteral("吸烟"), {});
    Tally& drinking = tally("drinking", QStringLiteral("饮酒"), {});
    Tally& exercise = tally("exercise", QStringLiteral("运动是否充足"), {});
    Tally& bp = tally("bp", QStringLiteral("血压分级"), bpCategories());
    Tally& waist = tally("waist", QStringLiteral("腰围"),
                         {QStringLiteral("不超标"), QStringLiteral("超标"),
                          QStringLiteral("低于参考范围"), kNotMeasured});
    // High and low for each blood lipid, then the any-lipid row; the glucose rows follow in the
    // same pattern.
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
    // One assessment can be counted in several rows here, so rows need not add up to the column
    // total.
    abnormal.exclusive = false;
    const QStringList metabolicOrder = {rules::metabolicLevel(0), rules::metabolicLevel(3),
                                        rules::metabolicLevel(4), rules::metabolicLevel(5)};
    Tally& metabolic = tally("metabolic", QStringLiteral("代谢紊乱"), metabolicOrder);
    const QStringList dietOrder = {QStringLiteral("合理"), QStringLiteral("不合理"),
                                   QStringLiteral("很不合理"), kNotGiven};
    Tally& diet = tally("diet", QStringLiteral("膳食评价"), dietOrder);
    Tally& gxb = tally("gxb", QStringLiteral("冠心病指数(与同龄人相比)"), ratioBands());
    Tally& ncz = tally("ncz", QStringLiteral("脑卒中指数(与同龄人相比)"), ratioBands());
    Tally& tnb = tally("tnb", QStringLiteral("糖尿病指数(与同龄人相比)"), ratioBands());

    // One grouping over the packed categories and the stored answers; everything else is
    // unpacked here.
    QHash<QString, QString> labels;
    for (const rules::ExamValue& v : rules::examValues())
        labels.insert(v.column, v.label);
    const QStringList flagged = flaggedColumns();
    // Packed sex 1 is 男 and 2 is 女; anything else is blank. Packed band 0 means no age and 1 means
    // a wrong age. Higher bands are shifted down by two, so packed 6 is band 4 (40-49).
    auto groupOf = [](const CountedCategories& k) {
        return GroupKey{k.sex == 1   ? QStringLiteral("男")
                        : k.sex == 2 ? QStringLiteral("女")
                                     : QString(),
                        k.band == 0   ? kNoBand
                        : k.band == 1 ? -1
                                      : k.band - 2};
    };
    // Set when some row carries a code outside its list; the others statements then count those
    // rows by their raw column.
    bool otherBp = false, otherWaist = false, otherDiet = false;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // Each result row is one distinct combination of packed code and answers, with its count.
        // All tallies add that count rather than one.
        if (!q.prepare(QStringLiteral("select r.tjdm, r.shifxy, r.shifyj, r.yundjg, count(*) "
                                      "from qavo_pgjg r%1 where %2 group by 1, 2, 3, 4")
                           .arg(f->join, f->where)) ||
            !bindAll(q, f->params)) {
            fail(error, sql::reason(q));
            return std::nullopt;
        }
        // Null and blank answers are both counted as 未填.
        auto answer = [](const QVariant& v) {
            return v.isNull() || v.toString().trimmed().isEmpty() ? kNotGiven : v.toString();
        };
        while (q.next()) {
            const CountedCategories k = CountedCategories::unpack(q.value(0).toLongLong());
            const GroupKey g = groupOf(k);
            const qint64 n = q.value(4).toLongLong();
            // all holds a single category, so its groups give the totals per (sex, band).
            all.add(QStringLiteral("x"), g, n);
            smoking.add(answer(q.value(1)), g, n);
            drinking.add(answer(q.value(2)), g, n);
            exercise.add(answer(q.value(3)), g, n);
            // Code 0, or any code past the list's end, is not added here; it only raises the flag
            // for the others statement.
            if (k.bp > 0 && k.bp <= bpCategories().size())
                bp.add(bpCategories().at(k.bp - 1), g, n);
            else
                otherBp = true;
            if (k.waist > 0 && k.waist <= waistCategories().size())
                waist.add(waistCategories().at(k.waist - 1), g, n);
            else
                otherWaist = true;
            // Code 5 is tested before the range, so it always means 未填 whatever length the diet
            // list has.
            if (k.diet == 5)
                diet.add(kNotGiven, g, n);
            else if (k.diet > 0 && k.diet <= dietCategories().size())
                diet.add(dietCategories().at(k.diet - 1), g, n);
            else
                otherDiet = true;
            // An out-of-range BMI code falls to 未测, and an out-of-range ratio code falls to the
            // last band; neither raises a flag.
            bmi.add(bmiCategories().value(k.bmi - 1, kNotMeasured), g, n);
            metabolic.add(rules::metabolicLevel(k.metabolicCount), g, n);
            gxb.add(ratioBands().value(k.gxb - 1, ratioBands().last()), g, n);
            ncz.add(ratioBands().value(k.ncz - 1, ratioBands().last()), g, n);
            tnb.add(ratioBands().value(k.tnb - 1, ratioBands().last()), g, n);
            bool lipid = false, glucose = false;
            // Flag 1 means high and any other non-zero value means low. The first four flagged
            // columns are lipids and the rest glucose. An assessment with two lipid flags adds one
            // to the any-lipid row, not two.
            for (int i = 0; i < flagged.size(); ++i) {
                if (k.flags[i] == 0)
                    continue;
                abnormal.add(labels.value(flagged.at(i)) + (k.flags[i] == 1
                                                                ? QStringLiteral("偏高")
                                                                : QStringLiteral("偏低")),
                             g, n);
                (i < 4 ? lipid : glucose) = true;
            }
            if (lipid)
                abnormal.add(QStringLiteral("血脂异常(任一项)"), g, n);
            if (glucose)
                abnormal.add(QStringLiteral("血糖异常(任一项)"), g, n);
        }
        // Checked after the loop, because a failure partway through the rows only ends next().
        if (q.lastError().isValid()) {
            fail(error, sql::reason(q));
            return std::nullopt;
        }
    }
    // A category of a value none of the lists knows is counted by its own text.
    auto others = [&](bool any, const CodeField& field, const char* column, Tally& t,
                      const QString& blank) {
        if (!any)
            return true;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // Selects the rows whose field digit of the packed code is zero and groups them by the raw
        // column text. The age band is computed here from r.nianl, not from the packed code.
        if (!q.prepare(QStringLiteral("select r.xingb, cast(r.nianl as integer) / 10, r.%1, "
                                      "count(*) from qavo_pgjg r%2 where %3 and (r.tjdm / %4) % "
                                      "%5 = 0 group by 1, 2, 3")
                           .arg(QLatin1String(column), f->join, f->where)
                           .arg(field.shift)
                           .arg(field.modulus)) ||
            !bindAll(q, f->params))
            return fail(error, sql::reason(q));
        while (q.next()) {
            const int b = q.value(1).toInt();
            // The sex is the stored text trimmed, so a value other than 男 or 女 forms its own
            // group.
            const GroupKey g{q.value(0).toString().trimmed(), q.value(1).isNull() ? kNoBand
                                                              : b < 0             ? -1
                                                                                  : b};
            const QString v = q.value(2).toString();
            t.add(v.trimmed().isEmpty() ? blank : v, g, q.value(3).toLongLong());
        }
        return true;
    };
    // Evaluation stops at the first failing statement; its reason is already in *error.
    if (!others(otherBp, bpField(), "fl_xuey", bp, kNotMeasured) ||
        !others(otherWaist, waistField(), "fl_yaow", waist, kNotMeasured) ||
        !others(otherDiet, dietField(), "shanspj", diet, kNotGiven))
        return std::nullopt;
    qint64 total = 0;
    for (const auto& [g, n] : all.counts.value(QStringLiteral("x"))) {
        total += n;
        // The age table is filled only here, from the totals, because the grouped row gives no
        // separate age category.
        age.add(bandLabel(g.band), g, n);
    }
    // The answer is ignored: all counting is done at this point.
    if (progress)
        progress(total, total);

    // Lay the groups out as columns: total, men, women, then the age bands that occur.
    r.total = total;
    // The map keeps the bands in ascending order, which would put kNoBand (-1000) first. The loop
    // below therefore moves it to the end, while a wrong age (-1) stays before band 0.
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
    // Each group counts in the total column, in its sex column for 男 or 女, and in its band column.
    // Men plus women can therefore fall short of the total.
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
        // For the three answer tables, and any table with no preset order, categories are sorted
        // by their total count, highest first. Ties go by text, and 未填 always comes last.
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
        // The age rows follow the column order, so the table's rows match the band columns.
        if (t.key == QLatin1String("age")) {
            cats.clear();
            for (int b : order)
                cats << bandLabel(b);
        }
        // A preset category with no rows still gets a row of zeros, so tables such as
        // blood-pressure grade always list every grade.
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
