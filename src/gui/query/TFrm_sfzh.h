#pragma once
// 随访召回: the persons whose latest assessment is a chosen number of months old (default 12),
// with their contact details and the main findings of that assessment, so that the centre can
// invite them back; printed through the report engine or exported as CSV. The due persons'
// latest assessment numbers are read in the background on a connection of its own, with the
// details of the first rows; the window stays responsive and shows that it is working; 查询 is
// disabled until the list has arrived. The count shows at once, and the details of other rows
// are read a page at a time as they scroll into sight; the CSV and the printed list read all of
// them, with a progress window.

#include "RecallList.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QTimer>

class QLabel;
class QProgressBar;
class QSpinBox;
class QTableView;

namespace ovantis::gui {

class RecallModel;
struct RecallRead;

class TFrm_sfzh : public QDialog
{
    Q_OBJECT
public:
    // db: the connection the list is read through (the read-only server when one serves).
    TFrm_sfzh(QSqlDatabase db, QWidget* parent = nullptr);
    ~TFrm_sfzh() override;

    QSpinBox* monthsBox() const { return m_months; }
    QTableView* grid() const { return m_grid; }
    // Every listed row, the details of those not read yet read now.
    const QList<stats::RecallRow>& rows() const;
    // While a list is being read.
    bool isBusy() const { return m_busy; }

    // For tests: the day the list is made on (default today) and the templates folder.
    void setToday(const QDate& today) { m_today = today; }
    void setReportsDir(const QString& dir) { m_reportsDir = dir; }

public slots:
    void Myspb_cxClick(); // find
    void Myspb_dyClick(); // print (preview with its print button)
    void Myspb_dcClick(); // export CSV

private:
    QDate today() const;
    void showList(RecallRead& read, int months);
    // Every listed row with a progress window; nothing (and a message) when the read fails or
    // is cancelled.
    std::optional<QList<stats::RecallRow>> allRows();
    void setBusy(bool busy);
    // Fits the heights of the rows in sight to their text (a whole list of the register would
    // take long); rows scrolled into sight are fitted then.
    void fitVisibleRows();

    QSqlDatabase m_db;
    QString m_reportsDir;
    QDate m_today;
    int m_listedMonths = 12;
    bool m_listed = false;
    bool m_busy = false;
    QSpinBox* m_months = nullptr;
    QLabel* m_count = nullptr;
    QString m_countBefore; // the count's text before the read, shown again when it fails
    QProgressBar* m_progress = nullptr;
    QWidget* m_find = nullptr;
    QTableView* m_grid = nullptr;
    RecallModel* m_model = nullptr;
    mutable QList<stats::RecallRow> m_rows; // every row, once rows() has read them
    QTimer m_fitRows;                       // fits the row heights once the columns have settled
};

} // namespace ovantis::gui
