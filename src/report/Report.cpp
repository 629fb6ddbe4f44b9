/*
 * Wraps one report template and the pages prepared from it. Loading fills m_template, the setters
 * change its named objects, and prepare() runs the layout over the registered data into m_pages
 * and m_warnings. Painting and PDF output read only those pages. Loading and lookup failures leave
 * their message in m_error for errorString().
 */
#include "Report.h"

#include "CheckedFile.h"

#include "Jpeg.h"
#include "PagePainter.h"
#include "PdfWriter.h"
#include "TemplateReader.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>

namespace ovantis::report {

void Report::clear()
{
    // Resetting to a default template also drops the pictures and visibility set at run time,
    // since they live in the template's objects.
    m_template = ReportTemplate();
    m_error.clear();
    clearPages();
}

void Report::clearPages()
{
    m_pages.clear();
    m_warnings.clear();
    m_prepared = false;
}

bool Report::loadFile(const QString& path)
{
    TemplateReader reader;
    if (!reader.readFile(path, &m_template)) {
        m_error = reader.errorString();
        return false;
    }
    m_error.clear();
    return true;
}

bool Report::loadFiles(const QStringList& paths)
{
    // The template is copied first, so a failure in any file restores it as it was before the
    // whole list, while m_error keeps that file's message; an empty list changes nothing and
    // returns true.
    ReportTemplate backup = m_template;
    for (const QString& path : paths) {
        if (!loadFile(path)) {
            m_template = std::move(backup);
            return false;
        }
    }
    return true;
}

bool Report::loadData(const QByteArray& xml, const QString& fileName, const QString& baseDir)
{
    TemplateReader reader;
    if (!reader.readData(xml, fileName, baseDir, &m_template)) {
        m_error = reader.errorString();
        return false;
    }
    m_error.clear();
    return true;
}

bool Report::setPictureJpeg(const QString& objectName, const QByteArray& jpeg)
{
    // Checked before the header is read, so an unknown name fails with the name message even when
    // the bytes are unreadable.
    if (m_template.findObjects(objectName).empty()) {
        m_error = QStringLiteral("报表中没有名为 %1 的对象").arg(objectName);
        return false;
    }
    // only the header is read here: the PDF stores the bytes, a raster device decodes them
    QString error;
    const QSize size = jpegSize(jpeg, &error);
    if (!size.isValid()) {
        m_error = error;
        return false;
    }
    // setPicture clears imageJpeg on every match, so the bytes are put back only after it
    // succeeded; when no object of that name is a picture it fails here and the old picture stays.
    if (!setPicture(objectName, Picture::fromJpeg(jpeg, size)))
        return false;
    for (ReportObject* o : m_template.findObjects(objectName))
        if (o->kind == ReportObject::Kind::Picture)
            o->imageJpeg = jpeg;
    return true;
}

bool Report::setPicture(const QString& objectName, const Picture& picture)
{
    bool found = false;
    for (ReportObject* o : m_template.findObjects(objectName)) {
        if (o->kind == ReportObject::Kind::Picture) {
            o->image = picture;
            o->imageJpeg.clear();
            found = true;
        }
    }
    if (!found)
        m_error = QStringLiteral("报表中没有名为 %1 的图片对象").arg(objectName);
    return found;
}

bool Report::setObjectVisible(const QString& objectName, bool visible)
{
    const auto objects = m_template.findObjects(objectName);
    for (ReportObject* o : objects)
        o->visible = visible;
    return !objects.empty();
}

void Report::prepare(const DataRegistry& data, const ProgressCallback& progress)
{
    // Replaces the pages and warnings of any earlier prepare as a whole; later template changes
    // show only after the next prepare.
    PreparedReport prepared = prepareReport(m_template, data, progress);
    m_pages = std::move(prepared.pages);
    m_warnings = std::move(prepared.warnings);
    m_prepared = true;
}

void Report::paintPage(QPainter& painter, int index, const QRectF& target) const
{
    // An index out of range paints nothing.
    if (index >= 0 && index < pageCount())
        report::paintPage(painter, m_pages[size_t(index)], target);
}

QPageLayout Report::pageLayout(const PageModel& page)
{
    // The size is given short side first and landscape only as the orientation, so a 297 × 210 mm
    // page and a 210 × 297 mm page give the same page size.
    const QSizeF portrait(std::min(page.paperMm.width(), page.paperMm.height()),
                          std::max(page.paperMm.width(), page.paperMm.height()));
    const QPageSize size(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    QPageLayout layout(size, page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0));
    // Full-page mode puts painter coordinates at the paper's corner instead of inside the
    // printer's margins.
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

bool Report::writePdf(const QString& path, QString* error) const
{
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (m_pages.empty())
        return fail(QStringLiteral("没有可输出的页"));
    // The path is checked before the document is built, so a refused path costs no PDF generation.
    QString refused;
    if (!isReplaceableFile(path, &refused))
        return fail(refused);
    const QByteArray document = pdfDocument(m_pages, QFileInfo(path).completeBaseName());
    // An empty byte array counts as failing to generate.
    if (document.isEmpty())
        return fail(QStringLiteral("无法生成 PDF 文件 %1").arg(QFileInfo(path).fileName()));
    return writeFileChecked(path, document, error);
}

} // namespace ovantis::report
