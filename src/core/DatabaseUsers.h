#pragma once
// Who is using the database, so that a restore never replaces it under a running program.
// PostgreSQL knows its sessions. For SQLite every running program holds a lock file of its own
// in a folder beside the database file while it is connected; the lock dies with the process.

#include "Settings.h"

#include <QString>

#include <memory>

namespace ovantis {

class DatabaseUseLock
{
public:
    // Holds a lock file for the SQLite database of the settings (nothing for PostgreSQL).
    explicit DatabaseUseLock(const ConnectionSettings& settings);
    ~DatabaseUseLock();
    DatabaseUseLock(const DatabaseUseLock&) = delete;
    DatabaseUseLock& operator=(const DatabaseUseLock&) = delete;

private:
    int m_fd = -1;
    QString m_path;
};

// How many other connections (PostgreSQL) or programs (SQLite) use the database now; -1 with
// *error when that cannot be found out.
int otherDatabaseUsers(const ConnectionSettings& settings, QString* error);

} // namespace ovantis
