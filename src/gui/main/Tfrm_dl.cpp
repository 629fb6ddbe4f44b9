/*
 * A frameless login dialog that opens the database connection once it first appears, then checks
 * an operator code and password against it. showEvent queues openConnection, and a failed open
 * shows the reason and rejects. Leaving the code box fills in the operator's name, and logIn
 * validates the fields, stores the accepted operator in the application state and accepts. The
 * event filter sends Escape to reject and Return or Enter from field to field, and done runs a
 * shrinking animation before the dialog really closes.
 */
#include "Tfrm_dl.h"

#include "AppState.h"
#include "Operators.h"
#include "Settings.h"
#include "TDM.h"
#include "widgets/MessageBox.h"
#include "widgets/TMyspeedbutton.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

namespace ovantis::gui {

// The close animation length is shared by every login dialog; zero or less closes at once.
static int s_closeAnimationMs = 300;

// done reads this value when closing starts, so a change here also applies to a dialog that is
// already open.
void Tfrm_dl::setCloseAnimationMs(int ms)
{
    s_closeAnimationMs = ms;
}

static const QString kTitle = QStringLiteral("提示");

Tfrm_dl::Tfrm_dl(TDM& dm, const QString& settingsPath, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), m_dm(dm), m_settingsPath(settingsPath)
{
    setObjectName(QStringLiteral("Tfrm_dl"));
    setWindowTitle(QStringLiteral("用户登录"));
    setFixedSize(510, 278);
    // An empty path falls back to the default settings file in the program's folder.
    if (m_settingsPath.isEmpty())
        m_settingsPath = ConnectionSettings::defaultPath(QCoreApplication::applicationDirPath());
    // Centres the fixed window on the primary screen. For a 1920 by 1080 screen, (960,540) minus
    // the rect centre (254,138) puts the top-left at (706,402).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    const QString flat =
        QStringLiteral("border: none; border-bottom: 1px solid #1f4e79; background: transparent; "
                       "color: #102a43; padding: 1px 2px;");
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(14);

    m_code = new QComboBox(this);
    m_code->setObjectName(QStringLiteral("CombB_yhdm"));
    m_code->setEditable(true);
    m_code->addItem(QStringLiteral("adminis"));
    // The one preset item is left unselected and the edit text is cleared, so the box starts
    // empty.
    m_code->setCurrentIndex(-1);
    m_code->setEditText(QString());
    m_code->lineEdit()->setMaxLength(12);
    m_code->setGeometry(215, 104, 190, 24);
    m_code->setFont(f);
    m_code->setStyleSheet(QStringLiteral("QComboBox { ") + flat + QStringLiteral(" }"));

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edt_xm"));
    m_name->setReadOnly(true);
    m_name->setGeometry(215, 144, 190, 24);
    m_name->setFont(f);
    m_name->setStyleSheet(flat);

    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edt_mm"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setGeometry(215, 184, 190, 24);
    m_password->setFont(f);
    m_password->setStyleSheet(flat);

    m_logIn = new TMyspeedbutton(QStringLiteral("登录"), this);
    m_logIn->setObjectName(QStringLiteral("Myspeedbutton1"));
    m_logIn->setGeometry(230, 230, 75, 26);
    m_quit = new TMyspeedbutton(QStringLiteral("退出"), this);
    m_quit->setObjectName(QStringLiteral("Myspeedbutton2"));
    m_quit->setGeometry(325, 230, 75, 26);
    connect(m_logIn, &QPushButton::clicked, this, &Tfrm_dl::logIn);
    connect(m_quit, &QPushButton::clicked, this, &QDialog::reject);

    // Tab order: password, name, code.
    setTabOrder(m_password, m_name);
    setTabOrder(m_name, m_code);
    // The editable combo's keys and focus changes go to its inner line edit, so both the combo and
    // its line edit are watched.
    for (QWidget* w : {static_cast<QWidget*>(m_code), static_cast<QWidget*>(m_code->lineEdit()),
                       static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_password)})
        w->installEventFilter(this);
}

void Tfrm_dl::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_code->setFocus();
    // The flag makes the connection open only on the first show, even if the dialog is shown
    // again.
    if (!m_opened) {
        m_opened = true;
        // Connect once the window is on screen.
        QTimer::singleShot(0, this, &Tfrm_dl::openConnection);
    }
}

void Tfrm_dl::openConnection()
{
    // Any earlier connection is closed first, so the open uses the settings as they are read now.
    m_dm.close();
    const ConnectionSettings settings = ConnectionSettings::load(m_settingsPath);
    QString error;
    OpenFailure failure = OpenFailure::None;
    if (!m_dm.open(settings, &error, &failure)) {
        m_connectionFailed = true;
        // Faulty settings, a database newer than the program, or an upgrade that failed are
        // no matter of the server: say what it is.
        MessageBox::plain(this, kTitle,
                          failure != OpenFailure::Connection
                              ? error
                              : QStringLiteral("数据连接失败，请确认数据库及所在服务器"));
        // Rejecting tells the caller that no login is possible without the database.
        reject();
    }
}

void Tfrm_dl::lookUpName()
{
    // Until the connection is open, or when it failed, the name box is left unchanged.
    if (!m_dm.isOpen())
        return;
    m_name->setText(operatorNameFor(m_dm.ADOConn(), m_code->currentText()));
}

void Tfrm_dl::logIn()
{
    const QString code = m_code->currentText();
    if (code.isEmpty()) {
        MessageBox::plain(this, kTitle, QStringLiteral("用户名称不可为空！"));
        m_code->setFocus();
        return;
    }
    const LoginResult r = login(m_dm.ADOConn(), code, m_password->text());
    // A database error is reported apart from a refused login, with the driver's message appended.
    if (r.outcome == LoginOutcome::DatabaseError) {
        MessageBox::plain(this, kTitle,
                          QStringLiteral("数据连接失败，请确认数据库及所在服务器\n") + r.error);
        m_code->setFocus();
        return;
    }
    // Every outcome other than Accepted gets the same message, whatever the reason.
    if (r.outcome != LoginOutcome::Accepted) {
        MessageBox::plain(this, kTitle, QStringLiteral("用户名或密码不正确，请确认"));
        m_code->setFocus();
        return;
    }
    // The current operator is only set on an accepted login.
    appState().currentOperator = r.op;
    m_password->clear(); // the password is not kept after the check
    accept();
}

bool Tfrm_dl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && (watched == m_code || watched == m_code->lineEdit())) {
        // FocusOut also fires when focus moves between the combo and its own line edit. The name
        // is looked up only when neither of them holds focus.
        if (!m_code->hasFocus() && !m_code->lineEdit()->hasFocus())
            lookUpName();
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        // Return on the password logs in, on the code moves to the password, and on the name moves
        // back to the code. Consuming the key keeps the dialog's own Enter handling from acting.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == m_password) {
                logIn();
            } else if (watched == m_code || watched == m_code->lineEdit()) {
                m_password->setFocus();
            } else {
                m_code->setFocus();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrm_dl::done(int result)
{
    // Once closing has started, later calls such as Escape during the animation are ignored; the
    // flag is never reset.
    if (m_closing)
        return;
    m_closing = true;
    // A hidden dialog has nothing to animate, so it closes at once.
    if (s_closeAnimationMs <= 0 || !isVisible()) {
        QDialog::done(result);
        return;
    }
    // Collapse towards the centre, then close.
    auto* anim = new QPropertyAnimation(this, "geometry", this);
    anim->setDuration(s_closeAnimationMs);
    anim->setStartValue(geometry());
    const QPoint c = geometry().center();
    anim->setEndValue(QRect(c, QSize(1, 1)));
    // setFixedSize pinned the minimum at 510 by 278; without lowering it, the geometry could not
    // shrink to the 1 by 1 end rect.
    setMinimumSize(1, 1);
    // The lambda calls the base done directly, so the closing guard above does not swallow the
    // real close.
    connect(anim, &QPropertyAnimation::finished, this, [this, result] { QDialog::done(result); });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void Tfrm_dl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor(0xDC, 0xEB, 0xF7));
    g.setColorAt(1, QColor(0xF7, 0xFB, 0xFF));
    p.fillRect(rect(), g);
    // Title band
    QLinearGradient band(0, 0, width(), 0);
    band.setColorAt(0, QColor(0x1F, 0x4E, 0x79));
    band.setColorAt(1, QColor(0x2B, 0x6C, 0xB0));
    // The 74-pixel title band ends above the first field, which sits at y 104.
    p.fillRect(QRect(0, 0, width(), 74), band);
    QFont title(QStringLiteral("黑体"));
    title.setPixelSize(26);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 8, width(), 40), Qt::AlignCenter,
               QStringLiteral("Ovantis 健康风险评估系统"));
    QFont sub(QStringLiteral("宋体"));
    sub.setPixelSize(13);
    p.setFont(sub);
    p.setPen(QColor(0xD6, 0xE4, 0xF0));
    p.drawText(QRect(0, 46, width(), 22), Qt::AlignCenter, QStringLiteral("用户登录  V3.0"));
    // A cross of health at the left
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3A, 0xA6, 0x55));
    p.drawRoundedRect(QRect(52, 128, 18, 54), 4, 4);
    p.drawRoundedRect(QRect(34, 146, 54, 18), 4, 4);
    // Captions of the three fields
    QFont cap(QStringLiteral("宋体"));
    cap.setPixelSize(14);
    cap.setBold(true);
    p.setFont(cap);
    p.setPen(QColor(0x1F, 0x4E, 0x79));
    // Captions are right-aligned in x 120 to 210, just left of the fields at 215, at the same
    // heights as the fields.
    p.drawText(QRect(120, 104, 90, 24), Qt::AlignVCenter | Qt::AlignRight,
               QStringLiteral("用户代码："));
    p.drawText(QRect(120, 144, 90, 24), Qt::AlignVCenter | Qt::AlignRight,
               QStringLiteral("用户名称："));
    p.drawText(QRect(120, 184, 90, 24), Qt::AlignVCenter | Qt::AlignRight,
               QStringLiteral("用户密码："));
    p.setPen(QColor(0x9F, 0xB3, 0xC8));
    p.setBrush(Qt::NoBrush);
    // Shrinking the rect by one pixel keeps the right and bottom border lines inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace ovantis::gui
