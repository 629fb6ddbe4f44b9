#pragma once
// A read-only server that is a hot standby of the primary (streaming replication): whether a
// connection reaches one, and waiting until it has replayed what the primary has written, for a
// reader that needs a write of its own (made on the primary) to be visible on the standby.

#include <QSqlDatabase>
#include <QString>

namespace ovantis {

// The server of the connection is in recovery (pg_is_in_recovery()): a standby. False on SQLite
// and when the query fails.
bool isStandby(QSqlDatabase db);

// Reads the primary's current WAL position and waits until the standby has replayed up to it.
// False with a Chinese *error when the wait takes longer than timeoutMs, when replay is paused on
// the standby, or when a query fails. True at once when standby is not a standby (the primary
// itself, SQLite).
bool waitForReplay(QSqlDatabase primary, QSqlDatabase standby, int timeoutMs, QString* error);

} // namespace ovantis
