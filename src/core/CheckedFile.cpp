#include "CheckedFile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace ovantis {

bool isReplaceableFile(const QString& path, QString* error)
{
    const QFileInfo fi(path);
    // A dangling or live symbolic link is judged by what it points to; QSaveFile replaces the
    // link's target.
    if (fi.exists() && !fi.isFile()) {
        if (error)
            *error = QStringLiteral("“%1”不是普通文件,不能写入!").arg(fi.fileName());
        return false;
    }
    return true;
}

bool writeFileChecked(const QString& path, const QByteArray& data, QString* error)
{
    if (!isReplaceableFile(path, error))
        return false;
    const QString name = QFileInfo(path).fileName();
    auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("写入文件“%1”失败: %2").arg(name, reason);
        return false;
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 n = file.write(data.constData() + done, data.size() - done);
        if (n <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return fail(reason);
        }
        done += n;
    }
    if (!file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    if (!file.commit())
        return fail(file.errorString());
    // The file as stored must hold every byte (a network folder may accept and drop).
    if (QFileInfo(path).size() != data.size())
        return fail(QStringLiteral("文件不完整"));
    return true;
}

} // namespace ovantis
