#include "TFrm_xxcx.h"

#include "TFrm_xxcxts.h"
#include "questionnaire/TFrm_ggbh.h"
#include "widgets/MessageBox.h"
#include "widgets/Pictures.h"
#include "widgets/RecordGrid.h"
#include "widgets/TMyspeedbutton.h"

#include "AssessmentQuery.h"
#include "BackgroundRead.h"
#include "ColumnWidths.h"
#include "TDM.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcQueryWindow, "ovantis.query")

namespace ovantis::gui {

namespace {

const QString kTitleError = QStringLiteral("错误提示");
// What staff read when the database refuses the query; its own (English) reason goes to the log.
const QString kDiscardCriteria = QStringLiteral("放弃已输入的查询条件并关闭信息查询吗?");
const QString kQueryFailed = QStringLiteral("查询不成功!原因已写入日志,请与系统管理员联系。");
const QString kTitleNotice = QStringLiteral("提示信息");
const QString kTitleDone = QStringLiteral("信息提示!");

// Tabs drawn by the window: the tab filled, its caption centred 3 pixels below the middle, the
// tab picture 2 pixels in from the top-left corner (picture 1 on the active tab).
class QueryTabBar : public QTabBar
{
public:
    explicit QueryTabBar(QWidget* parent) : QTabBar(parent)
    {
        setObjectName(QStringLiteral("PageControl1_tabs"));
        setDrawBase(false);
        setExpanding(false);
        connect(this, &QTabBar::currentChanged, this, [this] { update(); });
    }

protected:
    QSize tabSizeHint(int) const override
    {
        return {150, std::max(24, fontMetrics().height() + 10)};
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (int i = 0; i < count(); ++i) {
            const QRect r = tabRect(i).adjusted(0, 0, -1, 0);
            const bool active = i == currentIndex();
            p.fillRect(r, active ? QColor(0xF4, 0xFB, 0xF4) : QColor(0xC8, 0xDC, 0xC8));
            p.setPen(QColor(0x70, 0x90, 0x70));
            p.drawRect(r.adjusted(0, 0, 0, active ? 0 : -1));
            p.setPen(active ? QColor(Qt::blue) : QColor(Qt::black));
            p.drawText(r.translated(0, 3), Qt::AlignCenter, tabText(i));
            ImageL_pg(active ? 1 : 0).paint(&p, QRect(r.topLeft() + QPoint(2, 2), QSize(16, 16)));
        }
    }
};

class QueryPages : public QTabWidget
{
public:
    explicit QueryPages(QWidget* parent) : QTabWidget(parent) { setTabBar(new QueryTabBar(this)); }
};

TMyspeedbutton* makeButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new TMyspeedbutton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumSize(100, 28);
    return b;
}

QLineEdit* makeEdit(const char* name, int maxLength, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    return e;
}

QDateTimeEdit* makeDate(const char* name, QWidget* parent)
{
    auto* d = new QDateTimeEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

TFrm_xxcx::TFrm_xxcx(TDM& dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_dm(dm)
{
    setObjectName(QStringLiteral("TFrm_xxcx"));
    setWindowTitle(QStringLiteral("信息查询"));
    // After the connection was reopened the rows on screen came from the broken one: read the
    // result again.
    connect(&m_dm, &TDM::reconnected, this, [this] {
        if (m_result && m_result->isOpen())
            m_result->refresh();
    });
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xD8, 0xEE, 0xD8)); // pale green
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    m_pages = new QueryPages(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    outer->addWidget(m_pages);

    // --- criteria ---
    auto* criteriaPage = new QWidget(m_pages);
    criteriaPage->setObjectName(QStringLiteral("TabSh_cxtj"));
    auto* cl = new QVBoxLayout(criteriaPage);
    auto* frame = new QGroupBox(criteriaPage);
    frame->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(frame);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(18);
    m_bianh = makeEdit("LabEdt_bianh", kRecordNumberLength, frame);
    m_xingm = makeEdit("LabEdt_xingm", 10, frame);
    m_xingb = new QComboBox(frame);
    m_xingb->setObjectName(QStringLiteral("ComB_xingb"));
    m_xingb->setEditable(true);
    m_xingb->addItems({QStringLiteral("男"), QStringLiteral("女")});
    m_xingb->setCurrentIndex(-1);
    m_xingb->lineEdit()->setMaxLength(2);
    m_ageFrom = makeEdit("LabEdt_nianl_q", 2, frame);
    m_ageTo = makeEdit("LabEdt_nianl_z", 3, frame);
    for (QWidget* w : std::initializer_list<QWidget*>{m_bianh, m_xingm, m_xingb})
        w->setFixedWidth(160);
    m_ageFrom->setFixedWidth(60);
    m_ageTo->setFixedWidth(60);
    m_dateFrom = makeDate("DTP_q", frame);
    m_dateTo = makeDate("DTP_z", frame);
    m_useDates = new QCheckBox(QStringLiteral("选择日期"), frame);
    m_useDates->setObjectName(QStringLiteral("ChB_xzrq"));

    auto caption = [frame](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, frame);
        l->setBuddy(buddy);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto row = [](std::initializer_list<QWidget*> widgets) {
        auto* h = new QHBoxLayout;
        for (QWidget* w : widgets)
            h->addWidget(w);
        h->addStretch();
        return h;
    };
    grid->addWidget(caption(QStringLiteral("编号:"), m_bianh), 0, 0);
    grid->addLayout(row({m_bianh}), 0, 1);
    grid->addWidget(caption(QStringLiteral("姓名:"), m_xingm), 0, 2);
    grid->addLayout(row({m_xingm}), 0, 3);
    grid->addWidget(caption(QStringLiteral("性别:"), m_xingb), 1, 0);
    grid->addLayout(row({m_xingb}), 1, 1);
    grid->addWidget(caption(QStringLiteral("年龄范围:"), m_ageFrom), 1, 2);
    grid->addLayout(row({m_ageFrom, new QLabel(QStringLiteral("至"), frame), m_ageTo}), 1, 3);
    grid->addWidget(caption(QStringLiteral("评估时间:"), m_dateFrom), 2, 0);
    grid->addLayout(
        row({m_dateFrom, new QLabel(QStringLiteral("至"), frame), m_dateTo, m_useDates}), 2, 1, 1,
        3);
    grid->setColumnStretch(4, 1);
    grid->setContentsMargins(30, 30, 30, 30);
    cl->addStretch();
    cl->addWidget(frame);
    cl->addStretch(2);
    auto* cb = new QHBoxLayout;
    cb->addStretch();
    auto* find = makeButton("Myspb_cx", QStringLiteral("&F 查询"), criteriaPage);
    auto* clear = makeButton("Myspb_qk", QStringLiteral("&L 清空条件"), criteriaPage);
    auto* close1 = makeButton("Myspb_gb", QStringLiteral("&C 关闭"), criteriaPage);
    cb->addWidget(find);
    cb->addWidget(clear);
    cb->addWidget(close1);
    cl->addLayout(cb);
    m_pages->addTab(criteriaPage, QStringLiteral("查 询 条 件"));

    // --- results ---
    auto* resultPage = new QWidget(m_pages);
    resultPage->setObjectName(QStringLiteral("TabSh_cxjg"));
    auto* rl = new QVBoxLayout(resultPage);
    m_result = new records::AssessmentResultModel(this);
    m_result->setObjectName(QStringLiteral("ADOQue_xxcx"));
    m_grid = new RecordGrid(RecordGrid::Titles::Assessments, resultPage);
    m_grid->setModel(m_result);
    m_grid->showColumns({QStringLiteral("bianh"), QStringLiteral("xingm"), QStringLiteral("xingb"),
                         QStringLiteral("zhuangt"), QStringLiteral("lurrq"),
                         QStringLiteral("nianl")});
    m_grid->setDatabaseSorting(true);
    m_grid->setSortIndicatorFor(m_result->sortColumn(), m_result->sortOrder());
    for (const auto& [column, width] :
         {std::pair{"bianh", 120}, {"xingm", 120}, {"xingb", 70}, {"zhuangt", 80}, {"lurrq", 180}})
        m_grid->setColumnWidth(m_grid->columnOf(QLatin1String(column)), width);
    rl->addWidget(m_grid, 1);
    m_count = new QLabel(resultPage);
    m_count->setObjectName(QStringLiteral("Lab_count"));
    auto* rb = new QHBoxLayout;
    rb->addWidget(m_count);
    rb->addStretch();
    auto* person = makeButton("Myspb_jbxx", QStringLiteral("&B 基本信息"), resultPage);
    auto* del = makeButton("Myspb_sc", QStringLiteral("&D 删除信息"), resultPage);
    auto* renumber = makeButton("Myspb_hk", QStringLiteral("&R 换卡"), resultPage);
    auto* close2 = makeButton("Myspb_gb2", QStringLiteral("&C 关闭"), resultPage);
    for (auto* b : {person, del, renumber, close2})
        rb->addWidget(b);
    rl->addLayout(rb);
    m_pages->addTab(resultPage, QStringLiteral("查 询 结 果"));

    connect(find, &QPushButton::clicked, this, &TFrm_xxcx::Myspb_cxClick);
    connect(clear, &QPushButton::clicked, this, &TFrm_xxcx::Myspb_qkClick);
    connect(close1, &QPushButton::clicked, this, &QDialog::close);
    connect(close2, &QPushButton::clicked, this, &QDialog::close);
    connect(person, &QPushButton::clicked, this, &TFrm_xxcx::Myspb_jbxxClick);
    connect(del, &QPushButton::clicked, this, &TFrm_xxcx::Myspb_scClick);
    connect(renumber, &QPushButton::clicked, this, &TFrm_xxcx::Myspb_hkClick);
    connect(m_grid, &RecordGrid::rowActivated, this, &TFrm_xxcx::DBGrid1DblClick);
    connect(m_grid, &RecordGrid::sortRequested, this, &TFrm_xxcx::sortBy);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_bianh, m_xingm, m_xingb->lineEdit(), m_ageFrom, m_ageTo,
                                         m_dateFrom, m_dateTo, m_useDates, m_grid})
        w->installEventFilter(this);

    // The client area of the window is 724 by 480.
    setFixedSize(724, 480);
}

TFrm_xxcx::~TFrm_xxcx() = default;

TFrm_xxcxts* TFrm_xxcx::prompt() const
{
    return m_prompt;
}

void TFrm_xxcx::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    m_pages->setCurrentIndex(0);
    const QDateTime now = QDateTime::currentDateTime();
    m_dateFrom->setDateTime(now);
    m_dateTo->setDateTime(now);
    m_bianh->setFocus();
}

records::QueryCriteria TFrm_xxcx::criteria() const
{
    records::QueryCriteria c;
    c.bianh = m_bianh->text();
    c.xingm = m_xingm->text();
    c.xingb = m_xingb->currentText();
    c.ageFrom = m_ageFrom->text();
    c.ageTo = m_ageTo->text();
    c.useDates = m_useDates->isChecked();
    c.dateFrom = m_dateFrom->date();
    c.dateTo = m_dateTo->date();
    return c;
}

void TFrm_xxcx::Myspb_cxClick()
{
    ++m_countRequest; // a count still on its way is not this search's
    m_selectWhenCounted = -1;
    m_result->clear();
    m_count->clear();
    const QSqlDatabase db = m_dm.ADOConn();
    const std::optional<records::QueryStatement> statement = records::buildQuery(criteria(), db);
    if (!statement) {
        MessageBox::error(this, kTitleError, QStringLiteral("录入内容不合法!"));
        m_ageFrom->clear();
        m_ageTo->clear();
        m_ageFrom->setFocus();
        return;
    }
    QString err;
    if (!m_result->setQuery(db, *statement, &err)) {
        queryFailed(err);
        return;
    }
    m_pages->setCurrentIndex(1);
    m_grid->selectFirstRow();
    m_grid->setFocus();
    // The first screen is shown at once; the count follows.
    showCount();
}

void TFrm_xxcx::queryFailed(const QString& reason)
{
    qCWarning(lcQueryWindow).noquote() << "query refused:" << reason;
    MessageBox::error(this, QStringLiteral("出错提示"), kQueryFailed);
}

namespace {
struct CountRead
{
    qint64 total = -1;
    QString error;
};
} // namespace

void TFrm_xxcx::showCount()
{
    const quint64 request = ++m_countRequest;
    if (!m_result->isOpen()) {
        m_count->clear();
        return;
    }
    auto* watcher = new QFutureWatcher<CountRead>(this);
    connect(watcher, &QFutureWatcher<CountRead>::finished, this, [this, watcher, request] {
        const CountRead read = watcher->result();
        watcher->deleteLater();
        if (request != m_countRequest || !m_result->isOpen())
            return; // the result shown now is another one
        if (read.total < 0) {
            qCWarning(lcQueryWindow).noquote() << "count refused:" << read.error;
            return;
        }
        m_result->setCount(read.total);
        m_count->setText(QStringLiteral("共 %1 条").arg(read.total));
        if (m_selectWhenCounted >= 0 && m_result->rowCount() > 0)
            m_grid->selectRow(std::min(m_selectWhenCounted, m_result->rowCount() - 1));
        m_selectWhenCounted = -1;
    });
    // The worker gets the statement as a value: a window closed meanwhile drops the count.
    const records::QueryStatement statement = m_result->statement();
    watcher->setFuture(readInBackground<CountRead>(
        m_dm.ADOConn().connectionName(), [statement](QSqlDatabase db, const QString& openError) {
            CountRead read;
            if (openError.isEmpty())
                read.total = records::countRows(db, statement, &read.error);
            else
                read.error = openError;
            return read;
        }));
}

void TFrm_xxcx::sortBy(const QString& column, Qt::SortOrder order)
{
    if (!m_result->isOpen())
        return;
    const bool counted = m_result->isCounted();
    QString err;
    if (!m_result->setSort(column, order, &err)) {
        if (!err.isEmpty())
            queryFailed(err);
        return;
    }
    m_grid->selectFirstRow();
    if (counted)
        showCount();
}

void TFrm_xxcx::Myspb_qkClick()
{
    m_bianh->clear();
    m_xingm->clear();
    m_ageFrom->clear();
    m_ageTo->clear();
    m_xingb->setCurrentIndex(-1);
    m_xingb->setEditText(QString());
    m_useDates->setChecked(false);
    m_bianh->setFocus();
}

QSqlRecord TFrm_xxcx::currentRow() const
{
    if (!m_result->isOpen())
        return {};
    const QSqlRecord row = m_result->record(m_grid->currentRow());
    if (row.value(QStringLiteral("bianh")).toString().trimmed().isEmpty())
        return {};
    return row;
}

void TFrm_xxcx::DBGrid1DblClick()
{
    if (currentRow().isEmpty() || m_prompt)
        return;
    m_prompt = new TFrm_xxcxts(this);
    m_prompt->exec();
}

void TFrm_xxcx::viewEntry()
{
    const QSqlRecord row = currentRow();
    if (row.isEmpty())
        return;
    emit questionnaireRequested(row.value(QStringLiteral("bianh")).toString(),
                                row.value(QStringLiteral("qavo_id")).toLongLong(),
                                row.value(QStringLiteral("zhuangt")).toString());
    close();
}

void TFrm_xxcx::viewReport()
{
    const QSqlRecord row = currentRow();
    if (row.isEmpty())
        return;
    emit analysisRequested(row.value(QStringLiteral("bianh")).toString(),
                           row.value(QStringLiteral("qavo_id")).toLongLong(),
                           row.value(QStringLiteral("zhuangt")).toString());
    close();
}

void TFrm_xxcx::Myspb_jbxxClick()
{
    const QSqlRecord row = currentRow();
    if (row.isEmpty())
        return;
    emit modifyRequested(row.value(QStringLiteral("bianh")).toString());
    close();
}

void TFrm_xxcx::requery(int at)
{
    QString err;
    if (!m_result->refresh(&err)) {
        queryFailed(err);
        return;
    }
    m_count->clear();
    showCount();
    // A row beyond the first page is selected when the count has made it part of the result.
    m_selectWhenCounted = at >= m_result->rowCount() ? at : -1;
    if (m_result->rowCount() > 0)
        m_grid->selectRow(std::min(at, m_result->rowCount() - 1));
}

void TFrm_xxcx::Myspb_scClick()
{
    const QSqlRecord row = currentRow();
    if (row.isEmpty())
        return;
    if (!MessageBox::question(this, kTitleNotice, QStringLiteral("确实要删除该评估记录吗？"),
                              MessageBox::Buttons::YesNoDefaultNo))
        return;
    QString err;
    bool missing = false;
    if (!records::deleteAssessment(m_dm.ADOConn(), row.value(QStringLiteral("bianh")).toString(),
                                   row.value(QStringLiteral("qavo_id")), &err, &missing)) {
        if (!missing) {
            // The transaction is rolled back; the result stays as it is.
            MessageBox::error(this, kTitleDone, QStringLiteral("删除不成功!"));
            return;
        }
        // The row was out of date (deleted or renumbered elsewhere): nothing was deleted, and
        // the result is read again.
        MessageBox::information(this, kTitleDone, QStringLiteral("该评估已不存在"));
    } else {
        MessageBox::information(this, kTitleDone, QStringLiteral("删除成功!"));
    }
    requery(m_grid->currentRow());
}

void TFrm_xxcx::Myspb_hkClick()
{
    const QSqlRecord row = currentRow();
    if (row.isEmpty() || m_ggbh)
        return;
    m_ggbh = new TFrm_ggbh(m_dm, this);
    m_ggbh->setCurrentRow(row);
    bool changed = false;
    connect(m_ggbh, &TFrm_ggbh::recordNumberChanged, this, [&changed] { changed = true; });
    const int at = m_grid->currentRow();
    m_ggbh->exec();
    // The result's rows still show the old number.
    if (changed)
        requery(at);
}

bool TFrm_xxcx::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_grid) {
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        return false; // Enter activates the row
    }
    if (!isEnter(key))
        return false;
    if (watched == m_bianh || watched == m_xingm || watched == m_xingb->lineEdit())
        Myspb_cxClick();
    else
        focusNextChild();
    return true;
}

bool TFrm_xxcx::criteriaTyped() const
{
    for (const QLineEdit* e : {m_bianh, m_xingm, m_xingb->lineEdit(), m_ageFrom, m_ageTo})
        if (!e->text().trimmed().isEmpty())
            return true;
    return m_useDates->isChecked();
}

void TFrm_xxcx::keyPressEvent(QKeyEvent* event)
{
    // Esc on the grid closes at once (eventFilter); anywhere else it would throw away the typed
    // criteria with a slip of the finger, so it asks first.
    if (event->key() == Qt::Key_Escape) {
        if (!criteriaTyped() || MessageBox::question(this, kTitleNotice, kDiscardCriteria,
                                                     MessageBox::Buttons::YesNoDefaultNo))
            close();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace ovantis::gui
