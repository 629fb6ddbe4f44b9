/*
 * Implements the step window: it shows where the database and its log go and, on 执行, runs the
 * installation in order. The order is: inspect the database, get a password if a new database is
 * needed, install the font, attach the database, create the desktop entries, then start the main
 * program. A file-level pointer records the open window so the main window can refuse a second
 * one. Each step reports through a StepOutcome, whose warning is shown as a note and whose failure
 * is shown as an error.
 */
#include "TFrm_step1.h"

#include "AdminPasswordDialog.h"
#include "Installer.h"
#include "ServerInstall.h"
#include "SetupTexts.h"
#include "widgets/MessageBox.h"
#include "widgets/TMyspeedbutton.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace ovantis::setup {

using gui::MessageBox;
using gui::TMyspeedbutton;

// Set by the constructor and reset only by the destructor of the same window, so an older window's
// destructor never clears a newer one.
static TFrm_step1* s_instance = nullptr;

TFrm_step1* TFrm_step1::instance()
{
    return s_instance;
}

TFrm_step1::TFrm_step1(const QString& programFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_folder(programFolder)
{
    s_instance = this;
    // Deleting on close runs the destructor, which frees s_instance for the next step 2.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("TFrm_step1"));
    const Installer installer(m_folder);
    setWindowTitle(installer.settings().isPostgres() ? texts::stepCaptionPostgres
                                                     : texts::stepCaptionSqlite);
    setFixedSize(480, 166);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xF0));
    setPalette(pal);

    auto* group = new QGroupBox(texts::locationGroup, this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    m_dataFile = new QLineEdit(group);
    m_dataFile->setObjectName(QStringLiteral("LabEdt_sjwj"));
    m_dataFile->setReadOnly(true);
    m_logFile = new QLineEdit(group);
    m_logFile->setObjectName(QStringLiteral("LabEdt_rzwj"));
    m_logFile->setReadOnly(true);
    auto* form = new QFormLayout(group);
    form->setContentsMargins(8, 4, 8, 6);
    form->setVerticalSpacing(4);
    form->addRow(texts::dataFileLabel, m_dataFile);
    form->addRow(texts::logFileLabel, m_logFile);

    auto* note = new QLabel(
        installer.settings().isPostgres() ? texts::stepNotePostgres : texts::stepNoteSqlite, this);
    note->setObjectName(QStringLiteral("Lab_zs"));
    QPalette np = note->palette();
    np.setColor(QPalette::WindowText, Qt::blue);
    note->setPalette(np);

    auto* run = new TMyspeedbutton(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                   texts::executeButton, this);
    run->setObjectName(QStringLiteral("Myspb_zx"));
    run->setMinimumSize(72, 26);
    auto* quit = new TMyspeedbutton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                    texts::exitButton, this);
    quit->setObjectName(QStringLiteral("Myspb_tc"));
    quit->setMinimumSize(72, 26);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(run);
    bottom->addWidget(quit);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    layout->addWidget(group);
    layout->addWidget(note);
    layout->addStretch(1);
    layout->addLayout(bottom);

    // The two fields are filled as the window shows.
    m_dataFile->setText(installer.databaseLocation());
    // The cursor is moved to position 0 so a long path shows its beginning in the read-only field.
    m_dataFile->setCursorPosition(0);
    m_logFile->setText(installer.attachLogPath());
    m_logFile->setCursorPosition(0);

    connect(run, &QAbstractButton::clicked, this, &TFrm_step1::Myspb_zxClick);
    connect(quit, &QAbstractButton::clicked, this, &QWidget::close);
}

TFrm_step1::~TFrm_step1()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void TFrm_step1::Myspb_zxClick()
{
    const Installer installer(m_folder);
    // Look first: the administrator's password is asked only for a new database, and a
    // cancelled question leaves everything as it was.
    const DatabaseState state = installer.inspectDatabase();
    QString password;
    // OVANTIS_ADMIN_PASSWORD, when set, is used instead of the dialog, as in the unattended mode.
    // A cancelled dialog returns before any step runs.
    if (state.kind == DatabaseState::Missing) {
        if (qEnvironmentVariableIsSet("OVANTIS_ADMIN_PASSWORD"))
            password = qEnvironmentVariable("OVANTIS_ADMIN_PASSWORD");
        else if (!AdminPasswordDialog::ask(this, &password))
            return;
    }

    // What the unattended mode prints as "注意": done, but something minor did not work.
    auto warn = [this](const StepOutcome& o) {
        if (!o.warning.isEmpty())
            MessageBox::information(this, texts::promptTitle, o.warning);
    };

    // Copying the font and creating a database take a moment; the messages show without the
    // wait cursor. The font never stops the installation (a missing one is a warning).
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The font's outcome is only passed to warn. Its ok flag is not checked, so the installation
    // goes on.
    const StepOutcome font = installer.installFont();
    QApplication::restoreOverrideCursor();
    warn(font);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const StepOutcome db = installer.attachDatabase(state, password);
    QApplication::restoreOverrideCursor();
    // A failed attach stops here with its error and the attach log's path. The window stays open,
    // so 执行 can be pressed again.
    if (!db.ok) {
        MessageBox::error(this, texts::errorTitle,
                          texts::databaseFailed.arg(db.error, installer.attachLogPath()));
        return;
    }

    warn(db);

    const StepOutcome entry = installer.createDesktopEntries();
    // A failed desktop entry is reported but does not stop the installation: the done message, the
    // program start and the close still follow.
    if (!entry.ok)
        MessageBox::error(this, texts::errorTitle, texts::desktopFailed.arg(entry.error));
    warn(entry);

    MessageBox::information(this, texts::doneTitle, texts::done);
    // The start's result is not checked. The program is started with its own folder as the working
    // folder.
    Launcher::start(installer.mainProgram(), {}, installer.programFolder());
    close();
    // Emitted after close(). With WA_DeleteOnClose the window is only scheduled for deletion, so
    // emitting still works, and the main window closes on this signal.
    emit installed();
}

} // namespace ovantis::setup
