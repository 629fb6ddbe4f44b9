#include "TFrm_sjfxts.h"

#include "QuestionnaireData.h"
#include "TFrm_sjfx.h"
#include "widgets/MessageBox.h"
#include "widgets/TMyspeedbutton.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ovantis::gui {

TFrm_sjfxts::TFrm_sjfxts(TFrm_sjfx* analysis, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_analysis(analysis)
{
    setObjectName(QStringLiteral("TFrm_sjfxts"));
    setWindowTitle(QStringLiteral("查看评估记录"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("评估记录："), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("编号"), QStringLiteral("评估日期"), QStringLiteral("状态")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, 100);
    m_grid->setColumnWidth(1, 160);
    m_grid->installEventFilter(this);
    layout->addWidget(m_grid, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_choose = new TMyspeedbutton(QStringLiteral("&F 分析报告"), this);
    m_choose->setObjectName(QStringLiteral("Myspb_fx"));
    m_close = new TMyspeedbutton(QStringLiteral("&C 关闭"), this);
    m_close->setObjectName(QStringLiteral("Myspb_gb"));
    for (auto* b : {m_choose, m_close}) {
        b->setMinimumWidth(100);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(m_choose, &QPushButton::clicked, this, &TFrm_sjfxts::Myspb_fxClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { Myspb_fxClick(); });
    setFixedSize(420, 300);
}

void TFrm_sjfxts::refresh(const QString& bh)
{
    QString error;
    QList<QSqlRecord> rows = records::QuestionnaireData::instance().assessments(bh, false, &error);
    // Oldest first, whatever order the database returns them in.
    std::stable_sort(rows.begin(), rows.end(), [](const QSqlRecord& a, const QSqlRecord& b) {
        return a.value(QStringLiteral("qavo_id")).toLongLong() <
               b.value(QStringLiteral("qavo_id")).toLongLong();
    });
    if (!error.isEmpty())
        MessageBox::error(this, QStringLiteral("出错提示"), error);
    m_grid->setRowCount(0);
    for (const QSqlRecord& r : rows) {
        const int row = m_grid->rowCount();
        m_grid->insertRow(row);
        const QVariant date = r.value(QStringLiteral("lurrq"));
        const QString dateText =
            date.typeId() == QMetaType::QDateTime
                ? date.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                : date.toString();
        const QString texts[] = {r.value(QStringLiteral("bianh")).toString(), dateText,
                                 r.value(QStringLiteral("zhuangt")).toString()};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            if (c == 0)
                item->setData(Qt::UserRole, r.value(QStringLiteral("qavo_id")));
            m_grid->setItem(row, c, item);
        }
    }
    if (m_grid->rowCount() > 0)
        m_grid->selectRow(0);
}

void TFrm_sjfxts::Myspb_fxClick()
{
    const int row = m_grid->currentRow();
    if (row < 0 || !m_analysis)
        return;
    m_analysis->setAssessmentNo(m_grid->item(row, 0)->data(Qt::UserRole).toLongLong());
    m_analysis->setStateText(m_grid->item(row, 2)->text());
    QString error;
    if (!m_analysis->LoadAssessment(&error))
        MessageBox::error(this, QStringLiteral("出错提示"), error);
    close();
}

bool TFrm_sjfxts::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Myspb_fxClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace ovantis::gui
