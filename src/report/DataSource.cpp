#include "DataSource.h"

#include "Sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace ovantis::report {

DataSource::DataSource(const QString& name) : m_name(name) {}

bool DataSource::fillFromQuery(QSqlQuery& query, QString* error)
{
    m_fields.clear();
    m_rows.clear();
    m_open = false;
    if (!query.isActive() || !query.isSelect()) {
        rebuildIndex();
        if (error)
            *error = query.lastError().type() == QSqlError::NoError
                         ? QStringLiteral("数据源 %1 的查询没有执行").arg(m_name)
                         : sql::reason(query.lastError());
        return false;
    }
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        m_fields.append(record.fieldName(i));
    auto takeRow = [&] {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row.append(query.value(i));
        m_rows.append(row);
    };
    // A query already moved to a row (as after first()) is read from its first row again when
    // it can go back; a forward-only one from the row it stands on.
    if (query.at() >= 0) {
        if (!query.isForwardOnly())
            query.seek(QSql::BeforeFirstRow);
        else
            takeRow();
    }
    while (query.next())
        takeRow();
    rebuildIndex();
    m_open = true;
    return true;
}

void DataSource::setRows(const QList<Row>& rows)
{
    m_fields.clear();
    m_index.clear();
    for (const Row& row : rows) {
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            if (!m_index.count(it.key().toLower())) {
                m_index.emplace(it.key().toLower(), int(m_fields.size()));
                m_fields.append(it.key());
            }
        }
    }
    m_rows.clear();
    m_rows.reserve(rows.size());
    for (const Row& row : rows) {
        QVariantList values(m_fields.size());
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            values[m_index.at(it.key().toLower())] = it.value();
        m_rows.append(values);
    }
    m_open = true;
}

void DataSource::setTable(const QStringList& fields, const QList<QVariantList>& rows)
{
    m_fields = fields;
    m_rows.clear();
    m_rows.reserve(rows.size());
    for (QVariantList row : rows) {
        row.resize(fields.size());
        m_rows.append(row);
    }
    rebuildIndex();
    m_open = true;
}

void DataSource::close()
{
    m_fields.clear();
    m_rows.clear();
    m_index.clear();
    m_open = false;
}

int DataSource::fieldIndex(const QString& field) const
{
    const auto it = m_index.find(field.toLower());
    return it == m_index.end() ? -1 : it->second;
}

QVariant DataSource::value(int row, const QString& field) const
{
    return value(row, fieldIndex(field));
}

QVariant DataSource::value(int row, int fieldIndex) const
{
    if (row < 0 || row >= m_rows.size() || fieldIndex < 0 || fieldIndex >= m_fields.size())
        return QVariant();
    return m_rows.at(row).value(fieldIndex);
}

void DataSource::beforePrepare()
{
    if (!m_open && m_openHandler)
        m_openHandler(*this);
    if (m_prepareHandler)
        m_prepareHandler(*this);
}

void DataSource::rebuildIndex()
{
    m_index.clear();
    for (int i = 0; i < m_fields.size(); ++i)
        m_index.emplace(m_fields.at(i).toLower(), i); // the first of equal names wins
}

void DataRegistry::add(std::shared_ptr<DataSource> source)
{
    if (source)
        m_sources[source->name().toLower()] = std::move(source);
}

void DataRegistry::remove(const QString& name)
{
    m_sources.erase(name.toLower());
}

std::shared_ptr<DataSource> DataRegistry::find(const QString& name) const
{
    const auto it = m_sources.find(name.toLower());
    return it == m_sources.end() ? nullptr : it->second;
}

QStringList DataRegistry::names() const
{
    QStringList result;
    for (const auto& [key, source] : m_sources)
        result.append(source->name());
    return result;
}

} // namespace ovantis::report
