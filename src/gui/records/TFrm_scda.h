#pragma once
// 删除档案: lists one person or all persons and deletes the selected person row. The
// person's assessments and photo stay.

#include "widgets/DocumentWindow.h"

class QLineEdit;
class QSqlQueryModel;

namespace ovantis {
class TDM;
}

namespace ovantis::gui {

class RecordGrid;

class TFrm_scda : public DocumentWindow
{
    Q_OBJECT
public:
    explicit TFrm_scda(TDM& dm, QWidget* parent = nullptr);

    RecordGrid* grid() const { return m_grid; }
    void Myspb_czClick(); // find
    void Myspb_scClick(); // delete

private:
    TDM& m_dm;
    QLineEdit* m_number = nullptr;
    RecordGrid* m_grid = nullptr;
    QSqlQueryModel* m_model = nullptr;
    bool m_listed = false;
};

} // namespace ovantis::gui
