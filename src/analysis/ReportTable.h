#pragma once
// A report dataset as the report engine reads it: a name, the field names and rows of values.
//
// Every one of the 18 report datasets (frxDB_jbxx ... frxDBD_shfs_wxys) is handed out in this
// shape by ReportData::reportDatasets(). Field names are compared without regard to case, so a
// template may write "TZZS" or "tzzs". A null QVariant is an empty database value; text is a
// QString, numbers are int/qlonglong/double, dates are QString or QDateTime as the engine returns
// them. Texts in a template read the first row; charts read all rows.

#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QSqlQuery;

namespace ovantis {

struct ReportTable
{
    QString name;
    QStringList fields;
    QList<QVariantList> rows;

    bool isEmpty() const { return rows.isEmpty(); }
    int rowCount() const { return int(rows.size()); }
    // Index of a field (case-insensitive), -1 when the table has none of that name.
    int fieldIndex(const QString& field) const;
    // The value of a field in a row; null when the row or the field does not exist.
    QVariant value(int row, const QString& field) const;
    QVariant first(const QString& field) const { return value(0, field); }
    void setValue(int row, const QString& field, const QVariant& v);
    // One row as field name -> value (an absent row gives an empty map: every field reads null).
    QVariantMap rowMap(int row = 0) const;

    // The same rows with only the named fields, in the given order.
    ReportTable select(const QString& newName, const QStringList& keep) const;
    // The same rows without the named fields.
    ReportTable without(const QString& newName, const QStringList& drop) const;

    // Reads every row of an executed query.
    static ReportTable fromQuery(const QString& name, QSqlQuery& query);
};

// The datasets a report data module opens on its connection: which of them are open, and
// reading one from a statement.
class ReportDatasets
{
public:
    explicit ReportDatasets(const QString& connectionName) : m_connectionName(connectionName) {}

    QSqlDatabase connection() const;
    bool isOpen(const ReportTable& dataset) const;
    // Empties the dataset (its name stays) and marks it closed.
    void close(ReportTable& dataset);

protected:
    // Reads the statement's rows into dataset under name and marks it open. False with *error
    // when the database refuses the statement; dataset is then unchanged.
    bool read(ReportTable& dataset, const QString& name, const QString& sql,
              const QVariantMap& params, QString* error);
    void markOpen(const ReportTable& dataset) { m_open.insert(&dataset); }

private:
    QString m_connectionName;
    QSet<const ReportTable*> m_open;
};

} // namespace ovantis
