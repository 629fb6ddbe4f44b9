#pragma once
// 导入检验结果: the laboratory's or examination station's file (CSV or XLSX) into the
// examination page of the persons' assessments. The operator chooses the file, checks which
// column is which (remembered per header for every workstation), sees every row with its
// person, its assessment and each value checked, chooses for each row whose values differ from
// entered ones whether to replace them, and imports the whole file in one go.

#include "LabImport.h"
#include "TableFile.h"

#include <QDialog>
#include <QSqlDatabase>

#include <optional>

class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;

namespace ovantis::gui {

class ImportPreviewModel;

class TFrm_drjy : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_drjy(QSqlDatabase db, QWidget* parent = nullptr);
    ~TFrm_drjy() override;

    // Reads the file, offers the mapping and shows the preview; false (after the message) when
    // the file cannot be read.
    bool openFile(const QString& path);
    // The column of the file mapped to target (empty: not imported), and the preview again.
    void mapColumn(int column, const QString& target);
    const import::ImportPlan& plan() const { return m_plan; }
    // Marks every conflict row to replace the entered values, or none.
    void overwriteAll(bool on);
    // A row of the preview: replace its entered values or keep them.
    void setOverwrite(int row, bool on);
    QTableView* preview() const { return m_preview; }
    QTableWidget* mappingTable() const { return m_mapping; }
    QString summaryText() const;

public slots:
    void chooseFileClick();
    void templateClick();
    void importClick();

private:
    void buildMappingTable();
    void replan();
    void updateSummary();
    import::Progress progressFor(const QString& label);

    QSqlDatabase m_db;
    QString m_path;
    std::optional<import::SheetData> m_sheet;
    import::Mapping m_mappingNow;
    import::ImportPlan m_plan;
    QLabel* m_file = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_detail = nullptr;
    QTableWidget* m_mapping = nullptr;
    QTableView* m_preview = nullptr;
    ImportPreviewModel* m_model = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_allOverwrite = nullptr;
    QPushButton* m_allKeep = nullptr;
    bool m_building = false;
};

} // namespace ovantis::gui
