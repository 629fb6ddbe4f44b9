#include "FileDialog.h"

#include <QFileDialog>
#include <optional>

namespace ovantis::gui {

static std::optional<QString> s_next;

static std::optional<QString> takeNext()
{
    std::optional<QString> n = s_next;
    s_next.reset();
    return n;
}

QString FileDialog::openPicture(QWidget* parent, const QString& caption)
{
    if (auto n = takeNext())
        return *n;
    return QFileDialog::getOpenFileName(
        parent, caption, QString(),
        QStringLiteral("图片 (*.jpg *.jpeg *.bmp *.png);;所有文件 (*)"));
}

QString FileDialog::saveFile(QWidget* parent, const QString& caption, const QString& suggested,
                             const QString& filter)
{
    if (auto n = takeNext())
        return *n;
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

void FileDialog::setNextFileName(const QString& name)
{
    s_next = name;
}

} // namespace ovantis::gui
