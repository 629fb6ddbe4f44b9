// ovantis-db: creates a new database for the program.
//
//   ovantis-db create [--settings FILE]
//
// The engine and database name come from the settings file (default: inifile.ini beside this
// program). The administrator's initial password is read from OVANTIS_ADMIN_PASSWORD or, when
// that is not set, from the first line of standard input.

#include "DatabaseCreator.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

using namespace ovantis;

static int usage()
{
    std::fprintf(stderr, "usage: ovantis-db create [--settings FILE]\n");
    return 2;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() != QLatin1String("create"))
        return usage();
    QString settingsPath = ConnectionSettings::defaultPath(app.applicationDirPath());
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--settings") && i + 1 < args.size())
            settingsPath = QFileInfo(args.at(++i)).absoluteFilePath();
        else
            return usage();
    }
    const ConnectionSettings settings = ConnectionSettings::load(settingsPath);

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
