// ovantis-report: the analysis of one assessment for scripting, support and batch work.
//
//   ovantis-report [--settings FILE] --bianh N [--qavo-id K] [--section NAME] --json
//   ovantis-report [--settings FILE] [--reports DIR] --bianh N [--bianh M ...] [--qavo-id K]
//                  [--section NAME] --pdf FILE
//
// Connects as the program does (settings file, default inifile.ini beside this program),
// selects the assessment K of the person with record number N, or else the person's latest
// assessment whatever its state, and loads it as the data analysis window does.
//
// --json reopens the datasets of the report section NAME (default "评估报告", the complete
// report) and prints the 24 report datasets (those of the assessment, the comparison across
// visits and the attainable indices) as one JSON object: dataset name -> array of rows,
// each row an object of field name -> value; a dataset that could not be computed is
// {"error": "<reason>"} in its place, and the exit status is then 1. One record number only.
//
// --pdf composes the section NAME (default "评估报告") as the composition dialog does, from the
// templates in DIR (default the folder reports beside this program), and writes it as a PDF.
// Several record numbers (--bianh repeated, or a comma list "A001,A002") write one file each;
// --qavo-id then is not allowed (each person's latest assessment is used). FILE is
//   - a file name when one record number is given;
//   - a pattern when it contains {bianh}: replaced by the record number ("out/{bianh}.pdf");
//   - otherwise, with several record numbers, a folder (made when missing) that receives
//     <record number>.pdf for each.
// Characters of a record number that do not belong in a file name become "_". Each file
// written is printed on standard output; a person that fails is reported on standard error
// and the others are still written. In the complete report a section that could not be
// computed is replaced by a page naming it and the reason; the file is written, the sections
// are named on standard error and the exit status is 1.
//
// --stats and --export: see ovantis_report_stats.cpp.
//
// Exit status: 0 done, 1 the database or the analysis failed (also for a part of it) or a
// person has no such assessment (the reason on standard error), 2 wrong arguments.
//
// This executable holds --json and needs only Qt Core and Qt Sql, so that a scripted call
// neither loads nor initialises the graphics libraries. --pdf lives in ovantis-report-pdf.so
// (ovantis_report_pdf.cpp), --stats and --export in ovantis-report-stats.so
// (ovantis_report_stats.cpp), both beside it and loaded only when asked for.

#include "ReportData.h"
#include "TDM.h"
#include "ovantis_report_options.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

using namespace ovantis;

static QJsonValue jsonOf(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QJsonValue::Null;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QJsonValue(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonValue(v.toDouble());
    case QMetaType::Bool:
        return QJsonValue(v.toBool());
    case QMetaType::QDateTime:
        return QJsonValue(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case QMetaType::QDate:
        return QJsonValue(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    default:
        return QJsonValue(v.toString());
    }
}

static int printJson(TDM& dm, const QString& bh, qint64 qavoid, const QString& section)
{
    QString error;
    ReportData data(dm);
    if (!data.LoadAssessment(bh, qavoid, &error) || !data.reopenSection(section, &error))
        return reportToolFail(QStringLiteral("the analysis failed: %1").arg(error));
    QMap<QString, QString> failures;
    const QList<ReportTable> datasets =
        data.reportDatasets(ReportData::reportDatasetNames(), &failures);

    QJsonObject out;
    for (const ReportTable& t : datasets) {
        QJsonArray rows;
        for (int r = 0; r < t.rowCount(); ++r) {
            QJsonObject row;
            for (int c = 0; c < t.fields.size(); ++c)
                row.insert(t.fields.at(c), jsonOf(t.value(r, t.fields.at(c))));
            rows.append(row);
        }
        out.insert(t.name, rows);
    }
    // A dataset that could not be computed: its reason in its place.
    for (auto it = failures.cbegin(); it != failures.cend(); ++it)
        out.insert(it.key(), QJsonObject{{QStringLiteral("error"), it.value()}});
    const QByteArray text = QJsonDocument(out).toJson(QJsonDocument::Indented);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    if (failures.isEmpty())
        return 0;
    return reportToolFail(QStringLiteral("record number %1: not computed: %2")
                              .arg(bh, QStringList(failures.keys()).join(QStringLiteral(", "))));
}

// The folder of this executable, as QCoreApplication::applicationDirPath() gives it once an
// application object exists.
static QString programDir()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return QString();
    path[n] = '\0';
    return QFileInfo(QString::fromLocal8Bit(path)).absolutePath();
}

// Runs the command of a part of the tool that is loaded only now: "pdf" (Qt Gui and the report
// engine) or "stats" (the XLSX writer and the hashing library).
static int runPart(const char* part, int argc, char** argv)
{
    const QString file =
        programDir() + QStringLiteral("/ovantis-report-%1.so").arg(QLatin1String(part));
    void* handle = dlopen(QFile::encodeName(file).constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) // dlerror() names the file
        return reportToolFail(QStringLiteral("cannot load a part of this program: %1")
                                  .arg(QString::fromLocal8Bit(dlerror())));
    using Entry = int (*)(int, char**);
    const QByteArray symbol = QByteArrayLiteral("ovantis_report_") + part;
    const auto run = reinterpret_cast<Entry>(dlsym(handle, symbol.constData()));
    if (!run)
        return reportToolFail(QStringLiteral("%1 is not a part of ovantis-report").arg(file));
    return run(argc, argv);
}

int main(int argc, char** argv)
{
    // Past a file-size limit (ulimit -f) a write then fails with its reason instead of the signal
    // ending the program silently.
    std::signal(SIGXFSZ, SIG_IGN);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (isStatsCommand(args))
        return runPart("stats", argc, argv);
    const auto options = parseReportToolOptions(args, programDir());
    if (!options)
        return reportToolUsage();
    if (!options->json)
        return runPart("pdf", argc, argv);

    // Text only: no fonts, no screen, hence no GUI application.
    QCoreApplication app(argc, argv);
    if (!ReportData::sectionNames().contains(options->section))
        return reportToolFail(
            QStringLiteral("unknown section \"%1\"; sections: %2")
                .arg(options->section, ReportData::sectionNames().join(QStringLiteral(", "))));
    TDM dm(nullptr, QStringLiteral("ovantis-report"));
    QString error;
    if (!dm.open(ConnectionSettings::load(options->settingsPath), &error))
        return reportToolFail(QStringLiteral("cannot open the database: %1").arg(error));
    const QString& bh = options->bhs.first();
    const auto id = findAssessment(dm, bh, options->qavoid, &error);
    return id ? printJson(dm, bh, *id, options->section) : reportToolFail(error);
}
