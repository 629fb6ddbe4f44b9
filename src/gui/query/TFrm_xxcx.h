#pragma once
// 信息查询: finds assessments by person criteria and hands a found one on: to the
// questionnaire or the analysis window (through the prompt 信息查询提示), to the person
// modification window, to the record number change (after which the result is read again, as
// its rows show the old number); or deletes it. The main window opens it modally and connects
// the hand-off signals.

#include <QDialog>
#include <QPointer>
#include <QSqlRecord>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace ovantis::records {
class AssessmentResultModel;
struct QueryCriteria;
} // namespace ovantis::records

namespace ovantis {
class TDM;
}

namespace ovantis::gui {

class RecordGrid;
class TFrm_ggbh;
class TFrm_xxcxts;

class TFrm_xxcx : public QDialog
{
    Q_OBJECT
public:
    // The windows it opens (更改编号) use `dm` too, which outlives this window.
    explicit TFrm_xxcx(TDM& dm, QWidget* parent = nullptr);
    ~TFrm_xxcx() override;

    QTabWidget* pages() const { return m_pages; }
    RecordGrid* grid() const { return m_grid; }
    records::AssessmentResultModel* result() const { return m_result; }
    // The current result row; empty when there is no result or no row.
    QSqlRecord currentRow() const;
    TFrm_xxcxts* prompt() const; // while it is open

    void Myspb_cxClick();   // "&F 查询"
    void Myspb_qkClick();   // "&L 清空条件"
    void Myspb_jbxxClick(); // "&B 基本信息"
    void Myspb_scClick();   // "&D 删除信息"
    void Myspb_hkClick();   // "&R 换卡"
    // Double click or Enter on the grid: the prompt, unless it is open.
    void DBGrid1DblClick();

    // Called by the prompt with the operator's choice.
    void viewEntry();
    void viewReport();

signals:
    // "查看录入数据信息": open the assessment in the questionnaire.
    void questionnaireRequested(const QString& bh, qint64 qavoid, const QString& state);
    // "查看数据分析报告": load the assessment in the analysis window.
    void analysisRequested(const QString& bh, qint64 qavoid, const QString& state);
    // "&B 基本信息": the person in the modification window.
    void modifyRequested(const QString& bh);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    records::QueryCriteria criteria() const;
    // Counts the result in the background on a connection of its own; "共 N 条" fills in when
    // the count arrives, unless another search (or none) is shown by then.
    void showCount();
    // Whether any criterion holds something the operator typed or chose.
    bool criteriaTyped() const;
    // Tells the operator in Chinese that the database refused the query; the reason is logged.
    void queryFailed(const QString& reason);
    // Runs the last query again (its criteria, not what the boxes hold now), keeping the order,
    // and selects the row at `at` or the last one.
    void requery(int at);
    void sortBy(const QString& column, Qt::SortOrder order);

    TDM& m_dm;
    QTabWidget* m_pages = nullptr;
    QLineEdit* m_bianh = nullptr;
    QLineEdit* m_xingm = nullptr;
    QComboBox* m_xingb = nullptr;
    QLineEdit* m_ageFrom = nullptr;
    QLineEdit* m_ageTo = nullptr;
    QDateTimeEdit* m_dateFrom = nullptr;
    QDateTimeEdit* m_dateTo = nullptr;
    QCheckBox* m_useDates = nullptr;
    RecordGrid* m_grid = nullptr;
    QLabel* m_count = nullptr;
    records::AssessmentResultModel* m_result = nullptr;
    QPointer<TFrm_xxcxts> m_prompt;
    QPointer<TFrm_ggbh> m_ggbh;
    bool m_shownOnce = false;
    quint64 m_countRequest = 0;   // the count that belongs to the result shown
    int m_selectWhenCounted = -1; // a row beyond the first page, selected once counted
};

} // namespace ovantis::gui
