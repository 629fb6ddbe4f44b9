/*
 * Turns a creation script into single statements and runs them in order on one query.
 * splitSqlScript walks the text one character at a time and tracks whether it is inside single- or
 * double-quoted text, so only semicolons outside quotes end a statement. runSqlScript fills in the
 * engine's tokens first and then splits. On SQLite, each statement is checked for the
 * add-column-if-not-exists form and is rewritten or skipped before it reaches sql::exec.
 */
#include "SqlScript.h"

#include "Dialect.h"
#include "Sql.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

namespace ovantis {

QStringList splitSqlScript(const QString& script)
{
    QStringList out;
    QString current;
    // Null while outside quoted text; otherwise it holds the quote character that opened the text,
    // and only that character can close it.
    QChar quote;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (!quote.isNull()) {
            current += c;
            if (c == quote) {
                // A doubled quote stays inside the text: in 'it''s' the second quote is copied and
                // the scan goes on, so the text ends only at the final quote.
                if (i + 1 < script.size() && script.at(i + 1) == quote) {
                    current += script.at(++i); // doubled quote inside the text
                } else {
                    quote = QChar();
                }
            }
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < script.size() &&
            script.at(i + 1) == QLatin1Char('-')) {
            // The comment's text is dropped up to its line end, and the loop's increment passes
            // the newline itself. One newline is added instead, so the next line does not run into
            // the code before the comment.
            while (i < script.size() && script.at(i) != QLatin1Char('\n'))
                ++i;
            current += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            current += c;
            continue;
        }
        // Pieces that are only whitespace, such as the one between ";;", are never emitted.
        if (c == QLatin1Char(';')) {
            if (!current.trimmed().isEmpty())
                out << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    // A last statement without a closing semicolon is still returned.
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

namespace {
// SQLite's form of "alter table T add column if not exists C ...": the statement without the
// clause, or empty when T already has C.
std::optional<QString> sqliteAddColumn(QSqlDatabase& db, const QString& statement)
{
    static const QRegularExpression form(
        QStringLiteral("^alter\\s+table\\s+(\\w+)\\s+add\\s+column\\s+if\\s+not\\s+exists\\s+(\\w+)"
                       "(\\s.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = form.match(statement);
    if (!m.hasMatch())
        return std::nullopt;
    // Checks the table's current record, so a column added by an earlier statement in the same
    // script is found. In that case an empty string is returned and the caller skips the
    // statement.
    if (db.record(m.captured(1)).contains(m.captured(2)))
        return QString();
    // Capture 3 starts with the whitespace after the column name, so the rebuilt statement keeps
    // the rest, for example " integer not null default 0".
    return QStringLiteral("alter table %1 add column %2%3")
        .arg(m.captured(1), m.captured(2), m.captured(3));
}
} // namespace

bool runSqlScript(QSqlDatabase& db, const QString& script, QString* error)
{
    QSqlQuery q(db);
    const Engine engine = engineOf(db);
    // Tokens are filled before splitting, so the split sees the engine's final words. statement is
    // a copy so the SQLite rewrite can replace it.
    for (QString statement : splitSqlScript(dialect::fillTokens(engine, script))) {
        if (engine == Engine::Sqlite) {
            if (const auto added = sqliteAddColumn(db, statement)) {
                if (added->isEmpty())
                    continue;
                statement = *added;
            }
        }
        QString why;
        // The same query object is reused for every statement. On failure, *error gets the reason
        // and then, on a new line, the first 200 characters of the failing statement.
        if (!sql::exec(q, statement, {}, &why)) {
            if (error)
                *error = why + QStringLiteral("\n") + statement.left(200);
            return false;
        }
    }
    return true;
}

} // namespace ovantis
