#pragma once
// The few statements that differ between the two database engines. Every other statement of
// the program is engine-neutral SQL with named parameters.

#include <QSqlDatabase>
#include <QString>

namespace ovantis {

enum class Engine
{
    Sqlite,
    Postgres
};

Engine engineOf(const QSqlDatabase& db);
// Suffix of the engine's own script files in database/: "sqlite" or "postgres".
QString engineName(Engine engine);

namespace dialect {
// Fills the words of a script that differ between the engines: {{ci}} (case-insensitive
// comparison of a column), {{datetime}}, {{double}}, {{binary}}, {{identity}} (an integer
// primary key that the database numbers itself). Every script runs through here.
QString fillTokens(Engine engine, QString script);
// The server's current local date and time, as one row with the column date_time.
QString serverTime(Engine engine);
// "yyyy-mm-dd" of a date-time column, for filtering and showing dates.
QString dateText(Engine engine, const QString& column);
// Locks the person's row for the rest of the transaction (PostgreSQL; on SQLite the write
// transaction holds the whole database) and returns it when it exists. Parameter :bh.
QString lockPerson(Engine engine);
// Serialises the taking of new assessment numbers between workstations until the transaction
// ends; empty on SQLite, where the write transaction already does.
QString lockNewAssessmentNumbers(Engine engine);
} // namespace dialect

} // namespace ovantis
