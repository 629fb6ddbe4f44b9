#pragma once
// Runs the statements of a creation script one by one.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace ovantis {

// Splits a script at the semicolons that end statements; quoted text and "--" comments are
// kept whole, so a semicolon inside an advice text does not end its statement.
QStringList splitSqlScript(const QString& script);

// Executes every statement, with the engine's words filled in (dialect::fillTokens); stops at
// the first failure and describes it in *error. "alter table T add column if not exists C ..."
// runs on both engines: SQLite, which lacks the clause, adds the column only when T has none of
// that name, so that an upgrade step can meet a database that already has it.
bool runSqlScript(QSqlDatabase& db, const QString& script, QString* error);

} // namespace ovantis
