#pragma once
// Finding assessments by person criteria (the query window's result), read page by page so
// that a register of any size opens at once and memory stays flat, sorted in the database,
// and deleting one assessment. No widgets: the query window shows what this returns.

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace ovantis::records {

// The criteria as typed; texts are trimmed here.
struct QueryCriteria
{
    QString bianh;
    QString xingm;
    QString xingb;
    QString ageFrom;
    QString ageTo;
    bool useDates = false; // "选择日期"
    QDate dateFrom;
    QDate dateTo;
};

// The statement of one set of criteria: the select with its conditions (each appended one on a
// new line, user input only as parameter values) and the parameters.
struct QueryStatement
{
    QString select; // "select * from v_qavo_jbxx where ..."
    QVariantMap params;
};

// Empty when both age bounds are given and either is not a whole number: no query is run.
// An age range with one bound only is no criterion. Given the database, the statement is
// shaped for its engine's planner (see the source).
std::optional<QueryStatement> buildQuery(const QueryCriteria& criteria,
                                         const QSqlDatabase& db = QSqlDatabase());

// The number of rows the statement finds, counted on db (the query window counts on a
// connection of its own, in the background); -1 with *error on a database error.
qint64 countRows(const QSqlDatabase& db, const QueryStatement& statement, QString* error = nullptr);

// Columns of a result row, in the view's order.
const QStringList& resultColumns();

// The found assessments as a table model that reads the rows a page at a time (limit/offset
// on the sort key) and keeps only a few pages, so memory does not grow with the result. The
// first page is read at once; the number of rows found is counted apart (count()), after the
// first screen is shown. Until then the model grows a page at a time as the view asks.
class AssessmentResultModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 100;

    explicit AssessmentResultModel(QObject* parent = nullptr);

    // Runs the statement on db, first page only; false with *error when the database fails
    // (the model is then empty).
    bool setQuery(const QSqlDatabase& db, const QueryStatement& statement,
                  QString* error = nullptr);
    // Orders by a result column (ties by assessment number) and reads the first page again.
    // Unknown columns are refused. The default order is newest first.
    bool setSort(const QString& column, Qt::SortOrder order, QString* error = nullptr);
    QString sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // Reads the current criteria again (after a deletion), keeping the order.
    bool refresh(QString* error = nullptr);
    void clear();

    bool isOpen() const { return m_open; }
    // Counts the rows found; afterwards rowCount() is that number and rows are read as they
    // are shown. -1 on a database error.
    qint64 count(QString* error = nullptr);
    // Takes a count made apart by countRows() for statement(): the same as count() then.
    void setCount(qint64 total);
    bool isCounted() const { return m_total >= 0; }
    const QueryStatement& statement() const { return m_statement; }

    // The whole result row (all columns by name); empty when row is out of range.
    QSqlRecord record(int row) const;
    // Pages held in memory now (for the benchmark and the tests).
    int pagesHeld() const { return static_cast<int>(m_pages.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

private:
    using Page = QList<QSqlRecord>;
    const Page* page(int index, QString* error = nullptr) const;
    bool readFirstPage(QString* error);
    QString orderBy(bool reversed) const;
    QString select(bool reversed) const;

    QSqlDatabase m_db;
    QueryStatement m_statement;
    bool m_open = false;
    QString m_sortColumn = QStringLiteral("lurrq");
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    qint64 m_total = -1;      // rows found, -1 until counted
    int m_shown = 0;          // rows the view sees before the count
    bool m_moreKnown = false; // another page follows the ones shown
    mutable QHash<int, Page> m_pages;
    mutable QList<int> m_recent; // page numbers, most recently used last
};

// The person's latest assessment, the one with the highest number: its qavo_id row, an empty
// record when the person has none, nothing with *error when the database fails.
std::optional<QSqlRecord> latestAssessment(const QSqlDatabase& db, const QString& bh,
                                           QString* error = nullptr);

// Deletes one assessment: its five section rows and its assessment record, in one
// transaction with its audit entry. The person stays. False with *error (and nothing deleted)
// on failure; false with *missing set when no assessment has that number under that record
// number (deleted or renumbered meanwhile): nothing is changed and no audit entry is written.
bool deleteAssessment(const QSqlDatabase& db, const QString& bh, const QVariant& qavoid,
                      QString* error = nullptr, bool* missing = nullptr);

} // namespace ovantis::records
