#pragma once
// Statistics of a population of assessments: which assessments match the criteria, counts and
// percentages of stored answers and measured values (grouped queries in the database) and of
// the computed results (blood-pressure grade, metabolic level, judgements, diet grade, the three
// risk indices against peers), each by sex and by ten-year age band.
//
// The computed results are read from the stored results of each assessment (StoredResults.h),
// which are brought up to date first; every table comes from one grouped statement
// over them.

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace ovantis::stats {

// The criteria, with the meaning of the query window: empty texts are no criterion; an age
// range counts only when both bounds are given (both must then be whole numbers); the date
// range takes whole days at both ends. Unlike the query window, which finds persons by their
// age now, the age range and the age bands are the age at each assessment.
struct Criteria
{
    std::optional<QDate> from, to; // both or neither
    QString sex;
    QString ageFrom, ageTo;
    QString workUnit;       // exact match on the work unit
    bool latestOnly = true; // the latest matching assessment of each person, or all
};

// A where clause over "qavo_id i inner join qavo_jbxx j on j.bianh = i.bianh" with its
// parameter values.
struct Filter
{
    QString join; // joined after the first table, for criteria written as a join
    QString where;
    QVariantMap params;
};

// Nothing with a Chinese *error for an age bound that is not a whole number.
std::optional<Filter> buildFilter(const Criteria& c, QString* error);

// Called now and then with the rows done and the rows in all; returning false cancels.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// One table of counts: a row per category, a column per group (see Result::columns).
struct Table
{
    QString key;   // stable name for scripts
    QString title; // Chinese
    // False for tables where an assessment may fall into several rows (the abnormal values):
    // their percentages do not add up to 100.
    bool exclusive = true;
    QStringList categories;
    QList<QList<qint64>> counts; // counts[category][column]
};

struct Result
{
    qint64 total = 0;
    // "合计", "男", "女", then the ten-year age bands that occur ("20-29岁" ...).
    QStringList columns;
    QList<qint64> columnTotals; // assessments in each column
    QList<Table> tables;
    bool cancelled = false;

    const Table* table(const QString& key) const;
    qint64 count(const QString& tableKey, const QString& category, int column = 0) const;
    // Share of the column's assessments in per cent; 0 for an empty column.
    double percent(const Table& t, int category, int column) const;
    QVariantMap toVariant() const; // for JSON
};

// Runs every count. Nothing with *error when a statement fails or the criteria are wrong; a
// cancelled run returns a Result with cancelled set.
std::optional<Result> computeStatistics(QSqlDatabase db, const Criteria& c, QString* error,
                                        const Progress& progress = {});

// The same, counting from the rows read on db (a read-only standby, say) after the stored
// results were brought up to date on primary, the server that takes writes; a standby is given
// up to 10 s to replay them, and one that lags counts what it has.
std::optional<Result> computeStatistics(QSqlDatabase db, QSqlDatabase primary, const Criteria& c,
                                        QString* error, const Progress& progress = {});

// Number of assessments that match.
std::optional<qint64> countMatching(QSqlDatabase db, const Criteria& c, QString* error);

// Label of the ten-year band of an age ("未填年龄" for none).
QString ageBandLabel(std::optional<qint64> age);

} // namespace ovantis::stats
