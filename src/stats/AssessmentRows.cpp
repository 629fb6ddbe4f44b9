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

constexpr int kBatch = 2000;

struct Part
{
    const char* table;
    const char* alias;
    QVariantMap AssessmentRow::*target;
};

const Part kParts[] = {
    {"qavo_id", "i", &AssessmentRow::assessment}, {"qavo_jbxx", "j", &AssessmentRow::person},
    {"qavo_mqzk", "m", &AssessmentRow::mqzk},     {"qavo_ssyy", "ss", &AssessmentRow::ssyy},
    {"qavo_ydfs", "y", &AssessmentRow::ydfs},     {"qavo_shfs", "s", &AssessmentRow::shfs},
    {"qavo_tgjc", "t", &AssessmentRow::tgjc},
};

} // namespace

QStringList tableColumns(QSqlDatabase db, const QString& table)
{
    QStringList out;
    const QSqlRecord r = db.record(table);
    for (int i = 0; i < r.count(); ++i)
        out << r.fieldName(i).toLower();
    return out;
}

bool forEachAssessment(QSqlDatabase db, const Filter& filter,
                       const std::function<bool(const AssessmentRow&)>& visit, QString* error)
{
    // Select list "alias.column as alias__column" for every column of every part.
    QStringList select;
    struct Slot
    {
        QVariantMap AssessmentRow::*target;
        QString field;
    };
    QList<Slot> columnSlots;
    for (const Part& p : kParts) {
        for (const QString& c : tableColumns(db, QString::fromLatin1(p.table))) {
            select << QStringLiteral("%1.%2 as %1__%2").arg(QLatin1String(p.alias), c);
            columnSlots.append({p.target, c});
        }
    }
    const QString join = QStringLiteral(" on %1.bianh = i.bianh and %1.qavo_id = i.qavo_id");
    const QString sql =
        QStringLiteral("select ") + select.join(QStringLiteral(", ")) +
        QStringLiteral(" from qavo_id i inner join qavo_jbxx j on j.bianh = i.bianh") +
        QStringLiteral(" left join qavo_mqzk m") + join.arg(QStringLiteral("m")) +
        QStringLiteral(" left join qavo_ssyy ss") + join.arg(QStringLiteral("ss")) +
        QStringLiteral(" left join qavo_ydfs y") + join.arg(QStringLiteral("y")) +
        QStringLiteral(" left join qavo_shfs s") + join.arg(QStringLiteral("s")) +
        QStringLiteral(" left join qavo_tgjc t") + join.arg(QStringLiteral("t")) +
        QStringLiteral("\nwhere ") + filter.where +
        QStringLiteral("\nand i.qavo_id > :after_id order by i.qavo_id limit %1").arg(kBatch);

    // Assessment numbers are 32-bit integers in both engines.
    qint64 after = std::numeric_limits<int>::min();
    for (;;) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(sql)) {
            if (error)
                *error = sql::reason(q);
            return false;
        }
        for (auto it = filter.params.cbegin(); it != filter.params.cend(); ++it)
            q.bindValue(QLatin1Char(':') + it.key(), it.value());
        q.bindValue(QStringLiteral(":after_id"), after);
        if (!sql::exec(q)) {
            if (error)
                *error = sql::reason(q);
            return false;
        }
        QList<AssessmentRow> batch;
        batch.reserve(kBatch);
        while (q.next()) {
            AssessmentRow row;
            for (int i = 0; i < columnSlots.size(); ++i)
                (row.*(columnSlots.at(i).target)).insert(columnSlots.at(i).field, q.value(i));
            // The person as at this assessment: the age saved with it (an assessment saved
            // without one keeps the person's), as the grouped counts take it.
            if (const QVariant age = row.assessment.value(QStringLiteral("nianl")); !age.isNull())
                row.person.insert(QStringLiteral("nianl"), age);
            batch.append(std::move(row));
        }
        if (q.lastError().isValid()) {
            if (error)
                *error = sql::reason(q);
            return false;
        }
        q.finish();
        const int n = int(batch.size());
        if (n > 0)
            after = batch.last().assessment.value(QStringLiteral("qavo_id")).toLongLong();
        for (const AssessmentRow& row : batch)
            if (!visit(row))
                return true;
        if (n < kBatch)
            return true;
    }
}

} // namespace ovantis::stats

namespace ovantis::stats {

std::optional<Analyzer> Analyzer::load(QSqlDatabase db, QString* error)
{
    Analyzer a;
    TRpDM rp(db.connectionName());
    QuestionnaireRows noRows;
    TRpDM2 rp2(db.connectionName(), rp, noRows);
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
    if (s && d)
        r.bpLevel = rules::gradeBloodPressure(s, d).adviceLevel;

    for (const rules::ExamValue& v : rules::examValues()) {
        QString err;
        const QVariant j = rules::judgeValue(tg.value(v.column),
                                             m_ranges.value(rules::referenceName(v.column, sex)),
                                             v.column == QLatin1String("yaow"), &err);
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
    for (const auto& [kind, out] : kinds) {
        if (const auto index = rules::riskIndex(kind, in, m_bands)) {
            *out.first = index->index;
            *out.second = index->sameAge;
        }
    }
    return r;
}

} // namespace ovantis::stats
