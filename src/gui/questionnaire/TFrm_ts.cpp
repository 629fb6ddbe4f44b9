#include "TFrm_ts.h"

#include "widgets/TMyspeedbutton.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ovantis::gui {

namespace {
// Enter in the grid opens the selected record.
class GridKeys : public QObject
{
public:
    GridKeys(QObject* parent, std::function<void()> onEnter)
        : QObject(parent), m_onEnter(std::move(onEnter))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_onEnter();
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> m_onEnter;
};

QString dateText(const QVariant& v)
{
    QDateTime t = v.toDateTime();
    if (!t.isValid()) // SQLite keeps dates as ISO text
        t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : v.toString();
}
} // namespace

TFrm_ts::TFrm_ts(const QList<QSqlRecord>& assessments, bool newAllowed, QWidget* parent)
    : QDialog(parent), m_records(assessments)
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

    m_grid = new QTableWidget(static_cast<int>(m_records.size()), 3, this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("编号"), QStringLiteral("评估日期"), QStringLiteral("状态")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < m_records.size(); ++r) {
        const QSqlRecord& rec = m_records.at(r);
        m_grid->setItem(r, 0, new QTableWidgetItem(rec.value(QStringLiteral("bianh")).toString()));
        m_grid->setItem(r, 1, new QTableWidgetItem(dateText(rec.value(QStringLiteral("lurrq")))));
        m_grid->setItem(r, 2,
                        new QTableWidgetItem(rec.value(QStringLiteral("zhuangt")).toString()));
    }
    m_grid->resizeColumnsToContents();
    if (!m_records.isEmpty())
        m_grid->selectRow(0);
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
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &TFrm_ts::Myspb_ckClick);
    m_grid->installEventFilter(new GridKeys(this, [this] { Myspb_ckClick(); }));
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
    if (row < 0 || row >= m_records.size())
        return;
    m_chosen = m_records.at(row);
    m_choice = Choice::ViewRecord;
    accept();
}

} // namespace ovantis::gui
