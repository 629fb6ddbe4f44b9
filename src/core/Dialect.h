#pragma once
// The few statements that differ between the two database engines. Every other statement of
// the program is engine-neutral SQL with named parameters.

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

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

// Dates and times have one stored form, "yyyy-MM-dd HH:mm:ss.zzz": text on SQLite, where
// text order is then time order, and a timestamp on PostgreSQL, which reads that text as one. Bind
// this for every date written or compared; never a QDateTime, which Qt's SQLite driver writes
// as "yyyy-MM-ddTHH:mm:ss.zzz" and which then sorts after every time of the same day.
QString storedDateTime(const QDateTime& when);
// The first moment of a day and of the day after it: a whole-day range is
// "column >= dayStart(from) and column < dayStart(to.addDays(1))", which holds every time of
// the last day, fractions of a second included.
QString dayStart(const QDate& day);
// A stored date as either engine returns it (QDateTime, or text in the stored form or the ISO
// form older SQLite databases hold); invalid when the value is not a date.
QDateTime readDateTime(const QVariant& stored);
// The one display form of dates in grids and lists, "yyyy-MM-dd hh:mm:ss"; a value that is no
// date is shown as it is.
QString displayDateTime(const QVariant& stored);

// Locks the person's row for the rest of the transaction (PostgreSQL; on SQLite the write
// transaction holds the whole database) and returns it when it exists. Parameter :bh.
QString lockPerson(Engine engine);
// Serialises the taking of new assessment numbers between workstations until the transaction
// ends; empty on SQLite, where the write transaction already does.
QString lockNewAssessmentNumbers(Engine engine);
} // namespace dialect

} // namespace ovantis
