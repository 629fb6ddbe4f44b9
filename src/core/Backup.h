#pragma once
// Backing up and restoring the program's database: a consistent copy of the SQLite file, or a
// pg_dump archive of the PostgreSQL database, kept in the folder Backup beside the settings.

#include "Settings.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace ovantis {

struct BackupFile
{
    QString path;
    QDateTime created;
    qint64 size = 0;
};

QString backupFolder(const ConnectionSettings& settings);
// Backups of this database, newest first.
QList<BackupFile> listBackups(const ConnectionSettings& settings);

// A consistent copy of an open SQLite database into a new file of Backup/ whose name carries
// the tag (for example "-before-upgrade"); *file receives its path.
bool copySqliteDatabase(QSqlDatabase& db, const ConnectionSettings& settings, const QString& tag,
                        QString* file, QString* error);

// Writes a new backup; *file receives its path.
bool backupDatabase(const ConnectionSettings& settings, QString* file, QString* error);

// Replaces the database by the backup. The database as it was is backed up first, so a restore
// can itself be undone. Nobody may be working with the database meanwhile.
bool restoreDatabase(const ConnectionSettings& settings, const QString& backup, QString* error);

} // namespace ovantis
