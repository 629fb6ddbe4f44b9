#pragma once
// Backing up and restoring the program's database: a consistent copy of the SQLite file, or a
// pg_dump archive of the PostgreSQL database, kept in the folder Backup beside the settings,
// together with a copy of the person photos (the folder picture beside the settings) in a
// folder named like the backup file with the extension ".picture".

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

// A pg_dump archive of the PostgreSQL database into a new file of Backup/ whose name carries
// the tag; *file receives its path. Without pg_dump on the PATH the message names the package
// to install.
bool dumpPostgresDatabase(const ConnectionSettings& settings, const QString& tag, QString* file,
                          QString* error);

// The photo folder that backups carry: picture beside the settings (the program's folder).
QString photoFolder(const ConnectionSettings& settings);
// Where the backup file keeps its photos.
QString backupPhotoFolder(const QString& backupFile);

// Writes a new backup with the photos; *file receives its path. A photo that cannot be copied
// fails the backup, and nothing of it is left.
bool backupDatabase(const ConnectionSettings& settings, QString* file, QString* error);

// Replaces the database and the photos by the backup's. The database and the photos as they
// were are backed up first, so a restore can itself be undone. Nobody may be working with the
// database meanwhile. The photos are copied beside the current ones before the database is
// touched and replace them after it was restored; a backup without photos (made by an older
// version) leaves the photos as they are.
// Only the administrator restores: `administratorPassword` must be the administrator's, else
// nothing happens and *error is kRestorePasswordWrong (kRestorePasswordUnchecked and the reason
// when the password could not be checked). On SQLite the password is checked against the
// backup, so that a damaged database file can be restored; its bytes are kept beside the
// backups in a file ending ".damaged" (not listed as a backup).
inline const QString kRestorePasswordWrong = QStringLiteral("管理员密码不正确,恢复未进行!");
inline const QString kRestorePasswordUnchecked = QStringLiteral("无法核对管理员密码,恢复未进行。");
bool restoreDatabase(const ConnectionSettings& settings, const QString& backup,
                     const QString& administratorPassword, QString* error);

} // namespace ovantis
