#include "SqlScript.h"

#include "Dialect.h"
#include "Sql.h"

#include <QSqlQuery>

namespace ovantis {

QStringList splitSqlScript(const QString& script)
{
    QStringList out;
    QString current;
    QChar quote;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (!quote.isNull()) {
            current += c;
            if (c == quote) {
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
        if (c == QLatin1Char(';')) {
            if (!current.trimmed().isEmpty())
                out << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

bool runSqlScript(QSqlDatabase& db, const QString& script, QString* error)
{
    QSqlQuery q(db);
    for (const QString& statement : splitSqlScript(dialect::fillTokens(engineOf(db), script))) {
        QString why;
        if (!sql::exec(q, statement, {}, &why)) {
            if (error)
                *error = why + QStringLiteral("\n") + statement.left(200);
            return false;
        }
    }
    return true;
}

} // namespace ovantis
