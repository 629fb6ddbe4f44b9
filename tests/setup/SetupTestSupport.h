#pragma once
// Helpers of the setup tests: reading a desktop entry back as a desktop would, a throwaway
// home folder, and folder names that hold a blank and a single quote.

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace ovantis::test {

// Folder names that every path of these tests goes through.
inline const QString awkwardName = QStringLiteral("centre's 程序 folder");

// The value of one key of a desktop entry, with the string escapes undone.
inline QString desktopValue(const QString& text, const QString& key)
{
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!line.startsWith(key + QLatin1Char('=')))
            continue;
        const QString raw = line.mid(key.size() + 1);
        QString out;
        for (int i = 0; i < raw.size(); ++i) {
            if (raw.at(i) == QLatin1Char('\\') && i + 1 < raw.size()) {
                const QChar n = raw.at(++i);
                out += n == QLatin1Char('s')   ? QStringLiteral(" ")
                       : n == QLatin1Char('n') ? QStringLiteral("\n")
                       : n == QLatin1Char('t') ? QStringLiteral("\t")
                       : n == QLatin1Char('r') ? QStringLiteral("\r")
                                               : QString(n);
            } else {
                out += raw.at(i);
            }
        }
        return out;
    }
    return QString();
}

// The Exec value split into arguments: quoted arguments with \" \` \$ \\ escapes, %% for %.
inline QStringList execArguments(const QString& exec)
{
    QStringList args;
    QString cur;
    bool inQuotes = false, any = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size())
                cur += exec.at(++i);
            else if (c == QLatin1Char('"'))
                inQuotes = false;
            else
                cur += c;
        } else if (c == QLatin1Char('"')) {
            inQuotes = any = true;
        } else if (c == QLatin1Char(' ')) {
            if (any)
                args << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any)
        args << cur;
    for (QString& a : args)
        a.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return args;
}

inline QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// HOME and the XDG folders pointed into a temporary folder for as long as this lives.
class ThrowawayHome
{
public:
    ThrowawayHome()
    {
        for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            m_saved.append({v, qEnvironmentVariable(v), qEnvironmentVariableIsSet(v)});
        QDir(m_dir.path()).mkpath(awkwardName);
        qputenv("HOME", path().toUtf8());
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CACHE_HOME");
    }
    ~ThrowawayHome()
    {
        for (const auto& s : m_saved) {
            if (s.set)
                qputenv(s.name, s.value.toUtf8());
            else
                qunsetenv(s.name);
        }
    }
    QString path() const { return QDir(m_dir.path()).filePath(awkwardName); }

private:
    struct Saved
    {
        const char* name;
        QString value;
        bool set;
    };
    QTemporaryDir m_dir;
    QList<Saved> m_saved;
};

} // namespace ovantis::test
