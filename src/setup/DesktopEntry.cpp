/*
 * Builds desktop entry text in two escaping layers. The program path is first quoted as an Exec
 * argument; that result, like the working folder and the icon path, is then escaped as a string
 * value. Paths holding a line break give an empty text, which the installer treats as failure.
 */
#include "DesktopEntry.h"

namespace ovantis::setup {

QString desktopExecArgument(const QString& argument)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        // A percent sign is doubled, so 50% becomes 50%%, which the format does not read as a
        // field code.
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString desktopStringValue(const QString& value)
{
    QString out;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // Only a blank at index 0 becomes \s; later blanks stay literal, so " a b" becomes \sa b.
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char(' ') && i == 0)
            out += QStringLiteral("\\s");
        else
            out += c;
    }
    return out;
}

QString desktopEntryText(const QString& program, const QString& workingFolder,
                         const QString& iconPath)
{
    for (const QString& s : {program, workingFolder, iconPath}) {
        if (s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')))
            return QString();
    }
    // The Exec value is a string value too: its backslashes are escaped once more.
    const QString exec = desktopStringValue(desktopExecArgument(program));
    // Through the two layers, one backslash in the program path ends up as four: two from the
    // argument quoting, each doubled again by the string escaping. The name, comment and other
    // keys are fixed; only the three paths vary.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Version=1.5\n"
                          "Name=Ovantis程序\n"
                          "Comment=健康风险评估系统\n"
                          "Exec=%1\n"
                          "Path=%2\n"
                          "Icon=%3\n"
                          "Terminal=false\n"
                          "StartupNotify=true\n"
                          "Categories=Office;\n")
        .arg(exec, desktopStringValue(workingFolder), desktopStringValue(iconPath));
}

} // namespace ovantis::setup
