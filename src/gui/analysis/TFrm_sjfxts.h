#pragma once
// 查看评估记录: the assessments of the person whose number the analysis window holds; the
// chosen one becomes the analysis window's assessment.

#include <QDialog>

namespace ovantis::records {
class AssessmentListModel;
}

namespace ovantis::gui {

class RecordGrid;
class TFrm_sjfx;
class TMyspeedbutton;

class TFrm_sjfxts : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_sjfxts(TFrm_sjfx* analysis, QWidget* parent = nullptr);

    // Rereads the person's assessments (record number trimmed).
    void refresh(const QString& bh);
    RecordGrid* grid() const { return m_grid; }
    records::AssessmentListModel* model() const { return m_model; }

    // "&F 分析报告", a double click or Enter in the grid: the current row's assessment is
    // selected in the analysis window and loaded, and the list closes.
    void Myspb_fxClick();

private:
    TFrm_sjfx* m_analysis;
    records::AssessmentListModel* m_model = nullptr;
    RecordGrid* m_grid = nullptr;
    TMyspeedbutton* m_choose = nullptr;
    TMyspeedbutton* m_close = nullptr;
};

} // namespace ovantis::gui
