#pragma once
// Gives a person a new record number in the person row, every assessment record and every
// questionnaire row, in one transaction. The assessment records' creation copy (id) keeps the
// old number. The photo moves with the number: its file <old>.<ext> in the photo folder becomes
// <new>.<ext> and the photo column names it, so that a person registered later under the old
// number never writes over it.

#include <QSqlDatabase>
#include <QString>

namespace ovantis::records {

// False with *error, and nothing changed (rows and photo file as before), when any statement,
// the photo's rename or the commit fails; a new number that another person has is refused by
// the person table's key. The file is renamed inside the transaction, after the rows: a rename
// that fails rolls the rows back, and a commit that fails renames the file back.
// *photoProblem gets the operator's message when the photo stopped the change (its new name is
// another person's photo, a file of that name exists, the folder refuses the rename) or could
// not be put back after a failed commit; it stays empty for database failures.
bool changeRecordNumber(const QSqlDatabase& db, const QString& oldBh, const QString& newBh,
                        QString* error, QString* photoProblem = nullptr);

} // namespace ovantis::records
