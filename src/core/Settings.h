#pragma once
// The settings file inifile.ini beside the program: where the database is and how to log in
// to it. The program only reads it; a missing file or key gives the default.

#include <QString>

namespace ovantis {

struct ConnectionSettings
{
    QString serverName = QStringLiteral("server");
    QString databaseName = QStringLiteral("dwe_qavo");
    QString userId = QStringLiteral("sa");
    QString password;                          // never shown, logged or written back
    QString driver = QStringLiteral("sqlite"); // "sqlite" or "postgres"
    QString folder; // folder of the settings file: SQLite files live in <folder>/Data
    // PostgreSQL: readonly_server_name, a read-only server (a hot standby of the primary) for
    // statistics, recall and export, written like server_name; empty when there is none. It
    // serves the same database with the same user and password.
    QString readOnlyServerName;

    bool isPostgres() const
    {
        return driver.compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0;
    }
    // Empty when the settings can be used; otherwise a Chinese message naming the faulty value:
    // a driver other than sqlite or postgres, or a database name that is empty or holds a path
    // (separators or "..", which would put the SQLite file outside Data/).
    QString problem() const;
    // SQLite: <folder>/Data/<database_name>.db
    QString sqliteFile() const;
    // PostgreSQL: server_name is the host, optionally followed by ",port".
    QString host() const;
    int port() const;
    // PostgreSQL with a read-only server named.
    bool hasReadOnlyServer() const;
    // These settings with the read-only server in place of the primary.
    ConnectionSettings readOnlyServer() const;

    // Reads section [data] of the given file. A missing file yields the defaults.
    static ConnectionSettings load(const QString& iniPath);
    // inifile.ini in the given folder (normally the program's own).
    static QString defaultPath(const QString& programFolder);
};

// Reads one value of a small INI file (UTF-8, optional BOM, "; " and "# " comments).
// Keys are compared without regard to case; blanks around keys and values are removed.
QString readIniValue(const QString& text, const QString& section, const QString& key,
                     const QString& fallback, bool* found = nullptr);

} // namespace ovantis
