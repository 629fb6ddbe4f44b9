/*
 * Gathers the setup program's visible strings as inline QString constants, grouped by the window
 * or dialog that shows them. The main window, the step window and the unattended mode read them
 * from here, and the texts containing %1 or %2 are completed with QString::arg where they are
 * used.
 */
#pragma once
// Every caption and message of the setup program, in one place.

#include <QString>

namespace ovantis::setup::texts {

// Main window
inline const QString mainCaption = QStringLiteral("程序安装");
inline const QString mainTitle = QStringLiteral("Ovantis软件系统安装");
inline const QString step1Group = QStringLiteral("步骤1");
inline const QString step2Group = QStringLiteral("步骤2");
inline const QString step1Button = QStringLiteral("PostgreSQL数据库安装");
inline const QString step2Button = QStringLiteral("Ovantis程序安装");
inline const QString mainNote =
    QStringLiteral("* 注:(使用内置数据库或已安装PostgreSQL则不用执行步骤1!)");
inline const QString exitButton = QStringLiteral("退出");

// Confirmations
inline const QString promptTitle = QStringLiteral("提示信息");
// Step 1 asks this when the settings name PostgreSQL, and step1ConfirmSqlite when they do not.
// Both must therefore work as a yes-or-no question for an OK/Cancel box.
inline const QString step1Confirm =
    QStringLiteral("若已安装了PostgreSQL数据库此步骤可省去,确定要安装PostgreSQL吗?");
inline const QString step1ConfirmSqlite =
    QStringLiteral("当前设置使用内置数据库(SQLite),不需要安装数据库,此步骤可省去!\n"
                   "确定仍要安装PostgreSQL吗?");
inline const QString step2Confirm =
    QStringLiteral("请确认是否执行上一步骤完毕,或已安装过PostgreSQL数据库,确定要安装Ovantis吗?");
// %1 receives the plan's command. The main window shows this text alone when no terminal can be
// started, and appends it to step1StartFailed after a line break when the start fails.
inline const QString step1ManualCommand =
    QStringLiteral("未找到可用的终端或管理员授权程序(pkexec),请在终端中执行下面的命令安装"
                   "PostgreSQL:\n\n%1");
inline const QString step1NoPackageManager =
    QStringLiteral("未找到软件包管理程序(apt-get或dnf),请按本系统的方法安装PostgreSQL。");
inline const QString step1StartFailed = QStringLiteral("无法启动PostgreSQL安装程序!");

// Step window
inline const QString stepCaptionPostgres = QStringLiteral("PostgreSQL数据库安装");
// The step window's caption is picked between this and stepCaptionPostgres by the same setting
// that picks its note.
inline const QString stepCaptionSqlite = QStringLiteral("SQLite数据库安装");
inline const QString locationGroup = QStringLiteral("位置显示");
inline const QString dataFileLabel = QStringLiteral("数据文件:");
inline const QString logFileLabel = QStringLiteral("日志文件:");
inline const QString stepNoteSqlite =
    QStringLiteral("*数据库文件将安装在主程序文件位置的data文件夹里,切勿删除!*");
inline const QString stepNotePostgres =
    QStringLiteral("*数据库将建在inifile.ini所指定的PostgreSQL服务器上!*");
inline const QString executeButton = QStringLiteral("执行");

// Outcomes
inline const QString errorTitle = QStringLiteral("错误提示");
inline const QString doneTitle = QStringLiteral("信息提示");
inline const QString fontFailed = QStringLiteral("安装字体失败!,可能没有字体文件存在!");
// The font is optional: after the reason, what happens without it.
inline const QString fontGoesOn =
    QStringLiteral("安装继续进行,报告封面的标题将以系统中的其他字体显示。");
// %1 is the outcome's error text and %2 the attach log's path, both filled in one arg call.
inline const QString databaseFailed = QStringLiteral("数据库安装失败!\n%1\n详细信息见%2");
inline const QString desktopFailed = QStringLiteral("创建桌面快捷方式失败!\n%1");
inline const QString done = QStringLiteral("安装完毕!");

// Administrator's first password
inline const QString passwordCaption = QStringLiteral("设置管理员密码");
inline const QString passwordIntro =
    QStringLiteral("将新建数据库,请设置系统管理员(adminis)的初始密码:");
inline const QString passwordLabel = QStringLiteral("密码:");
inline const QString passwordAgainLabel = QStringLiteral("确认密码:");
inline const QString okButton = QStringLiteral("确定");
inline const QString cancelButton = QStringLiteral("取消");
inline const QString passwordEmpty = QStringLiteral("密码不能为空!");
inline const QString passwordMismatch = QStringLiteral("两次输入的密码不一致!");

} // namespace ovantis::setup::texts
