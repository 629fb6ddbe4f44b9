/*
 * Keeps person photos in one folder and checks every name before it reaches the file system.
 * photoFileName builds a name from a record number and a suffix. isPlainPhotoFileName and
 * photoPath accept only a single safe name component no wider than the photo column.
 * writePhotoFile, removePhoto and renamePhotoFile each go through photoPath, so a name that fails
 * the check never touches a file. s_folder, set by setPhotoFolder, overrides the default folder
 * for all of them.
 */
#include "PhotoFiles.h"

#include "CheckedFile.h"
#include "PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ovantis::records {

namespace {
// Empty means the default folder beside the program. It is read on every photoFolder call, so a
// new setting affects only paths made afterwards.
QString s_folder;

// Rejects control characters below 0x20, DEL, and the characters Windows forbids in file names;
// that set includes both path separators.
bool isFileNameCharacter(QChar c)
{
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
        return false;
    static const QString forbidden = QStringLiteral("/\\<>:\"|?*");
    return !forbidden.contains(c);
}
} // namespace

QString photoFolder()
{
    if (!s_folder.isEmpty())
        return s_folder;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("picture"));
}

void setPhotoFolder(const QString& folder)
{
    s_folder = folder;
}

static bool isSafeFileName(const QString& name)
{
    // ".." anywhere is refused, so "a..b" fails as well, not only a parent-folder reference.
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return false;
    // Windows drops a trailing dot or blank, so such a name would reach a different file; leading
    // blanks are refused as well.
    if (name.startsWith(QLatin1Char(' ')) || name.endsWith(QLatin1Char(' ')) ||
        name.endsWith(QLatin1Char('.')) || name == QLatin1String("."))
        return false;
    for (QChar c : name)
        if (!isFileNameCharacter(c))
            return false;
    return true;
}

bool isPlainPhotoFileName(const QString& name)
{
    return name.size() <= kPhotoNameWidth && isSafeFileName(name);
}

QString photoFileName(const QString& bh, const QString& suffix, QString* problem)
{
    bool suffixOk = true;
    // The suffix may hold ASCII letters and digits only; an empty suffix passes and yields the
    // bare number. Example: bh "A01" with suffix "png" gives "A01.png", while suffix "p g" is
    // refused.
    for (QChar c : suffix)
        suffixOk = suffixOk && c.isLetterOrNumber() && c.unicode() < 0x80;
    const QString name = suffix.isEmpty() ? bh : bh + QLatin1Char('.') + suffix;
    // bh is checked on its own as well as inside the joined name. Example: "A " fails by itself,
    // although "A .png" would pass as a whole.
    if (bh.isEmpty() || !suffixOk || !isSafeFileName(bh) || !isSafeFileName(name)) {
        if (problem)
            *problem = QStringLiteral("该档案编号含有不能用作文件名的字符,不能保存照片!");
        return {};
    }
    // The width test comes after the character test, so a number with bad characters always gets
    // the character message.
    if (name.size() > kPhotoNameWidth) {
        if (problem)
            *problem = QStringLiteral("照片文件名超过%1个字符,不能保存照片!").arg(kPhotoNameWidth);
        return {};
    }
    return name;
}

QString photoPath(const QString& name)
{
    if (!isPlainPhotoFileName(name))
        return {};
    return QDir(photoFolder()).filePath(name);
}

PhotoFormat photoFormatFor(const QString& chosenSuffix, const QList<QByteArray>& writableFormats)
{
    const QByteArray wanted = chosenSuffix.toLower().toLatin1();
    bool plain = !chosenSuffix.isEmpty();
    for (QChar c : chosenSuffix)
        plain = plain && c.isLetterOrNumber() && c.unicode() < 0x80;
    // Example: "PNG" with "png" among the writable formats gives suffix "PNG" and format "png". A
    // suffix that is not writable, such as "gif", or one that is empty or non-ASCII, gives "jpg"
    // with the "jpeg" writer.
    if (plain && writableFormats.contains(wanted))
        return {chosenSuffix, wanted};
    return {QStringLiteral("jpg"), QByteArrayLiteral("jpeg")};
}

// The checks run in the order name, content, folder, target, so the folder is created only after
// the name and the bytes have passed.
bool writePhotoFile(const QString& name, const QByteArray& bytes, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString path = photoPath(name);
    if (path.isEmpty())
        return fail(QStringLiteral("照片文件名“%1”不能使用。").arg(name));
    if (bytes.isEmpty())
        return fail(QStringLiteral("照片内容为空。"));
    // A folder made here holds photos only, which are a person's data: its owner's alone.
    if (!QFileInfo::exists(photoFolder()) && !makePrivateFolder(photoFolder()))
        return fail(QStringLiteral("无法建立照片文件夹 %1。").arg(photoFolder()));
    // isSymLink is asked first because exists() follows a link and reports false for a dangling
    // one.
    const QFileInfo target(path);
    // A link (even a dangling one), a folder, a pipe or a device is never written through.
    if (target.isSymLink() || (target.exists() && !target.isFile()))
        return fail(QStringLiteral("%1 不是普通文件,照片未写入。").arg(path));
    return writeFileChecked(path, bytes, error);
}

void removePhoto(const QString& name)
{
    const QString path = photoPath(name);
    // An unplain name gives an empty path, so only files inside the photo folder can be removed
    // here.
    if (!path.isEmpty() && QFile::exists(path))
        QFile::remove(path); // a failure is of no consequence to the person row
}

bool renamePhotoFile(const QString& from, const QString& to, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("照片文件%1不能改名为%2: %3").arg(from, to, why);
        return false;
    };
    const QString source = photoPath(from);
    const QString target = photoPath(to);
    if (source.isEmpty() || target.isEmpty())
        return fail(QStringLiteral("文件名不能使用"));
    const QFileInfo sourceInfo(source);
    if (sourceInfo.isSymLink() || !sourceInfo.isFile())
        return fail(QStringLiteral("不是普通文件"));
    // A link, even a dangling one, counts as a file of that name.
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() || targetInfo.isSymLink())
        return fail(QStringLiteral("%1已存在").arg(to));
    // QFile::rename never replaces an existing file, so a file that appears meanwhile stays.
    QFile file(source);
    // When the rename fails, a target that now exists is reported as taken; otherwise the file's
    // own error text is given.
    if (!file.rename(target))
        return fail(QFileInfo::exists(target) ? QStringLiteral("%1已存在").arg(to)
                                              : file.errorString());
    return true;
}

} // namespace ovantis::records
