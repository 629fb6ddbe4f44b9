#pragma once
// The stored results of every assessment (table qavo_pgjg): what the analysis rules give for it
// and the categories the statistics count, written with the assessment and kept current.
//
// Each row carries the stamp of what it was computed from (the rules' own version and the
// reference ranges, risk bands and peer values they read). Before the statistics count, rows
// whose stamp is not today's, and assessments without a row, are computed again in one pass.

#include "AssessmentRows.h"
#include "Statistics.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace ovantis::stats {

// The categories of the counted tables, in display order.
const QStringList& ratioBands(); // an index against the peers'; the last is "无法计算"
QString ratioBand(std::optional<double> base, std::optional<double> index);
const QStringList& bmiCategories(); // the last is "未测"
QString bmiCategory(const QVariant& bmi);
QString waistCategory(const QString& judgement);

// Stamp of the rules and the tables an analyzer was loaded from.
QString resultsStamp(const Analyzer& analyzer);

// Computes and stores (replacing) the results of the assessments the filter selects. Runs inside
// the caller's transaction when there is one. False with *error when a statement fails.
bool storeResults(QSqlDatabase db, const Analyzer& analyzer, const Filter& filter, QString* error);

// Assessments whose stored results are missing or carry another stamp.
std::optional<qint64> staleResultCount(QSqlDatabase db, const QString& stamp, QString* error);

struct RefreshOutcome
{
    bool ok = false;
    bool cancelled = false; // the rows done so far are kept
    qint64 computed = 0;
    QString error; // Chinese
};

// Brings every stored row up to date: drops rows of assessments that are gone, computes the
// missing and stale ones in batches, each batch in its own write transaction so that saves on
// other workstations go on meanwhile. Progress counts the rows to compute.
RefreshOutcome refreshStoredResults(QSqlDatabase db, const Progress& progress = {});

// Registers the writer that keeps the rows with every save (see StoredResultsUpkeep.h).
void installResultsWriter();

} // namespace ovantis::stats
