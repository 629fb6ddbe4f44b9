#pragma once
// The matching assessments read in batches in the order of their numbers, each as the values of
// the person row and the five section rows by position, so that a pass over 500 000 assessments
// holds one batch in memory on either engine.

#include "AnalysisRules.h"
#include "Statistics.h"

#include <QSqlDatabase>
#include <QSqlQuery>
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

// The columns of the assessment, its person and its five sections (and, when asked for, its
// stored results) in one select list, each read by its position.
class RowLayout
{
public:
    enum Part
    {
        Assessment,
        Person,
        Mqzk,
        Ssyy,
        Ydfs,
        Shfs,
        Tgjc,
        Stored // qavo_pgjg, joined only when its row is current
    };
    // Every column, or those that keep accepts (a pass that reads fewer columns is faster).
    static RowLayout of(QSqlDatabase db, bool withStored = false,
                        const std::function<bool(Part, const QString&)>& keep = {});

    // Position of a column in a row; -1 when there is none.
    int position(Part part, const QString& column) const;
    qsizetype size() const { return m_columns.size(); }
    bool withStored() const { return m_withStored; }
    QString selectList() const;
    // Reads the column as expression (of the part's alias: i, j, m, ss, y, s, t, r) instead.
    void selectAs(Part part, const QString& column, const QString& expression);
    // The row as maps by table, for the rules (the person's age is the one at the assessment).
    AssessmentRow mapsOf(const QVariantList& values) const;

private:
    QList<std::pair<Part, QString>> m_columns;
    QHash<QString, int> m_position;   // "part/column"
    QHash<int, QString> m_expression; // by position
    bool m_withStored = false;
};

// Calls visit with the values of every matching assessment (in the layout's order), in
// ascending assessment number; visit returns false to stop. The matching numbers are found by
// one statement; the rows are then read 2 000 at a time by their numbers and visited after each
// batch's statement is done, so visit may run statements of its own. With a layout that has the
// stored results, those of the given stamp are joined (null when the row is missing or stale).
// False with *error when a statement fails.
bool readAssessments(QSqlDatabase db, const Filter& filter, const RowLayout& layout,
                     const QString& stamp, const std::function<bool(const QVariantList&)>& visit,
                     QString* error);

// The same over one statement, visited while it runs: visit gets the query on each row (values
// by the layout's positions) and must run no statement on db meanwhile (PostgreSQL sends the
// rows one at a time on the connection, so memory stays flat whatever the count). The quickest
// way through every matching assessment for a visitor that only reads.
bool streamAssessments(QSqlDatabase db, const Filter& filter, const RowLayout& layout,
                       const QString& stamp, const std::function<bool(const QSqlQuery&)>& visit,
                       QString* error);

// The same, each row as maps.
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
