#pragma once
// 更改编号: gives the person of the current row a new record number in the person row, all
// assessment records and all questionnaire rows at once. Opened modally, without a border,
// by the query window for the row it has in hand.

#include <QDialog>
#include <QSqlRecord>

class QLineEdit;
class QLabel;

namespace ovantis::gui {

class TFrm_ggbh : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_ggbh(QWidget* parent = nullptr);

    // The current row of the caller's result (bianh, xingm, nianl, xingb). An empty record
    // means the result is not open.
    void setCurrentRow(const QSqlRecord& row);
    QLineEdit* newNumberBox() const { return m_new; }

    void Myspb_qdClick(); // confirm

private:
    QSqlRecord m_row;
    QLabel* m_oldNumber = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_age = nullptr;
    QLabel* m_sex = nullptr;
    QLineEdit* m_new = nullptr;
};

} // namespace ovantis::gui
