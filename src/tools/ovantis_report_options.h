// What ovantis-report and its PDF part share: the arguments of --json and --pdf, the messages
// and the choice of the assessment. Compiled into both (see CMakeLists.txt).
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace ovantis {
class TDM;
}

struct ReportToolOptions
{
    QString settingsPath;
    QString reportsDir;
    QString section;
    QString pdf;
    QStringList bhs;
    std::optional<qint64> qavoid;
    bool json = false;
};

// The arguments of --json and --pdf (not --stats/--export); nothing when they are wrong.
// programDir gives the defaults of --settings and --reports.
std::optional<ReportToolOptions> parseReportToolOptions(const QStringList& args,
                                                        const QString& programDir);

// True when the arguments ask for --stats or --export.
bool isStatsCommand(const QStringList& args);

// The usage text on standard error; returns the exit status 2.
int reportToolUsage();
// "ovantis-report: <message>" on standard error; returns the exit status 1.
int reportToolFail(const QString& message);

// The latest assessment of a person, or the given one; nothing with *error when there is none.
std::optional<qint64> findAssessment(ovantis::TDM& dm, const QString& bh,
                                     std::optional<qint64> qavoid, QString* error);
