#include "TFrm_drjy.h"

#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace ovantis::gui {

using import::CellValue;
using import::PlanRow;
using import::RowStatus;

namespace {

const QString kTitle = QStringLiteral("导入检验结果");
const QString kFileFilter =
    QStringLiteral("检验结果 (*.csv *.xlsx *.txt);;CSV 文件 (*.csv *.txt);;XLSX 文件 (*.xlsx)");

QString shown(const QVariant& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? QString::number(d, 'g', 15) : v.toString();
}

} // namespace

// The preview: a row of the file per line, its person and assessment, each value as it would
// be stored (entered → file where they differ), and why a row or value is refused.
class ImportPreviewModel : public QAbstractTableModel
{
public:
    enum Column
    {
        Line,
        Key,
        Name,
        Assessment,
        Status,
        Overwrite,
        FirstValue
    };

    explicit ImportPreviewModel(QObject* parent) : QAbstractTableModel(parent) {}

    void setPlan(import::ImportPlan* plan)
    {
        beginResetModel();
        m_plan = plan;
        m_columns.clear();
        if (m_plan)
            for (const import::ImportField& f : import::importFields())
                if (m_plan->mapping.values().contains(f.column))
                    m_columns << f.column;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() || !m_plan ? 0 : int(m_plan->rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : FirstValue + int(m_columns.size()) + 1;
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, o, role);
        static const QStringList fixed{QStringLiteral("行"),   QStringLiteral("编号/身份证号"),
                                       QStringLiteral("姓名"), QStringLiteral("评估"),
                                       QStringLiteral("状态"), QStringLiteral("覆盖")};
        if (section < FirstValue)
            return fixed.at(section);
        const int v = section - FirstValue;
        if (v < m_columns.size()) {
            const import::ImportField* f = import::importField(m_columns.at(v));
            return f->unit.isEmpty() ? f->caption
                                     : QStringLiteral("%1(%2)").arg(f->caption, f->unit);
        }
        return QStringLiteral("说明");
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.column() == Overwrite && row(index).status == RowStatus::Conflict)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!m_plan || !index.isValid())
            return {};
        const PlanRow& r = row(index);
        const int c = index.column();
        if (c >= FirstValue && c < FirstValue + m_columns.size())
            return valueData(r, m_columns.at(c - FirstValue), role);
        if (role == Qt::CheckStateRole && c == Overwrite && r.status == RowStatus::Conflict)
            return r.overwrite ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::ForegroundRole && c == Status && r.refused())
            return QColor(0xB0, 0x00, 0x20);
        if (role == Qt::BackgroundRole && r.refused())
            return QColor(0xFB, 0xE9, 0xEB);
        if (role == Qt::ToolTipRole && c > FirstValue + m_columns.size() - 1)
            return r.message;
        if (role != Qt::DisplayRole)
            return {};
        switch (c) {
        case Line:
            return r.line;
        case Key:
            return r.key;
        case Name:
            return r.name;
        case Assessment:
            return r.openState;
        case Status:
            if (r.status == RowStatus::Conflict)
                return r.overwrite ? QStringLiteral("替换已录入值")
                                   : QStringLiteral("保留已录入值");
            return import::statusText(r.status);
        case Overwrite:
            return {};
        default:
            return r.message;
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!m_plan || role != Qt::CheckStateRole || index.column() != Overwrite)
            return false;
        PlanRow& r = m_plan->rows[index.row()];
        if (r.status != RowStatus::Conflict)
            return false;
        r.overwrite = value.toInt() == Qt::Checked;
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
        return true;
    }

    void rowsChanged()
    {
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }

private:
    const PlanRow& row(const QModelIndex& index) const { return m_plan->rows.at(index.row()); }

    static QVariant valueData(const PlanRow& r, const QString& column, int role)
    {
        const CellValue* v = nullptr;
        for (const CellValue& c : r.values)
            if (c.column == column)
                v = &c;
        if (!v)
            return {};
        const bool refused = !v->problem.isEmpty();
        switch (role) {
        case Qt::DisplayRole:
            if (refused)
                return v->text;
            if (v->differs)
                return QStringLiteral("%1 → %2").arg(shown(v->stored), shown(v->value));
            return shown(v->value);
        case Qt::ToolTipRole:
            if (refused)
                return v->problem;
            if (v->differs)
                return QStringLiteral("已录入 %1,文件为 %2").arg(shown(v->stored), shown(v->value));
            return {};
        case Qt::BackgroundRole:
            if (refused)
                return QColor(0xF4, 0xB6, 0xBE);
            if (v->differs)
                return r.overwrite ? QColor(0xFF, 0xE0, 0x99) : QColor(0xFF, 0xF4, 0xCC);
            return {};
        default:
            return {};
        }
    }

    import::ImportPlan* m_plan = nullptr;
    QStringList m_columns;
};

TFrm_drjy::TFrm_drjy(QSqlDatabase db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("Frm_drjy"));
    setWindowTitle(kTitle);
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(1240, 660);

    auto* top = new QHBoxLayout;
    auto* choose = new QPushButton(QStringLiteral("选择文件…"), this);
    choose->setObjectName(QStringLiteral("Btn_file"));
    auto* blank = new QPushButton(QStringLiteral("空白模板…"), this);
    blank->setObjectName(QStringLiteral("Btn_template"));
    blank->setToolTip(
        QStringLiteral("保存一份列名与本程序一致的空白表格(CSV 或 XLSX),交检验科填写"));
    m_file = new QLabel(QStringLiteral("请选择检验科或体检站导出的 CSV 或 XLSX 文件。"), this);
    m_file->setObjectName(QStringLiteral("Lab_file"));
    m_file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(choose);
    top->addWidget(m_file, 1);
    top->addWidget(blank);
    connect(choose, &QPushButton::clicked, this, &TFrm_drjy::chooseFileClick);
    connect(blank, &QPushButton::clicked, this, &TFrm_drjy::templateClick);

    m_mapping = new QTableWidget(0, 2, this);
    m_mapping->setObjectName(QStringLiteral("Grid_mapping"));
    m_mapping->setHorizontalHeaderLabels(
        {QStringLiteral("文件中的列"), QStringLiteral("对应项目")});
    m_mapping->verticalHeader()->hide();
    m_mapping->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Wide enough for the longest caption in the boxes (高密度脂蛋白).
    m_mapping->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    m_mapping->setColumnWidth(1, 150);
    m_mapping->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_mapping->setSelectionMode(QAbstractItemView::NoSelection);

    m_preview = new QTableView(this);
    m_preview->setObjectName(QStringLiteral("Grid_preview"));
    m_model = new ImportPreviewModel(this);
    m_preview->setModel(m_model);
    m_preview->verticalHeader()->hide();
    m_preview->verticalHeader()->setDefaultSectionSize(22);
    m_preview->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_preview->horizontalHeader()->setStretchLastSection(true);
    m_preview->setWordWrap(false);

    auto* split = new QSplitter(this);
    split->addWidget(m_mapping);
    split->addWidget(m_preview);
    split->setStretchFactor(1, 1);
    split->setSizes({330, 910});

    // The whole reason of the row the operator is on (the 说明 column is often cut).
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("Lab_detail"));
    m_detail->setWordWrap(true);
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    connect(m_preview->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                const bool valid = current.isValid() && current.row() < m_plan.rows.size();
                const PlanRow* r = valid ? &m_plan.rows.at(current.row()) : nullptr;
                m_detail->setText(r && !r->message.isEmpty()
                                      ? QStringLiteral("第%1行:%2").arg(r->line).arg(r->message)
                                      : QString());
            });

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("Lab_summary"));
    m_summary->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    m_allOverwrite = new QPushButton(QStringLiteral("全部替换"), this);
    m_allOverwrite->setObjectName(QStringLiteral("Btn_allOverwrite"));
    m_allOverwrite->setToolTip(QStringLiteral("与已录入值不同的行,都用文件中的值替换"));
    m_allKeep = new QPushButton(QStringLiteral("全部保留"), this);
    m_allKeep->setObjectName(QStringLiteral("Btn_allKeep"));
    m_allKeep->setToolTip(QStringLiteral("与已录入值不同的行,都保留已录入的值(其余数值照常导入)"));
    m_import = new QPushButton(QStringLiteral("导入"), this);
    m_import->setObjectName(QStringLiteral("Btn_import"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("Btn_close"));
    buttons->addWidget(m_allOverwrite);
    buttons->addWidget(m_allKeep);
    buttons->addStretch();
    buttons->addWidget(m_import);
    buttons->addWidget(close);
    connect(m_allOverwrite, &QPushButton::clicked, this, [this] { overwriteAll(true); });
    connect(m_allKeep, &QPushButton::clicked, this, [this] { overwriteAll(false); });
    connect(m_import, &QPushButton::clicked, this, &TFrm_drjy::importClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { updateSummary(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addWidget(m_detail);
    layout->addWidget(m_summary);
    layout->addLayout(buttons);
    updateSummary();
}

TFrm_drjy::~TFrm_drjy() = default;

import::Progress TFrm_drjy::progressFor(const QString& label){
    auto dialog = std::make_shared<QProgressDialog>(label, QStringLiteral("取消"), 0, 100, this);
dialog->setObjectName(QStringLiteral("ProgressDialog"));
dialog->setWindowTitle(kTitle);
dialog->setWindowModality(Qt::WindowModal);
dialog->setMinimumDuration(500);
return [dialog](int done, int total) {
    dialog->setMaximum(std::max(total, 1));
    dialog->setValue(std::min(done, total));
    QCoreApplication::processEvents();
    if (done >= total)
        dialog->reset();
    return !dialog->wasCanceled();
};
} // namespace ovantis::gui

void TFrm_drjy::chooseFileClick()
{
    const QString path =
        FileDialog::openFile(this, QStringLiteral("选择检验结果文件"), kFileFilter);
    if (!path.isEmpty())
        openFile(path);
}

void TFrm_drjy::templateClick()
{
    const QString path = FileDialog::saveFile(
        this, QStringLiteral("保存空白模板"), QStringLiteral("检验结果模板.xlsx"),
        QStringLiteral("XLSX 文件 (*.xlsx);;CSV 文件 (*.csv)"));
    if (path.isEmpty())
        return;
    QString error;
    if (import::writeTemplate(path, import::templateHeader(), &error))
        MessageBox::information(this, kTitle, QStringLiteral("空白模板已保存到 %1。").arg(path));
    else
        MessageBox::error(this, kTitle, error);
}

bool TFrm_drjy::openFile(const QString& path)
{
    QString error;
    auto sheet = import::readTableFile(path, &error);
    if (!sheet) {
        MessageBox::error(this, kTitle, error);
        return false;
    }
    m_path = path;
    m_sheet = std::move(sheet);
    m_file->setText(QStringLiteral("%1(%2,%3 行)")
                        .arg(QFileInfo(path).fileName(), m_sheet->encoding)
                        .arg(m_sheet->rows.size()));
    m_file->setToolTip(path);
    // The mapping the centre used for this header before, else the columns that name
    // themselves.
    std::optional<import::Mapping> stored;
    if (!import::storedMapping(m_db, m_sheet->header, &stored, &error))
        MessageBox::error(this, kTitle, QStringLiteral("读取保存的列对应关系失败:%1").arg(error));
    m_mappingNow = stored ? *stored : import::automaticMapping(m_sheet->header);
    buildMappingTable();
    replan();
    return true;
}

void TFrm_drjy::buildMappingTable()
{
    m_building = true;
    m_mapping->setRowCount(0);
    if (m_sheet) {
        QStringList targets{QString(), import::kTargetRecordNumber, import::kTargetIdentityNumber};
        for (const import::ImportField& f : import::importFields())
            targets << f.column;
        m_mapping->setRowCount(int(m_sheet->header.size()));
        for (int i = 0; i < m_sheet->header.size(); ++i) {
            auto* name = new QTableWidgetItem(m_sheet->header.at(i));
            name->setToolTip(m_sheet->rows.isEmpty()
                                 ? QString()
                                 : QStringLiteral("第一行:%1").arg(m_sheet->rows.first().value(i)));
            m_mapping->setItem(i, 0, name);
            auto* box = new QComboBox(m_mapping);
            box->setObjectName(QStringLiteral("Cmb_map%1").arg(i));
            for (const QString& t : targets)
                box->addItem(t.isEmpty() ? QStringLiteral("(不导入)") : import::targetCaption(t),
                             t);
            box->setCurrentIndex(std::max(0, int(targets.indexOf(m_mappingNow.value(i)))));
            connect(box, &QComboBox::currentIndexChanged, this, [this, i, box] {
                if (!m_building)
                    mapColumn(i, box->currentData().toString());
            });
            m_mapping->setCellWidget(i, 1, box);
        }
    }
    m_building = false;
}

void TFrm_drjy::mapColumn(int column, const QString& target)
{
    if (target.isEmpty()) {
        m_mappingNow.remove(column);
    } else {
        // A target takes one column: the one it had before gives it up.
        for (auto it = m_mappingNow.begin(); it != m_mappingNow.end();)
            it = it.value() == target && it.key() != column ? m_mappingNow.erase(it) : ++it;
        m_mappingNow.insert(column, target);
    }
    // The boxes show the mapping as it now is (the box that gave its target up says so).
    m_building = true;
    for (int i = 0; i < m_mapping->rowCount(); ++i)
        if (auto* box = qobject_cast<QComboBox*>(m_mapping->cellWidget(i, 1)))
            box->setCurrentIndex(std::max(0, box->findData(m_mappingNow.value(i))));
    m_building = false;
    replan();
}

void TFrm_drjy::replan()
{
    import::ImportPlan plan;
    plan.fileName = QFileInfo(m_path).fileName();
    plan.header = m_sheet ? m_sheet->header : QStringList();
    plan.mapping = m_mappingNow;
    if (m_sheet && import::mappingProblem(m_mappingNow).isEmpty()) {
        QString error;
        const bool planned =
            import::planImport(m_db, *m_sheet, m_mappingNow, &plan, &error,
                               progressFor(QStringLiteral("正在核对文件中的数值…")));
        if (!planned) {
            plan.rows.clear();
            if (!error.isEmpty() && error != QStringLiteral("已取消。"))
                MessageBox::error(this, kTitle, QStringLiteral("核对失败:%1").arg(error));
        }
    }
    m_model->setPlan(nullptr);
    m_detail->clear();
    m_plan = std::move(plan);
    m_model->setPlan(&m_plan);
    m_preview->resizeColumnsToContents();
    for (int c = 0; c < m_model->columnCount() - 1; ++c)
        m_preview->setColumnWidth(c, std::min(m_preview->columnWidth(c), 180));
    updateSummary();
}

QString TFrm_drjy::summaryText() const
{
    return m_summary->text();
}

void TFrm_drjy::updateSummary()
{
    if (!m_sheet) {
        m_summary->setText(QStringLiteral("请先选择文件。"));
        m_import->setEnabled(false);
        m_allOverwrite->setEnabled(false);
        m_allKeep->setEnabled(false);
        return;
    }
    if (const QString problem = import::mappingProblem(m_mappingNow); !problem.isEmpty()) {
        m_summary->setText(problem + QStringLiteral("(在左边“对应项目”中指定)"));
        m_import->setEnabled(false);
        m_allOverwrite->setEnabled(false);
        m_allKeep->setEnabled(false);
        return;
    }
    int writes = 0, replaced = 0;
    for (const PlanRow& r : m_plan.rows) {
        writes += r.writes() ? 1 : 0;
        replaced += r.status == RowStatus::Conflict && r.overwrite ? 1 : 0;
    }
    const int conflicts = m_plan.count(RowStatus::Conflict);
    QString text = QStringLiteral("共 %1 行:将导入 %2 行").arg(m_plan.rows.size()).arg(writes);
    if (conflicts > 0)
        text += QStringLiteral(";%1 行与已录入值不同(替换 %2 行,其余保留已录入值,"
                               "在“覆盖”列选择)")
                    .arg(conflicts)
                    .arg(replaced);
    if (const int same = m_plan.count(RowStatus::Unchanged); same > 0)
        text += QStringLiteral(";%1 行没有新数值").arg(same);
    if (const int refused = m_plan.refusedCount(); refused > 0)
        text += QStringLiteral(";%1 行不能导入(见“说明”列)").arg(refused);
    m_summary->setText(text + QStringLiteral("。"));
    m_import->setEnabled(writes > 0);
    m_allOverwrite->setEnabled(conflicts > 0);
    m_allKeep->setEnabled(conflicts > 0);
}

void TFrm_drjy::overwriteAll(bool on)
{
    for (PlanRow& r : m_plan.rows)
        if (r.status == RowStatus::Conflict)
            r.overwrite = on;
    m_model->rowsChanged();
    updateSummary();
}

void TFrm_drjy::setOverwrite(int row, bool on)
{
    m_model->setData(m_model->index(row, ImportPreviewModel::Overwrite),
                     on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void TFrm_drjy::importClick()
{
    if (!m_sheet || m_plan.rows.isEmpty())
        return;
    import::ImportOptions options;
    if (const int refused = m_plan.refusedCount(); refused > 0) {
        int writes = 0;
        for (const PlanRow& r : m_plan.rows)
            writes += r.writes() ? 1 : 0;
        if (!MessageBox::question(this, kTitle,
                                  QStringLiteral("有 %1 行不能导入(见“说明”列),将被跳过。\n"
                                                 "是否导入其余 %2 行?")
                                      .arg(refused)
                                      .arg(writes)))
            return;
        options.skipRefused = true;
    }
    import::ImportOutcome outcome;
    QString error;
    const import::ImportResult result = import::applyImport(
        m_db, m_plan, options, &outcome, &error, progressFor(QStringLiteral("正在导入…")));
    switch (result) {
    case import::ImportResult::Imported:
        MessageBox::information(this, kTitle,
                                QStringLiteral("已导入 %1 份评估(其中新建 %2 份),共 %3 个数值。")
                                    .arg(outcome.changed)
                                    .arg(outcome.created)
                                    .arg(outcome.values));
        break;
    case import::ImportResult::Cancelled:
        MessageBox::information(this, kTitle, error);
        return;
    case import::ImportResult::Outdated:
    case import::ImportResult::Nothing:
        MessageBox::information(this, kTitle, error);
        break;
    case import::ImportResult::Refused:
    case import::ImportResult::Failed:
        MessageBox::error(this, kTitle, QStringLiteral("导入失败,没有写入任何数据:%1").arg(error));
        return;
    }
    // What the database holds now: imported rows show as having no new values.
    replan();
}

} // namespace ovantis::gui
