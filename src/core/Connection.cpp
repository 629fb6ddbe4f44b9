/*
 * Opens, checks and reopens the program's database connections on PostgreSQL or SQLite, and picks
 * the connection that reads go through. openConnection checks the settings, builds the
 * QSqlDatabase with prepareConnection and hands it to openPrepared, which opens it, records a
 * SQLite file's identity, runs the upgrade check and then the session scripts. ensureConnection
 * later compares that recorded identity and runs a trivial query, and reopens through the same
 * openPrepared path when either check fails. openReadConnection tries a read-only server on its
 * own and falls back to the primary, skipping a failed server for five minutes.
 */
#include "Connection.h"

#include "Dialect.h"
#include "SchemaUpgrade.h"
#include "Sql.h"
#include "SqlScript.h"
#include "WriteTransaction.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QPair>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

#include <sys/stat.h>

namespace ovantis {

Q_LOGGING_CATEGORY(lcConnection, "ovantis.connection")

static bool openPrepared(QSqlDatabase& db, const ConnectionSettings& s, QString* error,
                         OpenFailure* failure);

// The identity of the SQLite file a connection opened, so that a file replaced under a running
// program (a restore) is noticed.
static QHash<QString, QPair<quint64, quint64>>& openedFiles()
{
    // Keyed by Qt connection name; the pair is the file's device and inode numbers, taken right
    // after the connection opened. It is a function-local static, so one table serves every
    // connection of the process.
    static QHash<QString, QPair<quint64, quint64>> files;
    return files;
}

// A path that cannot be stat'ed gives {0, 0}; stillAlive reads an inode of 0 as a file that is
// gone.
static QPair<quint64, quint64> fileIdentity(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {0, 0};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

QSqlDatabase prepareConnection(const ConnectionSettings& s, const QString& connectionName,
                               const QString& databaseName)
{
    if (s.isPostgres()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        db.setHostName(s.host());
        db.setPort(s.port());
        db.setDatabaseName(databaseName);
        db.setUserName(s.userId);
        db.setPassword(s.password);
        // The workstation's name travels as the application name, as it did with the
        // original server's Workstation ID.
        QString app = s.serverName;
        // Both characters are dropped because the name is placed inside single quotes in the
        // connect-options string: ab'c\d becomes abcd.
        app.replace(QLatin1Char('\\'), QString()).replace(QLatin1Char('\''), QString());
        // connect_timeout counts seconds, so an unreachable server fails the open after about 10
        // seconds instead of hanging.
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name='%1'").arg(app));
        db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(databaseName);
    // A SQLite file locked by another connection is waited on for up to 10000 ms before a
    // statement fails as busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    return db;
}

bool openConnection(const ConnectionSettings& s, const QString& connectionName, QString* error,
                    OpenFailure* failure)
{
    if (const QString problem = s.problem(); !problem.isEmpty()) {
        if (error)
            *error = problem;
        if (failure)
            *failure = OpenFailure::Settings;
        return false;
    }
    // Set in advance, so every false return below reports Connection unless openPrepared narrows
    // it.
    if (failure)
        *failure = OpenFailure::Connection;
    // An earlier connection of the same name is closed and dropped, so prepareConnection registers
    // a fresh one.
    if (QSqlDatabase::contains(connectionName)) {
        QSqlDatabase::database(connectionName, false).close();
        QSqlDatabase::removeDatabase(connectionName);
    }
    QString name = s.databaseName;
    if (!s.isPostgres()) {
        name = s.sqliteFile();
        // Checked here because opening a SQLite path that does not exist would create an empty
        // database file.
        if (!QFileInfo::exists(name)) {
            if (error)
                *error = QStringLiteral("database file not found: %1").arg(name);
            return false;
        }
    }
    QSqlDatabase db = prepareConnection(s, connectionName, name);
    return openPrepared(db, s, error, failure);
}

// Opens a prepared connection: upgrade check, then the per-connection scripts.
static bool openPrepared(QSqlDatabase& db, const ConnectionSettings& s, QString* error,
                         OpenFailure* failure)
{
    if (failure)
        *failure = OpenFailure::Connection;
    if (!db.open()) {
        if (error)
            *error = sql::reason(db.lastError());
        return false;
    }
    // Recorded only after a successful open, under the connection name. Example: a restore that
    // renames another file onto the same path gives it a new inode, so stillAlive's later
    // comparison fails and the connection is reopened.
    if (!s.isPostgres())
        openedFiles().insert(db.connectionName(), fileIdentity(s.sqliteFile()));
    // Only TooNew, Failed and Damaged stop the open; any other result goes on to the session
    // scripts.
    const UpgradeResult upgraded = upgradeDatabase(db, s, error);
    if (upgraded == UpgradeResult::TooNew || upgraded == UpgradeResult::Failed ||
        upgraded == UpgradeResult::Damaged) {
        db.close();
        if (failure)
            *failure =
                upgraded == UpgradeResult::Damaged ? OpenFailure::Damaged : OpenFailure::Schema;
        return false;
    }
    // A failing session script closes the connection and leaves the failure as Connection.
    if (!runSessionScripts(db, error)) {
        db.close();
        return false;
    }
    if (failure)
        *failure = OpenFailure::None;
    return true;
}

// The cheapest checks come first: a closed handle, then for SQLite the file's identity against the
// one recorded at open, and only then a round trip to the server.
static bool stillAlive(QSqlDatabase& db, const ConnectionSettings& s)
{
    if (!db.isOpen())
        return false;
    if (!s.isPostgres()) {
        const auto id = fileIdentity(s.sqliteFile());
        if (id.second == 0 || id != openedFiles().value(db.connectionName()))
            return false;
    }
    QSqlQuery q(db);
    return q.exec(QStringLiteral("select 1")) && q.next();
}

bool ensureConnection(const ConnectionSettings& s, const QString& connectionName, QString* error,
                      bool* reopened)
{
    if (reopened)
        *reopened = false;
    if (!QSqlDatabase::contains(connectionName)) {
        if (error)
            *error = QStringLiteral("数据库连接没有打开!");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (stillAlive(db, s))
        return true;
    // Reopening closes the handle, which would end the open write transaction midway, so the call
    // fails instead.
    if (WriteTransaction::isOpenOn(connectionName)) {
        if (error)
            *error = QStringLiteral("数据库连接已中断,请稍后重试!");
        return false;
    }
    // Taken before close(), after which every case would read as closed; it only goes to the log.
    const QString reason =
        db.isOpen() ? QStringLiteral("connection lost") : QStringLiteral("connection closed");
    db.close();
    // Checked before reopening, because opening the SQLite path would otherwise create an empty
    // file in place of the missing one.
    if (!s.isPostgres() && !QFileInfo::exists(s.sqliteFile())) {
        qCWarning(lcConnection) << "database file missing:" << s.sqliteFile();
        if (error)
            *error = QStringLiteral("找不到数据库文件 %1,请确认它所在的磁盘或网络文件夹可用后重试!")
                         .arg(s.sqliteFile());
        return false;
    }
    QString why;
    OpenFailure failure = OpenFailure::None;
    if (!openPrepared(db, s, &why, &failure)) {
        qCWarning(lcConnection) << "reconnect failed:" << why;
        // Schema and damage reasons reach the user as given. Any other failure gets the generic
        // message, and the log keeps the real reason.
        if (error)
            *error = failure == OpenFailure::Schema || failure == OpenFailure::Damaged
                         ? why
                         : QStringLiteral("无法连接数据库,请确认数据库及所在服务器后重试!");
        return false;
    }
    qCInfo(lcConnection) << "reconnected after" << reason;
    if (reopened)
        *reopened = true;
    return true;
}

static QStringList scripts(const QString& engine, bool session)
{
    QStringList out;
    const QDir dir(QStringLiteral(":/database"));
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString& f : files) {
        if (f.startsWith(QLatin1String("session")) != session)
            continue;
        const QStringList parts = f.split(QLatin1Char('.'));
        // name.sql for every engine, name.<engine>.sql for one
        if (parts.size() == 2 || (parts.size() == 3 && parts.at(1) == engine))
            out << dir.filePath(f);
    }
    return out;
}

QStringList creationScripts(const QString& engine)
{
    return scripts(engine, false);
}
QStringList sessionScripts(const QString& engine)
{
    return scripts(engine, true);
}

QString readScript(const QString& resourcePath)
{
    QFile f(resourcePath);
    // An unreadable resource yields an empty text rather than an error.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

bool runSessionScripts(QSqlDatabase& db, QString* error)
{
    // Runs in name order and stops at the first script that fails, which leaves its message in
    // *error.
    for (const QString& path : sessionScripts(engineName(engineOf(db)))) {
        if (!runSqlScript(db, readScript(path), error))
            return false;
    }
    return true;
}

// Why a read-only server was not used; null when it can be used. The connection is closed on
// failure.
static std::optional<QString> unusableReadServer(QSqlDatabase& db, QSqlDatabase primary,
                                                 const QString& server, QString* reason)
{
    const QString unreachable =
        QStringLiteral("无法连接只读服务器 %1，统计、召回和导出暂时改用主服务器。").arg(server);
    // Each failure path closes the connection before returning its notice; *reason gets the
    // technical cause for the log.
    if (!db.open()) {
        *reason = sql::reason(db.lastError());
        return unreachable;
    }
    QString err;
    const int mine = schemaVersion(db, &err);
    const int primaryVersion = schemaVersion(primary, &err);
    // A negative version means the query failed; err then holds the later of the two failures.
    if (mine < 0 || primaryVersion < 0) {
        *reason = err;
        db.close();
        return unreachable;
    }
    if (mine != primaryVersion) {
        *reason = QStringLiteral("schema version %1, primary %2").arg(mine).arg(primaryVersion);
        db.close();
        return QStringLiteral("只读服务器 %1 的数据库版本（%2）与主服务器（%3）不同，"
                              "统计、召回和导出暂时改用主服务器。")
            .arg(server)
            .arg(mine)
            .arg(primaryVersion);
    }
    return std::nullopt;
}

ReadConnection openReadConnection(const ConnectionSettings& s, const QString& connectionName,
                                  QSqlDatabase primary)
{
    // Every early return below hands back the primary, so the caller always gets a handle to read
    // through.
    ReadConnection out;
    out.db = primary;
    if (QSqlDatabase::contains(connectionName)) {
        QSqlDatabase::database(connectionName, false).close();
        QSqlDatabase::removeDatabase(connectionName);
    }
    // With no read-only server set, or with settings that would not open anyway, the primary
    // serves.
    if (!s.hasReadOnlyServer() || !s.problem().isEmpty())
        return out;
    const ConnectionSettings ro = s.readOnlyServer();
    const QString server = QStringLiteral("%1:%2").arg(ro.host()).arg(ro.port());
    // One entry per server and database, so the same server holding another database is tracked
    // apart.
    const QString key = server + QLatin1Char('/') + s.databaseName;
    // Servers that failed lately, and those whose failure the operator was told of.
    static QHash<QString, QDeadlineTimer> retryAfter;
    static QSet<QString> told;
    // A server that failed less than five minutes ago is not tried. An expired entry is dropped,
    // so the next failure sets a new deadline.
    if (retryAfter.contains(key) && !retryAfter.value(key).hasExpired())
        return out;
    retryAfter.remove(key);

    QString reason;
    std::optional<QString> notice;
    {
        // Scoped so that this handle is gone before removeDatabase below, as Qt expects of a
        // connection it removes.
        QSqlDatabase db = prepareConnection(ro, connectionName, ro.databaseName);
        // Every transaction read-only, also on a clone of this connection (a worker thread's).
        db.setConnectOptions(db.connectOptions() +
                             QStringLiteral(";options='-c default_transaction_read_only=on'"));
        notice = unusableReadServer(db, primary, server, &reason);
        if (!notice) {
            out.db = db;
            out.standby = true;
            return out;
        }
    }
    QSqlDatabase::removeDatabase(connectionName);
    // 5 * 60 * 1000 ms is five minutes.
    retryAfter.insert(key, QDeadlineTimer(5 * 60 * 1000));
    // told is never cleared, so each server and database pair gives its notice and log line once
    // per run.
    if (!told.contains(key)) {
        told.insert(key);
        out.notice = *notice;
        qCWarning(lcConnection).noquote() << *notice << reason;
    }
    return out;
}

} // namespace ovantis
