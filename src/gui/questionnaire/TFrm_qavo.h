#pragma once
// 信息调查: the questionnaire window. One assessment of one person, five pages built from the
// questionnaire catalogue, every answer control bound to a column of the assessment's section
// rows held by the questionnaire data sets.

#include "ReferenceValues.h"
#include "widgets/DocumentWindow.h"

#include <QPointer>
#include <QVariant>

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;

namespace ovantis {
class TDM;
}
namespace ovantis::records {
struct Question;
struct Section;
class QuestionnaireData;
} // namespace ovantis::records

namespace ovantis::gui {

class PersonPanel;

class ClickLabel;
class TMyspeedbutton;

class TFrm_qavo : public DocumentWindow
{
    Q_OBJECT
public:
    explicit TFrm_qavo(TDM& dm, QWidget* parent = nullptr);
    ~TFrm_qavo() override;

    // Brings page 0..4 (the five sections) to the front.
    void showPage(int index);
    int currentPage() const;

    // --- entry points used by the hand-offs and the query window ---
    // The number box "编号：".
    QLineEdit* numberBox() const { return m_bianh; }
    // The number box's key handling: Enter runs the number entry, any other key nothing.
    void LabEdt_bianhKeyPress(int key);
    // Puts a number into the box without the box's change reaction.
    void setNumberQuietly(const QString& bh);
    // Puts the number into the box and confirms it, as Enter there does: the person's open
    // assessment, or a new one (the hand-over from registering and browsing persons).
    void openPerson(const QString& bh);
    // Shows the person panel with the person data set's person and the given state text.
    void showPersonPanel(const QString& state);
    void setSaveEnabled(bool enabled);
    void setFinishEnabled(bool enabled);
    // Opens a stored assessment for viewing (or, for the administrator, correcting): the
    // assessment and its person are loaded, the number shown without the box's change
    // reaction, finish enabled unless the assessment is finished.
    void viewAssessment(const QString& bh, qint64 qavoid, const QString& state);
    // Reloads every answer control from the data sets.
    void refreshAnswers();

signals:
    // After a save the operator asked for the analysis of the saved assessment; whoever opens
    // the analysis stage closes this window.
    void analysisRequested(const QString& bh, qint64 qavoid, const QString& state);

public:
    // The number: the box's text without surrounding blanks.
    QString number() const;

    // True while answers have been changed since the assessment was loaded or last saved.
    bool hasUnsavedAnswers() const { return m_unsaved; }
    // The caption of a reference label: "(2.84-5.68)mmol/L", "(≥1.14)mmol/L", "(≤3.1)mmol/L",
    // or the unit alone when the range has no bound.
    static QString referenceCaption(const ReferenceRange& range);
    // The waist's two ranges, one per sex: "(男≤89.9 女≤84.9)cm".
    QString waistCaption() const;

    // Why the loaded assessment cannot be changed here; empty when it can. The answers are
    // then shown read-only and the reason above the pages.
    QString readOnlyReason() const { return m_readOnlyReason; }

    void Myspb_bcClick();   // save
    void Myspb_jsClick();   // finish the assessment
    void Myspb_cxtxClick(); // reset the active page
    void ChB_lsClick();     // the history box

protected:
    bool handleEnter(QWidget* focused) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Binding
    {
        QString table;
        QString column;
        int kind; // records::AnswerKind
        QWidget* widget;
    };

    records::QuestionnaireData& data() const;
    QWidget* buildPage(const records::Section& section);
    QWidget* buildControl(const records::Section& section, const records::Question& q);
    void bindValue(const QString& table, const QString& column, const QVariant& value);
    void numberChanged();
    void numberEntry();
    void openHistory(const QString& bh, bool newAllowed);
    bool requiredFieldsPresent();
    // Number boxes hold a number inside its physiological range or nothing; false (the
    // operator told, the box focused) otherwise.
    bool numbersPlausible();
    // Text boxes the analysis reads as numbers: a warning for each implausible answer.
    void warnAboutTextNumbers();
    void heightChanged();
    void weightChanged();
    void loadReferenceCaptions();
    void referenceLabelClicked(const QString& column, ClickLabel* label);
    QWidget* widgetFor(const QString& column) const;
    void setReadOnlyReason(const QString& reason);
    // The buttons and the read-only state for a stored assessment just loaded, on every path
    // that opens one (history, query window).
    void showStoredRights(const QString& state);
    bool isAnswerControl(QObject* object) const;

    TDM& m_dm;
    QLineEdit* m_bianh = nullptr;
    PersonPanel* m_personPanel = nullptr;
    QCheckBox* m_history = nullptr;
    QTabWidget* m_pages = nullptr;
    std::vector<QWidget*> m_pageContents;
    TMyspeedbutton* m_reset = nullptr;
    TMyspeedbutton* m_save = nullptr;
    TMyspeedbutton* m_finish = nullptr;
    TMyspeedbutton* m_close = nullptr;
    std::vector<Binding> m_bindings;
    bool m_loading = false;
    bool m_shownOnce = false;
    bool m_quietNumber = false;
    QString m_shownNumber; // the number the shown answers belong to
    bool m_unsaved = false;
    QString m_readOnlyReason;
    QLabel* m_readOnlyLabel = nullptr;
};

} // namespace ovantis::gui
