// ovantis-report-pdf.so: the part of ovantis-report that needs Qt Gui, loaded by the executable
// (ovantis_report.cpp, where the commands are described) for --pdf only.

#include "BatchPdf.h"
#include "ReadAhead.h"
#include "ReportData.h"
#include "Settings.h"
#include "TDM.h"
#include "ovantis_report_options.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <vector>

using namespace ovantis;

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

static int runPdf(const ReportToolOptions& o)
{
    const QString& pdf = o.pdf;
    const QString& section = o.section;
    const QString& reportsDir = o.reportsDir;
    if (!ReportData::sectionNames().contains(section))
        return reportToolFail(
            QStringLiteral("unknown section \"%1\"; sections: %2")
                .arg(section, ReportData::sectionNames().join(QStringLiteral(", "))));

    // the templates and fonts are read while the database is opened and the first report
    // computed
    const composition::ReadAhead early(reportsDir, section);
    const ConnectionSettings settings = ConnectionSettings::load(o.settingsPath);
    TDM dm(nullptr, QStringLiteral("ovantis-report"));
    QString error;
    if (!dm.open(settings, &error))
        return reportToolFail(QStringLiteral("cannot open the database: %1").arg(error));

    const bool several = o.bhs.size() > 1;
    if (several && !pdf.contains(QLatin1String("{bianh}")) && !QDir().mkpath(pdf))
        return reportToolFail(QStringLiteral("cannot make the folder %1").arg(pdf));
    int status = 0;
    std::vector<composition::PdfJob> jobs;
    for (const QString& bh : o.bhs) {
        const auto id = findAssessment(dm, bh, o.qavoid, &error);
        if (!id) {
            status = reportToolFail(error);
            continue;
        }
        jobs.push_back(composition::PdfJob{bh, *id, pdfPath(pdf, bh, several)});
    }
    // several persons are written on every core, each result reported in the order given
    composition::writePdfs(
        settings, dm.connectionName(), reportsDir, section, jobs, 0,
        [&](size_t i, const composition::PdfJobResult& r) {
            const composition::PdfJob& job = jobs[i];
            const QByteArray bh = job.bh.toUtf8();
            for (const QString& w : r.warnings)
                std::fprintf(stderr, "ovantis-report: record number %s: %s\n", bh.constData(),
                             w.toUtf8().constData());
            if (!r.composed) {
                status =
                    reportToolFail(QStringLiteral("record number %1: %2").arg(job.bh, r.error));
                return;
            }
            if (r.noPages) {
                status = reportToolFail(
                    QStringLiteral("record number %1: the section \"%2\" has no template in %3")
                        .arg(job.bh, section, reportsDir));
                return;
            }
            if (!r.written) {
                status =
                    reportToolFail(QStringLiteral("cannot write %1: %2").arg(job.path, r.error));
                return;
            }
            std::printf("%s\n", QFileInfo(job.path).absoluteFilePath().toUtf8().constData());
            // The complete report was written without the sections that could not be computed.
            if (!r.failedSections.isEmpty())
                status =
                    reportToolFail(QStringLiteral("record number %1: sections not composed: %2")
                                       .arg(job.bh, r.failedSections.join(QStringLiteral("; "))));
        });
    return status;
}

extern "C" __attribute__((visibility("default"))) int ovantis_report_pdf(int argc, char** argv)
{
    // PDF output lays out text with the report fonts: a GUI application without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const auto options =
        parseReportToolOptions(app.arguments().mid(1), QCoreApplication::applicationDirPath());
    if (!options || options->json)
        return reportToolUsage();
    return runPdf(*options);
}
