#pragma once
// 随访召回: the persons whose latest assessment is a chosen number of months old (default 12),
// with their contact details and the main findings of that assessment, so that the centre can
// invite them back; printed through the report engine or exported as CSV.

#include "RecallList.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QTimer>

class QLabel;
class QSpinBox;
class QTableWidget;

namespace ovantis::gui {

class TFrm_sfzh : public QDialog
{
    Q_OBJECT
public:
    // db: the connection the list is read through (the read-only server when one serves).
    TFrm_sfzh(QSqlDatabase db, QWidget* parent = nullptr);

    QSpinBox* monthsBox() const { return m_months; }
    QTableWidget* grid() const { return m_grid; }
    const QList<stats::RecallRow>& rows() const { return m_rows; }

    // For tests: the day the list is made on (default today) and the templates folder.
    void setToday(const QDate& today) { m_today = today; }
    void setReportsDir(const QString& dir) { m_reportsDir = dir; }

public slots:
    void Myspb_cxClick(); // find
    void Myspb_dyClick(); // print (preview with its print button)
    void Myspb_dcClick(); // export CSV

private:
    QDate today() const;

    QSqlDatabase m_db;
    QString m_reportsDir;
    QDate m_today;
    int m_listedMonths = 12;
    bool m_listed = false;
    QSpinBox* m_months = nullptr;
    QLabel* m_count = nullptr;
    QTableWidget* m_grid = nullptr;
    QList<stats::RecallRow> m_rows;
    QTimer m_fitRows; // fits the row heights once the columns have settled
};

} // namespace ovantis::gui
