#pragma once
// The matching assessments read in batches in the order of their numbers, each as the person
// row and the five section rows by field name, so that a pass over 500 000 assessments holds
// one batch in memory on either engine.

#include "AnalysisRules.h"
#include "Statistics.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <QHash>

#include <functional>
#include <optional>

namespace ovantis::stats {

struct AssessmentRow
{
    QVariantMap assessment; // qavo_id, bianh, zhuangt, lurrq, nianl of qavo_id
    QVariantMap person;     // qavo_jbxx, with nianl the age at the assessment
    QVariantMap mqzk, ssyy, ydfs, shfs, tgjc;
};

// Column names of a table as the database lists them (lower case).
QStringList tableColumns(QSqlDatabase db, const QString& table);

// Calls visit for every matching assessment, in ascending assessment number; visit returns
// false to stop. False with *error when a statement fails. The rows are read a batch at a time
// and visited after the batch's statement is done, so visit may run statements of its own on
// the same connection.
bool forEachAssessment(QSqlDatabase db, const Filter& filter,
                       const std::function<bool(const AssessmentRow&)>& visit, QString* error);

// The computed results of one assessment, from the analysis rules.
struct AssessmentResults
{
    QString bpLevel;                    // "0级" ... "3级", or empty when a pressure is missing
    QHash<QString, QString> judgements; // examination column -> "↑", "↓", "正常", ... or empty
    int metabolicCount = 0;
    QString metabolicLevel;
    QString diet; // "合理", "不合理", "很不合理" or empty
    int dietScore = 0;
    // Index and the index of people of the same age and sex; nothing when it cannot be worked
    // out (a drinker's amount that is no number).
    std::optional<double> gxb, gxbBase, ncz, nczBase, tnb, tnbBase;
};

// The lookup tables the rules need, read once for a whole pass.
class Analyzer
{
public:
    static std::optional<Analyzer> load(QSqlDatabase db, QString* error);
    AssessmentResults compute(const AssessmentRow& row) const;
    const rules::IndexBands& bands() const { return m_bands; }
    const QHash<QString, rules::ReferenceRange>& ranges() const { return m_ranges; }

private:
    rules::IndexBands m_bands;
    QHash<QString, rules::ReferenceRange> m_ranges;
};

} // namespace ovantis::stats
