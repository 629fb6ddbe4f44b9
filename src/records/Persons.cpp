#include "Persons.h"

#include "AuditTrail.h"
#include "Dialect.h"
#include "SqlScript.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

namespace ovantis::records {

QString honorificFor(const QString& sex, const QString& current)
{
    if (sex == QStringLiteral("男"))
        return QStringLiteral("先生");
    if (sex == QStringLiteral("女"))
        return QStringLiteral("女士");
    return current;
}

static bool insertPersonRow(const QSqlDatabase& db, QSqlRecord person, const QDateTime& now,
                            QString* error)
{
    person.setValue(QStringLiteral("lurrq"), dialect::storedDateTime(now));
    const QString zunc = honorificFor(person.value(QStringLiteral("xingb")).toString(),
                                      person.value(QStringLiteral("zunc")).toString());
    if (!zunc.isEmpty())
        person.setValue(QStringLiteral("zunc"), zunc);
    QStringList columns, placeholders;
    for (int i = 0; i < person.count(); ++i) {
        columns << person.fieldName(i);
        placeholders << QLatin1Char(':') + person.fieldName(i);
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into qavo_jbxx (%1) values (%2)")
                  .arg(columns.join(QLatin1Char(',')), placeholders.join(QLatin1Char(','))));
    for (int i = 0; i < person.count(); ++i)
        q.bindValue(QLatin1Char(':') + person.fieldName(i), person.value(i));
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

bool insertPerson(const QSqlDatabase& db, QSqlRecord person, const QDateTime& now, QString* error)
{
    return auditedWrite(
        db,
        {audit::PersonCreated,
         person.value(QStringLiteral("bianh")).toString(),
         {},
         person.value(QStringLiteral("xingm")).toString()},
        [&](QString* e) { return insertPersonRow(db, person, now, e); }, error);
}

static bool updatePersonRow(const QSqlDatabase& db, const QSqlRecord& person, QString* error)
{
    QStringList assignments;
    for (int i = 0; i < person.count(); ++i) {
        const QString name = person.fieldName(i);
        if (name == QLatin1String("bianh") || name == QLatin1String("zunc") ||
            name == QLatin1String("lurrq"))
            continue;
        assignments << name + QStringLiteral("=:") + name;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update qavo_jbxx set %1 where bianh=:bh")
                  .arg(assignments.join(QLatin1Char(','))));
    for (int i = 0; i < person.count(); ++i) {
        const QString name = person.fieldName(i);
        if (assignments.contains(name + QStringLiteral("=:") + name))
            q.bindValue(QLatin1Char(':') + name, person.value(i));
    }
    q.bindValue(QStringLiteral(":bh"), person.value(QStringLiteral("bianh")));
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    if (q.numRowsAffected() != 1) {
        if (error)
            *error = QStringLiteral("no person with this number");
        return false;
    }
    return true;
}

bool updatePerson(const QSqlDatabase& db, const QSqlRecord& person, QString* error)
{
    return auditedWrite(
        db,
        {audit::PersonChanged,
         person.value(QStringLiteral("bianh")).toString(),
         {},
         person.value(QStringLiteral("xingm")).toString()},
        [&](QString* e) { return updatePersonRow(db, person, e); }, error);
}

bool setPhotoName(const QSqlDatabase& db, const QString& bh, const QString& name, QString* error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update qavo_jbxx set zhaop=:zp where bianh=:bh"));
    q.bindValue(QStringLiteral(":zp"), name);
    q.bindValue(QStringLiteral(":bh"), bh);
    return execChangingRows(q, QStringLiteral("no person with this number"), error);
}

static bool deletePersonRow(const QSqlDatabase& db, const QString& bh, QString* error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("delete from qavo_jbxx where bianh=:bh"));
    q.bindValue(QStringLiteral(":bh"), bh);
    return execChangingRows(q, QStringLiteral("no person with this number"), error);
}

bool deletePerson(const QSqlDatabase& db, const QString& bh, QString* error)
{
    return auditedWrite(
        db, {audit::PersonDeleted, bh, {}, QString()},
        [&](QString* e) { return deletePersonRow(db, bh, e); }, error);
}

std::optional<QSqlRecord> findPerson(const QSqlDatabase& db, const QString& bh, QString* error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select * from qavo_jbxx where bianh=:bh"));
    q.bindValue(QStringLiteral(":bh"), bh);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    return q.record();
}

} // namespace ovantis::records
