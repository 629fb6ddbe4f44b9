#pragma once
// 统计分析: the statistics of a group of assessments chosen by criteria, as tables of counts and
// percentages with a bar chart, printed or saved as PDF, and the export of the assessments as
// CSV or XLSX (optionally de-identified). Open to every operator.

#include "Statistics.h"

#include <QDialog>
#include <QSqlDatabase>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTableWidget;

namespace ovantis::gui {

class StatsChart;

class TFrm_tjfx : public QDialog
{
    Q_OBJECT
public:
    // Counts, reports and exports read through read (the read-only server when one serves);
    // what must be written first is written through primary.
    TFrm_tjfx(QSqlDatabase primary, QSqlDatabase read, QWidget* parent = nullptr);
    // One connection for both.
    explicit TFrm_tjfx(QSqlDatabase db, QWidget* parent = nullptr) : TFrm_tjfx(db, db, parent) {}

    // The criteria as entered; nothing (after the message) when the age bounds are wrong.
    std::optional<stats::Criteria> criteria();
    const std::optional<stats::Result>& result() const { return m_result; }

    // For tests: where the report templates are (default: reports beside the program).
    void setReportsDir(const QString& dir) { m_reportsDir = dir; }

public slots:
    void Myspb_tjClick();  // count
    void Myspb_dyClick();  // print (preview with its print button)
    void Myspb_pdfClick(); // save as PDF
    void Myspb_dcClick();  // export CSV / XLSX

private:
    void showTable(int index);
    // A progress dialog with Cancel for a long pass; the callback for the stats functions.
    stats::Progress progressFor(const QString& label);

    QSqlDatabase m_primary;
    QSqlDatabase m_db; // the read connection
    QString m_reportsDir;
    QDateEdit *m_from = nullptr, *m_to = nullptr;
    QCheckBox* m_useDates = nullptr;
    QComboBox* m_sex = nullptr;
    QLineEdit *m_ageFrom = nullptr, *m_ageTo = nullptr;
    QComboBox* m_unit = nullptr;
    QRadioButton* m_latest = nullptr;
    QCheckBox* m_deidentify = nullptr;
    QLabel* m_summary = nullptr;
    QListWidget* m_tables = nullptr;
    QTableWidget* m_grid = nullptr;
    StatsChart* m_chart = nullptr;
    std::optional<stats::Result> m_result;
    stats::Criteria m_resultCriteria;
};

} // namespace ovantis::gui
