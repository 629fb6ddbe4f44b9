#pragma once
// Where person photos live and what their files are called: the folder picture beside the
// program, a file named after the record number plus the chosen picture's extension. A name
// that would reach outside the folder, or that a file name or the photo column cannot hold,
// is refused.

#include <QString>

namespace ovantis::records {

// The photo folder: <program folder>/picture unless set (tests set their own).
QString photoFolder();
void setPhotoFolder(const QString& folder);

// Width of the photo column qavo_jbxx.zhaop.
inline constexpr int kPhotoNameWidth = 10;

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

} // namespace ovantis::records
