#pragma once
// 评估提示: the history prompt. Lists a person's assessment records and lets the operator
// start a new assessment or open one of the listed ones.

#include <QDialog>
#include <QSqlRecord>

namespace ovantis::records {
class AssessmentListModel;
}

namespace ovantis::gui {

class RecordGrid;
class TMyspeedbutton;

class TFrm_ts : public QDialog
{
    Q_OBJECT
public:
    enum class Choice
    {
        None,
        NewAssessment,
        ViewRecord
    };

    // newAllowed false disables "&N 新建评估" (an open assessment is already listed).
    TFrm_ts(const QList<QSqlRecord>& assessments, bool newAllowed, QWidget* parent = nullptr);

    RecordGrid* grid() const { return m_grid; }
    Choice choice() const { return m_choice; }
    QSqlRecord chosenRecord() const { return m_chosen; }

    void Myspb_xjClick(); // new assessment
    void Myspb_ckClick(); // view the selected record

private:
    records::AssessmentListModel* m_model = nullptr;
    RecordGrid* m_grid = nullptr;
    Choice m_choice = Choice::None;
    QSqlRecord m_chosen;
};

} // namespace ovantis::gui
