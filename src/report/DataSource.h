#pragma once
// A report data source: rows of named fields under the name templates use
// ([frxDB_llda."xingm"]). Filled from a query or from memory; texts read the first row, charts
// and bands read all rows.
//
//   auto persons = std::make_shared<DataSource>(QStringLiteral("frxDB_llda"));
//   persons->fillFromQuery(query);            // an executed QSqlQuery: all its rows, all columns
//   persons->setRows({{{"xingm", "张三"}}});   // or rows of field name -> value
//   registry.add(persons);
//
// Field names are compared without regard to case (PostgreSQL reports them in lower case).
// A source that is closed when a report using it is prepared is opened by its open handler
// first (the way a data set computes its results when opened); a prepare handler runs at every
// preparation of a report that uses the source.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>

class QSqlQuery;

namespace ovantis::report {

class DataSource
{
public:
    using Row = QVariantMap;
    using Handler = std::function<void(DataSource&)>;

    explicit DataSource(const QString& name);

    QString name() const { return m_name; }

    // Replaces the content by every row of an executed (active, select) query, also when the
    // query already stands on its first row. Returns false with *error when the query is not
    // active; the source is then empty.
    bool fillFromQuery(QSqlQuery& query, QString* error = nullptr);
    // Replaces the content by rows of field name -> value. The fields are the union of the
    // rows' keys, in order of first appearance.
    void setRows(const QList<Row>& rows);
    // Replaces the content by a table: field names and rows of values in that order.
    void setTable(const QStringList& fields, const QList<QVariantList>& rows);
    // Empties and closes the source.
    void close();

    bool isOpen() const { return m_open; }
    int rowCount() const { return int(m_rows.size()); }
    const QStringList& fields() const { return m_fields; }
    bool hasField(const QString& field) const { return fieldIndex(field) >= 0; }
    int fieldIndex(const QString& field) const;
    // The value of a field in a row; an invalid QVariant when either does not exist.
    QVariant value(int row, const QString& field) const;
    QVariant value(int row, int fieldIndex) const;

    void setOpenHandler(Handler handler) { m_openHandler = std::move(handler); }
    void setPrepareHandler(Handler handler) { m_prepareHandler = std::move(handler); }
    // Used by the engine before a preparation.
    void beforePrepare();

private:
    void rebuildIndex();

    QString m_name;
    QStringList m_fields;
    std::map<QString, int> m_index; // lower-case field name -> column
    QList<QVariantList> m_rows;
    bool m_open = false;
    Handler m_openHandler;
    Handler m_prepareHandler;
};

// Data sources by name (compared without regard to case).
class DataRegistry
{
public:
    // Adds or replaces the source of that name.
    void add(std::shared_ptr<DataSource> source);
    void remove(const QString& name);
    std::shared_ptr<DataSource> find(const QString& name) const;
    QStringList names() const;

private:
    std::map<QString, std::shared_ptr<DataSource>> m_sources; // lower-case name
};

} // namespace ovantis::report
