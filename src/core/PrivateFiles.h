#pragma once
// Files and folders that hold the centre's health data (the database, its backups) are
// readable and writable by their owner only.

#include <QString>

namespace ovantis {

// Creates the folder when missing and limits it to its owner. False when it cannot be created.
bool makePrivateFolder(const QString& path);
// Limits an existing file to its owner (read and write).
bool makePrivateFile(const QString& path);

} // namespace ovantis
