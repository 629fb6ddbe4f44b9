// ovantis-db: creates a new database for the program, or upgrades an older one.
//
//   ovantis-db create [--settings FILE]
//   ovantis-db upgrade [--settings FILE] [--no-backup]
//   ovantis-db reset-admin [--settings FILE]
//   ovantis-db import FILE [--map MAPPING.json] [--dry-run] [--skip-bad] [--overwrite]
//                          [--settings FILE]
//   ovantis-db import --template FILE.csv|FILE.xlsx
//
// The engine and database name come from the settings file (default: inifile.ini beside this
// program). The administrator's initial password is read from OVANTIS_ADMIN_PASSWORD or, when
// that is not set, from the first line of standard input. reset-admin gives the administrator
// a new password (OVANTIS_ADMIN_PASSWORD, otherwise asked twice on the terminal without echo)
// and recreates the administrator row when it is missing: for a centre that lost access.
// import brings a laboratory's file of examination results into the assessments (all rows or
// none; a row that cannot be imported, or whose value differs from one entered, is refused
// unless --skip-bad or --overwrite says otherwise).

#include "Connection.h"
#include "DatabaseCreator.h"
#include "Operators.h"
#include "SchemaUpgrade.h"
#include "Settings.h"
#include "Sql.h"
#include "ovantis_db_import.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlError>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

#include <csignal>
#include <termios.h>
#include <unistd.h>

using namespace ovantis;

static int usage()
{
    std::fprintf(stderr, "usage: ovantis-db create [--settings FILE]\n"
                         "       ovantis-db upgrade [--settings FILE] [--no-backup]\n"
                         "       ovantis-db reset-admin [--settings FILE]\n"
                         "       ovantis-db import FILE [--map MAPPING.json] [--dry-run] "
                         "[--skip-bad] [--overwrite] [--settings FILE]\n"
                         "       ovantis-db import --template FILE.csv|FILE.xlsx\n");
    return 2;
}

// Opening the database upgrades it; this says what happened.
// --no-backup: no copy into Backup/ first, for an administrator who made their own.
static int upgrade(const ConnectionSettings& settings, bool backupFirst)
{
    const QString name = QStringLiteral("ovantis_db_upgrade");
    int rc = 1;
    {
        QSqlDatabase db = prepareConnection(
            settings, name, settings.isPostgres() ? settings.databaseName : settings.sqliteFile());
        if (!settings.isPostgres() && !QFileInfo::exists(settings.sqliteFile())) {
            std::fprintf(stderr, "ovantis-db: database file not found: %s\n",
                         qPrintable(settings.sqliteFile()));
        } else if (!db.open()) {
            std::fprintf(stderr, "ovantis-db: cannot connect: %s\n",
                         qPrintable(sql::reason(db.lastError())));
        } else {
            QString error;
            QString backup;
            QString readError;
            const int before = schemaVersion(db, &readError);
            switch (upgradeDatabase(db, settings, &error, &backup, backupFirst)) {
            case UpgradeResult::UpToDate:
                std::printf("database is up to date (schema version %d)\n", programSchemaVersion());
                rc = 0;
                break;
            case UpgradeResult::Upgraded:
                std::printf("upgraded database from schema version %d to %d\n", before,
                            programSchemaVersion());
                if (!backup.isEmpty())
                    std::printf("the database as it was is kept in %s\n", qPrintable(backup));
                rc = 0;
                break;
            case UpgradeResult::TooNew:
                std::fprintf(stderr, "ovantis-db: %s\n", qPrintable(error));
                rc = 3;
                break;
            case UpgradeResult::Failed:
            case UpgradeResult::Damaged:
                std::fprintf(stderr, "ovantis-db: %s\n", qPrintable(error));
                break;
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rc;
}

// One line from standard input; on a terminal the typed characters are not shown.
static bool readSecretLine(const char* prompt, std::string* line)
{
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fprintf(stderr, "%s", prompt);
        std::fflush(stderr);
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    const bool ok = bool(std::getline(std::cin, *line));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fprintf(stderr, "\n");
    }
    return ok;
}

static int resetAdmin(const ConnectionSettings& settings)
{
    QString password;
    if (qEnvironmentVariableIsSet("OVANTIS_ADMIN_PASSWORD")) {
        password = qEnvironmentVariable("OVANTIS_ADMIN_PASSWORD");
    } else {
        std::string first, second;
        if (!readSecretLine("new administrator password: ", &first) ||
            !readSecretLine("repeat the password: ", &second)) {
            std::fprintf(stderr, "ovantis-db: no administrator password given\n");
            return 2;
        }
        if (first != second) {
            std::fprintf(stderr, "ovantis-db: the two passwords differ; nothing changed\n");
            return 2;
        }
        password = QString::fromStdString(first);
    }
    if (password.trimmed().isEmpty()) {
        std::fprintf(stderr, "ovantis-db: the administrator password must not be empty\n");
        return 2;
    }
    const QString name = QStringLiteral("ovantis_db_reset_admin");
    int rc = 1;
    {
        QString error;
        if (!openConnection(settings, name, &error)) {
            std::fprintf(stderr, "ovantis-db: cannot open the database: %s\n", qPrintable(error));
        } else {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            bool recreated = false;
            if (resetAdministrator(db, password, &recreated, &error)) {
                std::printf(recreated ? "administrator row recreated with the new password\n"
                                      : "administrator password changed\n");
                rc = 0;
            } else {
                std::fprintf(stderr, "ovantis-db: resetting the administrator failed: %s\n",
                             qPrintable(error));
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rc;
}

int main(int argc, char** argv)
{
    // Past a file-size limit (ulimit -f) a write then fails with its reason instead of the signal
    // ending the program silently.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QStringList commands{QStringLiteral("create"), QStringLiteral("upgrade"),
                               QStringLiteral("reset-admin"), QStringLiteral("import")};
    if (args.isEmpty() || !commands.contains(args.first()))
        return usage();
    QString settingsPath = ConnectionSettings::defaultPath(app.applicationDirPath());
    bool backupFirst = true;
    const bool importing = args.first() == QLatin1String("import");
    ImportArguments import;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--settings") && i + 1 < args.size())
            settingsPath = QFileInfo(args.at(++i)).absoluteFilePath();
        else if (a == QLatin1String("--no-backup") && args.first() == "upgrade")
            backupFirst = false;
        else if (importing && a == QLatin1String("--template") && i + 1 < args.size())
            import.templatePath = args.at(++i);
        else if (importing && a == QLatin1String("--map") && i + 1 < args.size())
            import.mappingPath = args.at(++i);
        else if (importing && a == QLatin1String("--dry-run"))
            import.dryRun = true;
        else if (importing && a == QLatin1String("--skip-bad"))
            import.skipBad = true;
        else if (importing && a == QLatin1String("--overwrite"))
            import.overwrite = true;
        else if (importing && !a.startsWith(QLatin1String("--")) && import.file.isEmpty())
            import.file = a;
        else
            return usage();
    }
    if (importing && import.templatePath.isEmpty() == import.file.isEmpty())
        return usage();
    if (importing && !import.templatePath.isEmpty())
        return importCommand({}, import); // a template needs no database
    const ConnectionSettings settings = ConnectionSettings::load(settingsPath);
    if (const QString problem = settings.problem(); !problem.isEmpty()) {
        std::fprintf(stderr, "ovantis-db: %s\n", qPrintable(problem));
        return 2;
    }
    if (args.first() == QLatin1String("upgrade"))
        return upgrade(settings, backupFirst);
    if (args.first() == QLatin1String("reset-admin"))
        return resetAdmin(settings);
    if (importing)
        return importCommand(settings, import);

    QString password;
    if (qEnvironmentVariableIsSet("OVANTIS_ADMIN_PASSWORD")) {
        password = qEnvironmentVariable("OVANTIS_ADMIN_PASSWORD");
    } else {
        std::string line;
        if (!std::getline(std::cin, line)) {
            std::fprintf(stderr, "ovantis-db: no administrator password given "
                                 "(set OVANTIS_ADMIN_PASSWORD or pass it on standard input)\n");
            return 2;
        }
        password = QString::fromStdString(line);
    }

    QString error;
    switch (createDatabase(settings, password, &error)) {
    case CreateResult::Created:
        std::printf("created database %s (%s)\n", qPrintable(settings.databaseName),
                    settings.isPostgres() ? "postgres" : qPrintable(settings.sqliteFile()));
        return 0;
    case CreateResult::AlreadyExists:
        std::fprintf(stderr, "ovantis-db: refusing to create over an existing database: %s\n",
                     qPrintable(error));
        return 3;
    case CreateResult::Failed:
        break;
    }
    std::fprintf(stderr, "ovantis-db: creating the database failed: %s\n", qPrintable(error));
    return 1;
}
