#include "TFrm_czrz.h"

#include "AuditTrail.h"
#include "CheckedFile.h"
#include "Dialect.h"
#include "TDM.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"
#include "widgets/RecordGrid.h"
#include "widgets/RecordNumberBar.h"
#include "widgets/TMyspeedbutton.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ovantis::gui {

namespace {
const QString kTitle = QStringLiteral("操作日志");
const QString kAll = QStringLiteral("全部");
} // namespace

TFrm_czrz::TFrm_czrz(TDM& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Frm_czrz"));
    setWindowTitle(kTitle);
    resize(1000, 600);

    m_from = new QDateEdit(QDate::currentDate().addMonths(-1), this);
    m_from->setObjectName(QStringLiteral("DateEdt_from"));
    m_to = new QDateEdit(QDate::currentDate(), this);
    m_to->setObjectName(QStringLiteral("DateEdt_to"));
    for (QDateEdit* d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    m_operator = new QComboBox(this);
    m_operator->setObjectName(QStringLiteral("Cmb_czy"));
    m_operator->addItem(kAll);
    QSqlDatabase db = m_dm.ADOConn();
    QString err;
    m_operator->addItems(auditOperators(db, &err));
    auto* number =
        new RecordNumberBar(QStringLiteral("编号"), QStringLiteral("Edt_bianh"), 0, this);
    m_bianh = number->numberBox();

    auto* find = new TMyspeedbutton(this);
    find->setObjectName(QStringLiteral("Myspb_cx"));
    find->setText(QStringLiteral("&F 查询"));
    auto* save = new TMyspeedbutton(this);
    save->setObjectName(QStringLiteral("Myspb_dc"));
    save->setText(QStringLiteral("&E 导出CSV"));
    auto* close = new TMyspeedbutton(this);
    close->setObjectName(QStringLiteral("Myspb_gb"));
    close->setText(QStringLiteral("&C 关闭"));
    for (TMyspeedbutton* b : {find, save, close})
        b->setFixedSize(90, 28);
    connect(find, &TMyspeedbutton::clicked, this, &TFrm_czrz::query);
    connect(save, &TMyspeedbutton::clicked, this, &TFrm_czrz::exportCsv);
    connect(close, &TMyspeedbutton::clicked, this, &QDialog::reject);

    auto* criteria = new QHBoxLayout;
    criteria->addWidget(new QLabel(QStringLiteral("日期从"), this));
    criteria->addWidget(m_from);
    criteria->addWidget(new QLabel(QStringLiteral("到"), this));
    criteria->addWidget(m_to);
    criteria->addSpacing(12);
    criteria->addWidget(new QLabel(QStringLiteral("操作员"), this));
    criteria->addWidget(m_operator);
    criteria->addSpacing(12);
    criteria->addWidget(number);
    criteria->addStretch();
    criteria->addWidget(find);

    m_grid = newItemGrid(this, QStringLiteral("Grid_czrz"),
                         {QStringLiteral("时间"), QStringLiteral("操作员"),
                          QStringLiteral("工作站"), QStringLiteral("操作"), QStringLiteral("编号"),
                          QStringLiteral("评估号"), QStringLiteral("说明")});
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, 150);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("Lab_count"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_count);
    bottom->addStretch();
    bottom->addWidget(save);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(criteria);
    layout->addWidget(m_grid);
    layout->addLayout(bottom);
    query();
}

void TFrm_czrz::query()
{
    if (m_from->date() > m_to->date()) {
        MessageBox::information(this, QStringLiteral("提示"),
                                QStringLiteral("开始日期不能晚于结束日期!"));
        return;
    }
    AuditFilter f;
    f.from = m_from->date();
    f.to = m_to->date();
    f.operatorCode = m_operator->currentIndex() > 0 ? m_operator->currentText() : QString();
    f.bianh = m_bianh->text().trimmed();
    QList<AuditRow> rows;
    QString err;
    QSqlDatabase db = m_dm.ADOConn();
    if (!readAudit(db, f, &rows, &err)) {
        qWarning("audit trail: %s", qPrintable(err));
        MessageBox::error(this, QStringLiteral("错误提示"), QStringLiteral("查询不成功!"));
        return;
    }
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const AuditRow& a = rows.at(r);
        const QStringList cells{dialect::displayDateTime(a.time),
                                a.operatorCode,
                                a.workstation,
                                a.action,
                                a.bianh,
                                a.qavoId.isNull() ? QString() : a.qavoId.toString(),
                                a.description};
        for (int c = 0; c < cells.size(); ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    m_count->setText(QStringLiteral("共 %1 条").arg(rows.size()));
}

void TFrm_czrz::exportCsv()
{
    const QString file =
        FileDialog::saveFile(this, QStringLiteral("导出操作日志"),
                             QStringLiteral("操作日志-%1.csv")
                                 .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))),
                             QStringLiteral("CSV 文件 (*.csv)"));
    if (file.isEmpty())
        return;
    AuditFilter f;
    f.from = m_from->date();
    f.to = m_to->date();
    f.operatorCode = m_operator->currentIndex() > 0 ? m_operator->currentText() : QString();
    f.bianh = m_bianh->text().trimmed();
    f.limit = 1000000;
    QList<AuditRow> rows;
    QString err;
    QSqlDatabase db = m_dm.ADOConn();
    if (!readAudit(db, f, &rows, &err) || !writeFileChecked(file, auditCsv(rows), &err)) {
        MessageBox::error(this, QStringLiteral("错误提示"), QStringLiteral("导出不成功!\n") + err);
        return;
    }
    MessageBox::information(this, QStringLiteral("提示"), QStringLiteral("导出成功!"));
}

} // namespace ovantis::gui
