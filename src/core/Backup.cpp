#include "Backup.h"

#include "AuditTrail.h"
#include "Connection.h"
#include "DatabaseUsers.h"
#include "PrivateFiles.h"
#include "Sql.h"
#include "WriteTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <filesystem>

namespace ovantis {

QString backupFolder(const ConnectionSettings& s)
{
    return QDir(s.folder).filePath(QStringLiteral("Backup"));
}

static QString extension(const ConnectionSettings& s)
{
    return s.isPostgres() ? QStringLiteral(".dump") : QStringLiteral(".db");
}

QList<BackupFile> listBackups(const ConnectionSettings& s)
{
    QList<BackupFile> out;
    const QDir dir(backupFolder(s));
    const QStringList names =
        dir.entryList({s.databaseName + QStringLiteral("-*") + extension(s)}, QDir::Files);
    for (const QString& n : names) {
        const QFileInfo fi(dir.filePath(n));
        out.append({fi.absoluteFilePath(), fi.lastModified(), fi.size()});
    }
    std::sort(out.begin(), out.end(), [](const BackupFile& a, const BackupFile& b) {
        return a.created != b.created ? a.created > b.created : a.path > b.path;
    });
    return out;
}

static QString newBackupPath(const ConnectionSettings& s, const QString& tag)
{
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    return QDir(backupFolder(s))
        .filePath(s.databaseName + QLatin1Char('-') + stamp + tag + extension(s));
}

// pg_dump and pg_restore get the password through the environment, never on the command line.
static bool runPgTool(const ConnectionSettings& s, const QString& tool, QStringList args,
                      QString* error)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!s.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), s.password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    p.setProcessEnvironment(env);
    args = QStringList{QStringLiteral("--host=") + s.host(),
                       QStringLiteral("--port=") + QString::number(s.port()),
                       QStringLiteral("--username=") + s.userId, QStringLiteral("--no-password")} +
           args;
    p.start(tool, args);
    if (!p.waitForStarted(10000)) {
        if (error)
            *error = QStringLiteral("%1 cannot be started (is the PostgreSQL client installed?)")
                         .arg(tool);
        return false;
    }
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

// The copy goes into a folder only its owner can enter, and is then limited to its owner.
static bool vacuumInto(QSqlDatabase& db, const QString& target, QString* error)
{
    QSqlQuery q(db);
    // a consistent copy, even while in use
    if (!sql::exec(q, QStringLiteral("vacuum into :file"), {{QStringLiteral("file"), target}},
                   error))
        return false;
    return makePrivateFile(target);
}

static bool backupTo(const ConnectionSettings& s, const QString& target, QString* error)
{
    if (const QString problem = s.problem(); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    if (!makePrivateFolder(QFileInfo(target).absolutePath())) {
        if (error)
            *error =
                QStringLiteral("cannot create folder %1").arg(QFileInfo(target).absolutePath());
        return false;
    }
    if (s.isPostgres()) {
        return runPgTool(s, QStringLiteral("pg_dump"),
                         {QStringLiteral("--format=custom"), QStringLiteral("--file=") + target,
                          QStringLiteral("--dbname=") + s.databaseName},
                         error) &&
               makePrivateFile(target);
    }
    const QString name = QStringLiteral("backup_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QString err;
        if (openConnection(s, name, &err)) {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            ok = vacuumInto(db, target, &err);
        }
        if (!ok && error)
            *error = err;
    }
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool copySqliteDatabase(QSqlDatabase& db, const ConnectionSettings& s, const QString& tag,
                        QString* file, QString* error)
{
    const QString target = newBackupPath(s, tag);
    if (!makePrivateFolder(QFileInfo(target).absolutePath())) {
        if (error)
            *error =
                QStringLiteral("cannot create folder %1").arg(QFileInfo(target).absolutePath());
        return false;
    }
    if (!vacuumInto(db, target, error)) {
        QFile::remove(target);
        return false;
    }
    if (file)
        *file = target;
    return true;
}

bool backupDatabase(const ConnectionSettings& s, QString* file, QString* error)
{
    const QString target = newBackupPath(s, QString());
    if (!backupTo(s, target, error)) {
        QFile::remove(target);
        return false;
    }
    if (file)
        *file = target;
    return true;
}

// A backup to restore must be one of this program's databases.
static bool isProgramSqliteFile(const QString& path, QString* error)
{
    const QString name = QStringLiteral("check_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            const auto row = sql::firstRow(db, QStringLiteral("select count(*) from sys_yhxx"));
            ok = row && !row->isEmpty();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok && error)
        *error = QStringLiteral("%1 is not a database of this program").arg(path);
    return ok;
}

// The restored database records its own restore in its audit trail (an older backup is
// upgraded by the opening first). The restore itself has happened either way.
static void noteRestore(const ConnectionSettings& s, const QString& backup)
{
    const QString name = QStringLiteral("restored_") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QString err;
        if (openConnection(s, name, &err)) {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            WriteTransaction t(db);
            if (!t.begin(&err) ||
                !writeAudit(db, {audit::DatabaseRestored, {}, {}, QFileInfo(backup).fileName()},
                            &err) ||
                !t.commit(&err))
                qWarning("restore not noted in the audit trail: %s", qPrintable(err));
        } else {
            qWarning("restore not noted in the audit trail: %s", qPrintable(err));
        }
        QSqlDatabase::database(name, false).close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool restoreDatabase(const ConnectionSettings& s, const QString& backup, QString* error)
{
    if (const QString problem = s.problem(); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    if (!QFileInfo::exists(backup)) {
        if (error)
            *error = QStringLiteral("backup not found: %1").arg(backup);
        return false;
    }
    if (!s.isPostgres() && !isProgramSqliteFile(backup, error))
        return false;
    // Never replace the database under a program or workstation that is using it.
    const int users = otherDatabaseUsers(s, error);
    if (users < 0)
        return false;
    if (users > 0) {
        if (error)
            *error = QStringLiteral("还有%1个%2正在使用数据库,请先退出其他工作站上的程序后再恢复!")
                         .arg(users)
                         .arg(s.isPostgres() ? QStringLiteral("连接") : QStringLiteral("程序"));
        return false;
    }
    // Keep the database as it is now, so that the restore can be undone.
    const QString safety = newBackupPath(s, QStringLiteral("-before-restore"));
    const bool haveCurrent = s.isPostgres() || QFileInfo::exists(s.sqliteFile());
    if (haveCurrent && !backupTo(s, safety, error))
        return false;
    if (s.isPostgres()) {
        if (!runPgTool(s, QStringLiteral("pg_restore"),
                       {QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                        QStringLiteral("--single-transaction"), QStringLiteral("--no-owner"),
                        QStringLiteral("--dbname=") + s.databaseName, backup},
                       error))
            return false;
        noteRestore(s, backup);
        return true;
    }
    // Copy beside the live file, then swap it in with a rename.
    const QString live = s.sqliteFile();
    const QString staged = live + QStringLiteral(".restoring");
    QFile::remove(staged);
    makePrivateFolder(QFileInfo(live).absolutePath());
    if (!QFile::copy(backup, staged) || !makePrivateFile(staged)) {
        QFile::remove(staged);
        if (error)
            *error = QStringLiteral("cannot copy %1").arg(backup);
        return false;
    }
    // A journal left by the old file must not be replayed into the restored one.
    QFile::remove(live + QStringLiteral("-journal"));
    // rename() replaces the live file in one step.
    std::error_code ec;
    std::filesystem::rename(staged.toStdString(), live.toStdString(), ec);
    if (ec) {
        QFile::remove(staged);
        if (error)
            *error = QStringLiteral("cannot replace %1: %2")
                         .arg(live, QString::fromStdString(ec.message()));
        return false;
    }
    noteRestore(s, backup);
    return true;
}

} // namespace ovantis
