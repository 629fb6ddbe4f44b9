/*
 * Implements the engine-specific pieces. It tells the engine from the Qt driver name and builds
 * SQL for the server clock and for the date part of a column. It also fixes the one text form in
 * which date-times are written, and reads back values stored in older or shorter forms.
 */
#include "Dialect.h"

#include <QSqlDriver>

namespace ovantis {

Engine engineOf(const QSqlDatabase& db)
{
    // Any driver other than QPSQL is treated as SQLite.
    return db.driverName() == QLatin1String("QPSQL") ? Engine::Postgres : Engine::Sqlite;
}

QString engineName(Engine engine)
{
    return engine == Engine::Postgres ? QStringLiteral("postgres") : QStringLiteral("sqlite");
}

namespace dialect {

QString serverTime(Engine engine)
{
    if (engine == Engine::Postgres)
        return QStringLiteral("select localtimestamp(3) as date_time");
    // %f gives seconds with milliseconds, matching the three fractional digits of
    // localtimestamp(3).
    return QStringLiteral("select strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime') as date_time");
}

QString dateText(Engine engine, const QString& column)
{
    if (engine == Engine::Postgres)
        return QStringLiteral("to_char(%1, 'YYYY-MM-DD')").arg(column);
    // This relies on stored text starting with yyyy-MM-dd, as storedDateTime writes it.
    return QStringLiteral("substr(%1, 1, 10)").arg(column);
}

QString storedDateTime(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString dayStart(const QDate& day)
{
    // It has the same field order as the stored form, so text comparisons against stored values
    // order correctly.
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

QDateTime readDateTime(const QVariant& stored)
{
    if (stored.isNull())
        return {};
    if (stored.typeId() == QMetaType::QDateTime)
        return stored.toDateTime();
    if (stored.typeId() == QMetaType::QDate)
        return stored.toDate().startOfDay();
    // Text is tried against the formats from most to least precise. A value with hours and minutes
    // only fails the first two and matches the third.
    QString text = stored.toString().trimmed();
    if (text.size() > 10 && text.at(10) == QLatin1Char('T'))
        text[10] = QLatin1Char(' '); // the ISO form of older SQLite databases
    for (const char* format :
         {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime t = QDateTime::fromString(text, QLatin1String(format));
        if (t.isValid())
            return t;
    }
    // Text that matches no format gives an invalid QDateTime.
    return {};
}

QString displayDateTime(const QVariant& stored)
{
    const QDateTime t = readDateTime(stored);
    // An unreadable value is shown as stored rather than blank.
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : stored.toString();
}

} // namespace dialect
} // namespace ovantis
