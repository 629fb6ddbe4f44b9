#pragma once
// The version of a database's schema and the steps that bring an older database up to the
// program's version. The version sits in the one-row table sys_schema_version; a database
// without it comes from before versioning and counts as version 1. Every later change of the
// schema or of shipped tables is a step in database/upgrade/, named NNNN_name.sql (both engines)
// or NNNN_name.<engine>.sql (one engine), where NNNN is the version the step leads to. A new
// database is created at version 1 and then receives every step, so a change is written once.

#include "Settings.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace ovantis {

struct UpgradeStep
{
    int version = 0; // the version the database has after this step
    QString name;    // file name, for messages
    QString sql;
};

// The steps shipped with the program for one engine ("sqlite" or "postgres"), in order.
QList<UpgradeStep> shippedUpgradeSteps(const QString& engine);
// The version a database has after every shipped step: the program's schema version.
int programSchemaVersion();

// The database's version: 1 when it has no version table. -1 with *error when it cannot be read.
int schemaVersion(QSqlDatabase& db, QString* error);

// Inside the caller's transaction: creates the version table when missing, runs the steps
// after the database's version and records the target version (a step may exist for one engine
// only; the other engine still reaches the target). False with *error at the first failing step
// (the caller rolls back).
bool applyUpgradeSteps(QSqlDatabase& db, const QList<UpgradeStep>& steps, int targetVersion,
                       QString* error);

// What the operator is told about a SQLite file that is damaged or not one of this program's
// databases: nothing was read, upgraded or copied, the way out is a restore.
inline const QString kDamagedDatabase =
    QStringLiteral("数据库文件已损坏或不是本程序的数据库，请用“备份恢复”恢复备份。");

// Why an open SQLite database cannot be used, empty when it can: it must read as a database,
// hold the program's operator table and be as long as its pages; thorough also reads every page
// (SQLite's quick check), which takes a while on a large register.
QString sqliteDamage(QSqlDatabase& db, bool thorough = true);

enum class UpgradeResult
{
    UpToDate,
    Upgraded,
    TooNew,
    Failed,
    Damaged // SQLite: *error is kDamagedDatabase, nothing was copied or changed
};

// Brings an open database to the version of the given steps (the shipped ones by default):
// a damaged SQLite file is refused first (Damaged). The write lock is taken and the version read
// again; only when an upgrade is still due a copy goes into Backup/ (SQLite: a consistent copy
// of the file; PostgreSQL: a pg_dump archive, as a backup makes; *backupFile receives its path),
// and the steps run in that one transaction, so programs opening the same old database at once
// upgrade it once and leave one copy. Without the copy nothing is upgraded, unless backupFirst
// is false (an administrator who made their own). A database newer than the program is
// refused. Error texts are Chinese: they reach the operator.
UpgradeResult upgradeDatabase(QSqlDatabase& db, const ConnectionSettings& settings, QString* error,
                              QString* backupFile = nullptr, bool backupFirst = true);
UpgradeResult upgradeDatabase(QSqlDatabase& db, const ConnectionSettings& settings,
                              const QList<UpgradeStep>& steps, int targetVersion, QString* error,
                              QString* backupFile = nullptr, bool backupFirst = true);

} // namespace ovantis
