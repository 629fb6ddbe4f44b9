#include "Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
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
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool Shell::startProgram(const QString& path)
{
    if (s_recording) {
        s_requests << QStringLiteral("start ") + path;
        return true;
    }
    return QProcess::startDetached(path, {}, QFileInfo(path).absolutePath());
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
