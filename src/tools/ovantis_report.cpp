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

#include "BatchPdf.h"
#include "ReportData.h"
#include "ReportFonts.h"
#include "SectionComposer.h"
#include "Settings.h"
#include "Sql.h"
#include "TDM.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <optional>
#include <vector>

using namespace ovantis;

// ovantis_report_stats.cpp: --stats and --export.
std::optional<int> runStatsCommand(const QStringList& args, QString settingsPath);

static int usage()
{
    std::fprintf(
        stderr, "usage: ovantis-report [--settings FILE] --bianh N [--qavo-id K] "
                "[--section NAME] --json\n"
                "       ovantis-report [--settings FILE] [--reports DIR] --bianh N [--bianh M ...] "
                "[--qavo-id K] [--section NAME] --pdf FILE\n"
                "  --bianh may be repeated or a comma list (A001,A002); with several record\n"
                "  numbers FILE is a pattern with {bianh} or a folder receiving <bianh>.pdf\n");
    return 2;
}

static int fail(const QString& message)
{
    std::fprintf(stderr, "ovantis-report: %s\n", message.toUtf8().constData());
    return 1;
}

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

// The latest assessment of a person, or the given one; nothing with *error when there is none.
static std::optional<qint64> findAssessment(TDM& dm, const QString& bh,
                                            std::optional<qint64> qavoid, QString* error)
{
    QSqlQuery q(dm.ADOConn());
    if (qavoid) {
        q.prepare(
            QStringLiteral("select qavo_id from qavo_id where bianh=:bh and qavo_id=:qavoid"));
        q.bindValue(QStringLiteral(":qavoid"), *qavoid);
    } else {
        q.prepare(
            QStringLiteral("select qavo_id from qavo_id where bianh=:bh order by qavo_id desc"));
    }
    q.bindValue(QStringLiteral(":bh"), bh);
    if (!sql::exec(q)) {
        *error = QStringLiteral("cannot read the assessments: %1").arg(sql::reason(q));
        return std::nullopt;
    }
    if (!q.next()) {
        *error = qavoid
                     ? QStringLiteral("record number %1 has no assessment %2").arg(bh).arg(*qavoid)
                     : QStringLiteral("record number %1 has no assessment").arg(bh);
        return std::nullopt;
    }
    return q.value(0).toLongLong();
}

static int printJson(TDM& dm, const QString& bh, qint64 qavoid, const QString& section)
{
    QString error;
    ReportData data(dm);
    if (!data.LoadAssessment(bh, qavoid, &error) || !data.reopenSection(section, &error))
        return fail(QStringLiteral("the analysis failed: %1").arg(error));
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
    return fail(QStringLiteral("record number %1: not computed: %2")
                    .arg(bh, QStringList(failures.keys()).join(QStringLiteral(", "))));
}

// A record number as part of a file name: only letters, digits, '-', '_' and '.' are kept, and
// no name of only dots.
static QString fileNamePart(const QString& bh)
{
    QString out;
    for (const QChar c : bh)
        out += c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.' ? c : QChar(u'_');
    if (out.isEmpty() || out.count(u'.') == out.size())
        out.replace(u'.', u'_').prepend(u'_');
    return out;
}

static QString pdfPath(const QString& target, const QString& bh, bool several)
{
    if (target.contains(QLatin1String("{bianh}"))) {
        QString path = target;
        return path.replace(QLatin1String("{bianh}"), fileNamePart(bh));
    }
    if (!several)
        return target;
    return QDir(target).filePath(fileNamePart(bh) + QStringLiteral(".pdf"));
}

int main(int argc, char** argv)
{
    // PDF output lays out text with the report fonts: a GUI application without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString settingsPath = ConnectionSettings::defaultPath(app.applicationDirPath());
    if (const auto status = runStatsCommand(args, settingsPath))
        return *status;
    QString reportsDir = QDir(app.applicationDirPath()).filePath(QStringLiteral("reports"));
    QString section = QStringLiteral("评估报告"), pdf;
    QStringList bhs;
    std::optional<qint64> qavoid;
    bool json = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--settings") && hasValue) {
            settingsPath = QFileInfo(args.at(++i)).absoluteFilePath();
        } else if (a == QLatin1String("--reports") && hasValue) {
            reportsDir = QFileInfo(args.at(++i)).absoluteFilePath();
        } else if (a == QLatin1String("--bianh") && hasValue) {
            for (const QString& b : args.at(++i).split(u','))
                if (!b.trimmed().isEmpty() && !bhs.contains(b.trimmed()))
                    bhs << b.trimmed();
        } else if (a == QLatin1String("--qavo-id") && hasValue) {
            bool ok = false;
            qavoid = args.at(++i).trimmed().toLongLong(&ok);
            if (!ok)
                return usage();
        } else if (a == QLatin1String("--section") && hasValue) {
            section = args.at(++i);
        } else if (a == QLatin1String("--json")) {
            json = true;
        } else if (a == QLatin1String("--pdf") && hasValue) {
            pdf = args.at(++i);
        } else {
            return usage();
        }
    }
    if (bhs.isEmpty() || json == !pdf.isEmpty() || (json && bhs.size() > 1) ||
        (qavoid && bhs.size() > 1) || (!pdf.isEmpty() && pdf.trimmed().isEmpty()))
        return usage();
    if (!ReportData::sectionNames().contains(section))
        return fail(QStringLiteral("unknown section \"%1\"; sections: %2")
                        .arg(section, ReportData::sectionNames().join(QStringLiteral(", "))));

    // the fonts are read while the database is opened and the first report computed
    std::optional<report::FontsReadAhead> fonts;
    if (!json)
        fonts.emplace();
    const ConnectionSettings settings = ConnectionSettings::load(settingsPath);
    TDM dm(nullptr, QStringLiteral("ovantis-report"));
    QString error;
    if (!dm.open(settings, &error))
        return fail(QStringLiteral("cannot open the database: %1").arg(error));

    if (json) {
        const auto id = findAssessment(dm, bhs.first(), qavoid, &error);
        return id ? printJson(dm, bhs.first(), *id, section) : fail(error);
    }

    const bool several = bhs.size() > 1;
    if (several && !pdf.contains(QLatin1String("{bianh}")) && !QDir().mkpath(pdf))
        return fail(QStringLiteral("cannot make the folder %1").arg(pdf));
    int status = 0;
    std::vector<report::PdfJob> jobs;
    for (const QString& bh : bhs) {
        const auto id = findAssessment(dm, bh, qavoid, &error);
        if (!id) {
            status = fail(error);
            continue;
        }
        jobs.push_back(report::PdfJob{bh, *id, pdfPath(pdf, bh, several)});
    }
    // several persons are written on every core, each result reported in the order given
    report::writePdfs(
        settings, dm.connectionName(), reportsDir, section, jobs, 0,
        [&](size_t i, const report::PdfJobResult& r) {
            const report::PdfJob& job = jobs[i];
            const QByteArray bh = job.bh.toUtf8();
            for (const QString& w : r.warnings)
                std::fprintf(stderr, "ovantis-report: record number %s: %s\n", bh.constData(),
                             w.toUtf8().constData());
            if (!r.composed) {
                status = fail(QStringLiteral("record number %1: %2").arg(job.bh, r.error));
                return;
            }
            if (r.noPages) {
                status = fail(
                    QStringLiteral("record number %1: the section \"%2\" has no template in %3")
                        .arg(job.bh, section, reportsDir));
                return;
            }
            if (!r.written) {
                status = fail(QStringLiteral("cannot write %1: %2").arg(job.path, r.error));
                return;
            }
            std::printf("%s\n", QFileInfo(job.path).absoluteFilePath().toUtf8().constData());
            // The complete report was written without the sections that could not be computed.
            if (!r.failedSections.isEmpty())
                status = fail(QStringLiteral("record number %1: sections not composed: %2")
                                  .arg(job.bh, r.failedSections.join(QStringLiteral("; "))));
        });
    return status;
}
