#include "DatabaseCreator.h"

#include "Connection.h"
#include "Dialect.h"
#include "PasswordHash.h"
#include "PrivateFiles.h"
#include "SchemaUpgrade.h"
#include "SqlScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace ovantis {

bool fillNewDatabase(QSqlDatabase& db, const QString& adminPassword, QString* error)
{
    const QString engine = engineName(engineOf(db));
    if (!db.transaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    for (const QString& path : creationScripts(engine)) {
        QString err;
        if (!runSqlScript(db, readScript(path), &err)) {
            db.rollback();
            if (error)
                *error = QFileInfo(path).fileName() + QStringLiteral(": ") + err;
            return false;
        }
    }
    // A new database starts at version 1 and takes every upgrade step, so each later change of
    // the schema is written once.
    QString stepError;
    if (!applyUpgradeSteps(db, shippedUpgradeSteps(engine), &stepError)) {
        db.rollback();
        if (error)
            *error = stepError;
        return false;
    }
    const QString hash = hashPassword(adminPassword.trimmed());
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into sys_yhxx (yonghdm, yonghmc, mim, quanx) "
                             "values (:yhdm, :yhmc, :mm, :qx)"));
    q.bindValue(QStringLiteral(":yhdm"), QStringLiteral("adminis"));
    q.bindValue(QStringLiteral(":yhmc"), QStringLiteral("系统管理员"));
    q.bindValue(QStringLiteral(":mm"), hash);
    q.bindValue(QStringLiteral(":qx"), QStringLiteral("系统管理员"));
    if (hash.isEmpty() || !q.exec()) {
        db.rollback();
        if (error)
            *error =
                hash.isEmpty() ? QStringLiteral("password hashing failed") : q.lastError().text();
        return false;
    }
    if (!db.commit()) {
        if (error)
            *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

static QString quotedIdentifier(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

static CreateResult createPostgres(const ConnectionSettings& s, const QString& adminPassword,
                                   QString* error)
{
    const QString admin =
        QStringLiteral("ovantis_create_") + QUuid::createUuid().toString(QUuid::Id128);
    const QString target =
        QStringLiteral("ovantis_fill_") + QUuid::createUuid().toString(QUuid::Id128);
    CreateResult result = CreateResult::Failed;
    {
        QSqlDatabase maint = prepareConnection(s, admin, QStringLiteral("postgres"));
        if (!maint.open()) {
            if (error)
                *error = maint.lastError().text();
        } else {
            QSqlQuery q(maint);
            q.prepare(QStringLiteral("select 1 from pg_database where datname = :n"));
            q.bindValue(QStringLiteral(":n"), s.databaseName);
            if (!q.exec()) {
                if (error)
                    *error = q.lastError().text();
            } else if (q.next()) {
                if (error)
                    *error = QStringLiteral("database \"%1\" already exists").arg(s.databaseName);
                result = CreateResult::AlreadyExists;
            } else if (!q.exec(
                           QStringLiteral("create database %1 encoding 'UTF8' template template0")
                               .arg(quotedIdentifier(s.databaseName)))) {
                if (error)
                    *error = q.lastError().text();
            } else {
                bool filled = false;
                {
                    QSqlDatabase db = prepareConnection(s, target, s.databaseName);
                    if (!db.open()) {
                        if (error)
                            *error = db.lastError().text();
                    } else {
                        filled = fillNewDatabase(db, adminPassword, error);
                        db.close();
                    }
                }
                QSqlDatabase::removeDatabase(target);
                if (filled) {
                    result = CreateResult::Created;
                } else {
                    q.exec(QStringLiteral("drop database if exists %1")
                               .arg(quotedIdentifier(s.databaseName)));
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
    if (!makePrivateFolder(QFileInfo(file).absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create folder %1").arg(QFileInfo(file).absolutePath());
        return CreateResult::Failed;
    }
    // The file holds health data and password hashes: readable by its owner only. SQLite gives
    // its journal the permissions of the database file.
    {
        QFile f(file);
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
                *error = db.lastError().text();
        } else {
            ok = fillNewDatabase(db, adminPassword, error);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok) {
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
    return settings.isPostgres() ? createPostgres(settings, adminPassword, error)
                                 : createSqlite(settings, adminPassword, error);
}

} // namespace ovantis
