#pragma once
// Writing a file the user relies on (a PDF, a photo, an export): the new content goes into a
// file beside the target and replaces it only when every byte was written and flushed, so a full
// disk or a lost network folder keeps the earlier file and is reported, never a truncated file
// reported as saved. A target that exists and is not a regular file (a named pipe, a device, a
// folder) is refused, never replaced. The file beside the target, and so the target, is readable
// and writable by its owner only from its creation: these files hold persons' data.

#include <QByteArray>
#include <QString>

namespace ovantis {

// False with a Chinese *error when the path names something that is not a regular file.
bool isReplaceableFile(const QString& path, QString* error);

// Writes data to path as described above. False with a Chinese *error (naming the file and the
// system's reason) when anything fails; the earlier file is then untouched.
bool writeFileChecked(const QString& path, const QByteArray& data, QString* error);

} // namespace ovantis
