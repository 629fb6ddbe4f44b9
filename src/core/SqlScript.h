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
// the first failure and describes it in *error.
bool runSqlScript(QSqlDatabase& db, const QString& script, QString* error);

} // namespace ovantis
