#pragma once
// What step 2 of the setup does, without any window: install the report's display font for the
// current user, attach the database named in inifile.ini (keeping an existing one untouched,
// creating a missing one), write the two database logs beside the program, and put the desktop
// entry into the applications menu and onto the desktop. The window and the unattended mode
// both call these and decide what the person sees.

#include "Settings.h"

#include <QString>
#include <QStringList>

namespace ovantis::setup {

// The current user's folders that step 2 writes into.
struct UserFolders
{
    QString fonts;        // ~/.local/share/fonts
    QString applications; // ~/.local/share/applications
    QString desktop;      // the desktop folder (XDG user dirs, else ~/Desktop)
    QString icons;        // ~/.local/share/icons/hicolor/256x256/apps

    // From the environment of this process (HOME, XDG_DATA_HOME, user-dirs.dirs).
    static UserFolders current();
};

struct DatabaseState
{
    enum Kind
    {
        Missing, // may be created
        Exists,  // kept as it is
        Failed   // unreachable, unreadable or not a database of this program
    };
    Kind kind = Failed;
    QString log;   // what the engine said, for the check log
    QString error; // Failed: the reason
    qint64 persons = -1;
    qint64 assessments = -1;
};

struct StepOutcome
{
    bool ok = false;
    QStringList done; // what was done, one line each
    QString error;    // why it failed
    QString warning;  // ok, but something minor did not work: shown in both modes
};

class Installer
{
public:
    // The display font shipped in the program folder, with its licence beside it.
    static constexpr const char* fontFileName = "NotoSansCJK-Black.ttc";
    static constexpr const char* checkLogName = "database-check.log";
    static constexpr const char* attachLogName = "database-attach.log";

    explicit Installer(const QString& programFolder,
                       const UserFolders& folders = UserFolders::current());

    QString programFolder() const { return m_folder; }
    const ConnectionSettings& settings() const { return m_settings; }
    const UserFolders& userFolders() const { return m_user; }
    QString mainProgram() const;
    QString fontSource() const;
    QString installedFont() const;
    QString checkLogPath() const;
    QString attachLogPath() const;
    QString applicationsEntry() const;
    QString desktopEntry() const;
    QString iconFile() const;
    // Where the database is, for people: the SQLite file, or user@host:port/name.
    QString databaseLocation() const;

    // Copies the font into the user's font folder (replacing an earlier copy) and refreshes
    // the font cache. The font only shapes the report cover's title, so it never stops the
    // installation: a font that is missing or cannot be copied comes back as a warning (the
    // message, the reason, and that the installation goes on), with ok set.
    StepOutcome installFont() const;

    // Looks at the database without changing anything.
    DatabaseState inspectDatabase() const;

    // Keeps an existing database exactly as it is; creates a missing one with the given
    // administrator password (the same code as "ovantis-db create"). Writes the check log and
    // the attach log beside the program.
    StepOutcome attachDatabase(const DatabaseState& state, const QString& adminPassword) const;

    // The desktop entry in the applications folder and on the desktop, replacing earlier ones.
    StepOutcome createDesktopEntries() const;

private:
    QString m_folder;
    UserFolders m_user;
    ConnectionSettings m_settings;
};

// A random password of letters and digits, for the unattended mode.
QString randomPassword(int length = 12);

} // namespace ovantis::setup
