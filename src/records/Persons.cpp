/*
 * Writes and reads person rows of qavo_jbxx. Each public write (insert, update, photo name,
 * delete) hands auditedWrite an audit entry built from the record number and name, together with a
 * lambda that calls the matching static *Row function with the error pointer auditedWrite
 * supplies. The row function runs the SQL. For insert, update and delete it then calls
 * storedresults::assessmentsChanged for that number, so stored results follow the person. The read
 * functions go through the sql helpers or a plain QSqlQuery and return nothing, or an empty list,
 * when the query fails.
 */
#include "Persons.h"

#include "AuditTrail.h"
#include "Dialect.h"
#include "QuestionnaireData.h"
#include "Sql.h"
#include "SqlScript.h"
#include "StoredResultsUpkeep.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

namespace ovantis::records {

// Only an exact text match counts: a sex stored with blanks or spelled another way falls through
// and keeps `current`, which may itself be empty.
QString honorificFor(const QString& sex, const QString& current)
{
    if (sex == QStringLiteral("男"))
        return QStringLiteral("先生");
    if (sex == QStringLiteral("女"))
        return QStringLiteral("女士");
    return current;
}

// The record is taken by value, so lurrq and zunc are set on a copy and the caller's record stays
// as it was passed.
static bool insertPersonRow(const QSqlDatabase& db, QSqlRecord person, const QDateTime& now,
                            QString* error)
{
    person.setValue(QStringLiteral("lurrq"), dialect::storedDateTime(now));
    const QString zunc = honorificFor(person.value(QStringLiteral("xingb")).toString(),
                                      person.value(QStringLiteral("zunc")).toString());
    // An empty result means the sex matched neither value and no honorific came in. zunc is then
    // left untouched, possibly null, instead of being overwritten with an empty string.
    if (!zunc.isEmpty())
        person.setValue(QStringLiteral("zunc"), zunc);
    // The results refresh runs only after the insert succeeded; a refused insert returns at once
    // with the database's reason in *error.
    if (!sql::insertRecord(db, QStringLiteral("qavo_jbxx"), person, error))
        return false;
    // Assessments left under this number by a person deleted before come back with the person.
    return storedresults::assessmentsChanged(db, person.value(QStringLiteral("bianh")).toString(),
                                             std::nullopt, error);
}

// The audit entry takes the number and name from the record as passed, before the row function
// fills in lurrq and zunc on its copy.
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

// Builds the set list from whatever fields the record holds, so a partial record updates just
// those columns. bianh is the key and is bound separately as :bh; zunc and lurrq are never
// rewritten. Example: fields bianh, xingm, nianl give "update qavo_jbxx set
// xingm=:xingm,nianl=:nianl where bianh=:bh".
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
    // Binds only the names that made it into the set list, so each placeholder in the prepared
    // text gets exactly one value.
    for (int i = 0; i < person.count(); ++i) {
        const QString name = person.fieldName(i);
        if (assignments.contains(name + QStringLiteral("=:") + name))
            q.bindValue(QLatin1Char(':') + name, person.value(i));
    }
    q.bindValue(QStringLiteral(":bh"), person.value(QStringLiteral("bianh")));
    if (!sql::exec(q)) {
        if (error)
            *error = sql::reason(q);
        return false;
    }
    // Zero rows means no person has the number; requiring exactly one keeps a missing person from
    // passing as success.
    if (q.numRowsAffected() != 1) {
        if (error)
            *error = QStringLiteral("no person with this number");
        return false;
    }
    // An assessment is made at the age the person has when it is saved. A corrected age holds
    // for the assessments still open; the finished ones keep the age they were made at, and so
    // their results.
    if (person.contains(QStringLiteral("nianl"))) {
        // Runs only when the record carries nianl, so an update without the age leaves every
        // assessment's age alone. Rows whose zhuangt differs from kStateOpen are not touched.
        QSqlQuery a(db);
        a.prepare(
            QStringLiteral("update qavo_id set nianl=:nianl where bianh=:bh and zhuangt=:open"));
        a.bindValue(QStringLiteral(":nianl"), person.value(QStringLiteral("nianl")));
        a.bindValue(QStringLiteral(":bh"), person.value(QStringLiteral("bianh")));
        a.bindValue(QStringLiteral(":open"), kStateOpen);
        if (!sql::exec(a)) {
            if (error)
                *error = sql::reason(a);
            return false;
        }
    }
    // Sex, age and work unit enter the stored results of every assessment of the person.
    return storedresults::assessmentsChanged(db, person.value(QStringLiteral("bianh")).toString(),
                                             std::nullopt, error);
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

// Clearing a photo is this same update with an empty name; execChangingRows reports the given
// message when no row matched.
static bool setPhotoNameRow(const QSqlDatabase& db, const QString& bh, const QString& name,
                            QString* error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update qavo_jbxx set zhaop=:zp where bianh=:bh"));
    q.bindValue(QStringLiteral(":zp"), name);
    q.bindValue(QStringLiteral(":bh"), bh);
    return sql::execChangingRows(q, QStringLiteral("no person with this number"), error);
}

bool setPhotoName(const QSqlDatabase& db, const QString& bh, const QString& name, QString* error)
{
    // The audit detail is the new file name, or a fixed clearing text when the name is empty, so
    // the entry is never blank.
    return auditedWrite(
        db, {audit::PhotoChanged, bh, {}, name.isEmpty() ? QStringLiteral("清除照片") : name},
        [&](QString* e) { return setPhotoNameRow(db, bh, name, e); }, error);
}

// bianh <> :bh leaves out the person asking, so a person may rewrite their own file. When several
// rows name the file, the order by returns the lowest number.
std::optional<QString> photoOwner(const QSqlDatabase& db, const QString& name, const QString& bh,
                                  QString* error)
{
    const std::optional<QSqlRecord> row = sql::firstRow(
        db,
        QStringLiteral("select bianh from qavo_jbxx where lower(zhaop) = lower(:zp) and "
                       "bianh <> :bh order by bianh"),
        {{QStringLiteral("zp"), name}, {QStringLiteral("bh"), bh}}, error);
    if (!row)
        return std::nullopt;
    // A successful query without a row comes back as an empty record, which maps to an empty
    // owner; nullopt is reserved for a failed query.
    return row->isEmpty() ? QString() : row->value(0).toString();
}

QString photoTakenMessage(const QString& name, const QString& owner)
{
    return QStringLiteral("照片文件%1是档案%2的照片,不能覆盖!").arg(name, owner);
}

// The && lets the results refresh run only after a row was actually deleted. The person's
// assessments are not deleted here; they are only passed to assessmentsChanged.
static bool deletePersonRow(const QSqlDatabase& db, const QString& bh, QString* error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("delete from qavo_jbxx where bianh=:bh"));
    q.bindValue(QStringLiteral(":bh"), bh);
    return sql::execChangingRows(q, QStringLiteral("no person with this number"), error) &&
           storedresults::assessmentsChanged(db, bh, std::nullopt, error);
}

bool deletePerson(const QSqlDatabase& db, const QString& bh, QString* error)
{
    return auditedWrite(
        db, {audit::PersonDeleted, bh, {}, QString()},
        [&](QString* e) { return deletePersonRow(db, bh, e); }, error);
}

// nullopt covers both a refused query and a number that no person has.
std::optional<QSqlRecord> findPerson(const QSqlDatabase& db, const QString& bh, QString* error)
{
    const std::optional<QSqlRecord> row =
        sql::firstRow(db, QStringLiteral("select * from qavo_jbxx where bianh=:bh"),
                      {{QStringLiteral("bh"), bh}}, error);
    if (!row || row->isEmpty())
        return std::nullopt;
    return row;
}

// The columns are named one by one so the delete window's model gets a fixed column order,
// whatever else qavo_jbxx holds.
std::optional<QSqlQuery> listPersons(const QSqlDatabase& db, const QString& bh, QString* error)
{
    const QString columns = QStringLiteral(
        "select bianh, xingm, xingb, nianl, hunyzk, wenhcd, zhiy, shenfzh, lianxfs, lurrq "
        "from qavo_jbxx");
    // A model scrolls back and forth through its query: not forward only.
    QSqlQuery q(db);
    // An empty bh selects every person in number order; otherwise the key match yields at most one
    // row.
    if (bh.isEmpty()) {
        q.prepare(columns + QStringLiteral(" order by bianh"));
    } else {
        q.prepare(columns + QStringLiteral(" where bianh=:bh"));
        q.bindValue(QStringLiteral(":bh"), bh);
    }
    if (!sql::exec(q, error))
        return std::nullopt;
    return q;
}

// A failed query returns the empty list, so a caller sees no units rather than an error unless it
// passes error.
QStringList workUnits(const QSqlDatabase& db, QString* error)
{
    QStringList out;
    QSqlQuery q(db);
    if (!sql::exec(q,
                   QStringLiteral("select distinct gongzdw from qavo_jbxx where gongzdw is not "
                                  "null order by gongzdw"),
                   {}, error))
        return out;
    while (q.next()) {
        const QString unit = q.value(0).toString();
        // The SQL drops nulls only; values made of blanks alone are dropped here. Other units keep
        // their blanks as stored, and distinct works on untrimmed text, so "A" and "A " both
        // appear.
        if (!unit.trimmed().isEmpty())
            out << unit;
    }
    return out;
}

} // namespace ovantis::records
