#pragma once
// 查看评估记录: the assessments of a person; the chosen one is handed on by signal (the
// analysis window makes it its assessment).

#include <QDialog>

namespace ovantis {
class TDM;
}
namespace ovantis::records {
class AssessmentListModel;
}

namespace ovantis::gui {

class RecordGrid;
class TMyspeedbutton;

class TFrm_sjfxts : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_sjfxts(TDM& dm, QWidget* parent = nullptr);

    // Rereads the person's assessments (record number trimmed).
    void refresh(const QString& bh);
    RecordGrid* grid() const { return m_grid; }
    records::AssessmentListModel* model() const { return m_model; }

    // "&F 分析报告", a double click or Enter in the grid: the current row's assessment is
    // handed on (assessmentChosen), and the list closes.
    void Myspb_fxClick();

signals:
    void assessmentChosen(qint64 qavoid, const QString& state);

private:
    TDM& m_dm;
    records::AssessmentListModel* m_model = nullptr;
    RecordGrid* m_grid = nullptr;
    TMyspeedbutton* m_choose = nullptr;
    TMyspeedbutton* m_close = nullptr;
};

} // namespace ovantis::gui
