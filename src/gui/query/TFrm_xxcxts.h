#pragma once
// 信息查询提示: asks whether the found assessment is to be seen as entered (questionnaire) or
// as its analysis report. Borderless, modal over the query window; Enter confirms the choice,
// Esc closes it.

#include <QDialog>

class QRadioButton;

namespace ovantis::gui {

class TFrm_xxcx;

class TFrm_xxcxts : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_xxcxts(TFrm_xxcx* query);

    QRadioButton* entryChoice() const { return m_entry; }
    QRadioButton* reportChoice() const { return m_report; }
    void Myspb_qdClick(); // "&Q 确定"

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TFrm_xxcx* m_query;
    QRadioButton* m_entry = nullptr;
    QRadioButton* m_report = nullptr;
};

} // namespace ovantis::gui
