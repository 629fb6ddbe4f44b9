#pragma once
// 数据分析: the operator picks one assessment of one person (record number, latest assessment
// or one from the history list), the assessment is loaded into the report data, and the report
// section composed for it is shown in the embedded preview, printed or saved as PDF.

#include "widgets/DocumentWindow.h"

#include <QPointer>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QProgressBar;
class QWidget;

namespace ovantis {
class ReportData;
class TDM;
} // namespace ovantis
namespace ovantis::report {
class Report;
}
namespace ovantis::composition {
class ReadAhead;
}

namespace ovantis::gui {

class BlockingProgress;
class PersonPanel;

class ReportPreview;
class TFrm_sjfxts;
class TMyspeedbutton;

class TFrm_sjfx : public DocumentWindow
{
    Q_OBJECT
public:
    explicit TFrm_sjfx(TDM& dm, QWidget* parent = nullptr);
    ~TFrm_sjfx() override;

    // The record number box, blanks removed.
    QString recordNumberText() const;
    // The record number box as typed.
    QString recordNumber() const;
    // Clears the report preview and repaints it.
    void clearReport();

    // The selected assessment (qavo_id); 0 while none is selected.
    qint64 AssessmentNo() const { return m_assessmentNo; }
    void setAssessmentNo(qint64 qavoid) { m_assessmentNo = qavoid; }
    QString stateText() const;
    void setStateText(const QString& state);

    // Reloads the selected assessment into the report data (which grades the blood pressure and
    // computes the three risk indices). False with *error when the database fails.
    bool LoadAssessment(QString* error = nullptr);

    // Hand-over from another window (the questionnaire after a save, the query window): the
    // number goes into the box without the box's change reaction, the navigation tree is
    // enabled, the assessment is selected and loaded and the person panel shown.
    void takeAssessment(const QString& bh, qint64 qavoid, const QString& state);

    // Enter in the record number box: the person's latest assessment, or the history list.
    void LabEdt_bianhKeyPress(int key);

    // Composes the report section of that name for the selected assessment and shows it in the
    // preview (emptied first). False with *error when the section's template cannot be read or
    // its data cannot be loaded; a section without a template shows an empty preview.
    bool showSection(const QString& section, QString* error);
    // The assessment chosen in the history list becomes the selected one and is loaded.
    void selectAssessment(qint64 qavoid, const QString& state);

signals:
    // Whether the report sections can be chosen: only while an assessment is selected.
    void sectionsAvailable(bool available);

public:
    // The report composed for the current section and its preview pane.
    std::shared_ptr<report::Report> frxReport1() const { return m_report; }
    ReportPreview* frxPreview1() const { return m_preview; }
    QProgressBar* progressBar() const { return m_progress; }
    ReportData& reportData();

    // Follows the preparation of the report: the progress bar shows while pages are made.
    void reportProgress(int value, int maximum);

    // The history list while it is open.
    TFrm_sjfxts* historyList() const;
    void openHistoryList();

    // Prints the previewed pages through the print dialog; nothing without pages.
    void Myspb_dyClick();
    // Writes the previewed pages to a PDF file chosen in the file dialog.
    void Myspb_pdfClick();

    // The folder the section templates are read from (beside the program by default).
    static QString reportsFolder();
    static void setReportsFolder(const QString& folder);

protected:
    bool handleEnter(QWidget* focused) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void numberChanged();
    void historyToggled(bool checked);
    void showPersonPanel();

    TDM& m_dm;
    qint64 m_assessmentNo = 0;
    bool m_quietNumber = false;
    bool m_shownOnce = false;
    std::unique_ptr<ReportData> m_data;
    std::shared_ptr<report::Report> m_report;

    QLineEdit* m_bianh = nullptr;
    QCheckBox* m_lspg = nullptr;
    PersonPanel* m_personPanel = nullptr;
    ReportPreview* m_preview = nullptr;
    QProgressBar* m_progress = nullptr;
    std::unique_ptr<BlockingProgress> m_progressShown;
    std::unique_ptr<composition::ReadAhead> m_readAhead;
    TMyspeedbutton* m_print = nullptr;
    TMyspeedbutton* m_pdf = nullptr;
    TMyspeedbutton* m_close = nullptr;
    QPointer<TFrm_sjfxts> m_history;
};

} // namespace ovantis::gui
