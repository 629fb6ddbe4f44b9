/*
 * Counts who else is using the database and marks this program as one of its users. For SQLite,
 * each DatabaseUseLock creates a file with a unique name in a hidden folder beside the database
 * file and holds an exclusive flock on it for as long as the object lives. sqliteUsers counts the
 * files whose lock it cannot take and removes the ones it can. For PostgreSQL, a short-lived
 * connection asks pg_stat_activity for the other sessions on the same database.
 */
#include "DatabaseUsers.h"

#include "Connection.h"
#include "PrivateFiles.h"
#include "Sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ovantis {

// The folder is derived from the database file. For example, /data/o.db gives /data/.o.db.users.
// The lock and the count must both build the same path.
static QString lockFolder(const ConnectionSettings& s)
{
    const QFileInfo db(s.sqliteFile());
    return db.absoluteDir().filePath(QLatin1Char('.') + db.fileName() + QStringLiteral(".users"));
}

DatabaseUseLock::DatabaseUseLock(const ConnectionSettings& s)
{
    // Every early return leaves m_fd at -1, so the object holds nothing and its destructor does
    // nothing.
    if (s.isPostgres() || !s.problem().isEmpty() || !makePrivateFolder(lockFolder(s)))
        return;
    // The process id plus a random UUID makes each name unique, so no two programs share a file.
    m_path = QDir(lockFolder(s))
                 .filePath(QString::number(::getpid()) + QLatin1Char('-') +
                           QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".lock"));
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    // If the lock cannot be taken, m_fd goes back to -1 but the file stays. A later count, finding
    // its lock free, removes it.
    if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

DatabaseUseLock::~DatabaseUseLock()
{
    if (m_fd >= 0) {
        // The file is removed while its lock is still held, so a concurrent count still sees it as
        // locked.
        QFile::remove(m_path);
        ::close(m_fd);
    }
}

static int sqliteUsers(const ConnectionSettings& s)
{
    int users = 0;
    const QDir dir(lockFolder(s));
    for (const QString& name : dir.entryList({QStringLiteral("*.lock")}, QDir::Files)) {
        const QString path = dir.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        // A file that its owner removed in the meantime fails to open and is skipped.
        if (fd < 0)
            continue;
        // Succeeding means no live process holds the file, because the kernel drops a flock when
        // its holder exits.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            QFile::remove(path); // left by a program that ended without cleaning up
        else
            ++users;
        ::close(fd);
    }
    return users;
}

static int postgresUsers(const ConnectionSettings& s, QString* error)
{
    // A unique connection name keeps this temporary connection apart from the program's others.
    // removeDatabase runs only after the handle has left the inner scope.
    const QString name = QStringLiteral("users_") + QUuid::createUuid().toString(QUuid::Id128);
    int users = -1;
    {
        QSqlDatabase db = prepareConnection(s, name, s.databaseName);
        if (!db.open()) {
            if (error)
                *error = sql::reason(db.lastError());
        } else {
            // pg_backend_pid() excludes only this counting connection.
            const auto row = sql::firstRow(db,
                                           QStringLiteral("select count(*) from pg_stat_activity "
                                                          "where datname = current_database() "
                                                          "and pid <> pg_backend_pid()"),
                                           {}, error);
            // A failed query or a missing row leaves users at -1.
            if (row && !row->isEmpty())
                users = row->value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return users;
}

int otherDatabaseUsers(const ConnectionSettings& s, QString* error)
{
    return s.isPostgres() ? postgresUsers(s, error) : sqliteUsers(s);
}

} // namespace ovantis
