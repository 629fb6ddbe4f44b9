#pragma once
// A report: load template file(s), give pictures to named objects, prepare with the registered
// data sources into pages, then paint a page, print or write a PDF. The pages are prepared once
// and painted anywhere.
//
//   Report report;
//   if (!report.loadFile(reportsDir + "/jbxx.xml")) show(report.errorString());
//   report.setPictureJpeg("pic_fm", coverBytes);   // names compared without regard to case
//   report.prepare(registry, [](int done, int total, int pages) { ... });
//   report.writePdf(path) / report.print(printer) / paintPage(painter, report.page(i), rect)

#include "DataSource.h"
#include "PageModel.h"
#include "ReportLayout.h"
#include "ReportTemplate.h"

#include <QString>
#include <QStringList>

class QPainter;
class QPrinter;
class QPageLayout;

namespace ovantis::report {

class Report
{
public:
    // Forgets the template, the pictures given at run time and the prepared pages.
    void clear();

    // Appends the pages of a template file (the complete report is several files in order).
    // On failure nothing is added and errorString() names the file, the line and the fault.
    bool loadFile(const QString& path);
    bool loadFiles(const QStringList& paths);
    bool loadData(const QByteArray& xml, const QString& fileName, const QString& baseDir);
    QString errorString() const { return m_error; }

    const ReportTemplate& reportTemplate() const { return m_template; }
    int templatePageCount() const { return int(m_template.pages.size()); }
    bool hasObject(const QString& name) { return !m_template.findObjects(name).empty(); }

    // Puts a picture given as JPEG bytes into every picture object of that name. Only the header
    // is read here: a PDF stores the bytes as they are, and the picture is decoded (libjpeg-turbo)
    // when a raster device first paints it. False with errorString() when there is no such
    // object or the header is unreadable or too large; the object then keeps what it had.
    bool setPictureJpeg(const QString& objectName, const QByteArray& jpeg);
    bool setPicture(const QString& objectName, const Picture& picture);
    // Shows or hides every object of that name; false when there is none.
    bool setObjectVisible(const QString& objectName, bool visible);

    // Lays the report out into pages. The callback follows every page made (see
    // ProgressCallback). Warnings (unknown datasets or fields, each once) in warnings().
    void prepare(const DataRegistry& data, const ProgressCallback& progress = {});
    bool isPrepared() const { return m_prepared; }
    int pageCount() const { return int(m_pages.size()); }
    const PageModel& page(int index) const { return m_pages.at(size_t(index)); }
    const std::vector<PageModel>& pages() const { return m_pages; }
    const QStringList& warnings() const { return m_warnings; }
    void clearPages();

    // Paints page index so that its paper fills target (device coordinates).
    void paintPage(QPainter& painter, int index, const QRectF& target) const;

    // Prints through a printer set up by the print dialog: its page range (all, a range, the
    // current page = currentPage, 0-based) and copies; paper coordinates, full page, no shift
    // by the printer's margins. False with *error when nothing could be printed.
    bool print(QPrinter& printer, int currentPage = 0, QString* error = nullptr) const;

    // Writes every page into a PDF file (page sizes as the template says, fonts embedded as
    // subsets, vector text and charts). The file is replaced only when writing succeeded.
    bool writePdf(const QString& path, QString* error = nullptr) const;

    // Page layout of a prepared page for a printer or PDF writer: paper size, no margins.
    static QPageLayout pageLayout(const PageModel& page);

private:
    ReportTemplate m_template;
    std::vector<PageModel> m_pages;
    QStringList m_warnings;
    QString m_error;
    bool m_prepared = false;
};

} // namespace ovantis::report
