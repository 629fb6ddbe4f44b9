#pragma once
// A person's assessments side by side: the key values of each visit, whether each changed for
// the better or the worse against the visit before, and the tables the report and
// ovantis-report read from them.
//
// "Better" means closer to the normal range of the dictionary the judgement uses: a value that
// stays inside its range is unchanged, whatever its figure. The risk indices are better when
// they come closer to the same-age normal index, the metabolic level when fewer criteria are
// met, smoking and exercise by the order of their answers.

#include "AnalysisRules.h"
#include "ReportTable.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace ovantis {

class TRpDM2;

namespace followup {

using IndexValue = rules::IndexResult;

struct Visit
{
    qint64 qavoid = 0;
    QString date;          // "yyyy-MM-dd", empty when the assessment has no date
    rules::IndexInputs in; // examination (with the person), current status, lifestyle
    QVariant exercise;     // yundjg of the exercise section
    std::optional<IndexValue> coronary, stroke, diabetes; // empty without an examination row
};

enum class Trend
{
    None, // no comparison: first visit, or a value missing at either visit
    Better,
    Worse,
    Same
};
// "√好转", "×变差", "＝持平", or empty. No arrows: the examination tables print ↑ and ↓ for
// high and low, and "134/86 ↑好转" would read as a high pressure.
QString trendText(Trend t);

// How far a value lies outside its range (0 inside or on a limit).
double distanceFromRange(double value, const rules::ReferenceRange& range);
Trend compare(std::optional<double> previousDistance, std::optional<double> currentDistance);

// The compared quantities of one visit, by key (xueya, tizzs, yaow, zongdgc, ganysz, gaomdzdb,
// dimdzdb, kongfxt, gxb, ncz, tnb, dxjb, xiyan, yundong): the distance from normal that the
// trend compares; missing when the value was not measured.
QHash<QString, double> distances(const Visit& v,
                                 const QHash<QString, rules::ReferenceRange>& ranges);

// The keys in table order with their row captions.
struct Quantity
{
    QString key;
    QString label;
};
const QList<Quantity>& quantities();

// frxDB_sfjl: a row per visit, oldest first (cis, qavo_id, rq, the values, the indices, dxjb,
// xiyan, yundong, a trend text <key>_qs per quantity, and the range limits <value>_min/_max of
// shousy, shuzy, tizzs, zongdgc, kongfxt for the charts' normal bands).
ReportTable visitTable(const QList<Visit>& visits,
                       const QHash<QString, rules::ReferenceRange>& ranges);
// frxDB_sfdb: a row per quantity (xiangm, fanw, v1..v5, q1..q5) over the last five visits.
ReportTable comparisonTable(const QList<Visit>& visits,
                            const QHash<QString, rules::ReferenceRange>& ranges);
// frxDB_sfdb_rq: one row: rq1..rq5 (dates of those visits), cishu (visits in all), shuom (the
// sentence above the table; with one visit, that the comparison follows at the next).
ReportTable headerTable(const QList<Visit>& visits);

// The visits of person bh up to and including assessment qavoid, in the order they were
// entered, with their indices computed by the report's own index rules, each at the age saved
// with the visit (the person's age for a visit saved without one).
std::optional<QList<Visit>> loadVisits(TRpDM2& rp2, const QString& bh, qint64 qavoid,
                                       QString* error);

} // namespace followup
} // namespace ovantis
