#pragma once
// Where person photos live and what their files are called: the folder picture beside the
// program, a file named after the record number plus the chosen picture's extension. A name
// that would reach outside the folder, or that a file name or the photo column cannot hold,
// is refused.

#include "ColumnWidths.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace ovantis::records {

// The photo folder: <program folder>/picture unless set (tests set their own).
QString photoFolder();
void setPhotoFolder(const QString& folder);

// Width of the photo column qavo_jbxx.zhaop: the longest record number and ".jpeg".
inline constexpr int kPhotoNameWidth = kRecordNumberLength + 5;

// How a chosen picture is stored: the chosen file's extension and that format when the
// picture writer can write it (so extension and content agree), otherwise JPEG as "jpg".
struct PhotoFormat
{
    QString suffix;    // extension of the stored file, in the chosen file's letter case
    QByteArray format; // writer format, lower case
};
PhotoFormat photoFormatFor(const QString& chosenSuffix, const QList<QByteArray>& writableFormats);

// Writes the encoded picture as the photo file `name`, replacing a file of that name only
// once every byte is written. False with *error (for the operator) when the name is not
// plain, the target is not a regular file, or the write fails; an earlier file then stays.
bool writePhotoFile(const QString& name, const QByteArray& bytes, QString* error);

// "<number>.<suffix>" (or the bare number without a suffix). Empty when the number cannot
// name a photo file; *problem then holds the operator's message.
QString photoFileName(const QString& bh, const QString& suffix, QString* problem = nullptr);

// True for a plain file name inside the photo folder: no folder part, no "..", no character a
// file name cannot hold, not longer than the photo column.
bool isPlainPhotoFileName(const QString& name);

// Absolute path of a photo file in the folder; empty when the name is not plain.
QString photoPath(const QString& name);

// Deletes a photo file from the folder when the name is plain and the file exists.
void removePhoto(const QString& name);

// Gives the photo file `from` the name `to` inside the folder, never replacing a file that has
// that name already. False with the operator's *error (which names both files) when a name is
// not plain, `from` is not a regular file, `to` exists or the folder refuses the rename.
bool renamePhotoFile(const QString& from, const QString& to, QString* error);

} // namespace ovantis::records
