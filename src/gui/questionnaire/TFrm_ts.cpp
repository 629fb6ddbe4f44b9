#include "TFrm_ts.h"

#include "widgets/RecordGrid.h"
#include "widgets/TMyspeedbutton.h"

#include "AssessmentListModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace ovantis::gui {

TFrm_ts::TFrm_ts(const QList<QSqlRecord>& assessments, bool newAllowed, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_ts"));
    setWindowTitle(QStringLiteral("评估提示"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("评估历史："), this);
    QFont hf = heading->font();
    hf.setPointSize(12);
    hf.setBold(true);
    heading->setFont(hf);
    layout->addWidget(heading);

    m_model = new records::AssessmentListModel(this);
    m_model->setRecords(assessments);
    m_grid = new RecordGrid(RecordGrid::Titles::Assessments, this);
    m_grid->setModel(m_model);
    m_grid->resizeColumnsToContents();
    m_grid->selectFirstRow();
    layout->addWidget(m_grid);

    auto* buttons = new QHBoxLayout;
    auto* xj = new TMyspeedbutton(QStringLiteral("&N 新建评估"), this);
    xj->setObjectName(QStringLiteral("Myspb_xj"));
    xj->setEnabled(newAllowed);
    auto* ck = new TMyspeedbutton(QStringLiteral("&F 查看记录"), this);
    ck->setObjectName(QStringLiteral("Myspb_ck"));
    auto* gb = new TMyspeedbutton(QStringLiteral("&C 关闭"), this);
    gb->setObjectName(QStringLiteral("Myspb_gb"));
    buttons->addStretch();
    buttons->addWidget(xj);
    buttons->addWidget(ck);
    buttons->addWidget(gb);
    layout->addLayout(buttons);

    connect(xj, &QPushButton::clicked, this, &TFrm_ts::Myspb_xjClick);
    connect(ck, &QPushButton::clicked, this, &TFrm_ts::Myspb_ckClick);
    connect(gb, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &RecordGrid::rowActivated, this, &TFrm_ts::Myspb_ckClick);
    resize(460, 300);
}

void TFrm_ts::Myspb_xjClick()
{
    m_choice = Choice::NewAssessment;
    accept();
}

void TFrm_ts::Myspb_ckClick()
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_chosen = m_model->record(row);
    m_choice = Choice::ViewRecord;
    accept();
}

} // namespace ovantis::gui
