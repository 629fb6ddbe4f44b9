/*
 * Maps errno values to Chinese reasons through one fixed table, in both directions:
 * systemReasonText looks up a number, and chineseReason matches a text against the strerror text
 * of each listed number.
 */
#include "SystemReason.h"

#include <cerrno>
#include <cstring>

namespace ovantis {

namespace {

struct Reason
{
    int errorNumber;
    const char16_t* text;
};

// The reasons a write of a file meets in practice.
constexpr Reason kReasons[] = {
    {ENOSPC, u"磁盘空间已满"},
    {EDQUOT, u"超出磁盘配额"},
    {EFBIG, u"文件超过系统允许的大小"},
    {EACCES, u"没有访问权限"},
    {EPERM, u"不允许此操作"},
    {EROFS, u"文件系统是只读的"},
    {EIO, u"读写设备出错"},
    {ENOENT, u"文件或文件夹不存在"},
    {ENOTDIR, u"路径中有一项不是文件夹"},
    {EISDIR, u"这是一个文件夹"},
    {ENAMETOOLONG, u"文件名太长"},
    {EEXIST, u"文件已存在"},
    {EBUSY, u"文件正在使用"},
    {EMFILE, u"打开的文件太多"},
    {ENFILE, u"打开的文件太多"},
    {EXDEV, u"不能跨设备移动文件"},
    {EPIPE, u"管道已断开"},
    {ENXIO, u"设备不存在"},
    {ENODEV, u"设备不存在"},
    {ESTALE, u"网络文件已失效"},
    {ETIMEDOUT, u"连接超时"},
    {EHOSTDOWN, u"主机不可用"},
    {EINTR, u"操作被中断"},
    {EAGAIN, u"资源暂时不可用"},
};

// strerror returns text in the local 8-bit encoding, hence fromLocal8Bit.
QString systemText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

} // namespace

QString systemReasonText(int errorNumber)
{
    // The first matching entry wins. An unlisted number gets the Chinese lead, the number and the
    // system's own text.
    for (const Reason& r : kReasons)
        if (r.errorNumber == errorNumber)
            return QString::fromUtf16(r.text);
    return QStringLiteral("系统错误 %1 (%2)").arg(errorNumber).arg(systemText(errorNumber));
}

QString chineseReason(const QString& text)
{
    const QString t = text.trimmed();
    // The text is trimmed and compared without case against what strerror gives in this process.
    // Text with no match is returned untrimmed.
    for (const Reason& r : kReasons)
        if (t.compare(systemText(r.errorNumber), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(r.text);
    return text;
}

} // namespace ovantis
