/*
 * Gives long reads a pool of their own with at most two threads, and a connection of their own. A
 * ClonedConnection registers a copy of a named connection under a unique name, opens it in the
 * worker's thread, and closes and unregisters it when destroyed.
 */
#include "BackgroundRead.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QSqlError>

namespace ovantis {

namespace {
QString nextCloneName(const QString& original)
{
    static QAtomicInteger<quint64> serial;
    // The atomic counter gives concurrent clones of one connection distinct names, such as
    // "main/background-1" and "main/background-2".
    return QStringLiteral("%1/background-%2").arg(original).arg(++serial);
}
} // namespace

QThreadPool* backgroundReads()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(2);
        // A read still running when the program ends finishes before the connections go.
        if (QCoreApplication::instance())
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, p,
                             [p] { p->waitForDone(); });
        return p;
    }();
    return pool;
}

ClonedConnection::ClonedConnection(const QString& connectionName)
    : m_name(nextCloneName(connectionName))
{
    QSqlDatabase::cloneDatabase(connectionName, m_name);
}

ClonedConnection::~ClonedConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool ClonedConnection::open(QString* error)
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.isValid()) {
        if (error)
            *error = QStringLiteral("数据库连接不可用。");
        return false;
    }
    if (db.open())
        return true;
    if (error)
        *error = db.lastError().text();
    return false;
}

QSqlDatabase ClonedConnection::db() const
{
    return QSqlDatabase::database(m_name, false);
}

} // namespace ovantis
