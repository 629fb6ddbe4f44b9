#include "Tfrm_zjyh.h"

#include "AppState.h"
#include "Operators.h"
#include "widgets/DocumentWindow.h"
#include "widgets/MessageBox.h"
#include "widgets/TMyspeedbutton.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace ovantis::gui {

namespace {

const QString kTitleAdd = QStringLiteral("提示！");
const QString kMismatch = QStringLiteral("输入的密码不一致，请重新输入！");
const QString kAddFailed = QStringLiteral("数据保存失败！");
const QString kAdded = QStringLiteral("数据保存成功！");
const QString kTitleModify = QStringLiteral("提示信息！");
const QString kModified = QStringLiteral("您的数据已完成保存！");
const QString kModifyFailed = QStringLiteral("您的数据未完成保存！");

const QColor kLightGreen(0xC0, 0xDC, 0xC0);

// The dialog has no frame of its own: a thin border keeps it apart from the window below.
class BorderedDialogFrame : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QColor(0x40, 0x70, 0x40));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// An empty box is an empty text for the database, not a missing value.
QString boxText(const QLineEdit* box)
{
    const QString t = box->text();
    return t.isNull() ? QStringLiteral("") : t;
}

QLineEdit* makeEdit(const QString& name, int maxLength, bool password, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    if (password)
        e->setEchoMode(QLineEdit::Password);
    e->setFixedWidth(160);
    return e;
}

} // namespace

Tfrm_zjyh::Tfrm_zjyh(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Tfrm_zjyh"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kLightGreen);
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new BorderedDialogFrame(this);
    outer->addWidget(frame);

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 14, 24, 14);
    layout->setSpacing(12);

    // The caption the opener sets ("增加用户" / "修改用户"), shown inside the frameless dialog.
    m_caption = new QLabel(frame);
    m_caption->setObjectName(QStringLiteral("Lab_caption"));
    QFont captionFont = m_caption->font();
    captionFont.setBold(true);
    captionFont.setPointSize(captionFont.pointSize() + 3);
    m_caption->setFont(captionFont);
    m_caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_caption);
    connect(this, &QWidget::windowTitleChanged, m_caption, &QLabel::setText);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    m_yhdm = makeEdit(QStringLiteral("Edit_yhdm"), 12, false, frame); // yonghdm varchar(12)
    m_yhm = makeEdit(QStringLiteral("Edit_yhm"), 50, false, frame);   // yonghmc varchar(50)
    m_mm1 = makeEdit(QStringLiteral("Edit_mm1"), 0, true, frame);
    m_mm2 = makeEdit(QStringLiteral("Edit_mm2"), 0, true, frame);
    const QString labels[] = {QStringLiteral("用户代码"), QStringLiteral("用  户  名"),
                              QStringLiteral("密        码"), QStringLiteral("确认密码")};
    QLineEdit* edits[] = {m_yhdm, m_yhm, m_mm1, m_mm2};
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(labels[i], frame);
        l->setBuddy(edits[i]);
        grid->addWidget(l, i, 0, Qt::AlignRight);
        grid->addWidget(edits[i], i, 1);
    }
    layout->addLayout(grid);

    // "&Q 确定" and "&S 保存" sit in the same place; the mode shows one of them.
    auto* buttons = new QHBoxLayout;
    m_qd = new TMyspeedbutton(QStringLiteral("&Q 确定"), frame);
    m_qd->setObjectName(QStringLiteral("Myspb_qd"));
    m_bc = new TMyspeedbutton(QStringLiteral("&S 保存"), frame);
    m_bc->setObjectName(QStringLiteral("Myspb_bc"));
    m_gb = new TMyspeedbutton(QStringLiteral("&C 关闭"), frame);
    m_gb->setObjectName(QStringLiteral("Myspb_gb"));
    auto* confirmPlace = new QWidget(frame);
    auto* stack = new QGridLayout(confirmPlace);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_qd, 0, 0);
    stack->addWidget(m_bc, 0, 0);
    buttons->addStretch();
    buttons->addWidget(confirmPlace);
    buttons->addSpacing(24);
    buttons->addWidget(m_gb);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(m_qd, &QPushButton::clicked, this, &Tfrm_zjyh::Myspb_qdClick);
    connect(m_bc, &QPushButton::clicked, this, &Tfrm_zjyh::Myspb_bcClick);
    connect(m_gb, &QPushButton::clicked, this, &QDialog::reject);

    installDialogKeys(this);
    // Installed after the dialog keys, so it sees Enter in "确认密码" first.
    qApp->installEventFilter(this);

    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
    prepareAdd(QSqlDatabase());
}

void Tfrm_zjyh::setPasswordBoxesEnabled(bool enabled)
{
    for (QLineEdit* e : {m_mm1, m_mm2}) {
        e->setEnabled(enabled);
        QPalette p = e->palette();
        p.setColor(QPalette::Base,
                   enabled ? palette().color(QPalette::Base) : QColor(Qt::lightGray));
        e->setPalette(p);
    }
}

QWidget* Tfrm_zjyh::messageParent()
{
    // A message box over this borderless dialog is put at the screen's top-left corner; the
    // framed window it was opened from (the operators window, over the program) centres it.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        w = w->window();
        if (!(w->windowFlags() & Qt::FramelessWindowHint))
            return w;
    }
    return this;
}

void Tfrm_zjyh::prepareAdd(const QSqlDatabase& db)
{
    m_db = db;
    m_mode = Mode::Add;
    m_oldCode.clear();
    for (QLineEdit* e : {m_yhdm, m_yhm, m_mm1, m_mm2})
        e->clear();
    m_qd->show();
    m_bc->hide();
    setPasswordBoxesEnabled(true);
    setWindowTitle(QStringLiteral("增加用户"));
}

void Tfrm_zjyh::prepareModify(const QSqlDatabase& db, const QString& code, const QString& name)
{
    m_db = db;
    m_mode = Mode::Modify;
    m_oldCode = code;
    m_yhdm->setText(code);
    m_yhm->setText(name);
    m_mm1->clear();
    m_mm2->clear();
    m_qd->hide();
    m_bc->show();
    setPasswordBoxesEnabled(false);
    setWindowTitle(QStringLiteral("修改用户"));
}

void Tfrm_zjyh::Myspb_qdClick()
{
    if (m_mode != Mode::Add)
        return;
    if (m_mm1->text() != m_mm2->text()) {
        MessageBox::information(messageParent(), kTitleAdd, kMismatch);
        m_mm1->clear();
        m_mm2->clear();
        m_mm1->setFocus();
        return;
    }
    const OperatorResult r = addOperator(m_db, appState().currentOperator, boxText(m_yhdm),
                                         boxText(m_yhm), boxText(m_mm1));
    if (!r) {
        const bool refused = r.outcome == OperatorOutcome::NotAdministrator ||
                             r.outcome == OperatorOutcome::PasswordEmpty;
        MessageBox::error(messageParent(), kTitleAdd,
                          refused ? refusalText(r.outcome) : kAddFailed);
        return;
    }
    MessageBox::information(messageParent(), kTitleAdd, kAdded);
    for (QLineEdit* e : {m_yhdm, m_yhm, m_mm1, m_mm2})
        e->clear();
    accept();
}

void Tfrm_zjyh::Myspb_bcClick()
{
    if (m_mode != Mode::Modify)
        return;
    const OperatorResult r = modifyOperator(m_db, appState().currentOperator, m_oldCode,
                                            boxText(m_yhdm), boxText(m_yhm));
    if (!r) {
        const bool refused = r.outcome == OperatorOutcome::NotAdministrator ||
                             r.outcome == OperatorOutcome::AdministratorCodeFixed;
        MessageBox::error(messageParent(), kTitleModify,
                          refused ? refusalText(r.outcome) : kModifyFailed);
        return;
    }
    MessageBox::information(messageParent(), kTitleModify, kModified);
    accept();
}

bool Tfrm_zjyh::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mm2 && event->type() == QEvent::KeyPress && m_mode == Mode::Add &&
        isVisible()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Myspb_qdClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace ovantis::gui
