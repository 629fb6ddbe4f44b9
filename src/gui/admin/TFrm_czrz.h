#pragma once
// The audit trail for the administrator ("操作日志"): who did what and when, filtered by date
// range, operator and record number, and exported as CSV.

#include <QDialog>

class QDateEdit;
class QLineEdit;
class QComboBox;
class QTableWidget;
class QLabel;

namespace ovantis {
class TDM;
}

namespace ovantis::gui {

class TFrm_czrz : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_czrz(TDM& dm, QWidget* parent = nullptr);

    void query();
    void exportCsv();

private:
    TDM& m_dm;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QComboBox* m_operator;
    QLineEdit* m_bianh;
    QTableWidget* m_grid;
    QLabel* m_count;
};

} // namespace ovantis::gui
