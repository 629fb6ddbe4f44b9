#pragma once
// Opening the program's database connection from the settings, on either engine.

#include "Settings.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace ovantis {

enum class OpenFailure
{
    None,
    Settings,   // inifile.ini names an unknown driver or an unusable database name
    Connection, // the server or file cannot be reached, or refused the login
    Schema,     // the database is newer than the program, or its upgrade failed
    Damaged     // the SQLite file is damaged or not a database of this program
};

// Opens a connection under the given Qt connection name. A SQLite file that does not exist is
// a failed connection: it is never created empty here. A SQLite file that is damaged or lacks
// the program's tables is refused with kDamagedDatabase before anything else. An older database is
// upgraded to the program's schema version first (a newer one is refused). After opening, the
// per-connection scripts of database/ run (temporary result tables and the like).
bool openConnection(const ConnectionSettings& settings, const QString& connectionName,
                    QString* error, OpenFailure* failure = nullptr);

// Checks an open connection before an action and, when the server went away (a restart, a
// broken network) or the SQLite file was replaced or vanished, reopens the same connection in
// place with the settings it was opened with, upgrade check and per-connection tables included,
// so that every handle on it works again. Never reopens a connection inside a write transaction.
// False with a Chinese *error when the database cannot be reached now; the next call tries again.
bool ensureConnection(const ConnectionSettings& settings, const QString& connectionName,
                      QString* error, bool* reopened = nullptr);

// Sets up a QSqlDatabase for the settings without opening it.
QSqlDatabase prepareConnection(const ConnectionSettings& settings, const QString& connectionName,
                               const QString& databaseName);

// Creation scripts shipped with the program, in the order they run, for one engine.
// Per-connection scripts (names starting with "session") are listed by sessionScripts().
QStringList creationScripts(const QString& engine);
QStringList sessionScripts(const QString& engine);
QString readScript(const QString& resourcePath);

// Runs the per-connection scripts on an open connection.
bool runSessionScripts(QSqlDatabase& db, QString* error);

// The connection that statistics, the recall list and the export read through.
struct ReadConnection
{
    QSqlDatabase db;      // the read-only server, or the primary connection itself
    bool standby = false; // db is the read-only server of the settings
    // Chinese, for the operator: a read-only server is set but the primary serves, and why.
    // Given once in a program's run (per server); the reason went to the log with it.
    QString notice;
};

// Opens the read-only server of the settings (readonly_server_name) under the given Qt connection
// name: no upgrade and no per-connection scripts (a hot standby takes no writes, temporary tables
// included), every transaction read-only. It is used only when its schema version equals the
// primary's. Without a read-only server, or when it cannot be reached or used, the result holds
// the primary connection itself; after a failure the server is not tried again for a few
// minutes, so that each opening of a window does not wait for it.
ReadConnection openReadConnection(const ConnectionSettings& settings, const QString& connectionName,
                                  QSqlDatabase primary);

} // namespace ovantis
