#pragma once
// One section written as PDF for each of several assessments, on several threads at once: each
// thread composes and writes whole documents on a database connection of its own (fonts and
// laid-out paragraphs are kept per thread), so a batch uses every core of the machine. The
// results are handed back on the calling thread in the order of the jobs, each as soon as it and
// every job before it are done.
//
//   std::vector<PdfJob> jobs{{"A001", 12, "/out/A001.pdf"}, {"A002", 15, "/out/A002.pdf"}};
//   writePdfs(settings, reportsDir, QStringLiteral("评估报告"), jobs, 0,
//             [](size_t i, const PdfJobResult& r) { ... });

#include "Settings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace ovantis::composition {

struct PdfJob
{
    QString bh;
    qint64 qavoid = 0;
    QString path;
};

struct PdfJobResult
{
    bool composed = false; // the document was composed (else error says why not)
    bool noPages = false;  // composed without pages: the section has no template
    bool written = false;  // the PDF was written (else, when composed, error says why not)
    QString error;
    QStringList warnings;       // cover picture and preparation warnings
    QStringList failedSections; // complete report: "section：reason" of each left out
};

// threads <= 0: as many as the machine has cores (at most 8, never more than jobs). A single
// job, or a single thread, runs on the calling thread and its connection connectionName;
// otherwise every thread opens a connection of its own from settings.
void writePdfs(const ConnectionSettings& settings, const QString& connectionName,
               const QString& reportsDir, const QString& section, const std::vector<PdfJob>& jobs,
               int threads, const std::function<void(size_t, const PdfJobResult&)>& done);

} // namespace ovantis::composition
