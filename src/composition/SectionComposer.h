#pragma once
// Composes one section of the assessment report the way the composition dialog does:
//
//   1. start from an empty report;
//   2. reopen the section's result datasets in their order (ReportData::reopenSection), then
//      load the section's template file from the reports folder (after frame.xml, the page
//      frame that the section pages share);
//   3. for "封面前言" and "评估报告": put the stored cover JPEG (sys_bgfm.beijtp) into the
//      picture object "pic_fm", or hide that object when nothing is stored;
//   4. reload the assessment (ReportData::LoadAssessment) and prepare the pages.
//
// Each section computes only the datasets its pages show, so a computation that fails stops only
// the sections that show it: such a section is not composed (error text naming the section and
// the reason); in the complete report its pages are replaced by one page naming the section and
// the reason, and the other sections are composed as usual.
//
// A missing template file or a caption that is no section is no error: the report stays empty
// (no pages). A template that cannot be read, or a failing statement, gives an error text.
//
//   // with the data module the analysis window already keeps (assessment loaded):
//   ovantis::report::Report report;
//   QString error;
//   if (!ovantis::composition::composeSection(report, data, connectionName, reportsDir, bh, qavoid,
//                                        section, &error, progress))
//       show(error);
//
//   // or self-contained, on a database connection of that name:
//   auto composed = ovantis::composition::composeSection(connectionName, reportsDir, bh, qavoid,
//                                                   QStringLiteral("评估报告"));
//   if (!composed.report) show(composed.error); else composed.report->writePdf(path);

#include "Report.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace ovantis {
class ReportData;
}

namespace ovantis::composition {

// The template file of a section caption ("高血压" -> "gxy.xml"); empty for an unknown caption.
QString sectionTemplateFile(const QString& section);

// The section composed into report (cleared first) from data, whose assessment bh/qavoid is
// expected to be loaded already (the reopened datasets read it). False with *error when a
// statement or the template fails; report may then hold a template but no pages. Warnings of
// the preparation and a stored cover that is no readable JPEG (the cover is then shown without
// it) are in report.warnings() / *warnings. The sections of the complete report that could not
// be computed are in *failedSections as "section：reason".
bool composeSection(report::Report& report, ReportData& data, const QString& connectionName,
                    const QString& reportsDir, const QString& bh, qint64 qavoid,
                    const QString& section, QString* error,
                    const report::ProgressCallback& progress = {}, QStringList* warnings = nullptr,
                    QStringList* failedSections = nullptr);

struct ComposedSection
{
    std::unique_ptr<report::Report> report; // null when composing failed
    QString error;                          // why it failed
    QStringList warnings;                   // cover picture and preparation warnings
    QStringList failedSections;             // complete report: "section：reason" of each left out
};

// Self-contained form: loads the assessment into a fresh data module on the connection, then
// composes as above.
ComposedSection composeSection(const QString& connectionName, const QString& reportsDir,
                               const QString& bh, qint64 qavoid, const QString& section,
                               const report::ProgressCallback& progress = {});

} // namespace ovantis::composition
