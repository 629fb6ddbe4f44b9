/*
 * Builds the setup's main window and carries out its two steps. Step 1 confirms, plans the server
 * installation, and then starts a terminal or shows what to type. Step 2 opens the modal step
 * window and closes this window when that one reports success. The first show centres and expands
 * the window, and every close request waits for a collapse animation that closes the window a
 * second time.
 */
#include "TForm1.h"

#include "CentreAnimation.h"
#include "Installer.h"
#include "ServerInstall.h"
#include "SetupTexts.h"
#include "TFrm_step1.h"
#include "widgets/MessageBox.h"
#include "widgets/TMyspeedbutton.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace ovantis::setup {

using gui::MessageBox;
using gui::TMyspeedbutton;

// Gives both step buttons the same large look: a 32-pixel icon, 18-pixel bold text and at least 60
// pixels of height.
static TMyspeedbutton* bigButton(const QIcon& icon, const QString& caption, const QString& name,
                                 QWidget* parent)
{
    auto* b = new TMyspeedbutton(icon, caption, parent);
    b->setObjectName(name);
    b->setIconSize(QSize(32, 32));
    QFont f = b->font();
    f.setPixelSize(18);
    f.setBold(true);
    b->setFont(f);
    b->setMinimumHeight(60);
    return b;
}

// Wraps one step button in a bold, blue-titled group box. The layout belongs to the box, and
// adding the button to it makes the button a child of the box.
static QGroupBox* stepGroup(const QString& title, const QString& name, QWidget* button,
                            QWidget* parent)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(name);
    QFont f = g->font();
    f.setBold(true);
    g->setFont(f);
    QPalette p = g->palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    g->setPalette(p);
    auto* l = new QVBoxLayout(g);
    l->addWidget(button);
    return g;
}

TForm1::TForm1(const QString& programFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_folder(programFolder)
{
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(texts::mainCaption);
    setFixedSize(637, 292);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xDC, 0xC0));
    setPalette(pal);

    auto* title = new QLabel(texts::mainTitle, this);
    title->setObjectName(QStringLiteral("Lab_title"));
    QFont tf(QStringLiteral("隶书"));
    tf.setPixelSize(48);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);

    auto* step1 = bigButton(style()->standardIcon(QStyle::SP_DriveHDIcon), texts::step1Button,
                            QStringLiteral("Myspb_bz1"), this);
    auto* step2 = bigButton(style()->standardIcon(QStyle::SP_ComputerIcon), texts::step2Button,
                            QStringLiteral("Myspb_bz2"), this);
    auto* groups = new QHBoxLayout;
    groups->setSpacing(16);
    groups->addWidget(stepGroup(texts::step1Group, QStringLiteral("GroupBox1"), step1, this));
    groups->addWidget(stepGroup(texts::step2Group, QStringLiteral("GroupBox2"), step2, this));

    auto* note = new QLabel(texts::mainNote, this);
    note->setObjectName(QStringLiteral("Lab_zs"));
    QFont nf(QStringLiteral("宋体"));
    nf.setPixelSize(16);
    nf.setBold(true);
    note->setFont(nf);
    QPalette np = note->palette();
    np.setColor(QPalette::WindowText, Qt::blue);
    note->setPalette(np);

    auto* quit = new TMyspeedbutton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                    texts::exitButton, this);
    quit->setObjectName(QStringLiteral("Myspb_tc"));
    quit->setMinimumSize(80, 28);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(note, 1);
    bottom->addWidget(quit);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 8, 20, 12);
    layout->addWidget(title);
    layout->addLayout(groups, 1);
    layout->addLayout(bottom);

    connect(step1, &QAbstractButton::clicked, this, &TForm1::Myspb_bz1Click);
    connect(step2, &QAbstractButton::clicked, this, &TForm1::Myspb_bz2Click);
    // Exit goes through close(), so it takes the same animated path in closeEvent as the title
    // bar's close button.
    connect(quit, &QAbstractButton::clicked, this, &QWidget::close);
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show centres and animates the window; later show events leave its place and
    // size alone.
    if (m_shown)
        return;
    m_shown = true;
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    expandFromCentre(this, openMilliseconds);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    // A close request is refused until the animation has finished. m_closing keeps repeated
    // requests during the 300 ms from starting the animation again.
    event->ignore();
    if (m_closing)
        return;
    m_closing = true;
    // When the collapse ends, m_closed is set before close() is called again, so the nested
    // closeEvent accepts instead of starting over.
    collapseToCentre(this, closeMilliseconds, [this] {
        m_closed = true;
        close();
        clearMask();
    });
}

void TForm1::Myspb_bz1Click()
{
    const Installer installer(m_folder);
    // The installer is built only to read the settings. Whether they name PostgreSQL decides which
    // of the two confirmations is asked.
    const QString question =
        installer.settings().isPostgres() ? texts::step1Confirm : texts::step1ConfirmSqlite;
    if (!MessageBox::question(this, texts::promptTitle, question, MessageBox::Buttons::OkCancel))
        return;
    // The installation runs on its own; its outcome is not awaited.
    const ServerInstallPlan plan = planServerInstall();
    // Three outcomes are reported: no package manager; no terminal or pkexec, with the command to
    // type shown; or a failed start, with the error plus the command. A successful start shows
    // nothing more.
    if (!plan.packageManagerFound) {
        MessageBox::information(this, texts::promptTitle, texts::step1NoPackageManager);
    } else if (plan.program.isEmpty()) {
        MessageBox::information(this, texts::promptTitle,
                                texts::step1ManualCommand.arg(plan.command));
    } else if (!Launcher::start(plan.program, plan.arguments)) {
        MessageBox::error(this, texts::errorTitle,
                          texts::step1StartFailed + QLatin1Char('\n') +
                              texts::step1ManualCommand.arg(plan.command));
    }
}

void TForm1::Myspb_bz2Click()
{
    if (!MessageBox::question(this, texts::promptTitle, texts::step2Confirm,
                              MessageBox::Buttons::OkCancel))
        return;
    // An existing step window means one is already open, so a second one is not created.
    if (TFrm_step1::instance())
        return;
    auto* step = new TFrm_step1(m_folder, this);
    // The step window deletes itself on close. Its installed signal closes this window, so the
    // setup ends through the same animation.
    connect(step, &TFrm_step1::installed, this, &QWidget::close);
    step->exec();
}

} // namespace ovantis::setup
