#pragma once
// Person rows of qavo_jbxx: register, change, delete, find. A person is registered once under
// a record number; the database's key on the number keeps two persons from sharing one.

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <optional>

namespace ovantis::records {

// The honorific of a sex: 先生 for 男, 女士 for 女, `current` for any other text.
QString honorificFor(const QString& sex, const QString& current);

// Inserts the person row; lurrq = now and zunc from the sex. False with *error when the
// database refuses it (a number already used, among others).
bool insertPerson(const QSqlDatabase& db, QSqlRecord person, const QDateTime& now, QString* error);
// Rewrites the person with the number person["bianh"]; zunc and lurrq stay as stored. A new
// age also becomes the age of the person's open assessments (finished ones keep theirs), in the
// same transaction. False when the database refuses it or no person has that number.
bool updatePerson(const QSqlDatabase& db, const QSqlRecord& person, QString* error);
// Records the photo file name of a person, once the file has been written, with its audit row
// in the same transaction. False when no person has that number.
bool setPhotoName(const QSqlDatabase& db, const QString& bh, const QString& name, QString* error);
// The record number of a person other than bh whose photo column names the file `name`
// (compared without regard to letter case, as a shared folder may do), empty when there is
// none: that file is the other person's photo and is never written over. nullopt with *error
// when the database refuses the query.
std::optional<QString> photoOwner(const QSqlDatabase& db, const QString& name, const QString& bh,
                                  QString* error = nullptr);
// The operator's message for a photo file that another person's row names.
QString photoTakenMessage(const QString& name, const QString& owner);
bool deletePerson(const QSqlDatabase& db, const QString& bh, QString* error);
// The persons for the delete window: every person by number, or the one with number bh; the
// query is executed and ready for a model. nullopt with *error when the database refuses it.
std::optional<QSqlQuery> listPersons(const QSqlDatabase& db, const QString& bh, QString* error);
// The work units persons are registered with, in order, without blanks.
QStringList workUnits(const QSqlDatabase& db, QString* error = nullptr);
std::optional<QSqlRecord> findPerson(const QSqlDatabase& db, const QString& bh,
                                     QString* error = nullptr);

} // namespace ovantis::records
