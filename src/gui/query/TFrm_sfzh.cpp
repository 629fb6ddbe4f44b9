#include "TFrm_sfzh.h"

#include "CheckedFile.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"
#include "widgets/RecordGrid.h"
#include "widgets/ReportPreview.h"
#include "widgets/TMyspeedbutton.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ovantis::gui {

namespace {
const QString kTitle = QStringLiteral("随访召回");
const QString kErrorTitle = QStringLiteral("错误提示");
} // namespace

TFrm_sfzh::TFrm_sfzh(QSqlDatabase db, QWidget* parent)
    : QDialog(parent), m_db(db),
      m_reportsDir(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("reports")))
{
    setObjectName(QStringLiteral("Frm_sfzh"));
    setWindowTitle(kTitle);
    resize(1100, 600);

    m_months = new QSpinBox(this);
    m_months->setObjectName(QStringLiteral("Spin_yues"));
    m_months->setRange(1, 120);
    m_months->setValue(12);
    m_months->setSuffix(QStringLiteral(" 个月"));
    auto* find = new TMyspeedbutton(this);
    find->setObjectName(QStringLiteral("Myspb_cx"));
    find->setText(QStringLiteral("&F 查询"));
    auto* print = new TMyspeedbutton(this);
    print->setObjectName(QStringLiteral("Myspb_dy"));
    print->setText(QStringLiteral("&P 打印"));
    auto* save = new TMyspeedbutton(this);
    save->setObjectName(QStringLiteral("Myspb_dc"));
    save->setText(QStringLiteral("&E 导出CSV"));
    auto* close = new TMyspeedbutton(this);
    close->setObjectName(QStringLiteral("Myspb_gb"));
    close->setText(QStringLiteral("&C 关闭"));
    for (TMyspeedbutton* b : {find, print, save, close})
        b->setFixedSize(90, 28);
    connect(find, &TMyspeedbutton::clicked, this, &TFrm_sfzh::Myspb_cxClick);
    connect(print, &TMyspeedbutton::clicked, this, &TFrm_sfzh::Myspb_dyClick);
    connect(save, &TMyspeedbutton::clicked, this, &TFrm_sfzh::Myspb_dcClick);
    connect(close, &TMyspeedbutton::clicked, this, &QDialog::reject);

    auto* criteria = new QHBoxLayout;
    criteria->addWidget(new QLabel(QStringLiteral("最近一次评估距今已满"), this));
    criteria->addWidget(m_months);
    criteria->addWidget(new QLabel(QStringLiteral("的人员"), this));
    criteria->addStretch();
    criteria->addWidget(find);

    m_grid = newItemGrid(this, QStringLiteral("Grid_sfzh"),
                         {QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("性别"),
                          QStringLiteral("年龄"), QStringLiteral("联系电话"),
                          QStringLiteral("通讯地址"), QStringLiteral("电子邮件"),
                          QStringLiteral("工作单位"), QStringLiteral("最近评估"),
                          QStringLiteral("月数"), QStringLiteral("主要发现")});
    m_grid->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {70, 60, 40, 40, 100, 150, 120, 110, 85, 45};
    for (int c = 0; c < int(std::size(widths)); ++c)
        m_grid->setColumnWidth(c, widths[c]);
    // The findings are often longer than their column: every cell wraps and each row is as
    // high as its text, again whenever the window (and with it the last column) changes width.
    m_grid->setWordWrap(true);
    m_grid->setTextElideMode(Qt::ElideNone);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { m_fitRows.start(); });
    m_fitRows.setSingleShot(true);
    m_fitRows.setInterval(0);
    connect(&m_fitRows, &QTimer::timeout, m_grid, &QTableWidget::resizeRowsToContents);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("Lab_count"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_count);
    bottom->addStretch();
    bottom->addWidget(print);
    bottom->addWidget(save);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(criteria);
    layout->addWidget(m_grid);
    layout->addLayout(bottom);
}

QDate TFrm_sfzh::today() const
{
    return m_today.isValid() ? m_today : QDate::currentDate();
}

void TFrm_sfzh::Myspb_cxClick()
{
    QString error;
    const int months = m_months->value();
    const auto rows = stats::recallList(m_db, months, today(), &error);
    if (!rows) {
        qWarning("recall list: %s", qPrintable(error));
        MessageBox::error(this, kErrorTitle, QStringLiteral("查询不成功!\n") + error);
        return;
    }
    m_rows = *rows;
    m_listedMonths = months;
    m_listed = true;
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        const stats::RecallRow& row = m_rows.at(r);
        const QStringList cells{row.bianh,
                                row.xingm,
                                row.xingb,
                                row.nianl.isNull() ? QString() : row.nianl.toString(),
                                row.lianxfs,
                                row.tongxdz,
                                row.youj,
                                row.gongzdw,
                                row.lastDate.isValid()
                                    ? row.lastDate.toString(QStringLiteral("yyyy-MM-dd"))
                                    : QString(),
                                QString::number(row.months),
                                row.findings};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            item->setToolTip(cells.at(c));
            m_grid->setItem(r, c, item);
        }
    }
    m_grid->resizeRowsToContents();
    m_count->setText(
        QStringLiteral("最近一次评估在 %1 或更早：共 %2 人")
            .arg(stats::recallCutoff(today(), months).toString(QStringLiteral("yyyy-MM-dd")))
            .arg(m_rows.size()));
}

void TFrm_sfzh::Myspb_dyClick()
{
    if (!m_listed) {
        MessageBox::information(this, kTitle, QStringLiteral("请先查询。"));
        return;
    }
    QString error;
    std::shared_ptr<report::Report> rep =
        stats::composeRecallReport(m_db, m_rows, m_listedMonths, today(), m_reportsDir, &error);
    if (!rep) {
        MessageBox::error(this, kErrorTitle, error);
        return;
    }
    ReportPreview::showInWindow(this, QStringLiteral("TFrm_sfzh_preview"),
                                QStringLiteral("随访召回名单"), QSize(1000, 680), rep);
}

void TFrm_sfzh::Myspb_dcClick()
{
    if (m_rows.isEmpty()) {
        MessageBox::information(this, kTitle, QStringLiteral("名单是空的，没有可导出的人员。"));
        return;
    }
    const QString file = FileDialog::saveFile(
        this, QStringLiteral("导出随访召回名单"),
        QStringLiteral("随访召回-%1.csv").arg(today().toString(QStringLiteral("yyyyMMdd"))),
        QStringLiteral("CSV 文件 (*.csv)"));
    if (file.isEmpty())
        return;
    QString error;
    if (!writeFileChecked(file, stats::recallCsv(m_rows), &error)) {
        MessageBox::error(this, kErrorTitle, QStringLiteral("导出不成功!\n") + error);
        return;
    }
    MessageBox::information(this, kTitle, QStringLiteral("已导出 %1 人。").arg(m_rows.size()));
}

} // namespace ovantis::gui
