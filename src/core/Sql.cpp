/*
 * Every statement the program runs goes through exec, which prepares and binds named parameters or
 * sends a statement without parameters as it is. When the database refuses a statement, the
 * anonymous failed helper logs the condensed reason with the statement's first 300 characters and
 * passes the reason to the caller. reason turns a QSqlError into one line: the server's primary
 * message, the driver's text and the native code, with labelled detail lines cut. firstRow,
 * rowsChanged, insertRecord and execChangingRows are built on exec, so they share its logging and
 * error reporting.
 */
#include "Sql.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QStringList>

namespace ovantis::sql {

Q_LOGGING_CATEGORY(lcSql, "ovantis.sql")

namespace {

// Always returns false, so a caller can write "return q.exec() || failed(...)". The statement is
// collapsed to single spaces before it is cut, and only its text is logged, not the bound values.
bool failed(const QSqlQuery& q, const QString& statement, QString* error)
{
    const QString why = reason(q);
    qCWarning(lcSql).noquote() << "statement refused:" << why << "|"
                               << statement.simplified().left(300);
    if (error)
        *error = why;
    return false;
}

} // namespace

QString reason(const QSqlQuery& q)
{
    return reason(q.lastError());
}

QString reason(const QSqlError& error)
{
    // PostgreSQL's text is "ERROR:  <primary>\nDETAIL:  ...\nHINT:  ...\n(<SQLSTATE>)"; the
    // labelled lines after the primary message are dropped, and everything after the first one
    // of them (a detail may span lines).
    static const QRegularExpression labelled(
        QStringLiteral("^(DETAIL|HINT|QUERY|CONTEXT|WHERE|STATEMENT|LINE \\d+|SCHEMA NAME|"
                       "TABLE NAME|COLUMN NAME|DATATYPE NAME|CONSTRAINT NAME)\\s*:"));
    const QString code = error.nativeErrorCode().trimmed();
    QStringList kept;
    const QStringList lines = error.databaseText().split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        // Stops at the first labelled line, so continuation lines of a multi-line detail never
        // reach the result. For example, with code 23505, "ERROR:  duplicate key value\nDETAIL:
        // Key (id)=(5) exists.\n(23505)" keeps only the first line, then appends the driver text
        // and " [23505]".
        if (labelled.match(line).hasMatch())
            break;
        // Skips blank lines and a line that only repeats the code in parentheses, because the code
        // is appended once at the end in brackets.
        if (line.isEmpty() ||
            (!code.isEmpty() && line == QLatin1Char('(') + code + QLatin1Char(')')))
            continue;
        kept.append(line);
    }
    QString text = kept.join(QLatin1Char(' '));
    const QString driver = error.driverText().trimmed();
    if (!driver.isEmpty())
        text = text.isEmpty() ? driver : text + QLatin1Char(' ') + driver;
    // Keeps the result non-empty when neither the server nor the driver gave any text.
    if (text.isEmpty())
        text = QStringLiteral("database error");
    if (!code.isEmpty())
        text += QStringLiteral(" [%1]").arg(code);
    return text;
}

bool exec(QSqlQuery& q, const QString& sql, const Params& params, QString* error)
{
    // Set before every exec through this overload; a query that must scroll back is prepared by
    // its caller and run through the overload without sql.
    q.setForwardOnly(true);
    // A statement without parameters goes to the server as it is (one round trip).
    if (params.isEmpty())
        return q.exec(sql) || failed(q, sql, error);
    if (!q.prepare(sql))
        return failed(q, sql, error);
    // The colon is prepended here, so map keys are written without one.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    return q.exec() || failed(q, sql, error);
}

bool exec(QSqlQuery& q, QString* error)
{
    // The statement logged is whatever was last prepared or executed on q.
    return q.exec() || failed(q, q.lastQuery(), error);
}

std::optional<QSqlRecord> firstRow(const QSqlDatabase& db, const QString& sql, const Params& params,
                                   QString* error)
{
    QSqlQuery q(db);
    if (!exec(q, sql, params, error))
        return std::nullopt;
    // A statement that succeeds without a row gives an empty record, which callers tell apart from
    // nullopt (refused).
    return q.next() ? q.record() : QSqlRecord();
}

int rowsChanged(const QSqlDatabase& db, const QString& sql, const Params& params, QString* error)
{
    QSqlQuery q(db);
    if (!exec(q, sql, params, error))
        return -1;
    // Qt gives -1 here when the count cannot be determined, the same value this function uses for
    // a refusal.
    return q.numRowsAffected();
}

bool insertRecord(const QSqlDatabase& db, const QString& table, const QSqlRecord& row,
                  QString* error)
{
    // Placeholders are named after the fields: fields id and name give "insert into T (id,name)
    // values (:id,:name)".
    QStringList columns, marks;
    for (int i = 0; i < row.count(); ++i) {
        columns << row.fieldName(i);
        marks << QLatin1Char(':') + row.fieldName(i);
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                  .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    for (int i = 0; i < row.count(); ++i)
        q.bindValue(marks.at(i), row.value(i));
    // The logged statement is the prepared insert with its placeholders, taken from q.
    return exec(q, error);
}

bool execChangingRows(QSqlQuery& q, const QString& noRowMessage, QString* error)
{
    if (!exec(q, error))
        return false;
    // Zero affected rows, or -1 from the driver, counts as failure and reports the caller's
    // message instead of a database reason.
    if (q.numRowsAffected() < 1) {
        if (error)
            *error = noRowMessage;
        return false;
    }
    return true;
}

} // namespace ovantis::sql
