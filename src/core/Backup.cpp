#include "Backup.h"

#include "AuditTrail.h"
#include "Connection.h"
#include "DatabaseUsers.h"
#include "Operators.h"
#include "PrivateFiles.h"
#include "SchemaUpgrade.h"
#include "Sql.h"
#include "WriteTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <filesystem>
#include <optional>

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

QString photoFolder(const ConnectionSettings& s)
{
    return QDir(s.folder).filePath(QStringLiteral("picture"));
}

QString backupPhotoFolder(const QString& backupFile)
{
    const QFileInfo fi(backupFile);
    return fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".picture"));
}

// The photos of a folder: its regular files (no links, no hidden files such as a file being
// written).
static QFileInfoList photosIn(const QString& folder)
{
    return QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
}

// Copies every photo of `from` into the new folder `to` (made when missing, even for no
// photos, so that a backup tells "no photos" from "made before backups carried photos").
// Copies keep the files' modes.
static bool copyPhotos(const QString& from, const QString& to, bool privateFolder, QString* error)
{
    if (!(privateFolder ? makePrivateFolder(to) : QDir().mkpath(to))) {
        if (error)
            *error = QStringLiteral("无法建立照片文件夹%1").arg(to);
        return false;
    }
    for (const QFileInfo& photo : photosIn(from)) {
        const QString copy = QDir(to).filePath(photo.fileName());
        if (!QFile::copy(photo.absoluteFilePath(), copy) ||
            QFileInfo(copy).size() != photo.size()) {
            if (error)
                *error = QStringLiteral("照片%1复制不成功").arg(photo.fileName());
            return false;
        }
    }
    return true;
}

static bool backupDatabaseTo(const ConnectionSettings& s, const QString& target, QString* error)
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

static bool backupTo(const ConnectionSettings& s, const QString& target, QString* error)
{
    if (!backupDatabaseTo(s, target, error))
        return false;
    const QString photos = backupPhotoFolder(target);
    if (!copyPhotos(photoFolder(s), photos, true, error)) {
        QDir(photos).removeRecursively();
        QFile::remove(target);
        return false;
    }
    return true;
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

bool dumpPostgresDatabase(const ConnectionSettings& s, const QString& tag, QString* file,
                          QString* error)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pg_dump")).isEmpty()) {
        if (error)
            *error = QStringLiteral("找不到 pg_dump,请先安装 PostgreSQL 客户端(软件包 "
                                    "postgresql-client)。");
        return false;
    }
    const QString target = newBackupPath(s, tag);
    if (!backupDatabaseTo(s, target, error)) {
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

// Runs `use` on a read-only connection to a SQLite file (the file is never changed or upgraded);
// false when the file cannot be opened.
template <typename Use> static bool withReadOnlySqlite(const QString& path, Use use)
{
    const QString name = QStringLiteral("check_") + QUuid::createUuid().toString(QUuid::Id128);
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        opened = db.open();
        if (opened)
            use(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return opened;
}

// Why a SQLite file is damaged or not one of this program's databases, empty when it is sound.
static QString sqliteFileDamage(const QString& path)
{
    QString damage = QStringLiteral("cannot be opened");
    withReadOnlySqlite(path, [&](QSqlDatabase& db) { damage = sqliteDamage(db); });
    return damage;
}

// A backup to restore must be one of this program's databases, and sound.
static bool isProgramSqliteFile(const QString& path, QString* error)
{
    if (const QString damage = sqliteFileDamage(path); !damage.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1 is not a database of this program (%2)").arg(path, damage);
        return false;
    }
    return true;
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

// The backup's photos replace the folder's: the staged copies are renamed over the files of the
// same name (one step each, in one folder), then the files the backup does not have go.
static bool replacePhotos(const QString& folder, const QString& staged, QString* error)
{
    QStringList restored;
    for (const QFileInfo& photo : photosIn(staged)) {
        std::error_code ec;
        std::filesystem::rename(photo.absoluteFilePath().toStdString(),
                                QDir(folder).filePath(photo.fileName()).toStdString(), ec);
        if (ec) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(photo.fileName(),
                                                      QString::fromStdString(ec.message()));
            return false;
        }
        restored << photo.fileName();
    }
    QStringList left;
    for (const QFileInfo& photo : photosIn(folder))
        if (!restored.contains(photo.fileName()) && !QFile::remove(photo.absoluteFilePath()))
            left << photo.fileName();
    QDir(staged).removeRecursively();
    if (!left.isEmpty()) {
        if (error)
            *error = QStringLiteral("无法删除%1").arg(left.join(QStringLiteral("、")));
        return false;
    }
    return true;
}

// The right to restore: the administrator's password. On SQLite it is checked against the
// backup being restored (opened read-only), so that a damaged database in use can still be
// restored; a PostgreSQL archive cannot be read without restoring it, so there the database in
// use decides. False with *error when it is not the administrator's or cannot be checked.
static bool administratorMayRestore(const ConnectionSettings& s, const QString& backup,
                                    const QString& password, QString* error)
{
    std::optional<bool> matches;
    QString why;
    if (!s.isPostgres()) {
        if (!withReadOnlySqlite(backup, [&](QSqlDatabase& db) {
                matches = isAdministratorPassword(db, password, nullptr);
            }))
            why = QStringLiteral("无法打开备份");
        else if (!matches)
            why = QStringLiteral("读取备份中的操作员失败");
    } else {
        const QString name =
            QStringLiteral("ovantis_restore_check_") + QUuid::createUuid().toString(QUuid::Id128);
        if (openConnection(s, name, &why)) {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            matches = isAdministratorPassword(db, password, nullptr);
            if (!matches)
                why = QStringLiteral("读取操作员失败");
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    if (!matches) {
        if (error)
            *error = kRestorePasswordUnchecked + QLatin1Char('\n') + why;
        return false;
    }
    if (!*matches && error)
        *error = kRestorePasswordWrong;
    return *matches;
}

// A damaged database file cannot be copied through SQLite: its bytes are kept as they are, in
// a file that the list of backups leaves out (restoring it would bring the damage back).
static bool keepDamagedFile(const ConnectionSettings& s, const QString& target, QString* error)
{
    if (!makePrivateFolder(QFileInfo(target).absolutePath()) ||
        !QFile::copy(s.sqliteFile(), target) || !makePrivateFile(target)) {
        QFile::remove(target);
        if (error)
            *error = QStringLiteral("cannot copy %1 to %2").arg(s.sqliteFile(), target);
        return false;
    }
    return true;
}

bool restoreDatabase(const ConnectionSettings& s, const QString& backup,
                     const QString& administratorPassword, QString* error)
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
    if (!administratorMayRestore(s, backup, administratorPassword, error))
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
    // Keep the database and the photos as they are now, so that the restore can be undone
    // (the photos even when there is no database to keep).
    const QString backupPhotos = backupPhotoFolder(backup);
    const bool withPhotos = QFileInfo(backupPhotos).isDir();
    const QString photos = photoFolder(s);
    const bool haveCurrent = s.isPostgres() || QFileInfo::exists(s.sqliteFile());
    const bool damaged =
        haveCurrent && !s.isPostgres() && !sqliteFileDamage(s.sqliteFile()).isEmpty();
    QString safety = newBackupPath(s, QStringLiteral("-before-restore"));
    if (damaged) {
        safety.chop(extension(s).size());
        safety += QStringLiteral("-damaged.damaged");
        if (!keepDamagedFile(s, safety, error))
            return false;
    } else if (haveCurrent && !backupTo(s, safety, error)) {
        return false;
    }
    if ((!haveCurrent || damaged) && withPhotos &&
        !copyPhotos(photos, backupPhotoFolder(safety), true, error)) {
        QDir(backupPhotoFolder(safety)).removeRecursively();
        return false;
    }
    // The backup's photos are copied into the photo folder first (the same file system even
    // when the folder is a link to a shared one), so that nothing can fail after the database
    // but the renames.
    const QString staged = QDir(photos).filePath(QStringLiteral(".restoring-") +
                                                 QUuid::createUuid().toString(QUuid::Id128));
    if (withPhotos && !copyPhotos(backupPhotos, staged, false, error)) {
        QDir(staged).removeRecursively();
        return false;
    }
    auto photosBack = [&] {
        QString why;
        if (!withPhotos || replacePhotos(photos, staged, &why))
            return true;
        if (error)
            *error = QStringLiteral("数据库已恢复,照片未能全部恢复(%1)。恢复前的照片在%2中。")
                         .arg(why, backupPhotoFolder(safety));
        return false;
    };
    if (s.isPostgres()) {
        if (!runPgTool(s, QStringLiteral("pg_restore"),
                       {QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                        QStringLiteral("--single-transaction"), QStringLiteral("--no-owner"),
                        QStringLiteral("--dbname=") + s.databaseName, backup},
                       error)) {
            QDir(staged).removeRecursively();
            return false;
        }
        noteRestore(s, backup);
        return photosBack();
    }
    // Copy beside the live file, then swap it in with a rename.
    const QString live = s.sqliteFile();
    const QString restoring = live + QStringLiteral(".restoring");
    QFile::remove(restoring);
    makePrivateFolder(QFileInfo(live).absolutePath());
    if (!QFile::copy(backup, restoring) || !makePrivateFile(restoring)) {
        QFile::remove(restoring);
        QDir(staged).removeRecursively();
        if (error)
            *error = QStringLiteral("cannot copy %1").arg(backup);
        return false;
    }
    // A journal left by the old file must not be replayed into the restored one.
    QFile::remove(live + QStringLiteral("-journal"));
    // rename() replaces the live file in one step.
    std::error_code ec;
    std::filesystem::rename(restoring.toStdString(), live.toStdString(), ec);
    if (ec) {
        QFile::remove(restoring);
        QDir(staged).removeRecursively();
        if (error)
            *error = QStringLiteral("cannot replace %1: %2")
                         .arg(live, QString::fromStdString(ec.message()));
        return false;
    }
    noteRestore(s, backup);
    return photosBack();
}

} // namespace ovantis
