/*
 * Wraps one transaction on a connection and counts the open write transactions per connection name
 * in a process-wide table, so isOpenOn can tell whether a connection is in the middle of one.
 * begin, commit and rollback change the count only when the open flag changes. The destructor
 * rolls back whatever was not committed.
 */
#include "WriteTransaction.h"

#include "Dialect.h"
#include "Sql.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace ovantis {

static QHash<QString, int>& openCounts()
{
    static QHash<QString, int> counts;
    return counts;
}

bool WriteTransaction::isOpenOn(const QString& connectionName)
{
    return openCounts().value(connectionName) > 0;
}

WriteTransaction::WriteTransaction(QSqlDatabase db) : m_db(std::move(db)) {}

WriteTransaction::~WriteTransaction()
{
    rollback();
}

bool WriteTransaction::begin(QString* error)
{
    // A second begin on the same object does nothing and does not add to the count.
    if (m_open)
        return true;
    if (!m_db.isOpen()) {
        if (error)
            *error = QStringLiteral("no database connection");
        return false;
    }
    if (engineOf(m_db) == Engine::Sqlite) {
        QSqlQuery q(m_db);
        m_open = sql::exec(q, QStringLiteral("begin immediate"), {}, error);
    } else {
        m_open = m_db.transaction();
        if (!m_open && error)
            *error = sql::reason(m_db.lastError());
    }
    if (m_open)
        ++openCounts()[m_db.connectionName()];
    return m_open;
}

bool WriteTransaction::commit(QString* error)
{
    if (!m_open)
        return false;
    // The count drops before the commit is tried. A failed commit is rolled back, so the
    // transaction is over either way.
    m_open = false;
    --openCounts()[m_db.connectionName()];
    if (m_db.commit())
        return true;
    if (error)
        *error = sql::reason(m_db.lastError());
    m_db.rollback();
    return false;
}

void WriteTransaction::rollback()
{
    if (m_open) {
        m_open = false;
        --openCounts()[m_db.connectionName()];
        m_db.rollback();
    }
}

} // namespace ovantis
