/*
 * Holds the in-memory table that the report engine reads, and the open/closed bookkeeping for a
 * data module's datasets. fieldIndex does the case-insensitive lookup that value, setValue, select
 * and without all go through. fromQuery and ReportDatasets::read fill a table from an executed
 * statement. A dataset counts as open while its address is in m_open, so a module's ReportTable
 * members must keep one address; close clears the table and that mark together.
 */
#include "ReportTable.h"

#include "Sql.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace ovantis {

int ReportTable::fieldIndex(const QString& field) const
{
    // A linear scan. With two fields of the same name in any case, the first wins and the later
    // one cannot be reached by name.
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant ReportTable::value(int row, const QString& field) const
{
    const int col = fieldIndex(field);
    // A row may hold fewer values than there are fields; such a column reads null instead of
    // indexing past the row.
    if (row < 0 || row >= rows.size() || col < 0 || col >= rows.at(row).size())
        return {};
    return rows.at(row).at(col);
}

void ReportTable::setValue(int row, const QString& field, const QVariant& v)
{
    const int col = fieldIndex(field);
    // An absent row or unknown field is ignored: setValue never adds rows or fields.
    if (row < 0 || row >= rows.size() || col < 0)
        return;
    QVariantList& r = rows[row];
    // Pads a short row with nulls up to the column, e.g. a 2-value row set at column 4 grows to 5
    // values with indexes 2 and 3 null.
    while (r.size() <= col)
        r.append(QVariant());
    r[col] = v;
}

QVariantMap ReportTable::rowMap(int row) const
{
    QVariantMap out;
    if (row < 0 || row >= rows.size())
        return out;
    for (int i = 0; i < fields.size(); ++i)
        out.insert(fields.at(i), i < rows.at(row).size() ? rows.at(row).at(i) : QVariant());
    return out;
}

ReportTable ReportTable::select(const QString& newName, const QStringList& keep) const
{
    ReportTable out;
    out.name = newName;
    QList<int> cols;
    for (const QString& f : keep) {
        out.fields << f;
        // An unknown name still becomes a field, with index -1, so every row reads null there; the
        // result always has keep.size() fields.
        cols << fieldIndex(f);
    }
    for (const QVariantList& r : rows) {
        QVariantList nr;
        for (int c : cols)
            nr << (c >= 0 && c < r.size() ? r.at(c) : QVariant());
        out.rows << nr;
    }
    return out;
}

ReportTable ReportTable::without(const QString& newName, const QStringList& drop) const
{
    QStringList keep;
    for (const QString& f : fields) {
        if (!drop.contains(f, Qt::CaseInsensitive))
            keep << f;
    }
    return select(newName, keep);
}

ReportTable ReportTable::fromQuery(const QString& name, QSqlQuery& query)
{
    ReportTable out;
    out.name = name;
    const QSqlRecord rec = query.record();
    const int n = rec.count();
    for (int i = 0; i < n; ++i)
        out.fields << rec.fieldName(i);
    // Reads from the query's current position, so it must be given a query that has just been
    // executed and not yet stepped.
    while (query.next()) {
        QVariantList r;
        r.reserve(n);
        for (int i = 0; i < n; ++i)
            r << query.value(i);
        out.rows << r;
    }
    return out;
}

QSqlDatabase ReportDatasets::connection() const
{
    // false: uses the connection already added under this name without opening it.
    return QSqlDatabase::database(m_connectionName, false);
}

bool ReportDatasets::isOpen(const ReportTable& dataset) const
{
    // By address: a copy of an open dataset is not open.
    return m_open.contains(&dataset);
}

void ReportDatasets::close(ReportTable& dataset)
{
    m_open.remove(&dataset);
    const QString name = dataset.name;
    // Resetting drops the fields as well as the rows, so a closed dataset has no columns, only its
    // name.
    dataset = ReportTable();
    dataset.name = name;
}

bool ReportDatasets::read(ReportTable& dataset, const QString& name, const QString& sql,
                          const QVariantMap& params, QString* error)
{
    QSqlQuery q(connection());
    if (!sql::exec(q, sql, params, error))
        return false;
    // Reached only after the statement succeeded, so a refused statement leaves dataset as it was.
    dataset = ReportTable::fromQuery(name, q);
    m_open.insert(&dataset);
    return true;
}

} // namespace ovantis
