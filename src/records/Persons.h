#pragma once
// Person rows of qavo_jbxx: register, change, delete, find. A person is registered once under
// a record number; the database's key on the number keeps two persons from sharing one.

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

#include <optional>

namespace ovantis::records {

// The honorific of a sex: 先生 for 男, 女士 for 女, `current` for any other text.
QString honorificFor(const QString& sex, const QString& current);

// Inserts the person row; lurrq = now and zunc from the sex. False with *error when the
// database refuses it (a number already used, among others).
bool insertPerson(const QSqlDatabase& db, QSqlRecord person, const QDateTime& now, QString* error);
// Rewrites the person with the number person["bianh"]; zunc and lurrq stay as stored.
// False when the database refuses it or no person has that number.
bool updatePerson(const QSqlDatabase& db, const QSqlRecord& person, QString* error);
// Records the photo file name of a person, once the file has been written.
bool setPhotoName(const QSqlDatabase& db, const QString& bh, const QString& name, QString* error);
bool deletePerson(const QSqlDatabase& db, const QString& bh, QString* error);
std::optional<QSqlRecord> findPerson(const QSqlDatabase& db, const QString& bh,
                                     QString* error = nullptr);

} // namespace ovantis::records
