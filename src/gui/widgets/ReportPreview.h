#pragma once
// The report preview pane: shows the prepared pages of a report with page navigation, zoom
// (fits the page width by default, follows the window), a progress bar while pages are
// prepared and a print button with the print dialog. Meant to be embedded in other windows;
// the embedding window may follow preparation through preparationProgress() as well.

#include "Report.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QPrinter;
class QProgressBar;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace ovantis::gui {

class BlockingProgress;
class ReportPageView;

class ReportPreview : public QWidget
{
    Q_OBJECT
public:
    enum class ZoomMode
    {
        FitWidth,
        FitPage,
        Fixed
    };

    explicit ReportPreview(QWidget* parent = nullptr);
    ~ReportPreview() override;

    // Prepares the report with the given data and shows its pages, replacing what was shown.
    // Emits preparationProgress() after every page made; the built-in progress bar shows the
    // same and is hidden again when preparation ends.
    void prepareAndShow(std::shared_ptr<report::Report> report, const report::DataRegistry& data);
    // Shows a report that was prepared elsewhere.
    void showReport(std::shared_ptr<report::Report> report);
    // Shows a prepared report in a preview window of its own, modal over parent; in test mode
    // the window is only shown, for the test to look at and close.
    static void showInWindow(QWidget* parent, const QString& objectName, const QString& title,
                             const QSize& size, std::shared_ptr<report::Report> report);
    // Empties the pane.
    void clear();
    bool hasPages() const;
    std::shared_ptr<report::Report> report() const { return m_report; }

    int pageCount() const;
    int currentPage() const { return m_current; } // 0-based
    void setCurrentPage(int index);

    ZoomMode zoomMode() const { return m_zoomMode; }
    void setZoomMode(ZoomMode mode);
    double zoom() const { return m_zoom; } // 1.0 = paper size on the screen
    void setZoom(double zoom);             // switches to ZoomMode::Fixed

    // Print dialog, then printing of the chosen pages. Nothing happens without pages.
    void print();
    // Printing without a dialog (the dialog's result, or a test's printer).
    bool printTo(QPrinter& printer, QString* error = nullptr);

    // A one-line hint shown in the empty pane (none by default).
    void setEmptyHint(const QString& hint);
    QString emptyHint() const;

    // The printer and output file chosen last in this session's print dialog, offered again
    // by the next one.
    static QString lastPrinterName();
    static QString lastOutputFileName();
    static void forgetLastPrinter();

    // Shows or hides the built-in progress bar while preparing (shown by default).
    void setProgressBarEnabled(bool enabled) { m_progressEnabled = enabled; }

signals:
    void preparationProgress(int value, int maximum);
    void preparationFinished(int pageCount);
    void currentPageChanged(int index);

protected:
    // Page Up / Page Down / Home / End on the pane turn the pages.
    void keyPressEvent(QKeyEvent* event) override;
    // Page Up / Page Down and the wheel over the page scroll it and, at its top or bottom,
    // turn to the previous or next page.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool turnByKey(int key);
    bool turnByWheel(int delta);
    void updateHint();

    void updateControls();
    void applyZoom();
    double fitZoom(ZoomMode mode) const;

    std::shared_ptr<report::Report> m_report;
    int m_current = 0;
    double m_zoom = 1.0;
    ZoomMode m_zoomMode = ZoomMode::FitWidth;
    bool m_progressEnabled = true;
    bool m_preparing = false;

    QToolButton* m_first = nullptr;
    QToolButton* m_prev = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_last = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageTotal = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QToolButton* m_print = nullptr;
    QProgressBar* m_progress = nullptr;
    std::unique_ptr<BlockingProgress> m_progressShown;
    QScrollArea* m_scroll = nullptr;
    ReportPageView* m_view = nullptr;
    QLabel* m_hint = nullptr;
    int m_wheel = 0; // wheel movement not yet turned into a page
};

} // namespace ovantis::gui
