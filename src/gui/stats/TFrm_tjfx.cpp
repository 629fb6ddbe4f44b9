/*
 * Computes statistics on assessments from the chosen criteria: dates, sex, age range, work unit,
 * and latest or all assessments. The resulting tables are listed on the left, and the chosen one
 * is shown as a grid of counts with percentages above a bar chart. The dialog can also print or
 * save the result as PDF, or export the assessments. It uses two connections: m_primary, where
 * stored results are refreshed and the pseudonym secret is made, and m_db, which may be a standby
 * and is used for reading. Print and PDF reuse the last result with the criteria it was computed
 * with, while export reads the criteria fields again. Each long step gets its own progress dialog
 * from progressFor.
 */
#include "TFrm_tjfx.h"

#include "Export.h"
#include "Persons.h"
#include "Standby.h"
#include "StatsReport.h"
#include "StoredResults.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"
#include "widgets/RecordGrid.h"
#include "widgets/ReportPreview.h"
#include "widgets/TMyspeedbutton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressDialog>
#include <QRadioButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace ovantis::gui {

static const QString kTitle = QStringLiteral("提示信息");
static const QString kErrorTitle = QStringLiteral("错误提示");

// Bars of one table: the share of each category in the total, in per cent.
class StatsChart : public QWidget
{
public:
    explicit StatsChart(QWidget* parent) : QWidget(parent) { setMinimumHeight(180); }
    void setBars(const QString& title, const QStringList& labels, const QList<double>& values)
    {
        m_title = title;
        m_labels = labels;
        m_values = values;
        // Only schedules a repaint; the drawing happens in paintEvent.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        const QFontMetrics fm(font());
        p.drawText(QRect(0, 4, width(), fm.height()), Qt::AlignCenter, m_title);
        if (m_values.isEmpty())
            return;
        // Leaves 40 pixels on the left for the axis labels. Example: a width of 600 with 4 bars
        // gives slots of (590 − 40) / 4 = 137.5 pixels.
        const int left = 40, right = width() - 10;
        const double slot = double(right - left) / m_values.size();
        // Each caption wraps within its bar's slot; the plot leaves room for the longest, so
        // that a caption such as "血脂异常(任一项)" shows whole on a narrow slot.
        const int captionFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
        int captionHeight = fm.height();
        for (const QString& label : m_labels)
            captionHeight = std::max(
                captionHeight,
                fm.boundingRect(QRect(0, 0, int(slot), 10000), captionFlags, label).height());
        // Two text lines are kept above the plot for the title, and the tallest wrapped caption
        // plus 8 pixels is kept below it.
        const int top = 8 + fm.height() * 2, bottom = height() - captionHeight - 8;
        if (bottom - top < fm.height())
            return; // no room for bars under such captions
        p.setPen(QColor(0x99, 0x99, 0x99));
        // Draws grid lines with labels at 0, 25, 50, 75 and 100 per cent.
        for (int pc = 0; pc <= 100; pc += 25) {
            const int y = bottom - (bottom - top) * pc / 100;
            p.drawLine(left, y, right, y);
            p.drawText(QRect(0, y - fm.height() / 2, left - 4, fm.height()),
                       Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1%").arg(pc));
        }
        for (int i = 0; i < m_values.size(); ++i) {
            // Example: with a 200-pixel plot, a value of 37.5 gives a 75-pixel bar, and 120 is
            // clamped to 100 and gives 200.
            const int h = int((bottom - top) * qBound(0.0, m_values.at(i), 100.0) / 100.0);
            // Each bar takes the middle 60% of its slot, leaving 20% on each side.
            const QRectF bar(left + slot * i + slot * 0.2, bottom - h, slot * 0.6, h);
            p.fillRect(bar, QColor(0x3b, 0x7d, 0xd8));
            p.setPen(Qt::black);
            // The value is centred over the whole slot, just above the top of the bar.
            p.drawText(
                QRectF(bar.left() - slot * 0.2, bar.top() - fm.height() - 2, slot, fm.height()),
                Qt::AlignCenter, QString::number(m_values.at(i), 'f', 1));
            p.drawText(QRectF(left + slot * i, bottom + 4, int(slot), captionHeight), captionFlags,
                       m_labels.at(i));
        }
    }

private:
    QString m_title;
    QStringList m_labels;
    QList<double> m_values;
};

// The reports folder is fixed to <program folder>/reports.
TFrm_tjfx::TFrm_tjfx(QSqlDatabase primary, QSqlDatabase read, QWidget* parent)
    : QDialog(parent), m_primary(primary), m_db(read),
      m_reportsDir(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("reports")))
{
    setObjectName(QStringLiteral("TFrm_tjfx"));
    setWindowTitle(QStringLiteral("统计分析"));
    // The dialog is deleted once it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 660);
    setStyleSheet(QStringLiteral("QDialog#TFrm_tjfx { background: #eaf5e4; }"));

    auto* criteria = new QGroupBox(QStringLiteral("统计条件"), this);
    auto* g = new QGridLayout(criteria);
    m_useDates = new QCheckBox(QStringLiteral("选择日期"), criteria);
    m_useDates->setObjectName(QStringLiteral("ChB_rq"));
    // The default range runs from a year ago to today; it is used only while 选择日期 is checked.
    m_from = new QDateEdit(QDate::currentDate().addYears(-1), criteria);
    m_to = new QDateEdit(QDate::currentDate(), criteria);
    for (QDateEdit* d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    m_from->setObjectName(QStringLiteral("DTP_q"));
    m_to->setObjectName(QStringLiteral("DTP_z"));
    m_sex = new QComboBox(criteria);
    m_sex->setObjectName(QStringLiteral("CB_xb"));
    m_sex->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    m_ageFrom = new QLineEdit(criteria);
    m_ageTo = new QLineEdit(criteria);
    m_ageFrom->setObjectName(QStringLiteral("Edt_nl_q"));
    m_ageTo->setObjectName(QStringLiteral("Edt_nl_z"));
    // Ages are limited to 3 characters here; stats::buildFilter checks their values.
    m_ageFrom->setMaxLength(3);
    m_ageTo->setMaxLength(3);
    m_ageFrom->setFixedWidth(48);
    m_ageTo->setFixedWidth(48);
    m_unit = new QComboBox(criteria);
    m_unit->setObjectName(QStringLiteral("CB_dw"));
    m_unit->setEditable(true);
    m_unit->setMinimumWidth(200);
    // An empty first item comes before the work units read from m_db.
    m_unit->addItem(QString());
    m_unit->addItems(records::workUnits(m_db));
    m_latest = new QRadioButton(QStringLiteral("每人最近一次评估"), criteria);
    m_latest->setObjectName(QStringLiteral("RB_zj"));
    auto* every = new QRadioButton(QStringLiteral("全部评估"), criteria);
    every->setObjectName(QStringLiteral("RB_qb"));
    m_latest->setChecked(true);

    auto label = [criteria](const QString& t) { return new QLabel(t, criteria); };
    auto* dates = new QHBoxLayout;
    dates->addWidget(m_from);
    dates->addWidget(label(QStringLiteral("至")));
    dates->addWidget(m_to);
    dates->addWidget(m_useDates);
    dates->addStretch();
    auto* ages = new QHBoxLayout;
    ages->addWidget(m_ageFrom);
    ages->addWidget(label(QStringLiteral("至")));
    ages->addWidget(m_ageTo);
    ages->addStretch();
    auto* which = new QHBoxLayout;
    which->addWidget(m_latest);
    which->addWidget(every);
    which->addStretch();
    g->addWidget(label(QStringLiteral("评估时间:")), 0, 0);
    g->addLayout(dates, 0, 1);
    g->addWidget(label(QStringLiteral("性别:")), 0, 2);
    g->addWidget(m_sex, 0, 3);
    g->addWidget(label(QStringLiteral("年龄范围:")), 1, 0);
    g->addLayout(ages, 1, 1);
    g->addWidget(label(QStringLiteral("工作单位:")), 1, 2);
    g->addWidget(m_unit, 1, 3);
    g->addWidget(label(QStringLiteral("统计对象:")), 2, 0);
    g->addLayout(which, 2, 1);

    // Makes a button of the common size and connects its click to the given member function.
    auto button = [this](const char* name, const QString& caption, void (TFrm_tjfx::*slot)()) {
        auto* b = new TMyspeedbutton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setMinimumSize(96, 28);
        connect(b, &TMyspeedbutton::clicked, this, slot);
        return b;
    };
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button("Myspb_tj", QStringLiteral("&F 统计"), &TFrm_tjfx::Myspb_tjClick));
    buttons->addWidget(button("Myspb_dy", QStringLiteral("&P 打印"), &TFrm_tjfx::Myspb_dyClick));
    buttons->addWidget(
        button("Myspb_pdf", QStringLiteral("&S 保存PDF"), &TFrm_tjfx::Myspb_pdfClick));
    buttons->addSpacing(24);
    buttons->addWidget(
        button("Myspb_dc", QStringLiteral("&E 导出数据"), &TFrm_tjfx::Myspb_dcClick));
    m_deidentify = new QCheckBox(QStringLiteral("去标识"), this);
    m_deidentify->setObjectName(QStringLiteral("ChB_qbs"));
    m_deidentify->setToolTip(
        QStringLiteral("导出时不含姓名、身份证号、地址、电话和照片，编号以假名代替"));
    buttons->addWidget(m_deidentify);
    buttons->addStretch();
    auto* close = new TMyspeedbutton(this);
    close->setObjectName(QStringLiteral("Myspb_gb"));
    close->setText(QStringLiteral("&C 关闭"));
    close->setMinimumSize(96, 28);
    connect(close, &TMyspeedbutton::clicked, this, &QDialog::close);
    buttons->addWidget(close);

    m_summary = new QLabel(QStringLiteral("请选择统计条件，然后按“统计”。"), this);
    m_summary->setObjectName(QStringLiteral("Lab_zs"));
    m_tables = new QListWidget(this);
    m_tables->setObjectName(QStringLiteral("LB_xm"));
    m_tables->setFixedWidth(200);
    m_grid = newItemGrid(this, QStringLiteral("Grid_tj"));
    m_chart = new StatsChart(this);
    m_chart->setObjectName(QStringLiteral("Chart_tj"));
    auto* right = new QSplitter(Qt::Vertical, this);
    right->addWidget(m_grid);
    right->addWidget(m_chart);
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 2);
    auto* body = new QHBoxLayout;
    body->addWidget(m_tables);
    body->addWidget(right, 1);
    // Choosing a row in the list shows that table; Myspb_tjClick's setCurrentRow(0) shows the
    // first table through this connection.
    connect(m_tables, &QListWidget::currentRowChanged, this, &TFrm_tjfx::showTable);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(criteria);
    layout->addLayout(buttons);
    layout->addWidget(m_summary);
    layout->addLayout(body, 1);
}

std::optional<stats::Criteria> TFrm_tjfx::criteria()
{
    stats::Criteria c;
    // Dates go into the criteria only while the checkbox is checked; otherwise from and to are
    // left as the defaults of stats::Criteria.
    if (m_useDates->isChecked()) {
        c.from = m_from->date();
        c.to = m_to->date();
    }
    c.sex = m_sex->currentText();
    c.ageFrom = m_ageFrom->text();
    c.ageTo = m_ageTo->text();
    c.workUnit = m_unit->currentText();
    c.latestOnly = m_latest->isChecked();
    QString error;
    // On a failed check both age fields are cleared and focus goes to the first, whichever
    // criterion was at fault.
    if (!stats::buildFilter(c, &error)) {
        MessageBox::error(this, kErrorTitle, error);
        m_ageFrom->clear();
        m_ageTo->clear();
        m_ageFrom->setFocus();
        return std::nullopt;
    }
    return c;
}

stats::Progress TFrm_tjfx::progressFor(const QString& label)
{
    // The callback's copy of the shared_ptr keeps the dialog alive for as long as the callback
    // exists.
    auto dialog = std::make_shared<QProgressDialog>(label, QStringLiteral("取消"), 0, 100, this);
    dialog->setObjectName(QStringLiteral("ProgressDialog"));
    dialog->setWindowTitle(QStringLiteral("统计分析"));
    dialog->setWindowModality(Qt::WindowModal);
    // Steps that finish within 300 ms never show the dialog.
    dialog->setMinimumDuration(300);
    return [dialog](qint64 done, qint64 total) {
        // The maximum is capped at 2^30 so that it fits in an int, and done is capped at total.
        dialog->setMaximum(int(std::min<qint64>(total, 1 << 30)));
        dialog->setValue(int(std::min(done, total)));
        QCoreApplication::processEvents();
        // Reaching the total resets the dialog, which hides it; the callback returns false once
        // the operator has cancelled.
        if (done >= total)
            dialog->reset();
        return !dialog->wasCanceled();
    };
}

void TFrm_tjfx::Myspb_tjClick()
{
    const auto c = criteria();
    if (!c)
        return;
    QString error;
    // Made before the refresh, but used only for computeStatistics.
    const stats::Progress progress = progressFor(QStringLiteral("正在统计…"));
    // The stored results are first brought up to date on the primary (after an upgrade or a
    // changed range this takes a while, so it has its own label); a standby is then given a
    // while to replay them, and one that lags (its replay paused, say) counts what it has.
    {
        // The refresh's progress callback lives only within this block, so its dialog goes when
        // the block ends.
        const stats::RefreshOutcome refreshed = stats::refreshStoredResults(
            m_primary, progressFor(QStringLiteral("正在计算各份评估的结果…")));
        if (refreshed.cancelled) {
            m_summary->setText(QStringLiteral("统计已取消。"));
            return;
        }
        if (!refreshed.ok) {
            MessageBox::error(this, kErrorTitle,
                              QStringLiteral("统计失败：%1").arg(refreshed.error));
            return;
        }
    }
    auto r = stats::computeStatistics(m_db, m_primary, *c, &error, progress);
    if (!r) {
        MessageBox::error(this, kErrorTitle, QStringLiteral("统计失败：%1").arg(error));
        return;
    }
    // A cancelled run leaves the previous result and table list in place.
    if (r->cancelled) {
        m_summary->setText(QStringLiteral("统计已取消。"));
        return;
    }
    m_result = std::move(*r);
    // The criteria are kept with the result, so a later print matches the figures shown even if
    // the fields have since changed.
    m_resultCriteria = *c;
    m_summary->setText(QStringLiteral("符合条件的评估：%1 份（%2）")
                           .arg(m_result->total)
                           .arg(stats::criteriaText(*c)));
    m_tables->clear();
    for (const stats::Table& t : m_result->tables)
        m_tables->addItem(t.title);
    m_tables->setCurrentRow(0);
}

void TFrm_tjfx::showTable(int index)
{
    if (!m_result || index < 0 || index >= m_result->tables.size())
        return;
    const stats::Result& r = *m_result;
    const stats::Table& t = r.tables.at(index);
    // Example header: a column "男" with a total of 120 reads "男\n(120)".
    QStringList headers{QStringLiteral("类别")};
    for (int c = 0; c < r.columns.size(); ++c)
        headers << QStringLiteral("%1\n(%2)").arg(r.columns.at(c)).arg(r.columnTotals.at(c));
    m_grid->clear();
    m_grid->setColumnCount(int(headers.size()));
    m_grid->setRowCount(int(t.categories.size()));
    m_grid->setHorizontalHeaderLabels(headers);
    QList<double> shares;
    for (int i = 0; i < t.categories.size(); ++i) {
        m_grid->setItem(i, 0, new QTableWidgetItem(t.categories.at(i)));
        for (int c = 0; c < r.columns.size(); ++c) {
            // A count of 30 with r.percent of 25.0 reads "30 (25.0%)".
            auto* item = new QTableWidgetItem(QStringLiteral("%1 (%2%)")
                                                  .arg(t.counts.at(i).at(c))
                                                  .arg(r.percent(t, i, c), 0, 'f', 1));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(i, c + 1, item);
        }
        // The chart uses only the percentages of the first column.
        shares << r.percent(t, i, 0);
    }
    m_grid->resizeColumnsToContents();
    m_chart->setBars(t.title + QStringLiteral("（占评估数的%）"), t.categories, shares);
}

void TFrm_tjfx::Myspb_dyClick()
{
    if (!m_result) {
        MessageBox::information(this, kTitle, QStringLiteral("请先统计。"));
        return;
    }
    QString error;
    std::shared_ptr<report::Report> rep =
        stats::composeStatsReport(m_db, *m_result, m_resultCriteria, m_reportsDir, &error);
    if (!rep) {
        MessageBox::error(this, kErrorTitle, error);
        return;
    }
    ReportPreview::showInWindow(this, QStringLiteral("TFrm_tjfx_preview"),
                                QStringLiteral("统计分析报告"), QSize(900, 700), rep);
}

void TFrm_tjfx::Myspb_pdfClick()
{
    if (!m_result) {
        MessageBox::information(this, kTitle, QStringLiteral("请先统计。"));
        return;
    }
    const QString path =
        FileDialog::saveFile(this, QStringLiteral("保存统计报告"), QStringLiteral("统计分析.pdf"),
                             QStringLiteral("PDF 文件 (*.pdf)"));
    // Cancelling the file dialog does nothing.
    if (path.isEmpty())
        return;
    QString error;
    const auto rep =
        stats::composeStatsReport(m_db, *m_result, m_resultCriteria, m_reportsDir, &error);
    // A failure to compose the report and a failure to write the PDF lead to the same message,
    // with error filled by whichever step failed.
    if (!rep || !rep->writePdf(path, &error)) {
        MessageBox::error(this, kErrorTitle, QStringLiteral("保存失败：%1").arg(error));
        return;
    }
    MessageBox::information(this, kTitle, QStringLiteral("统计报告已保存。"));
}

void TFrm_tjfx::Myspb_dcClick()
{
    const auto c = criteria();
    if (!c)
        return;
    const QString path =
        FileDialog::saveFile(this, QStringLiteral("导出评估数据"), QStringLiteral("评估数据.xlsx"),
                             QStringLiteral("Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)"));
    if (path.isEmpty())
        return;
    // Any extension other than .csv or .xlsx stops the export before any data is read.
    if (!stats::exportFormatOf(path)) {
        MessageBox::error(this, kErrorTitle,
                          QStringLiteral("导出文件的扩展名须为 .csv 或 .xlsx。"));
        return;
    }
    // The export takes the results from current stored rows (the rules only for the others):
    // they are brought up to date first, on the primary. Cancel there keeps the rows done and
    // exports with the rules for the rest.
    if (const stats::RefreshOutcome refreshed = stats::refreshStoredResults(
            m_primary, progressFor(QStringLiteral("正在计算各份评估的结果…")));
        !refreshed.ok && !refreshed.cancelled) {
        MessageBox::error(this, kErrorTitle, QStringLiteral("导出失败：%1").arg(refreshed.error));
        return;
    }
    // A standby cannot make the secret of the pseudonyms: the primary makes it the first time,
    // and the standby is waited for until it has it.
    if (m_deidentify->isChecked() && isStandby(m_db)) {
        QString error;
        if (!stats::pseudonymSecret(m_primary, &error) ||
            !waitForReplay(m_primary, m_db, 30000, &error)) {
            MessageBox::error(this, kErrorTitle, QStringLiteral("导出失败：%1").arg(error));
            return;
        }
    }
    const stats::ExportOutcome out = stats::exportAssessments(
        m_db, *c, path, m_deidentify->isChecked(), progressFor(QStringLiteral("正在导出…")));
    // A cancelled export reports that no file was written.
    if (out.cancelled) {
        MessageBox::information(this, kTitle, QStringLiteral("导出已取消，未写入文件。"));
        return;
    }
    if (!out.ok) {
        MessageBox::error(this, kErrorTitle, QStringLiteral("导出失败：%1").arg(out.error));
        return;
    }
    // Reports the number of assessments the export wrote.
    MessageBox::information(this, kTitle, QStringLiteral("已导出 %1 份评估。").arg(out.rows));
}

} // namespace ovantis::gui
