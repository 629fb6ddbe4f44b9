/*
 * Reads each assessment with its person, five sections and optionally its stored results as one
 * flat row. A RowLayout describes the row by mapping each part-and-column pair to a position.
 * readAssessments first collects the matching assessment numbers, then fetches rows in batches and
 * hands each to a visitor. streamAssessments runs one statement and passes the live query instead,
 * and forEachAssessment turns rows into per-part maps. Analyzer loads index bands and reference
 * ranges once and computes judgements and risk indices from such maps.
 */
#include "AssessmentRows.h"

#include "Sql.h"
#include "TRpDM.h"
#include "TRpDM2.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace ovantis::stats {

namespace {

// This is the number of ids per statement. With 4500 numbers the reads are 2000, 2000 and 500, and
// the statement is prepared twice.
constexpr int kBatch = 2000;

struct Source
{
    const char* table;
    const char* alias;
    RowLayout::Part part;
};

// selectList indexes this array by int(part), so the entries must keep the order of the Part
// values. Each alias must also match the one fromClause gives its table.
const Source kParts[] = {
    {"qavo_id", "i", RowLayout::Assessment}, {"qavo_jbxx", "j", RowLayout::Person},
    {"qavo_mqzk", "m", RowLayout::Mqzk},     {"qavo_ssyy", "ss", RowLayout::Ssyy},
    {"qavo_ydfs", "y", RowLayout::Ydfs},     {"qavo_shfs", "s", RowLayout::Shfs},
    {"qavo_tgjc", "t", RowLayout::Tgjc},     {"qavo_pgjg", "r", RowLayout::Stored},
};

// The position key is the part's number, a slash and the lower-cased column; for example, a part
// numbered 1 and column xingb give 1/xingb.
QString key(RowLayout::Part part, const QString& column)
{
    return QString::number(int(part)) + QLatin1Char('/') + column;
}

// Always returns false so callers can return it directly. The error text is written only when a
// target was given.
bool failed(QString* error, const QSqlQuery& q)
{
    if (error)
        *error = sql::reason(q);
    return false;
}

// The assessment, its person, its five sections and (with the layout's stored results) its
// stored row of the stamp bound at stampMark. A section row belongs to the assessment by number
// and person; on SQLite the person's number is only checked on the row found by the assessment
// number (its index by number alone; the one by person and number compares the numbers without
// regard to case at every step, which made the whole read two to three times slower).
QString fromClause(QSqlDatabase db, const RowLayout& layout, const QString& stampMark,
                   const QString& filterJoin = QString())
{
    // The unary plus turns bianh into an expression that SQLite does not match to an index. Other
    // drivers get the plain condition, with bianh first.
    const bool sqlite = db.driverName() == QLatin1String("QSQLITE");
    const QString join = sqlite
                             ? QStringLiteral(" on %1.qavo_id = i.qavo_id and +%1.bianh = i.bianh")
                             : QStringLiteral(" on %1.bianh = i.bianh and %1.qavo_id = i.qavo_id");
    QString from =
        QStringLiteral(" from qavo_id i inner join qavo_jbxx j on j.bianh = i.bianh") + filterJoin;
    for (const auto& [table, alias] :
         {std::pair{"qavo_mqzk", "m"}, std::pair{"qavo_ssyy", "ss"}, std::pair{"qavo_ydfs", "y"},
          std::pair{"qavo_shfs", "s"}, std::pair{"qavo_tgjc", "t"}})
        from += QStringLiteral(" left join %1 %2").arg(QLatin1String(table), QLatin1String(alias)) +
                join.arg(QLatin1String(alias));
    // stampMark is pasted as given: "?" for readAssessments and a named mark for
    // streamAssessments. It appears only when the layout includes stored results.
    if (layout.withStored())
        from += QStringLiteral(" left join qavo_pgjg r on r.qavo_id = i.qavo_id and r.banb = ") +
                stampMark;
    return from;
}

} // namespace

// Names come back lower-cased, the form that RowLayout keys and mapsOf use. A table the driver
// does not know gives an empty list.
QStringList tableColumns(QSqlDatabase db, const QString& table)
{
    QStringList out;
    const QSqlRecord r = db.record(table);
    for (int i = 0; i < r.count(); ++i)
        out << r.fieldName(i).toLower();
    return out;
}

RowLayout RowLayout::of(QSqlDatabase db, bool withStored,
                        const std::function<bool(Part, const QString&)>& keep)
{
    RowLayout l;
    l.m_withStored = withStored;
    for (const Source& p : kParts) {
        // Stored columns are left out entirely when not requested, so no position exists for them
        // and fromClause adds no join.
        if (p.part == Stored && !withStored)
            continue;
        for (const QString& c : tableColumns(db, QString::fromLatin1(p.table))) {
            if (keep && !keep(p.part, c))
                continue;
            l.m_position.insert(key(p.part, c), int(l.m_columns.size()));
            l.m_columns.append({p.part, c});
        }
    }
    return l;
}

int RowLayout::position(Part part, const QString& column) const
{
    return m_position.value(key(part, column), -1);
}

QString RowLayout::selectList() const
{
    QStringList select;
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const auto& [part, column] = m_columns.at(i);
        // An expression set by selectAs replaces the default alias.column at that position.
        select << m_expression.value(
            int(i), QStringLiteral("%1.%2").arg(QLatin1String(kParts[int(part)].alias), column));
    }
    return select.join(QStringLiteral(", "));
}

void RowLayout::selectAs(Part part, const QString& column, const QString& expression)
{
    if (const int at = position(part, column); at >= 0)
        m_expression.insert(at, expression);
}

AssessmentRow RowLayout::mapsOf(const QVariantList& values) const
{
    AssessmentRow row;
    // The array follows the Part values from Assessment to Tgjc. Stored values have no map and are
    // skipped.
    QVariantMap* maps[] = {&row.assessment, &row.person, &row.mqzk, &row.ssyy,
                           &row.ydfs,       &row.shfs,   &row.tgjc};
    for (qsizetype i = 0; i < m_columns.size() && i < values.size(); ++i)
        if (m_columns.at(i).first != Stored)
            maps[int(m_columns.at(i).first)]->insert(m_columns.at(i).second, values.at(i));
    // The person as at this assessment: the age saved with it (an assessment saved without one
    // keeps the person's), as the grouped counts take it.
    if (const QVariant age = row.assessment.value(QStringLiteral("nianl")); !age.isNull())
        row.person.insert(QStringLiteral("nianl"), age);
    return row;
}

bool readAssessments(QSqlDatabase db, const Filter& filter, const RowLayout& layout,
                     const QString& stamp, const std::function<bool(const QVariantList&)>& visit,
                     QString* error)
{
    // The numbers first, by the whole criteria in one statement (the latest assessment of each
    // person is worked out once, not for every batch).
    std::vector<int> ids;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        // The filter's join and condition are pasted into the text, and its parameters are bound
        // by name. Ordering by number keeps the batches, and so the visits, in ascending order.
        if (!q.prepare(QStringLiteral("select i.qavo_id from qavo_id i inner join qavo_jbxx j on "
                                      "j.bianh = i.bianh%1 where %2 order by i.qavo_id")
                           .arg(filter.join, filter.where)))
            return failed(error, q);
        for (auto it = filter.params.cbegin(); it != filter.params.cend(); ++it)
            q.bindValue(QLatin1Char(':') + it.key(), it.value());
        if (!sql::exec(q))
            return failed(error, q);
        while (q.next())
            ids.push_back(q.value(0).toInt());
        if (q.lastError().isValid())
            return failed(error, q);
    }
    // No match counts as success with nothing visited.
    if (ids.empty())
        return true;

    const QString from = fromClause(db, layout, QStringLiteral("?"));
    auto statement = [&](size_t n) {
        QString marks;
        marks.reserve(qsizetype(n) * 2);
        for (size_t k = 0; k < n; ++k)
            marks += k ? QStringLiteral(",?") : QStringLiteral("?");
        return QStringLiteral("select ") + layout.selectList() + from +
               QStringLiteral(" where i.qavo_id in (") + marks +
               QStringLiteral(") order by i.qavo_id");
    };
    QSqlQuery q(db);
    q.setForwardOnly(true);
    size_t prepared = 0;
    const int width = int(layout.size());
    std::vector<QVariantList> batch;
    batch.reserve(kBatch);
    for (size_t at = 0; at < ids.size(); at += kBatch) {
        const size_t n = std::min<size_t>(kBatch, ids.size() - at);
        // A prepared statement is reused while the batch size stays the same; only the last,
        // shorter batch needs a new one.
        if (n != prepared) {
            if (!q.prepare(statement(n)))
                return failed(error, q);
            prepared = n;
        }
        int place = 0;
        // Positional binding follows the order of the marks in the text, and the stamp's mark in
        // the from clause comes before the list of numbers.
        if (layout.withStored())
            q.bindValue(place++, stamp);
        for (size_t k = 0; k < n; ++k)
            q.bindValue(place++, ids[at + k]);
        if (!sql::exec(q))
            return failed(error, q);
        batch.clear();
        while (q.next()) {
            QVariantList values;
            values.reserve(width);
            for (int c = 0; c < width; ++c)
                values.append(q.value(c));
            batch.push_back(std::move(values));
        }
        if (q.lastError().isValid())
            return failed(error, q);
        // The whole batch is read and the query finished before any visit runs, so visiting never
        // overlaps an open result.
        q.finish();
        // A visitor returning false ends the read early, which still counts as success.
        for (const QVariantList& values : batch)
            if (!visit(values))
                return true;
    }
    return true;
}

bool streamAssessments(QSqlDatabase db, const Filter& filter, const RowLayout& layout,
                       const QString& stamp, const std::function<bool(const QSqlQuery&)>& visit,
                       QString* error)
{
    // The filter's own parameters are named; the stamp takes a name none of them has.
    const QString stampName = QStringLiteral("rows_stamp");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("select ") + layout.selectList() +
                   fromClause(db, layout, QLatin1Char(':') + stampName, filter.join) +
                   QStringLiteral(" where ") + filter.where +
                   QStringLiteral(" order by i.qavo_id")))
        return failed(error, q);
    for (auto it = filter.params.cbegin(); it != filter.params.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (layout.withStored())
        q.bindValue(QLatin1Char(':') + stampName, stamp);
    if (!sql::exec(q))
        return failed(error, q);
    while (q.next())
        if (!visit(q))
            return true;
    if (q.lastError().isValid())
        return failed(error, q);
    return true;
}

bool forEachAssessment(QSqlDatabase db, const Filter& filter,
                       const std::function<bool(const AssessmentRow&)>& visit, QString* error)
{
    // The layout is built once and shared by the reader and every mapsOf call, so positions agree
    // between them.
    const RowLayout layout = RowLayout::of(db);
    return readAssessments(
        db, filter, layout, QString(),
        [&](const QVariantList& values) { return visit(layout.mapsOf(values)); }, error);
}

} // namespace ovantis::stats

namespace ovantis::stats {

std::optional<Analyzer> Analyzer::load(QSqlDatabase db, QString* error)
{
    Analyzer a;
    TRpDM rp(db.connectionName());
    QuestionnaireRows noRows;
    TRpDM2 rp2(db.connectionName(), rp, noRows);
    // The error pointer is handed to both reads. If either the bands or the ranges are missing, no
    // analyzer is returned.
    const auto bands = rp2.indexBands(error);
    if (!bands)
        return std::nullopt;
    a.m_bands = *bands;
    const auto ranges = rp2.referenceRanges(error);
    if (!ranges)
        return std::nullopt;
    a.m_ranges = *ranges;
    return a;
}

AssessmentResults Analyzer::compute(const AssessmentRow& row) const
{
    AssessmentResults r;
    // The person joined with a section, as the report data module reads them.
    QVariantMap tg = row.tgjc, sh = row.shfs;
    // Sex and age always come from the person and override a section's own; other person fields
    // only fill keys the section lacks. For example, a tgjc row with nianl 50 and a person aged 52
    // gives 52.
    for (auto it = row.person.cbegin(); it != row.person.cend(); ++it) {
        const bool personal =
            it.key() == QLatin1String("xingb") || it.key() == QLatin1String("nianl");
        if (personal || !tg.contains(it.key()))
            tg.insert(it.key(), it.value());
        if (personal || !sh.contains(it.key()))
            sh.insert(it.key(), it.value());
    }
    const QString sex = tg.value(QStringLiteral("xingb")).toString();

    const auto s = rules::wholeNumberOf(tg.value(QStringLiteral("shousy")));
    const auto d = rules::wholeNumberOf(tg.value(QStringLiteral("shuzy")));
    // The blood pressure level is set only when both readings give a value.
    if (s && d)
        r.bpLevel = rules::gradeBloodPressure(s, d).adviceLevel;

    for (const rules::ExamValue& v : rules::examValues()) {
        // Each exam value is judged against the reference range named after its column and the
        // person's sex. The third argument is true only for yaow.
        const QVariant j = rules::judgeValue(tg.value(v.column),
                                             m_ranges.value(rules::referenceName(v.column, sex)),
                                             v.column == QLatin1String("yaow"));
        r.judgements.insert(v.column, j.toString());
    }

    r.metabolicCount = rules::metabolicCount(tg, row.mqzk);
    r.metabolicLevel = rules::metabolicLevel(r.metabolicCount);

    const rules::DietJudgement diet = rules::judgeDiet(row.ssyy);
    r.diet = diet.fields.value(QStringLiteral("zongh_pd")).toString();
    r.dietScore = diet.score;

    // The indices by the report's own rules.
    const rules::IndexInputs in{tg, row.mqzk, sh};
    const std::pair<rules::RiskIndexKind, std::pair<std::optional<double>*, std::optional<double>*>>
        kinds[] = {{rules::RiskIndexKind::Coronary, {&r.gxb, &r.gxbBase}},
                   {rules::RiskIndexKind::Stroke, {&r.ncz, &r.nczBase}},
                   {rules::RiskIndexKind::Diabetes, {&r.tnb, &r.tnbBase}}};
    // Each kind writes its index and same-age value into the pair of result fields listed with it.
    // When riskIndex gives nothing, both stay empty.
    for (const auto& [kind, out] : kinds) {
        if (const auto index = rules::riskIndex(kind, in, m_bands)) {
            *out.first = index->index;
            *out.second = index->sameAge;
        }
    }
    return r;
}

} // namespace ovantis::stats
