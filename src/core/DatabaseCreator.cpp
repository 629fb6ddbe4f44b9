/*
 * Creates the program's database from nothing on PostgreSQL or SQLite and fills it. createDatabase
 * checks the settings and the administrator password first. Then it either creates the PostgreSQL
 * database through a maintenance connection to the postgres database, or creates an empty SQLite
 * file that only its owner can read and write. Both paths open the new database under a random
 * connection name and call fillNewDatabase, which runs the creation scripts, the upgrade steps and
 * the administrator's insert in one transaction. When filling fails, the new database is dropped
 * or the file removed.
 */
#include "DatabaseCreator.h"

#include "Connection.h"
#include "Dialect.h"
#include "Operators.h"
#include "PasswordHash.h"
#include "PrivateFiles.h"
#include "SchemaUpgrade.h"
#include "Sql.h"
#include "SqlScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace ovantis {

bool fillNewDatabase(QSqlDatabase& db, const QString& adminPassword, QString* error,
                     bool withUpgradeSteps)
{
    // Also checked here, not only in createDatabase, so a direct call cannot add an administrator
    // with a blank password.
    if (adminPassword.trimmed().isEmpty()) {
        if (error)
            *error = kPasswordEmpty;
        return false;
    }
    const QString engine = engineName(engineOf(db));
    // Scripts, upgrade steps and the administrator row go into one transaction, so a failure at
    // any step rolls them back together.
    if (!db.transaction()) {
        if (error)
            *error = sql::reason(db.lastError());
        return false;
    }
    for (const QString& path : creationScripts(engine)) {
        QString err;
        if (!runSqlScript(db, readScript(path), &err)) {
            db.rollback();
            // The error is prefixed with the script's file name, for example "10_schema.sql: "
            // followed by the database's message.
            if (error)
                *error = QFileInfo(path).fileName() + QStringLiteral(": ") + err;
            return false;
        }
    }
    // A new database starts at version 1 and takes every upgrade step, so each later change of
    // the schema is written once.
    QString stepError;
    // withUpgradeSteps is false only through createFirstVersionDatabase, which leaves the database
    // at the version the creation scripts build.
    if (withUpgradeSteps &&
        !applyUpgradeSteps(db, shippedUpgradeSteps(engine), programSchemaVersion(), &stepError)) {
        db.rollback();
        if (error)
            *error = stepError;
        return false;
    }
    // Trimmed, as in the blank check, so spaces around the password are not part of it.
    const QString hash = hashPassword(adminPassword.trimmed());
    // Set in advance because an empty hash ends the condition before rowsChanged runs, and this
    // text is then the error. A failed insert, with a negative count, overwrites it.
    QString insertError = QStringLiteral("password hashing failed");
    if (hash.isEmpty() ||
        sql::rowsChanged(db,
                         QStringLiteral("insert into sys_yhxx (yonghdm, yonghmc, mim, quanx) "
                                        "values (:yhdm, :yhmc, :mm, :qx)"),
                         {{QStringLiteral("yhdm"), QStringLiteral("adminis")},
                          {QStringLiteral("yhmc"), QStringLiteral("系统管理员")},
                          {QStringLiteral("mm"), hash},
                          {QStringLiteral("qx"), QStringLiteral("系统管理员")}},
                         &insertError) < 0) {
        db.rollback();
        if (error)
            *error = insertError;
        return false;
    }
    if (!db.commit()) {
        // The reason is read before rollback(), so it is the commit's own.
        if (error)
            *error = sql::reason(db.lastError());
        db.rollback();
        return false;
    }
    return true;
}

// Whether the database being created takes the upgrade steps (always, but for upgrade tests).
static bool s_withUpgradeSteps = true;

// Wraps a name for create and drop database, which take no bound parameter. Embedded quotes are
// doubled: my"db becomes "my""db".
static QString quotedIdentifier(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

static CreateResult createPostgres(const ConnectionSettings& s, const QString& adminPassword,
                                   QString* error)
{
    // Random connection names cannot clash with connections already registered.
    const QString admin =
        QStringLiteral("ovantis_create_") + QUuid::createUuid().toString(QUuid::Id128);
    const QString target =
        QStringLiteral("ovantis_fill_") + QUuid::createUuid().toString(QUuid::Id128);
    CreateResult result = CreateResult::Failed;
    {
        QSqlDatabase maint = prepareConnection(s, admin, QStringLiteral("postgres"));
        if (!maint.open()) {
            if (error)
                *error = sql::reason(maint.lastError());
        } else {
            // Every query on the maintenance connection ends before the connection closes.
            {
                QSqlQuery q(maint);
                if (!sql::exec(q, QStringLiteral("select 1 from pg_database where datname = :n"),
                               {{QStringLiteral("n"), s.databaseName}}, error)) {
                } else if (q.next()) {
                    if (error)
                        *error =
                            QStringLiteral("database \"%1\" already exists").arg(s.databaseName);
                    result = CreateResult::AlreadyExists;
                } else if (!sql::exec(q,
                                      QStringLiteral(
                                          "create database %1 encoding 'UTF8' template template0")
                                          .arg(quotedIdentifier(s.databaseName)),
                                      {}, error)) {
                } else {
                    bool filled = false;
                    {
                        // Scoped so that this handle is gone before removeDatabase(target).
                        QSqlDatabase db = prepareConnection(s, target, s.databaseName);
                        if (!db.open()) {
                            if (error)
                                *error = sql::reason(db.lastError());
                        } else {
                            filled = fillNewDatabase(db, adminPassword, error, s_withUpgradeSteps);
                            db.close();
                        }
                    }
                    QSqlDatabase::removeDatabase(target);
                    if (filled) {
                        result = CreateResult::Created;
                    } else {
                        // Filling failed, so the half-made database is dropped. No error pointer
                        // is passed, so *error keeps the fill's reason.
                        sql::exec(q, QStringLiteral("drop database if exists %1")
                                         .arg(quotedIdentifier(s.databaseName)));
                    }
                }
            }
            maint.close();
        }
    }
    QSqlDatabase::removeDatabase(admin);
    return result;
}

static CreateResult createSqlite(const ConnectionSettings& s, const QString& adminPassword,
                                 QString* error)
{
    const QString file = s.sqliteFile();
    if (QFileInfo::exists(file)) {
        if (error)
            *error = QStringLiteral("database file already exists: %1").arg(file);
        return CreateResult::AlreadyExists;
    }
    // The folder is made first, so the file can be created in it.
    if (!makePrivateFolder(QFileInfo(file).absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create folder %1").arg(QFileInfo(file).absolutePath());
        return CreateResult::Failed;
    }
    // The file holds health data and password hashes: readable by its owner only. SQLite gives
    // its journal the permissions of the database file.
    {
        QFile f(file);
        // NewOnly fails if the file appeared since the check above, so an existing file is never
        // truncated. The empty file is closed at once, and SQLite then opens it as a new database.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            if (error)
                *error = QStringLiteral("cannot create %1: %2").arg(file, f.errorString());
            return CreateResult::Failed;
        }
    }
    const QString name =
        QStringLiteral("ovantis_create_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase db = prepareConnection(s, name, file);
        if (!db.open()) {
            if (error)
                *error = sql::reason(db.lastError());
        } else {
            ok = fillNewDatabase(db, adminPassword, error, s_withUpgradeSteps);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok) {
        // The file was made by this call, so removing it after a failed fill leaves nothing
        // behind.
        QFile::remove(file);
        return CreateResult::Failed;
    }
    return CreateResult::Created;
}

CreateResult createDatabase(const ConnectionSettings& settings, const QString& adminPassword,
                            QString* error)
{
    if (const QString problem = settings.problem(); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return CreateResult::Failed;
    }
    // Refused before anything is made: an administrator without a password would let anyone in.
    if (adminPassword.trimmed().isEmpty()) {
        if (error)
            *error = kPasswordEmpty;
        return CreateResult::Failed;
    }
    return settings.isPostgres() ? createPostgres(settings, adminPassword, error)
                                 : createSqlite(settings, adminPassword, error);
}

CreateResult createFirstVersionDatabase(const ConnectionSettings& settings,
                                        const QString& adminPassword, QString* error)
{
    // The flag is switched off for this one call and restored afterwards, so later creations take
    // the upgrade steps again.
    s_withUpgradeSteps = false;
    const CreateResult r = createDatabase(settings, adminPassword, error);
    s_withUpgradeSteps = true;
    return r;
}

} // namespace ovantis
