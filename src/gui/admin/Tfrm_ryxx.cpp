#include "Tfrm_ryxx.h"

#include "AppState.h"
#include "Operators.h"
#include "TDM.h"
#include "Tfrm_zjyh.h"
#include "widgets/DocumentWindow.h"
#include "widgets/MessageBox.h"
#include "widgets/Pictures.h"
#include "widgets/TMyspeedbutton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSqlError>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace ovantis::gui {

namespace {

const QString kCaption = QStringLiteral("用户和密码");
const QString kTabEdit = QStringLiteral("    编  辑  用  户  ");
const QString kTabPassword = QStringLiteral(" 更  改  密  码   ");

const QString kTitleQuestion = QStringLiteral("提示信息");
const QString kAskDelete = QStringLiteral("确实要删除操作员“%1”吗?");
const QString kTitleDelete = QStringLiteral("提示信息！");
const QString kNothingDeleted = QStringLiteral("该病人记录该项记录已全删除或删除不成功！");
const QString kDeleted = QStringLiteral("删除成功！");

const QString kTitlePassword = QStringLiteral("提示信息!");
const QString kWrongOldPassword = QStringLiteral("原密码不正确,请重新输入!");
const QString kPasswordMismatch = QStringLiteral("两次密码不一致,请重新输入!");
const QString kPasswordChanged = QStringLiteral("密码修改成功!");
const QString kTitleFailure = QStringLiteral("出错提示!");
const QString kPasswordNotChanged = QStringLiteral("密码修改失败!");
const QString kTitleMissing = QStringLiteral("错误提示");
const QString kOperatorMissing = QStringLiteral("该操作员已不存在!");

constexpr int kTabWidth = 210;

// Tabs drawn by hand: the rectangle filled, the caption centred 3 pixels below the middle and
// the tab icon at the top-left corner (picture 1 on the active tab, picture 0 on the others).
class OwnerDrawnTabBar : public QTabBar
{
public:
    explicit OwnerDrawnTabBar(QWidget* parent) : QTabBar(parent)
    {
        setDrawBase(false);
        setExpanding(false);
        connect(this, &QTabBar::currentChanged, this, [this] { update(); });
    }

protected:
    QSize tabSizeHint(int) const override
    {
        return {kTabWidth, std::max(24, fontMetrics().height() + 10)};
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (int i = 0; i < count(); ++i) {
            if (!isTabVisible(i))
                continue;
            const QRect r = tabRect(i);
            const bool active = i == currentIndex();
            p.fillRect(r, active ? palette().window() : palette().button());
            p.setPen(palette().color(QPalette::Mid));
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.drawLine(r.topRight(), r.bottomRight());
            if (!active)
                p.drawLine(r.bottomLeft(), r.bottomRight());
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(r.translated(0, 3), Qt::AlignCenter, tabText(i));
            ImageL_pg(active ? 1 : 0).paint(&p, QRect(r.topLeft() + QPoint(2, 2), QSize(16, 16)));
        }
    }
};

class OwnerDrawnTabs : public QTabWidget
{
public:
    explicit OwnerDrawnTabs(QWidget* parent) : QTabWidget(parent)
    {
        setTabBar(new OwnerDrawnTabBar(this));
    }
};

TMyspeedbutton* makeButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* b = new TMyspeedbutton(caption, parent);
    b->setObjectName(name);
    b->setMinimumWidth(72);
    return b;
}

QLineEdit* makePasswordEdit(const QString& name, int maxLength, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

} // namespace

Tfrm_ryxx::Tfrm_ryxx(TDM& dm, QWidget* parent) : QDialog(parent), m_db(dm.ADOConn())
{
    setObjectName(QStringLiteral("Tfrm_ryxx"));
    setWindowTitle(kCaption);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_pages = new OwnerDrawnTabs(this);
    m_pages->setObjectName(QStringLiteral("PageControl_xtwh"));
    // Only the administrator edits operators: for everybody else the edit tab is never built,
    // so no key or wheel can reach it.
    const bool administrator = appState().operatorIsAdministrator();
    if (administrator)
        m_pages->addTab(buildEditTab(), kTabEdit);
    m_passwordPage = buildPasswordTab();
    m_pages->addTab(m_passwordPage, kTabPassword);
    layout->addWidget(m_pages);
    connect(m_pages, &QTabWidget::currentChanged, this, &Tfrm_ryxx::focusPasswordTab);

    installDialogKeys(this);
    // Installed after the dialog keys, so it sees Enter in "确认新密码" first.
    qApp->installEventFilter(this);

    if (administrator)
        loadOperators();
    m_yhdm->setText(appState().currentOperator.code);
    m_pages->setCurrentIndex(0);
    setFixedSize(460, 340);
}

QWidget* Tfrm_ryxx::buildEditTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet_bjyh"));
    auto* layout = new QVBoxLayout(page);

    m_model = new QStandardItemModel(0, 3, this);
    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("用户代码"), QStringLiteral("用户名称"), QStringLiteral("权限")});
    m_grid = new QTableView(page);
    m_grid->setObjectName(QStringLiteral("DBGrid_yhxx"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(0, 110);
    m_grid->setColumnWidth(1, 140);
    layout->addWidget(m_grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const struct
    {
        const char* name;
        QString caption;
        void (Tfrm_ryxx::*slot)();
    } defs[] = {
        {"Myspb_zj", QStringLiteral("&A 增加"), &Tfrm_ryxx::Myspb_zjClick},
        {"Myspb_xg", QStringLiteral("&M 修改"), &Tfrm_ryxx::Myspb_xgClick},
        {"Myspb_sc", QStringLiteral("&D 删除"), &Tfrm_ryxx::Myspb_scClick},
        {"Myspb_gb", QStringLiteral("&C 关闭"), nullptr},
    };
    for (const auto& d : defs) {
        TMyspeedbutton* b = makeButton(QString::fromLatin1(d.name), d.caption, page);
        if (d.slot)
            connect(b, &QPushButton::clicked, this, d.slot);
        else
            connect(b, &QPushButton::clicked, this, &QDialog::close);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    return page;
}

QWidget* Tfrm_ryxx::buildPasswordTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet_ggmm"));
    auto* layout = new QVBoxLayout(page);

    auto* group = new QGroupBox(QStringLiteral("更改密码"), page);
    group->setObjectName(QStringLiteral("GroupBox_ggmm"));
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(40, 16, 40, 16);
    grid->setVerticalSpacing(10);
    m_yhdm = new QLineEdit(group);
    m_yhdm->setObjectName(QStringLiteral("Edit_yhdm"));
    m_yhdm->setEnabled(false);
    m_ymm = makePasswordEdit(QStringLiteral("Edit_ymm"), 0, group);
    m_xmm = makePasswordEdit(QStringLiteral("Edit_xmm"), 12, group);
    m_qrxmm = makePasswordEdit(QStringLiteral("Edit_qrxmm"), 12, group);
    const QString labels[] = {QStringLiteral("用户代码:"), QStringLiteral("原密码:"),
                              QStringLiteral("新密码:"), QStringLiteral("确认新密码:")};
    QLineEdit* edits[] = {m_yhdm, m_ymm, m_xmm, m_qrxmm};
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(labels[i], group);
        l->setBuddy(edits[i]);
        grid->addWidget(l, i, 0, Qt::AlignRight);
        grid->addWidget(edits[i], i, 1);
    }
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    TMyspeedbutton* change =
        makeButton(QStringLiteral("Myspb_xgmm"), QStringLiteral("&M 修改"), page);
    connect(change, &QPushButton::clicked, this, &Tfrm_ryxx::Myspb_xgmmClick);
    buttons->addWidget(change);
    TMyspeedbutton* close =
        makeButton(QStringLiteral("Myspb_gbmm"), QStringLiteral("&C 关闭"), page);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(close);
    buttons->addStretch();
    layout->addLayout(buttons);
    return page;
}

void Tfrm_ryxx::loadOperators()
{
    if (!m_model)
        return;
    const QString keep = selectedCode();
    m_model->removeRows(0, m_model->rowCount());
    QList<OperatorRow> operators;
    QString error;
    if (!listOperators(m_db, &operators, &error)) {
        MessageBox::error(this, kTitleFailure, error);
        return;
    }
    for (const OperatorRow& op : operators)
        m_model->appendRow(
            {new QStandardItem(op.code), new QStandardItem(op.name), new QStandardItem(op.rights)});
    selectCode(keep);
}

void Tfrm_ryxx::selectCode(const QString& code)
{
    int row = 0;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (m_model->item(r, 0)->text() == code) {
            row = r;
            break;
        }
    }
    if (m_model->rowCount() > 0)
        m_grid->selectRow(row);
}

QString Tfrm_ryxx::selectedCode() const
{
    if (!m_grid || !m_grid->selectionModel())
        return {};
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return {};
    return m_model->item(rows.first().row(), 0)->text();
}

void Tfrm_ryxx::Myspb_zjClick()
{
    if (!m_grid)
        return; // not the administrator: there is no edit tab
    Tfrm_zjyh dialog(this);
    dialog.prepareAdd(m_db);
    if (dialog.exec() == QDialog::Accepted)
        loadOperators();
}

void Tfrm_ryxx::Myspb_xgClick()
{
    if (!m_grid)
        return; // not the administrator: there is no edit tab
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return;
    const int row = rows.first().row();
    Tfrm_zjyh dialog(this);
    dialog.prepareModify(m_db, m_model->item(row, 0)->text(), m_model->item(row, 1)->text());
    if (dialog.exec() == QDialog::Accepted) {
        loadOperators();
    }
}

void Tfrm_ryxx::Myspb_scClick()
{
    if (!m_grid)
        return; // not the administrator: there is no edit tab
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows(0);
    if (m_model->rowCount() == 0 || rows.isEmpty()) {
        MessageBox::information(this, kTitleDelete, kNothingDeleted);
        return;
    }
    const QString code = m_model->item(rows.first().row(), 0)->text();
    if (isAdministratorRow(code)) {
        MessageBox::error(this, kTitleDelete,
                          refusalText(OperatorOutcome::AdministratorNotDeletable));
        return;
    }
    const QString name = m_model->item(rows.first().row(), 1)->text();
    if (!MessageBox::question(this, kTitleQuestion, kAskDelete.arg(name.isEmpty() ? code : name),
                              MessageBox::Buttons::YesNoDefaultNo))
        return;
    // A row another workstation deleted meanwhile is reported, not announced as deleted.
    const OperatorResult r = deleteOperator(m_db, appState().currentOperator, code);
    if (r)
        MessageBox::information(this, kTitleDelete, kDeleted);
    else
        MessageBox::error(this, kTitleDelete,
                          r.outcome == OperatorOutcome::NotAdministrator ? refusalText(r.outcome)
                                                                         : kNothingDeleted);
    loadOperators();
}

void Tfrm_ryxx::Myspb_xgmmClick()
{
    const QString code = appState().currentOperator.code;
    const QString oldPassword = m_ymm->text();
    const QString newPassword = m_xmm->text();
    switch (checkPasswordChange(m_db, code, oldPassword, newPassword, m_qrxmm->text())) {
    case PasswordChange::WrongOldPassword:
        MessageBox::information(this, kTitlePassword, kWrongOldPassword);
        m_ymm->setFocus();
        return;
    case PasswordChange::Mismatch:
        MessageBox::information(this, kTitlePassword, kPasswordMismatch);
        m_xmm->setFocus();
        return;
    case PasswordChange::OperatorMissing:
        MessageBox::error(this, kTitleMissing, kOperatorMissing);
        return;
    case PasswordChange::Failed:
        MessageBox::error(this, kTitleFailure, kPasswordNotChanged);
        return;
    case PasswordChange::Changed:
        break;
    }
    QWidget* owner = parentWidget();
    const QSqlDatabase db = m_db;
    close();
    if (storePassword(db, appState().currentOperator, code, oldPassword, newPassword))
        MessageBox::information(owner, kTitlePassword, kPasswordChanged);
    else
        MessageBox::error(owner, kTitleFailure, kPasswordNotChanged);
}

void Tfrm_ryxx::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    focusPasswordTab();
}

void Tfrm_ryxx::focusPasswordTab()
{
    if (m_pages->currentWidget() == m_passwordPage)
        m_ymm->setFocus();
}

bool Tfrm_ryxx::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_qrxmm && event->type() == QEvent::KeyPress && isVisible()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Myspb_xgmmClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrm_ryxx::closeEvent(QCloseEvent* event)
{
    for (QLineEdit* e : {m_yhdm, m_ymm, m_xmm, m_qrxmm})
        e->clear();
    QDialog::closeEvent(event);
}

} // namespace ovantis::gui
