#pragma once
// 信息调查: the questionnaire window. One assessment of one person, five pages built from the
// questionnaire catalogue, every answer control bound to a column of the assessment's section
// rows held by the questionnaire data sets.

#include "widgets/DocumentWindow.h"

#include <QPointer>
#include <QVariant>

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;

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
    explicit TFrm_qavo(QWidget* parent = nullptr);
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
    // The number: the box's text without surrounding blanks.
    QString number() const;

    void Myspb_bcClick();   // save
    void Myspb_jsClick();   // finish the assessment
    void Myspb_cxtxClick(); // reset the active page
    void ChB_lsClick();     // the history box

protected:
    bool handleEnter(QWidget* focused) override;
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
    void heightChanged();
    void weightChanged();
    void loadReferenceCaptions();
    void referenceLabelClicked(const QString& column, ClickLabel* label);
    QWidget* widgetFor(const QString& column) const;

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
};

} // namespace ovantis::gui
