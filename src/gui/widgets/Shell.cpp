/*
 * Opens files with the desktop's default application and starts programs without waiting for them.
 * While recording is on, both calls only append a text line to the static request list and return
 * true, touching no file or process. setRecording empties the list whenever it is called, whether
 * it turns recording on or off. On Unix desktops other than macOS, openDocument first asks
 * xdg-mime for the file's type and for that type's default program.
 */
#include "Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace ovantis::gui {

static bool s_recording = false;
static QStringList s_requests;

bool Shell::openDocument(const QString& path)
{
    if (s_recording) {
        s_requests << QStringLiteral("open ") + path;
        return true;
    }
    if (!QFileInfo::exists(path))
        return false;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The desktop's opener starts in the background and reports nothing when no program takes
    // the file: ask the desktop first whether one is set up for this kind of file.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return false;
    // Without xdg-mime this check is skipped and the file goes straight to the opener; a type
    // query that times out or prints nothing skips it as well.
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) {
        QProcess type;
        type.start(QStringLiteral("xdg-mime"),
                   {QStringLiteral("query"), QStringLiteral("filetype"), path});
        QString mime;
        if (type.waitForFinished(5000))
            mime = QString::fromLocal8Bit(type.readAllStandardOutput()).trimmed();
        if (!mime.isEmpty()) {
            QProcess app;
            app.start(QStringLiteral("xdg-mime"),
                      {QStringLiteral("query"), QStringLiteral("default"), mime});
            // Refused only when the query finished and named no program.
            if (app.waitForFinished(5000) &&
                QString::fromLocal8Bit(app.readAllStandardOutput()).trimmed().isEmpty())
                return false;
        }
    }
#endif
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool Shell::startProgram(const QString& path, const QStringList& arguments)
{
    if (s_recording) {
        s_requests
            << (QStringList{QStringLiteral("start"), path} + arguments).join(QLatin1Char(' '));
        return true;
    }
    // The program starts with its own folder as the working directory.
    return QProcess::startDetached(path, arguments, QFileInfo(path).absolutePath());
}

void Shell::setRecording(bool on)
{
    s_recording = on;
    s_requests.clear();
}

const QStringList& Shell::requests()
{
    return s_requests;
}

} // namespace ovantis::gui
