#include "FileDialog.h"

#include <QFileDialog>

#include <deque>
#include <optional>

namespace ovantis::gui {

namespace {
bool s_testMode = false;
std::deque<QString> s_next;
QStringList s_unanswered;

std::optional<QString> takeNext(const QString& caption)
{
    if (!s_next.empty()) {
        QString n = s_next.front();
        s_next.pop_front();
        return n;
    }
    if (s_testMode) {
        s_unanswered << caption;
        return QString();
    }
    return std::nullopt;
}
} // namespace

QString FileDialog::openPicture(QWidget* parent, const QString& caption)
{
    if (auto n = takeNext(caption))
        return *n;
    return QFileDialog::getOpenFileName(
        parent, caption, QString(),
        QStringLiteral("图片 (*.jpg *.jpeg *.bmp *.png);;所有文件 (*)"));
}

QString FileDialog::openFile(QWidget* parent, const QString& caption, const QString& filter)
{
    if (auto n = takeNext(caption))
        return *n;
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString FileDialog::saveFile(QWidget* parent, const QString& caption, const QString& suggested,
                             const QString& filter)
{
    if (auto n = takeNext(caption))
        return *n;
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

void FileDialog::setTestMode(bool on)
{
    s_testMode = on;
    s_next.clear();
    s_unanswered.clear();
}

void FileDialog::setNextFileName(const QString& name)
{
    s_next.push_back(name);
}

int FileDialog::unusedFileNames()
{
    return int(s_next.size());
}

QStringList FileDialog::unanswered()
{
    return s_unanswered;
}

} // namespace ovantis::gui
