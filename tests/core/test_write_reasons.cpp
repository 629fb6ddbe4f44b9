// A write that the system refuses names the system's reason, in Chinese.

#include "CheckedFile.h"
#include "FileFaults.h"
#include "SystemReason.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/resource.h>

using namespace ovantis;

TEST(SystemReason, KnownReasonsAreChinese)
{
    EXPECT_EQ(systemReasonText(ENOSPC), "磁盘空间已满");
    EXPECT_EQ(systemReasonText(EFBIG), "文件超过系统允许的大小");
    // The system's own text, as Qt passes it on, becomes the same Chinese text.
    EXPECT_EQ(chineseReason(QString::fromLocal8Bit(std::strerror(ENOSPC))), "磁盘空间已满");
    EXPECT_EQ(chineseReason(QString::fromLocal8Bit(std::strerror(EACCES))), "没有访问权限");
    EXPECT_EQ(chineseReason("文件不完整"), "文件不完整");
    // An unusual error keeps the system's text behind a Chinese lead.
    const QString other = systemReasonText(ENOTSOCK);
    EXPECT_TRUE(other.startsWith("系统错误")) << other.toStdString();
    EXPECT_TRUE(other.contains(QString::fromLocal8Bit(std::strerror(ENOTSOCK))));
}

using ovantis::test::FileSizeLimit;

TEST(SystemReason, AWriteCutShortNamesTheReasonAndKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.csv");
    ASSERT_TRUE(writeFileChecked(path, "earlier\r\n", nullptr));
    for (const qsizetype size : {qsizetype(5000), qsizetype(3 << 20)}) {
        SCOPED_TRACE(size);
        QString err;
        bool written = true;
        {
            FileSizeLimit limit(4096);
            written = writeFileChecked(path, QByteArray(size, 'x'), &err);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(err, "写入文件“a.csv”失败: 文件超过系统允许的大小");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "earlier\r\n");
    }
}
