/*
 * Carries out the setup's second step against a program folder and a set of per-user folders. Each
 * step returns a StepOutcome with its done lines, error and warning, and shows nothing itself. The
 * database work is split: inspectDatabase opens only read-only connections and produces a
 * DatabaseState with a log, and attachDatabase acts on that state, creating the database only when
 * it was found missing, then writes both logs. Helper programs run through runTool with a timeout.
 * The font, logs and entries are written through a temporary or save file, so an earlier copy
 * survives a failed write.
 */
#include "Installer.h"

#include "Connection.h"
#include "DatabaseCreator.h"
#include "DesktopEntry.h"
#include "SchemaUpgrade.h"
#include "SetupTexts.h"
#include "Sql.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QUuid>

namespace ovantis::setup {

UserFolders UserFolders::current()
{
    // Every folder except the desktop hangs off the generic data location.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    UserFolders f;
    f.fonts = QDir(data).filePath(QStringLiteral("fonts"));
    f.applications = QDir(data).filePath(QStringLiteral("applications"));
    f.icons = QDir(data).filePath(QStringLiteral("icons/hicolor/256x256/apps"));
    f.desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // When no desktop location is known, Desktop in the home folder is used.
    if (f.desktop.isEmpty())
        f.desktop = QDir::home().filePath(QStringLiteral("Desktop"));
    return f;
}

// The folder is made absolute first, so every path derived from it stays valid even if the
// process's current directory changes later.
Installer::Installer(const QString& programFolder, const UserFolders& folders)
    : m_folder(QDir(programFolder).absolutePath()), m_user(folders)
{
    m_settings = ConnectionSettings::load(ConnectionSettings::defaultPath(m_folder));
    // The folder is set after loading, overriding whatever the loaded settings held for it.
    m_settings.folder = m_folder;
}

QString Installer::mainProgram() const
{
    return QDir(m_folder).filePath(QStringLiteral("ovantis"));
}
QString Installer::fontSource() const
{
    return QDir(m_folder).filePath(QLatin1String(fontFileName));
}
QString Installer::installedFont() const
{
    return QDir(m_user.fonts).filePath(QLatin1String(fontFileName));
}
QString Installer::checkLogPath() const
{
    return QDir(m_folder).filePath(QLatin1String(checkLogName));
}
QString Installer::attachLogPath() const
{
    return QDir(m_folder).filePath(QLatin1String(attachLogName));
}
QString Installer::applicationsEntry() const
{
    return QDir(m_user.applications).filePath(QStringLiteral("ovantis.desktop"));
}
QString Installer::desktopEntry() const
{
    return QDir(m_user.desktop).filePath(QStringLiteral("Ovantis程序.desktop"));
}
QString Installer::iconFile() const
{
    return QDir(m_user.icons).filePath(QStringLiteral("ovantis.png"));
}

QString Installer::databaseLocation() const
{
    // Only SQLite gives a file path. For PostgreSQL the text carries no password; for example,
    // user u, host h, port 5432 and database d give "PostgreSQL u@h:5432/d".
    if (!m_settings.isPostgres())
        return m_settings.sqliteFile();
    return QStringLiteral("PostgreSQL %1@%2:%3/%4")
        .arg(m_settings.userId, m_settings.host(), QString::number(m_settings.port()),
             m_settings.databaseName);
}

// --- font -------------------------------------------------------------------------------

// Runs a helper program and returns whether it ran and succeeded; its output goes to *output.
static bool runTool(const QString& program, const QStringList& args, QString* output,
                    int timeoutMs = 120000)
{
    // A program not found on PATH fails before anything is started, with a "not found" note in
    // place of process output.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        if (output)
            *output = QStringLiteral("%1: not found").arg(program);
        return false;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(path, args);
    // The default timeout is two minutes. On timeout the process is killed and waited for again,
    // so it has ended before false is returned.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        if (output)
            *output = QStringLiteral("%1: did not finish").arg(program);
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll()).trimmed();
    // Success needs a normal exit with code 0. A crash or a nonzero code returns false even though
    // the output is still handed back.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Replaces target by a copy of source; the earlier target stays when the copy fails.
static bool replaceFile(const QString& source, const QString& target, QString* error)
{
    // The copy goes to target.part first. Any stale .part is removed beforehand because
    // QFile::copy refuses to overwrite an existing file.
    const QString temp = target + QStringLiteral(".part");
    QFile::remove(temp);
    QFile in(source);
    if (!in.copy(temp)) {
        if (error)
            *error = in.errorString();
        QFile::remove(temp);
        return false;
    }
    // The new file becomes readable by all and writable by the owner, whatever permissions the
    // source had.
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                    QFile::ReadOther);
    // rename() does not replace, so the earlier file goes first.
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        if (error)
            *error = QStringLiteral("cannot replace %1").arg(target);
        QFile::remove(temp);
        return false;
    }
    if (!QFile::rename(temp, target)) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(target);
        QFile::remove(temp);
        return false;
    }
    return true;
}

// ok is set up front, so every path returns ok, including all three skipped ones. Only done and
// warning differ between them.
StepOutcome Installer::installFont() const
{
    StepOutcome out;
    out.ok = true;
    // skipped builds the warning from the fixed texts around the reason and returns a copy of out,
    // with done still empty.
    auto skipped = [&out](const QString& reason) {
        out.warning =
            texts::fontFailed + QLatin1Char('\n') + reason + QLatin1Char('\n') + texts::fontGoesOn;
        return out;
    };
    if (!QFileInfo(fontSource()).isFile())
        return skipped(QStringLiteral("字体文件不存在: %1").arg(fontSource()));
    if (!QDir().mkpath(m_user.fonts))
        return skipped(QStringLiteral("无法建立字体文件夹: %1").arg(m_user.fonts));
    QString err;
    if (!replaceFile(fontSource(), installedFont(), &err))
        return skipped(QStringLiteral("无法复制字体文件到 %1: %2").arg(installedFont(), err));
    out.done << QStringLiteral("已安装字体 %1").arg(installedFont());
    QString cacheOutput;
    // A failed cache refresh sets a warning but leaves the install line in done, because the font
    // file is already in place.
    if (runTool(QStringLiteral("fc-cache"), {QStringLiteral("-f"), m_user.fonts}, &cacheOutput))
        out.done << QStringLiteral("已刷新字体缓存");
    else
        out.warning = QStringLiteral("字体缓存未能刷新(%1),字体在下次登录后可用").arg(cacheOutput);
    return out;
}

// --- database ---------------------------------------------------------------------------

namespace {

// A connection for one look; removed again when this goes out of scope.
class ScopedConnection
{
public:
    // Each connection gets a UUID-based name, so several can be open at once without clashing in
    // Qt's connection list.
    ScopedConnection(const ConnectionSettings& s, const QString& databaseName, bool readOnly)
        : m_name(QStringLiteral("ovantis_setup_") + QUuid::createUuid().toString(QUuid::Id128))
    {
        QSqlDatabase db = prepareConnection(s, m_name, databaseName);
        if (readOnly && !s.isPostgres())
            db.setConnectOptions(db.connectOptions() + QStringLiteral(";QSQLITE_OPEN_READONLY"));
        m_ok = db.open();
        if (!m_ok)
            m_error = sql::reason(db.lastError());
    }
    // The handle is dropped in an inner scope before removeDatabase, since Qt warns and keeps the
    // connection alive while a QSqlDatabase copy still exists.
    ~ScopedConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    bool m_ok = false;
    QString m_error;
};

// Returns a null string when the query fails or yields no row, and fills *error only then. Callers
// test isNull to tell failure from a real value.
QString firstValue(QSqlDatabase db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    if (!sql::exec(q, sql) || !q.next()) {
        if (error)
            *error = sql::reason(q);
        return QString();
    }
    return q.value(0).toString();
}

// Reads the operator and person counts of an existing database of this program.
bool readCounts(QSqlDatabase db, DatabaseState& st)
{
    QString err;
    // Counting the operators doubles as the test that this is a database of this program: if
    // sys_yhxx cannot be counted, the state becomes Failed.
    const QString operators = firstValue(db, QStringLiteral("select count(*) from sys_yhxx"), &err);
    if (operators.isNull()) {
        st.kind = DatabaseState::Failed;
        st.error = QStringLiteral("数据库存在,但不是本系统的数据库(%1)").arg(err);
        st.log += QStringLiteral("select count(*) from sys_yhxx: %1\n").arg(err);
        return false;
    }
    // A database newer than this program would be refused by it; an older one is upgraded by
    // the program when it opens it (after a backup copy), not here.
    const int version = schemaVersion(db, &err);
    st.log +=
        QStringLiteral("数据库版本: %1, 程序版本: %2\n").arg(version).arg(programSchemaVersion());
    // Accepted versions run from 0 up to the program's own. For example, with program version 5, a
    // database at 3 passes with an upgrade note, 6 fails as too new, and -1 fails as unreadable.
    if (version < 0 || version > programSchemaVersion()) {
        st.kind = DatabaseState::Failed;
        st.error = version < 0 ? QStringLiteral("无法读取数据库版本(%1)").arg(err)
                               : QStringLiteral("数据库版本(%1)比本程序(%2)新,请使用新版程序")
                                     .arg(version)
                                     .arg(programSchemaVersion());
        return false;
    }
    if (version < programSchemaVersion())
        st.log += QStringLiteral("数据库将在程序第一次打开它时升级\n");
    // Errors in these two counts are ignored: a failing query gives a null string, which
    // toLongLong turns into 0.
    st.persons =
        firstValue(db, QStringLiteral("select count(*) from qavo_jbxx"), &err).toLongLong();
    st.assessments =
        firstValue(db, QStringLiteral("select count(*) from qavo_id"), &err).toLongLong();
    st.log += QStringLiteral("操作员: %1\n人员: %2\n评估: %3\n")
                  .arg(operators)
                  .arg(st.persons)
                  .arg(st.assessments);
    return true;
}

} // namespace

// kind starts as Failed, so every return that does not set it, such as a settings problem or a
// failed open, reports Failed with its reason in error.
DatabaseState Installer::inspectDatabase() const
{
    DatabaseState st;
    if (const QString problem = m_settings.problem(); !problem.isEmpty()) {
        st.error = problem;
        st.log = problem + QLatin1Char('\n');
        return st;
    }
    if (!m_settings.isPostgres()) {
        const QString file = m_settings.sqliteFile();
        st.log = QStringLiteral("数据库引擎: SQLite\n数据库文件: %1\n").arg(file);
        // A missing file is the only SQLite case judged Missing. Nothing is opened then, so no
        // empty file is created.
        if (!QFileInfo::exists(file)) {
            st.kind = DatabaseState::Missing;
            st.log += QStringLiteral("数据库文件不存在,将新建数据库\n");
            return st;
        }
        // Opened read-only, so the inspection never creates or changes the file.
        ScopedConnection c(m_settings, file, true);
        if (!c.ok()) {
            st.error = QStringLiteral("无法打开数据库文件 %1(%2)").arg(file, c.error());
            st.log += QStringLiteral("打开失败: %1\n").arg(c.error());
            return st;
        }
        QString err;
        st.log += QStringLiteral("sqlite_version: %1\n")
                      .arg(firstValue(c.db(), QStringLiteral("select sqlite_version()"), &err));
        // quick_check must return exactly "ok" in its first row. Any other text, or a failed
        // query, marks the file as damaged or not a database.
        const QString check = firstValue(c.db(), QStringLiteral("pragma quick_check"), &err);
        st.log += QStringLiteral("quick_check: %1\n").arg(check.isNull() ? err : check);
        if (check != QLatin1String("ok")) {
            st.error = QStringLiteral("数据库文件 %1 已损坏或不是数据库文件(%2)")
                           .arg(file, check.isNull() ? err : check);
            return st;
        }
        if (readCounts(c.db(), st)) {
            st.kind = DatabaseState::Exists;
            st.log += QStringLiteral("数据库已存在,原样保留\n");
        }
        return st;
    }

    st.log = QStringLiteral("数据库引擎: PostgreSQL\n服务器: %1:%2\n用户: %3\n数据库: %4\n")
                 .arg(m_settings.host(), QString::number(m_settings.port()), m_settings.userId,
                      m_settings.databaseName);
    {
        // The postgres maintenance database is used to learn whether the target exists, so a
        // missing database can be told apart from a failed connection.
        ScopedConnection maint(m_settings, QStringLiteral("postgres"), true);
        if (!maint.ok()) {
            st.error =
                QStringLiteral("无法连接PostgreSQL服务器 %1:%2(%3)")
                    .arg(m_settings.host(), QString::number(m_settings.port()), maint.error());
            st.log += QStringLiteral("连接失败: %1\n").arg(maint.error());
            return st;
        }
        QString err;
        st.log += QStringLiteral("服务器版本: %1\n")
                      .arg(firstValue(maint.db(), QStringLiteral("select version()"), &err));
        QSqlQuery q(maint.db());
        // The name is bound as a parameter rather than pasted into the SQL, so quotes in it cannot
        // break the statement.
        q.prepare(QStringLiteral("select 1 from pg_database where datname = :n"));
        q.bindValue(QStringLiteral(":n"), m_settings.databaseName);
        if (!sql::exec(q)) {
            st.error = sql::reason(q);
            st.log += QStringLiteral("pg_database: %1\n").arg(st.error);
            return st;
        }
        if (!q.next()) {
            st.kind = DatabaseState::Missing;
            st.log += QStringLiteral("数据库不存在,将新建数据库\n");
            return st;
        }
    }
    // The maintenance connection has been closed and removed by the end of the block above, before
    // this one opens.
    ScopedConnection c(m_settings, m_settings.databaseName, true);
    if (!c.ok()) {
        st.error = QStringLiteral("无法连接数据库 %1(%2)").arg(m_settings.databaseName, c.error());
        st.log += QStringLiteral("连接失败: %1\n").arg(c.error());
        return st;
    }
    if (readCounts(c.db(), st)) {
        st.kind = DatabaseState::Exists;
        st.log += QStringLiteral("数据库已存在,原样保留\n");
    }
    return st;
}

// Writes one log beside the program; false when it could not be written.
static bool writeLog(const QString& path, const QString& text)
{
    // QSaveFile writes the whole log, or leaves any earlier log in place when the commit fails.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    // Each log starts with the local time of writing, followed by the text as given.
    const QString header = QStringLiteral("%1\n").arg(
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    f.write((header + text).toUtf8());
    return f.commit();
}

StepOutcome Installer::attachDatabase(const DatabaseState& state,
                                      const QString& adminPassword) const
{
    StepOutcome out;
    QString attachLog;
    // Only Missing with a non-blank password can change anything. Failed and Exists just report
    // what inspection found.
    switch (state.kind) {
    case DatabaseState::Failed:
        out.error = state.error;
        attachLog = QStringLiteral("未作任何改动: %1\n").arg(state.error);
        break;
    case DatabaseState::Exists:
        out.ok = true;
        out.done << QStringLiteral("已保留现有数据库 %1(人员 %2 人,评估 %3 次),未作任何改动")
                        .arg(databaseLocation())
                        .arg(state.persons)
                        .arg(state.assessments);
        attachLog = QStringLiteral("已保留现有数据库,未作任何改动\n");
        break;
    case DatabaseState::Missing: {
        if (adminPassword.trimmed().isEmpty()) {
            out.error = QStringLiteral("没有给出管理员密码,未建立数据库");
            attachLog = QStringLiteral("没有管理员密码,未建立数据库\n");
            break;
        }
        QString err;
        // AlreadyExists covers a database that appeared between the inspection and this call; it
        // is reported like Exists and left untouched.
        switch (createDatabase(m_settings, adminPassword, &err)) {
        case CreateResult::Created:
            out.ok = true;
            out.done << QStringLiteral("已新建数据库 %1").arg(databaseLocation());
            attachLog = QStringLiteral("已新建数据库\n");
            break;
        case CreateResult::AlreadyExists:
            // Made by someone else in the meantime: it is kept as it is.
            out.ok = true;
            out.done << QStringLiteral("已保留现有数据库 %1,未作任何改动").arg(databaseLocation());
            attachLog = QStringLiteral("数据库已由他人建立,原样保留: %1\n").arg(err);
            break;
        case CreateResult::Failed:
            out.error = QStringLiteral("建立数据库失败(%1)").arg(err);
            attachLog = QStringLiteral("建立数据库失败: %1\n").arg(err);
            break;
        }
        break;
    }
    }
    // Both logs are written on every path, failures included. Because of &&, the attach log is not
    // attempted when the check log cannot be written.
    const bool logged = writeLog(checkLogPath(), state.log) && writeLog(attachLogPath(), attachLog);
    if (!logged)
        out.warning = QStringLiteral("无法写入日志文件 %1").arg(attachLogPath());
    return out;
}

// --- desktop entry ----------------------------------------------------------------------

static bool writeIcon(const QString& path)
{
    // Renders the embedded SVG resource into a transparent 256x256 PNG, the size of the icon
    // folder it is written to.
    QSvgRenderer svg(QStringLiteral(":/setup/ovantis.svg"));
    if (!svg.isValid())
        return false;
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own scope, so it has finished drawing before the image is
        // saved.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p);
    }
    return QDir().mkpath(QFileInfo(path).absolutePath()) && image.save(path, "PNG");
}

static bool writeTextFile(const QString& path, const QString& text, QFile::Permissions perms,
                          QString* error)
{
    // error must not be null here; both callers pass out.error.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("无法建立文件夹 %1").arg(QFileInfo(path).absolutePath());
        return false;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit()) {
        *error = QStringLiteral("无法写入 %1(%2)").arg(path, f.errorString());
        return false;
    }
    // Permissions are set after the commit, so the launcher's execute bits land on the final file.
    QFile::setPermissions(path, perms);
    return true;
}

StepOutcome Installer::createDesktopEntries() const
{
    StepOutcome out;
    QString icon = iconFile();
    // When the PNG cannot be written, the entry points at ovantis.svg in the program folder
    // instead, and the step can still succeed with a warning.
    if (!writeIcon(icon)) {
        icon = QDir(m_folder).filePath(QStringLiteral("ovantis.svg"));
        out.warning = QStringLiteral("无法写入图标 %1").arg(iconFile());
    }
    const QString text = desktopEntryText(mainProgram(), m_folder, icon);
    if (text.isEmpty()) {
        out.error = QStringLiteral("程序文件夹的路径含有换行符,无法建立快捷方式");
        return out;
    }
    const QFile::Permissions readable =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions launcher =
        readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    // The applications entry stays readable only, while the desktop copy also gets execute bits.
    // The first failure stops the step with its message in out.error, and the desktop copy is not
    // attempted when the first write fails.
    if (!writeTextFile(applicationsEntry(), text, readable, &out.error) ||
        !writeTextFile(desktopEntry(), text, launcher, &out.error))
        return out;
    // Desktops that ask before starting a launcher on the desktop accept it once it is marked
    // trusted; where that tool is missing, nothing is lost.
    runTool(QStringLiteral("gio"),
            {QStringLiteral("set"), desktopEntry(), QStringLiteral("metadata::trusted"),
             QStringLiteral("true")},
            nullptr, 10000);
    // The results of both tools are ignored: a missing or failing tool does not change ok.
    runTool(QStringLiteral("update-desktop-database"), {m_user.applications}, nullptr, 30000);
    out.ok = true;
    out.done << QStringLiteral("已建立快捷方式 %1").arg(applicationsEntry())
             << QStringLiteral("已建立桌面快捷方式 %1").arg(desktopEntry());
    return out;
}

// Each character is drawn from the system-wide random generator. The alphabet has 57 characters; n
// drops the terminating zero. The default length of 12 gives about 70 bits.
QString randomPassword(int length)
{
    static const char alphabet[] =
        "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789"; // no 0/O, 1/l/I
    const int n = int(sizeof(alphabet)) - 1;
    QString out;
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(n)]);
    return out;
}

} // namespace ovantis::setup
