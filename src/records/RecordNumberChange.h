#pragma once
// Gives a person a new record number in the person row, every assessment record and every
// questionnaire row, in one transaction. The assessment records' creation copy (id) and the
// photo keep the old number.

#include <QSqlDatabase>
#include <QString>

namespace ovantis::records {

// False with *error, and nothing changed, when any statement or the commit fails (a new
// number that another person has is refused by the person table's key).
bool changeRecordNumber(const QSqlDatabase& db, const QString& oldBh, const QString& newBh,
                        QString* error);

} // namespace ovantis::records
