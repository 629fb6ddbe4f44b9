#include "CheckedFile.h"

#include "SystemReason.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace ovantis {

bool isReplaceableFile(const QString& path, QString* error)
{
    const QFileInfo fi(path);
    // A dangling or live symbolic link is judged by what it points to; the write replaces the
    // link's target.
    if (fi.exists() && !fi.isFile()) {
        if (error)
            *error = QStringLiteral("“%1”不是普通文件,不能写入!").arg(fi.fileName());
        return false;
    }
    return true;
}

namespace {

// The file a write to path lands in: a symbolic link (also a dangling one, and a chain of them) is
// followed, so the link stays and its target gets the content.
QString finalTarget(const QString& path)
{
    QString target = QFileInfo(path).absoluteFilePath();
    for (int depth = 0; depth < 40; ++depth) {
        const QFileInfo fi(target);
        if (!fi.isSymLink())
            break;
        target = fi.symLinkTarget();
    }
    return target;
}

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool writeFileChecked(const QString& path, const QByteArray& data, QString* error)
{
    if (!isReplaceableFile(path, error))
        return false;
    const QString name = QFileInfo(path).fileName();
    auto fail = [&](const QString& reason) {
        // Qt may have lost the system's reason ("Unknown error") where errno still holds it.
        const int errorNumber = errno;
        if (error)
            *error = QStringLiteral("写入文件“%1”失败: %2")
                         .arg(name, reason.startsWith(QLatin1String("Unknown error")) && errorNumber
                                        ? systemReasonText(errorNumber)
                                        : chineseReason(reason));
        return false;
    };
    const QString target = finalTarget(path);
    // The file beside the target is created readable and writable by its owner only
    // (QTemporaryFile's mode), so nobody else can read the content while it is written, and the
    // target keeps that mode once the file replaces it: whatever is written here may hold a
    // person's data. It is removed when anything fails.
    QTemporaryFile file(target + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return fail(file.errorString());
    qint64 done = 0;
    while (done < data.size()) {
        const qint64 n = file.write(data.constData() + done, data.size() - done);
        if (n <= 0)
            return fail(file.errorString());
        done += n;
    }
    if (!file.flush())
        return fail(file.errorString());
    if (::fsync(file.handle()) != 0)
        return fail(systemReason());
    file.close();
    // rename() replaces the target in one step: readers see the old file or the new one.
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0)
        return fail(systemReason());
    file.setAutoRemove(false);
    // The file as stored must hold every byte (a network folder may accept and drop).
    if (QFileInfo(target).size() != data.size())
        return fail(QStringLiteral("文件不完整"));
    return true;
}

} // namespace ovantis
