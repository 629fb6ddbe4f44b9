// A write that the system refuses names the system's reason, in Chinese.

#include "CheckedFile.h"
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

namespace {

// Files of this process may grow to `bytes` at most while it lives; writing past it fails with
// EFBIG, as a full disk fails with ENOSPC.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

} // namespace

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
