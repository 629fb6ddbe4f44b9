#pragma once
// Creates a new, empty database for the program: tables, shipped reference data, the
// administrator row and an empty centre row. The shipped database and every test database
// come from here.

#include "Settings.h"

#include <QSqlDatabase>
#include <QString>

namespace ovantis {

enum class CreateResult
{
    Created,
    AlreadyExists,
    Failed
};

// Creates the database that the settings name. Refuses to touch an existing one. On failure
// nothing is left behind (the new file or database is removed again).
CreateResult createDatabase(const ConnectionSettings& settings, const QString& adminPassword,
                            QString* error);

// A database as the creation scripts alone make it, without the upgrade steps: what the first
// release created. For tests of the upgrade.
CreateResult createFirstVersionDatabase(const ConnectionSettings& settings,
                                        const QString& adminPassword, QString* error);

// Fills an already open, empty database with the schema and seed rows (and, unless
// withUpgradeSteps is false, every upgrade step).
bool fillNewDatabase(QSqlDatabase& db, const QString& adminPassword, QString* error,
                     bool withUpgradeSteps = true);

} // namespace ovantis
