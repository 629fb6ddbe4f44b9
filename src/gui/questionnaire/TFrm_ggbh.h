#pragma once
// 更改编号: gives the person of the current row a new record number in the person row, all
// assessment records, all questionnaire rows and the photo at once. Opened modally, without a
// border, by the query window for the row it has in hand; Enter in the number box confirms.

#include <QDialog>
#include <QSqlRecord>

class QLineEdit;
class QLabel;

namespace ovantis {
class TDM;
}

namespace ovantis::gui {

class TFrm_ggbh : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_ggbh(TDM& dm, QWidget* parent = nullptr);

    // The current row of the caller's result (bianh, xingm, nianl, xingb). An empty record
    // means the result is not open.
    void setCurrentRow(const QSqlRecord& row);
    QLineEdit* newNumberBox() const { return m_new; }

    void Myspb_qdClick(); // confirm

signals:
    // The change is stored: the caller's rows that show the old number are out of date.
    void recordNumberChanged(const QString& oldBh, const QString& newBh);

private:
    // The parent of the dialog's messages: the nearest framed window below that is shown,
    // otherwise the dialog itself.
    QWidget* messageParent();

    TDM& m_dm;
    QSqlRecord m_row;
    QLabel* m_oldNumber = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_age = nullptr;
    QLabel* m_sex = nullptr;
    QLineEdit* m_new = nullptr;
};

} // namespace ovantis::gui
