#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace ovantis {

QString readIniValue(const QString& text, const QString& section, const QString& key,
                     const QString& fallback, bool* found)
{
    if (found)
        *found = false;
    QString current;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || current.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return line.mid(eq + 1).trimmed();
        }
    }
    return fallback;
}

ConnectionSettings ConnectionSettings::load(const QString& iniPath)
{
    ConnectionSettings s;
    s.folder = QFileInfo(iniPath).absolutePath();
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly))
        return s;
    const QString text = QString::fromUtf8(file.readAll());
    const QString sec = QStringLiteral("data");
    s.serverName = readIniValue(text, sec, QStringLiteral("server_name"), s.serverName);
    s.databaseName = readIniValue(text, sec, QStringLiteral("database_name"), s.databaseName);
    s.userId = readIniValue(text, sec, QStringLiteral("User ID"), s.userId);
    s.password = readIniValue(text, sec, QStringLiteral("Password"), s.password);
    s.driver = readIniValue(text, sec, QStringLiteral("driver"), s.driver);
    s.readOnlyServerName = readIniValue(text, sec, QStringLiteral("readonly_server_name"), {});
    if (s.driver.isEmpty())
        s.driver = QStringLiteral("sqlite");
    return s;
}

QString ConnectionSettings::problem() const
{
    if (driver.compare(QLatin1String("sqlite"), Qt::CaseInsensitive) != 0 &&
        driver.compare(QLatin1String("postgres"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("inifile.ini 中 driver 的值“%1”无效,只能是 sqlite 或 postgres!")
            .arg(driver);
    const bool pathLike =
        databaseName.contains(QLatin1Char('/')) || databaseName.contains(QLatin1Char('\\')) ||
        databaseName.contains(QLatin1String("..")) || databaseName.contains(QChar(0));
    if (databaseName.trimmed().isEmpty() || pathLike)
        return QStringLiteral("inifile.ini 中 database_name 的值“%1”无效: 数据库名称不能为空,"
                              "也不能含有路径分隔符或“..”!")
            .arg(databaseName);
    return {};
}

QString ConnectionSettings::defaultPath(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("inifile.ini"));
}

QString ConnectionSettings::sqliteFile() const
{
    return QDir(folder).filePath(QStringLiteral("Data/") + databaseName + QStringLiteral(".db"));
}

QString ConnectionSettings::host() const
{
    const int comma = serverName.indexOf(QLatin1Char(','));
    return (comma < 0 ? serverName : serverName.left(comma)).trimmed();
}

int ConnectionSettings::port() const
{
    const int comma = serverName.indexOf(QLatin1Char(','));
    if (comma < 0)
        return 5432;
    bool ok = false;
    const int p = serverName.mid(comma + 1).trimmed().toInt(&ok);
    return ok && p > 0 && p < 65536 ? p : 5432;
}

bool ConnectionSettings::hasReadOnlyServer() const
{
    return isPostgres() && !readOnlyServerName.trimmed().isEmpty();
}

ConnectionSettings ConnectionSettings::readOnlyServer() const
{
    ConnectionSettings s = *this;
    s.serverName = readOnlyServerName.trimmed();
    s.readOnlyServerName.clear();
    return s;
}

} // namespace ovantis
