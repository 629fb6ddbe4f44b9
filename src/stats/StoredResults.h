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

const QStringList& bpCategories(); // the last is "未测"
const QStringList& waistCategories(); // "不超标", "超标", "低于参考范围", "未测", "正常"
const QStringList& dietCategories(); // "合理", "不合理", "很不合理", "未填写"
// The examination values whose highs and lows the statistics count, in their order.
const QStringList& flaggedColumns();

// The categories of one assessment as the statistics count them, packed into one number (column
// tjdm) so that a count is one grouping on it. A category that is none of its list is 0 there
// ("other"); its text is in the row's own column.
struct CountedCategories
{
    int sex = 0;  // 1 "男", 2 "女", 0 anything else
    int band = 0; // 0 no age, 1 a negative age, else 2 + the ten-year band (age / 10)
    int bp = 0, waist = 0, bmi = 0, diet = 0; // 1 + position in the list; diet 5 for no grade
    int metabolicCount = 0;                   // 0 to 7
    int gxb = 0, ncz = 0, tnb = 0;            // 1 + position in ratioBands()
    int flags[7] = {};                        // of flaggedColumns(): 1 "↑", 2 "↓", else 0

    qint64 pack() const;
    static CountedCategories unpack(qint64 code);
};

// Position of a field in the packed number, for reading one category in SQL:
// (tjdm / shift) % modulus.
struct CodeField
{
    qint64 shift;
    qint64 modulus;
};
CodeField bpField();
CodeField waistField();
CodeField dietField();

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
