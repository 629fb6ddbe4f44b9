#pragma once
// 浏览档案: lists one person or all persons in the shared person data set, hands a
// double-clicked person to the questionnaire and prints the list.

#include "widgets/DocumentWindow.h"

class QLineEdit;
class QTableView;

namespace ovantis::gui {

class TFrm_llda : public DocumentWindow
{
    Q_OBJECT
public:
    explicit TFrm_llda(QWidget* parent = nullptr);

    QTableView* grid() const { return m_grid; }
    void Myspb_czClick(); // find
    void Myspb_dyClick(); // print
    void DBGrid1DblClick(int row);

private:
    QLineEdit* m_number = nullptr;
    QTableView* m_grid = nullptr;
    bool m_listed = false;
};

} // namespace ovantis::gui
