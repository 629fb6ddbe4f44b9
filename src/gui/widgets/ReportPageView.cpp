#include "ReportPageView.h"

#include "PagePainter.h"

#include <QPaintEvent>
#include <QPainter>

namespace ovantis::gui {

ReportPageView::ReportPageView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReportPageView"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QSize ReportPageView::sheetSize(const QSizeF& paperMm, double zoom) const
{
    const double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96.0;
    return QSize(qRound(paperMm.width() / 25.4 * dpi * zoom),
                 qRound(paperMm.height() / 25.4 * dpi * zoom));
}

void ReportPageView::setPage(std::shared_ptr<const report::Report> report, int index, double zoom)
{
    m_report = std::move(report);
    m_index = index;
    m_zoom = zoom;
    m_cache = QImage();
    if (m_report && index >= 0 && index < m_report->pageCount()) {
        const QSize s = sheetSize(m_report->page(index).paperMm, zoom);
        setFixedSize(s + QSize(2 * Border, 2 * Border));
    } else {
        setFixedSize(QSize(2 * Border, 2 * Border));
    }
    update();
}

void ReportPageView::clearPage()
{
    setPage(nullptr, -1, m_zoom);
}

void ReportPageView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), palette().color(QPalette::Dark));
    if (!m_report || m_index < 0 || m_index >= m_report->pageCount())
        return;
    const report::PageModel& page = m_report->page(m_index);
    const QSize sheet = sheetSize(page.paperMm, m_zoom);
    const QRect sheetRect(QPoint(Border, Border), sheet);
    p.fillRect(sheetRect.translated(3, 3), QColor(0, 0, 0, 90));
    const qreal ratio = devicePixelRatioF();
    if (m_cache.isNull() || m_cache.size() != sheet * ratio) {
        // Rendered once per page and zoom: scrolling only copies the picture.
        m_cache = QImage(sheet * ratio, QImage::Format_RGB32);
        m_cache.setDevicePixelRatio(ratio);
        m_cache.fill(Qt::white);
        QPainter ip(&m_cache);
        report::paintPage(ip, page, QRectF(QPointF(0, 0), QSizeF(sheet)));
    }
    p.drawImage(sheetRect.topLeft(), m_cache);
}

} // namespace ovantis::gui
