#include "TFrm_sjfxts.h"

#include "QuestionnaireData.h"
#include "widgets/MessageBox.h"
#include "widgets/RecordGrid.h"
#include "widgets/TMyspeedbutton.h"

#include "AssessmentListModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ovantis::gui {

TFrm_sjfxts::TFrm_sjfxts(TDM& dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_dm(dm)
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

    m_model = new records::AssessmentListModel(this);
    m_grid = new RecordGrid(RecordGrid::Titles::Assessments, this);
    m_grid->setModel(m_model);
    m_grid->setColumnWidth(0, 100);
    m_grid->setColumnWidth(1, 160);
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
    connect(m_grid, &RecordGrid::rowActivated, this, &TFrm_sjfxts::Myspb_fxClick);
    setFixedSize(420, 300);
}

void TFrm_sjfxts::refresh(const QString& bh)
{
    QString error;
    const QList<QSqlRecord> rows =
        records::QuestionnaireData::instance(m_dm).assessments(bh, false, &error);
    if (!error.isEmpty())
        MessageBox::error(this, QStringLiteral("出错提示"),
                          QStringLiteral("读取评估记录不成功!\n%1").arg(error));
    m_model->setRecords(rows);
    m_model->sortOldestFirst();
    m_grid->selectFirstRow();
}

void TFrm_sjfxts::Myspb_fxClick()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    const QSqlRecord chosen = m_model->record(row);
    emit assessmentChosen(chosen.value(QStringLiteral("qavo_id")).toLongLong(),
                          chosen.value(QStringLiteral("zhuangt")).toString());
    close();
}

} // namespace ovantis::gui
