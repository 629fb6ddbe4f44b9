// Printing lives apart from the rest of the report so that a program that only writes PDFs
// (ovantis-report) does not load the print support and the widgets behind it.

#include "Report.h"

#include "CheckedFile.h"
#include "PagePainter.h"

#include <QFile>
#include <QFileInfo>
#include <QPageRanges>
#include <QPainter>
#include <QPrinter>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovantis::report {

namespace {

QRectF paperTarget(const PageModel& page, double dpi)
{
    return QRectF(0, 0, page.paperMm.width() / 25.4 * dpi, page.paperMm.height() / 25.4 * dpi);
}

} // namespace

bool Report::print(QPrinter& printer, int currentPage, QString* error) const
{
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (m_pages.empty())
        return fail(QStringLiteral("没有可打印的页"));
    std::vector<int> indices;
    switch (printer.printRange()) {
    case QPrinter::CurrentPage:
        if (currentPage >= 0 && currentPage < pageCount())
            indices.push_back(currentPage);
        break;
    case QPrinter::PageRange: {
        const QPageRanges ranges = printer.pageRanges();
        for (int i = 0; i < pageCount(); ++i)
            if (ranges.isEmpty() || ranges.contains(i + 1))
                indices.push_back(i);
        break;
    }
    default:
        for (int i = 0; i < pageCount(); ++i)
            indices.push_back(i);
    }
    if (indices.empty())
        return fail(QStringLiteral("所选的页码范围内没有页"));

    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(m_pages[size_t(indices.front())]));
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    // Printing into a file (the print dialog offers it) writes a person's report: the file is
    // made the owner's only before the printer opens it, which keeps that mode when it
    // truncates the file.
    const QString file = printer.outputFileName();
    bool created = false;
    if (!file.isEmpty()) {
        QString refused;
        if (!isReplaceableFile(file, &refused))
            return fail(refused);
        created = !QFileInfo::exists(file);
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_CLOEXEC,
                              S_IRUSR | S_IWUSR);
        const bool limited = fd >= 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        if (!limited)
            return fail(
                QStringLiteral("无法写入文件“%1”: %2").arg(QFileInfo(file).fileName(), reason));
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (created)
            QFile::remove(file);
        return fail(QStringLiteral("无法开始打印，请检查打印机"));
    }
    bool first = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (int index : indices) {
            const PageModel& page = m_pages[size_t(index)];
            if (!first) {
                printer.setPageLayout(pageLayout(page));
                if (!printer.newPage()) {
                    painter.end();
                    return fail(QStringLiteral("打印机不接受新的一页"));
                }
            }
            first = false;
            // Full page: device (0,0) is the paper's corner, whatever margins the printer has.
            report::paintPage(painter, page, paperTarget(page, printer.resolution()));
        }
    }
    if (!painter.end())
        return fail(QStringLiteral("打印没有完成"));
    return true;
}

} // namespace ovantis::report
