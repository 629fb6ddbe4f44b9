#pragma once
// One way to run a statement. Every layer goes through these functions, so a statement the
// database refuses always leaves its reason on standard error (logging category
// "ovantis.sql": the driver's words and the statement with its placeholders, never the bound
// values, which are a person's data), whatever short message the window shows.

#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace ovantis::sql {

Q_DECLARE_LOGGING_CATEGORY(lcSql)

// Parameters by name without the colon: {{"bh", number}} binds :bh.
using Params = QVariantMap;

// Runs sql with params on q (forward only). False when the database refuses it; *error gets the
// driver's reason, which is also logged.
bool exec(QSqlQuery& q, const QString& sql, const Params& params = {}, QString* error = nullptr);

// Runs a statement already prepared and bound on q (statements built column by column, and
// queries a model scrolls through, which must not be forward only).
bool exec(QSqlQuery& q, QString* error = nullptr);

// The first row of a query: nullopt when the database refuses it, an empty record when there is
// no row.
std::optional<QSqlRecord> firstRow(const QSqlDatabase& db, const QString& sql,
                                   const Params& params = {}, QString* error = nullptr);

// Runs a statement that changes rows: the number of rows it changed, or -1 when the database
// refuses it.
int rowsChanged(const QSqlDatabase& db, const QString& sql, const Params& params = {},
                QString* error = nullptr);

// Inserts the record's fields as a row of the table. The table's and the fields' names come from
// the program (a catalogue, the database's own record), never from input. False with *error when
// the database refuses it.
bool insertRecord(const QSqlDatabase& db, const QString& table, const QSqlRecord& row,
                  QString* error = nullptr);

// Executes a prepared statement that must change at least one row. False with *error when the
// database refuses it, or with noRowMessage when it found nothing to change.
bool execChangingRows(QSqlQuery& query, const QString& noRowMessage, QString* error);

// The driver's reason for the last failure on q, never empty.
QString reason(const QSqlQuery& q);

// The reason for a failure as it may be logged or shown: the server's primary message, the
// driver's words and the error code (SQLSTATE on PostgreSQL). PostgreSQL adds detail lines to its
// message (the failing row, the key values, the context), and these carry a person's data: they
// are left out, on both engines by the same rule. Never empty.
QString reason(const QSqlError& error);

} // namespace ovantis::sql
