#include "ReportPreview.h"

#include "BlockingProgress.h"
#include "MessageBox.h"
#include "ReportPageView.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace ovantis::gui {

namespace {

QString s_printerName;
QString s_outputFile;

QToolButton* makeButton(const QString& name, const QString& text, const QString& tip,
                        QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

} // namespace

ReportPreview::ReportPreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setFocusPolicy(Qt::StrongFocus);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ReportPreviewBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);

    m_print = makeButton(QStringLiteral("Btn_print"), QStringLiteral("打印"),
                         QStringLiteral("打印报告"), bar);
    m_first = makeButton(QStringLiteral("Btn_first"), QStringLiteral("|◀"),
                         QStringLiteral("第一页"), bar);
    m_prev =
        makeButton(QStringLiteral("Btn_prev"), QStringLiteral("◀"), QStringLiteral("上一页"), bar);
    m_next =
        makeButton(QStringLiteral("Btn_next"), QStringLiteral("▶"), QStringLiteral("下一页"), bar);
    m_last = makeButton(QStringLiteral("Btn_last"), QStringLiteral("▶|"),
                        QStringLiteral("最后一页"), bar);
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("Spin_page"));
    m_pageBox->setKeyboardTracking(false);
    m_pageTotal = new QLabel(bar);
    m_pageTotal->setObjectName(QStringLiteral("Lab_pages"));
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("Cmb_zoom"));
    m_zoomBox->addItem(QStringLiteral("页宽"), -1.0);
    m_zoomBox->addItem(QStringLiteral("整页"), -2.0);
    for (int percent : {50, 75, 100, 125, 150, 200, 300})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(percent), percent / 100.0);
    m_progress = new QProgressBar(bar);
    m_progress->setObjectName(QStringLiteral("ProgressBar_prepare"));
    m_progress->setMaximumWidth(200);
    m_progress->setTextVisible(false);
    m_progress->hide();
    m_progressShown = std::make_unique<BlockingProgress>(m_progress);

    row->addWidget(m_print);
    row->addSpacing(12);
    row->addWidget(m_first);
    row->addWidget(m_prev);
    row->addWidget(m_pageBox);
    row->addWidget(m_pageTotal);
    row->addWidget(m_next);
    row->addWidget(m_last);
    row->addSpacing(12);
    row->addWidget(m_zoomBox);
    row->addStretch(1);
    row->addWidget(m_progress);

    m_view = new ReportPageView;
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ReportPreviewArea"));
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);

    m_hint = new QLabel(m_scroll->viewport());
    m_hint->setObjectName(QStringLiteral("Lab_hint"));
    m_hint->setAlignment(Qt::AlignCenter);
    QPalette hp = m_hint->palette();
    hp.setColor(QPalette::WindowText, Qt::white);
    m_hint->setPalette(hp);
    QFont hf = m_hint->font();
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    m_hint->setFont(hf);
    m_hint->hide();
    m_scroll->viewport()->installEventFilter(this);
    m_scroll->installEventFilter(this);
    m_view->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);

    connect(m_first, &QToolButton::clicked, this, [this] { setCurrentPage(0); });
    connect(m_prev, &QToolButton::clicked, this, [this] { setCurrentPage(m_current - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { setCurrentPage(m_current + 1); });
    connect(m_last, &QToolButton::clicked, this, [this] { setCurrentPage(pageCount() - 1); });
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { setCurrentPage(v - 1); });
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) {
        const double v = m_zoomBox->itemData(i).toDouble();
        if (v == -1.0)
            setZoomMode(ZoomMode::FitWidth);
        else if (v == -2.0)
            setZoomMode(ZoomMode::FitPage);
        else
            setZoom(v);
    });
    connect(m_print, &QToolButton::clicked, this, &ReportPreview::print);
    updateControls();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::prepareAndShow(std::shared_ptr<report::Report> report,
                                   const report::DataRegistry& data)
{
    if (!report || m_preparing)
        return;
    m_preparing = true;
    clear();
    const int templatePages = std::max(1, report->templatePageCount());
    if (m_progressEnabled)
        m_progressShown->report(0, templatePages);
    // Only the progress bar is repainted (synchronously); no events are processed while the
    // report is being laid out, so nothing can re-enter the preview meanwhile.
    report->prepare(data, [this](int done, int total, int) {
        if (m_progressEnabled)
            m_progressShown->report(done, total);
        emit preparationProgress(done, total);
    });
    m_progress->hide();
    m_preparing = false;
    showReport(std::move(report));
    emit preparationFinished(pageCount());
}

void ReportPreview::showReport(std::shared_ptr<report::Report> report)
{
    m_report = std::move(report);
    m_current = 0;
    applyZoom();
    updateControls();
    emit currentPageChanged(m_current);
}

void ReportPreview::showInWindow(QWidget* parent, const QString& objectName, const QString& title,
                                 const QSize& size, std::shared_ptr<report::Report> report)
{
    auto* window = new QDialog(parent);
    window->setObjectName(objectName);
    window->setWindowTitle(title);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(size);
    auto* pane = new ReportPreview(window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pane);
    pane->showReport(std::move(report));
    if (MessageBox::testMode())
        window->show();
    else
        window->exec();
}

void ReportPreview::clear()
{
    m_report.reset();
    m_current = 0;
    m_view->clearPage();
    updateControls();
}

void ReportPreview::setEmptyHint(const QString& hint)
{
    m_hint->setText(hint);
    updateHint();
}

QString ReportPreview::emptyHint() const
{
    return m_hint->text();
}

void ReportPreview::updateHint()
{
    m_hint->setGeometry(m_scroll->viewport()->rect());
    m_hint->setVisible(!hasPages() && !m_hint->text().isEmpty());
}

QString ReportPreview::lastPrinterName()
{
    return s_printerName;
}

QString ReportPreview::lastOutputFileName()
{
    return s_outputFile;
}

void ReportPreview::forgetLastPrinter()
{
    s_printerName.clear();
    s_outputFile.clear();
}

bool ReportPreview::hasPages() const
{
    return pageCount() > 0;
}

int ReportPreview::pageCount() const
{
    return m_report ? m_report->pageCount() : 0;
}

void ReportPreview::setCurrentPage(int index)
{
    if (!hasPages())
        return;
    index = std::clamp(index, 0, pageCount() - 1);
    if (index == m_current && m_view->property("shown").toInt() == index + 1)
        return;
    m_current = index;
    applyZoom();
    updateControls();
    m_scroll->verticalScrollBar()->setValue(0);
    emit currentPageChanged(m_current);
}

void ReportPreview::setZoomMode(ZoomMode mode)
{
    m_zoomMode = mode;
    const int i = mode == ZoomMode::FitWidth ? 0 : mode == ZoomMode::FitPage ? 1 : -1;
    if (i >= 0)
        m_zoomBox->setCurrentIndex(i);
    applyZoom();
}

void ReportPreview::setZoom(double zoom)
{
    m_zoomMode = ZoomMode::Fixed;
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    const int i = m_zoomBox->findData(m_zoom);
    if (i >= 0)
        m_zoomBox->setCurrentIndex(i);
    applyZoom();
}

double ReportPreview::fitZoom(ZoomMode mode) const
{
    if (!hasPages())
        return m_zoom;
    const QSizeF paper = m_report->page(m_current).paperMm;
    const QSize at1 = m_view->sheetSize(paper, 1.0);
    // The room inside the scroll area without its scroll bars: it follows the area's own size
    // at once, whereas the viewport is laid out only when the area receives its resize event
    // (for a window laid out before it is shown, after this pane's), and it does not change
    // when the fitted page brings or takes a scroll bar.
    // A pixel to spare: the rounded sheet size must not bring a scroll bar.
    const QSize room = m_scroll->maximumViewportSize() -
                       QSize(2 * ReportPageView::Border + 2, 2 * ReportPageView::Border + 2);
    if (at1.width() <= 0 || at1.height() <= 0 || room.width() <= 0)
        return m_zoom;
    // Fit width leaves room for the vertical scroll bar that a tall page brings.
    const int scrollBar = m_scroll->verticalScrollBar()->sizeHint().width();
    const double w =
        double(room.width() - (mode == ZoomMode::FitWidth ? scrollBar : 0)) / at1.width();
    if (mode == ZoomMode::FitWidth)
        return std::max(0.1, w);
    return std::max(0.1, std::min(w, double(room.height()) / at1.height()));
}

void ReportPreview::applyZoom()
{
    if (m_zoomMode != ZoomMode::Fixed)
        m_zoom = fitZoom(m_zoomMode);
    if (hasPages()) {
        m_view->setPage(m_report, m_current, m_zoom);
        m_view->setProperty("shown", m_current + 1);
    } else {
        m_view->clearPage();
        m_view->setProperty("shown", 0);
    }
}

void ReportPreview::updateControls()
{
    const int n = pageCount();
    const bool any = n > 0;
    m_first->setEnabled(any && m_current > 0);
    m_prev->setEnabled(any && m_current > 0);
    m_next->setEnabled(any && m_current < n - 1);
    m_last->setEnabled(any && m_current < n - 1);
    m_print->setEnabled(any);
    m_pageBox->blockSignals(true);
    m_pageBox->setRange(any ? 1 : 0, std::max(n, 0));
    m_pageBox->setValue(any ? m_current + 1 : 0);
    m_pageBox->setEnabled(any);
    m_pageBox->blockSignals(false);
    m_pageTotal->setText(QStringLiteral("/ %1 页").arg(n));
    updateHint();
}

void ReportPreview::keyPressEvent(QKeyEvent* event)
{
    // On the pane itself the keys turn whole pages; on the page they scroll it first.
    switch (event->key()) {
    case Qt::Key_PageDown:
        setCurrentPage(m_current + 1);
        break;
    case Qt::Key_PageUp:
        setCurrentPage(m_current - 1);
        break;
    case Qt::Key_Home:
        setCurrentPage(0);
        break;
    case Qt::Key_End:
        setCurrentPage(pageCount() - 1);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool ReportPreview::turnByKey(int key)
{
    QScrollBar* bar = m_scroll->verticalScrollBar();
    switch (key) {
    case Qt::Key_PageDown:
        if (bar->value() < bar->maximum()) {
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        } else if (m_current < pageCount() - 1) {
            setCurrentPage(m_current + 1);
        }
        return true;
    case Qt::Key_PageUp:
        if (bar->value() > bar->minimum()) {
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        } else if (m_current > 0) {
            setCurrentPage(m_current - 1);
            bar->setValue(bar->maximum()); // the bottom of the previous page
        }
        return true;
    case Qt::Key_Home:
        setCurrentPage(0);
        return true;
    case Qt::Key_End:
        setCurrentPage(pageCount() - 1);
        return true;
    default:
        return false;
    }
}

bool ReportPreview::turnByWheel(int delta)
{
    if (!hasPages())
        return false;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const bool down = delta < 0;
    // While the page can still scroll that way, the wheel scrolls it.
    if (down ? bar->value() < bar->maximum() : bar->value() > bar->minimum()) {
        m_wheel = 0;
        return false;
    }
    m_wheel += delta;
    // One notch (120) turns one page; smaller steps add up.
    while (m_wheel <= -120) {
        m_wheel += 120;
        if (m_current < pageCount() - 1)
            setCurrentPage(m_current + 1);
    }
    while (m_wheel >= 120) {
        m_wheel -= 120;
        if (m_current > 0) {
            setCurrentPage(m_current - 1);
            bar->setValue(bar->maximum());
        }
    }
    return true;
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier && turnByKey(key->key()))
            return true;
        break;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier) && wheel->angleDelta().y() != 0 &&
            turnByWheel(wheel->angleDelta().y()))
            return true;
        break;
    }
    case QEvent::Resize:
        if (watched == m_scroll->viewport())
            updateHint();
        // The fitted zoom follows the scroll area, which may change size without the pane
        // (the tool bar's height) and gets its size only when shown.
        if (watched == m_scroll && m_zoomMode != ZoomMode::Fixed)
            applyZoom();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ReportPreview::print()
{
    if (!hasPages())
        return;
    QPrinter printer(QPrinter::HighResolution);
    // The printer or file chosen last in this session is offered again.
    if (!s_printerName.isEmpty())
        printer.setPrinterName(s_printerName);
    if (!s_outputFile.isEmpty())
        printer.setOutputFileName(s_outputFile);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    dialog.setMinMax(1, pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    s_printerName = printer.printerName();
    s_outputFile = printer.outputFileName();
    QString error;
    if (!printTo(printer, &error))
        MessageBox::error(this, QStringLiteral("打印"), error);
}

bool ReportPreview::printTo(QPrinter& printer, QString* error)
{
    if (!hasPages())
        return false;
    return m_report->print(printer, m_current, error);
}

} // namespace ovantis::gui
