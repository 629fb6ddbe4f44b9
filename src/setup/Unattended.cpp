/*
 * Runs step 2 without a window. Each installer step runs in turn; its done lines go to out and its
 * warnings and errors to err. The exit status is 1 when any step failed.
 */
#include "Unattended.h"

#include "Installer.h"
#include "ServerInstall.h"
#include "SetupTexts.h"

namespace ovantis::setup {

static void print(std::FILE* f, const QString& line)
{
    std::fputs(line.toUtf8().constData(), f);
    std::fputc('\n', f);
    // Each line is flushed so that lines sent to out and err keep their order when both reach one
    // terminal.
    std::fflush(f);
}

static bool report(const StepOutcome& o, std::FILE* out, std::FILE* err)
{
    for (const QString& line : o.done)
        print(out, line);
    if (!o.warning.isEmpty())
        print(err, QStringLiteral("注意: ") + o.warning);
    if (!o.ok)
        print(err, QStringLiteral("错误: ") + o.error);
    return o.ok;
}

int runUnattended(const QString& programFolder, bool startProgram, std::FILE* out, std::FILE* err)
{
    const Installer installer(programFolder);
    print(out, QStringLiteral("程序文件夹: %1").arg(installer.programFolder()));
    bool ok = true;

    const DatabaseState state = installer.inspectDatabase();
    QString password;
    bool generated = false;
    if (state.kind == DatabaseState::Missing) {
        if (qEnvironmentVariableIsSet("OVANTIS_ADMIN_PASSWORD")) {
            password = qEnvironmentVariable("OVANTIS_ADMIN_PASSWORD");
        } else {
            // A generated password is printed once below, and only if the database step succeeded.
            password = randomPassword();
            generated = true;
        }
    }

    // The font never stops the installation: a missing one is a warning that says so.
    if (!report(installer.installFont(), out, err))
        ok = false;

    // A failed step only clears ok, and later steps still run, so the desktop entries are tried
    // even after the database failed.
    const StepOutcome db = installer.attachDatabase(state, password);
    if (!report(db, out, err))
        ok = false;
    // Both log paths are printed whatever the database outcome.
    print(out, QStringLiteral("数据库日志: %1, %2")
                   .arg(installer.checkLogPath(), installer.attachLogPath()));
    if (db.ok && generated) {
        print(out,
              QStringLiteral("================================================================"));
        print(out, QStringLiteral(" 新数据库。请以操作员 adminis 登录,初始密码为:"));
        print(out, QStringLiteral("     ") + password);
        print(out, QStringLiteral(" 此密码只显示这一次;请登录后在 系统管理 > 操作员 中修改。"));
        print(out,
              QStringLiteral("================================================================"));
    }

    if (!report(installer.createDesktopEntries(), out, err))
        ok = false;

    if (!ok) {
        print(err, QStringLiteral("安装未完成。"));
        return 1;
    }
    print(out, texts::done);
    if (startProgram) {
        // Failing to start the program is only a note: the installation itself succeeded, so the
        // status stays 0.
        if (Launcher::start(installer.mainProgram(), {}, installer.programFolder()))
            print(out, QStringLiteral("已启动 %1").arg(installer.mainProgram()));
        else
            print(err, QStringLiteral("注意: 无法启动 %1").arg(installer.mainProgram()));
    }
    return 0;
}

} // namespace ovantis::setup
