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
// after the database's version and records the new version. False with *error at the first
// failing step (the caller rolls back).
bool applyUpgradeSteps(QSqlDatabase& db, const QList<UpgradeStep>& steps, QString* error);

enum class UpgradeResult
{
    UpToDate,
    Upgraded,
    TooNew,
    Failed
};

// Brings an open database to the version of the given steps (the shipped ones by default):
// on SQLite a consistent copy goes into Backup/ first (*backupFile receives its path); the steps
// then run in one transaction that holds the write lock, so two programs opening the same old
// database upgrade it once. A database newer than the program is refused. Error texts are
// Chinese: they reach the operator.
UpgradeResult upgradeDatabase(QSqlDatabase& db, const ConnectionSettings& settings, QString* error,
                              QString* backupFile = nullptr);
UpgradeResult upgradeDatabase(QSqlDatabase& db, const ConnectionSettings& settings,
                              const QList<UpgradeStep>& steps, QString* error,
                              QString* backupFile = nullptr);

} // namespace ovantis
