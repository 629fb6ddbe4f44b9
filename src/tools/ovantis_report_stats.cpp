// ovantis-report --stats / --export: the statistics of a population and the export of its
// assessments for scripting.
//
//   ovantis-report [--settings FILE] --stats [criteria]
//   ovantis-report [--settings FILE] --export FILE.csv|FILE.xlsx [--deidentify] [criteria]
//
// criteria: --from YYYY-MM-DD --to YYYY-MM-DD (both, whole days), --sex 男|女,
//           --age-from N --age-to N (both, inclusive; one alone is refused), --work-unit TEXT,
//           --all (every matching assessment; default the latest of each person)
//
// --stats prints the counts as one JSON object; --export writes the file and prints its path.
// Both read through the read-only server when inifile.ini names one (readonly_server_name).
// Exit status: 0 done, 1 the database or the file failed, 2 wrong arguments.
//
// Built as ovantis-report-stats.so, which the executable ovantis-report loads for these two
// commands only: the XLSX writer and the hashing library are loaded by nobody else.

#include "Export.h"
#include "Settings.h"
#include "Standby.h"
#include "Statistics.h"
#include "StoredResults.h"
#include "TDM.h"
#include "ovantis_report_options.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstdio>
#include <optional>

using namespace ovantis;

namespace {

int statsUsage()
{
    std::fprintf(stderr,
                 "usage: ovantis-report [--settings FILE] --stats [criteria]\n"
                 "       ovantis-report [--settings FILE] --export FILE.csv|FILE.xlsx "
                 "[--deidentify] [criteria]\n"
                 "  criteria: --from YYYY-MM-DD --to YYYY-MM-DD, --sex 男|女, --age-from N "
                 "--age-to N,\n"
                 "            --work-unit TEXT, --all (every assessment, not only the latest)\n"
                 "  --from and --to, and --age-from and --age-to, are given together; one of a\n"
                 "  pair alone is refused.\n");
    return 2;
}

} // namespace

// Runs --stats or --export when the arguments ask for one; nothing otherwise.
static std::optional<int> runStatsCommand(const QStringList& args, QString settingsPath)
{
    if (!args.contains(QLatin1String("--stats")) && !args.contains(QLatin1String("--export")))
        return std::nullopt;
    stats::Criteria c;
    bool statsWanted = false, deidentify = false;
    QString exportPath;
    QString from, to;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--stats")) {
            statsWanted = true;
        } else if (a == QLatin1String("--deidentify")) {
            deidentify = true;
        } else if (a == QLatin1String("--all")) {
            c.latestOnly = false;
        } else if (!hasValue) {
            return statsUsage();
        } else if (a == QLatin1String("--settings")) {
            settingsPath = QFileInfo(args.at(++i)).absoluteFilePath();
        } else if (a == QLatin1String("--export")) {
            exportPath = args.at(++i);
        } else if (a == QLatin1String("--from")) {
            from = args.at(++i);
        } else if (a == QLatin1String("--to")) {
            to = args.at(++i);
        } else if (a == QLatin1String("--sex")) {
            c.sex = args.at(++i);
        } else if (a == QLatin1String("--age-from")) {
            c.ageFrom = args.at(++i);
        } else if (a == QLatin1String("--age-to")) {
            c.ageTo = args.at(++i);
        } else if (a == QLatin1String("--work-unit")) {
            c.workUnit = args.at(++i);
        } else {
            return statsUsage();
        }
    }
    if (statsWanted == !exportPath.isEmpty() || (deidentify && exportPath.isEmpty()) ||
        from.isEmpty() != to.isEmpty())
        return statsUsage();
    // One bound of the age would be ignored by the filter: refused instead of counting everyone.
    if (c.ageFrom.trimmed().isEmpty() != c.ageTo.trimmed().isEmpty()) {
        std::fprintf(stderr, "ovantis-report: 年龄范围须同时给出 --age-from 和 --age-to\n");
        return 2;
    }
    if (!from.isEmpty()) {
        c.from = QDate::fromString(from, QStringLiteral("yyyy-MM-dd"));
        c.to = QDate::fromString(to, QStringLiteral("yyyy-MM-dd"));
        if (!c.from->isValid() || !c.to->isValid())
            return statsUsage();
    }
    if (!exportPath.isEmpty() && !stats::exportFormatOf(exportPath))
        return reportToolFail(QStringLiteral("the export file must end in .csv or .xlsx"));

    TDM dm(nullptr, QStringLiteral("ovantis-report"));
    QString error;
    if (!dm.open(ConnectionSettings::load(settingsPath), &error))
        return reportToolFail(QStringLiteral("cannot open the database: %1").arg(error));

    // Counts and exports read through the read-only server when the settings name one; when it
    // cannot serve, the primary does, and the log said why in one line.
    const ReadConnection read =
        openReadConnection(dm.settings(), QStringLiteral("ovantis-report-read"), dm.ADOConn());
    if (statsWanted) {
        // The stored results are brought up to date on the primary, and a standby is given a
        // while to replay them, before it counts.
        const auto r = stats::computeStatistics(read.db, dm.ADOConn(), c, &error);
        if (!r)
            return reportToolFail(error);
        const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(r->toVariant()))
                                    .toJson(QJsonDocument::Indented);
        std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
        return 0;
    }
    // The export takes the results from current stored rows (the rules only for the others):
    // they are brought up to date first, on the primary.
    if (const stats::RefreshOutcome refreshed = stats::refreshStoredResults(dm.ADOConn());
        !refreshed.ok)
        return reportToolFail(refreshed.error);
    // A standby cannot make the secret of the pseudonyms: the primary makes it the first time,
    // and the standby is waited for until it has it.
    if (deidentify && isStandby(read.db) &&
        (!stats::pseudonymSecret(dm.ADOConn(), &error) ||
         !waitForReplay(dm.ADOConn(), read.db, 30000, &error)))
        return reportToolFail(error);
    const stats::ExportOutcome out = stats::exportAssessments(read.db, c, exportPath, deidentify);
    if (!out.ok)
        return reportToolFail(out.error);
    std::printf("%s\n", QFileInfo(exportPath).absoluteFilePath().toUtf8().constData());
    return 0;
}

extern "C" __attribute__((visibility("default"))) int ovantis_report_stats(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto status =
        runStatsCommand(app.arguments().mid(1),
                        ConnectionSettings::defaultPath(QCoreApplication::applicationDirPath()));
    return status ? *status : statsUsage();
}
