/*
 * Turns the arguments of --json and --pdf into ReportToolOptions, writes the usage and failure
 * messages, and picks the assessment to report. The caller checks isStatsCommand first, because
 * --stats and --export are refused here as unknown arguments. parseReportToolOptions starts from
 * defaults derived from the program folder and lets the arguments override them. findAssessment
 * then turns each record number into an assessment id through the connection of TDM.
 * reportToolUsage returns 2 and reportToolFail returns 1, so callers can return their result
 * directly as the exit status.
 */
#include "ovantis_report_options.h"

#include "AssessmentQuery.h"

#include "Settings.h"
#include "Sql.h"
#include "TDM.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <cstdio>

using namespace ovantis;

std::optional<ReportToolOptions> parseReportToolOptions(const QStringList& args,
                                                        const QString& programDir)
{
    ReportToolOptions o;
    o.settingsPath = ConnectionSettings::defaultPath(programDir);
    o.reportsDir = QDir(programDir).filePath(QStringLiteral("reports"));
    o.section = QStringLiteral("评估报告");
    // A flag that needs a value but comes last has hasValue false, so it falls to the final else
    // and the whole command line is refused.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--settings") && hasValue) {
            // Relative paths are resolved against the current directory here, before anything else
            // reads them.
            o.settingsPath = QFileInfo(args.at(++i)).absoluteFilePath();
        } else if (a == QLatin1String("--reports") && hasValue) {
            o.reportsDir = QFileInfo(args.at(++i)).absoluteFilePath();
        } else if (a == QLatin1String("--bianh") && hasValue) {
            // Each piece is trimmed, and empty or repeated pieces are dropped: "--bianh A001,,A001
            // --bianh A002" gives [A001, A002].
            for (const QString& b : args.at(++i).split(u','))
                if (!b.trimmed().isEmpty() && !o.bhs.contains(b.trimmed()))
                    o.bhs << b.trimmed();
        } else if (a == QLatin1String("--qavo-id") && hasValue) {
            bool ok = false;
            o.qavoid = args.at(++i).trimmed().toLongLong(&ok);
            if (!ok)
                return std::nullopt;
        } else if (a == QLatin1String("--section") && hasValue) {
            o.section = args.at(++i);
        } else if (a == QLatin1String("--json")) {
            o.json = true;
        } else if (a == QLatin1String("--pdf") && hasValue) {
            o.pdf = args.at(++i);
        } else {
            return std::nullopt;
        }
    }
    // Exactly one of --json and --pdf must be given, because json == !pdf.isEmpty() is true for
    // both or neither. --json and --qavo-id each allow only one record number, and a --pdf target
    // of only spaces is refused.
    if (o.bhs.isEmpty() || o.json == !o.pdf.isEmpty() || (o.json && o.bhs.size() > 1) ||
        (o.qavoid && o.bhs.size() > 1) || (!o.pdf.isEmpty() && o.pdf.trimmed().isEmpty()))
        return std::nullopt;
    return o;
}

bool isStatsCommand(const QStringList& args)
{
    return args.contains(QLatin1String("--stats")) || args.contains(QLatin1String("--export"));
}

int reportToolUsage()
{
    std::fprintf(
        stderr, "usage: ovantis-report [--settings FILE] --bianh N [--qavo-id K] "
                "[--section NAME] --json\n"
                "       ovantis-report [--settings FILE] [--reports DIR] --bianh N [--bianh M ...] "
                "[--qavo-id K] [--section NAME] --pdf FILE\n"
                "  --bianh may be repeated or a comma list (A001,A002); with several record\n"
                "  numbers FILE is a pattern with {bianh} or a folder receiving <bianh>.pdf\n"
                "       ovantis-report [--settings FILE] --stats [criteria]\n"
                "       ovantis-report [--settings FILE] --export FILE.csv|FILE.xlsx "
                "[--deidentify] [criteria]\n"
                "  criteria: see ovantis-report --stats --help; --age-from and --age-to only\n"
                "  together (one alone is refused)\n");
    return 2;
}

int reportToolFail(const QString& message)
{
    std::fprintf(stderr, "ovantis-report: %s\n", message.toUtf8().constData());
    return 1;
}

std::optional<qint64> findAssessment(TDM& dm, const QString& bh, std::optional<qint64> qavoid,
                                     QString* error)
{
    QString why;
    // With --qavo-id the row must match both the record number and that id; without it, the
    // person's latest assessment is taken.
    const std::optional<QSqlRecord> row =
        qavoid
            ? sql::firstRow(dm.ADOConn(),
                            QStringLiteral("select qavo_id from qavo_id where bianh=:bh and "
                                           "qavo_id=:qavoid"),
                            {{QStringLiteral("bh"), bh}, {QStringLiteral("qavoid"), *qavoid}}, &why)
            : records::latestAssessment(dm.ADOConn(), bh, &why);
    // No record at all means the query itself failed, with its reason in why.
    if (!row) {
        *error = QStringLiteral("cannot read the assessments: %1").arg(why);
        return std::nullopt;
    }
    // An empty record is taken to mean that the person has no matching assessment.
    if (row->isEmpty()) {
        *error = qavoid
                     ? QStringLiteral("record number %1 has no assessment %2").arg(bh).arg(*qavoid)
                     : QStringLiteral("record number %1 has no assessment").arg(bh);
        return std::nullopt;
    }
    return row->value(QStringLiteral("qavo_id")).toLongLong();
}
