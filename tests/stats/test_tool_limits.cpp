// ovantis-report's statistics and export when the command line or the system sets limits.

#include "EngineFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>

using ovantis::test::EngineFixture;

namespace {

class ReportTool : public EngineFixture
{
protected:
    struct Run
    {
        QProcess::ExitStatus status;
        int code;
        QString out, err;
    };
    // Runs ovantis-report on the test database; fileSizeLimit > 0 limits the size of every file
    // the tool writes (as `ulimit -f` does).
    Run run(QStringList args, rlim_t fileSizeLimit = 0)
    {
        QProcess p;
        if (fileSizeLimit > 0)
            p.setChildProcessModifier([fileSizeLimit] {
                rlimit limit{};
                getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = fileSizeLimit;
                setrlimit(RLIMIT_FSIZE, &limit);
            });
        p.start(QStringLiteral(OVANTIS_PROGRAM_DIR "/ovantis-report"),
                QStringList{"--settings", database().iniPath()} + args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitStatus(), p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
};

} // namespace

// Past the limit the export fails with its reason and keeps the earlier file; the signal the
// system sends does not end the tool silently.
TEST_P(ReportTool, AnExportPastTheFileSizeLimitIsReported)
{
    QTemporaryDir dir;
    for (const QString& name : {QString("a.csv"), QString("a.xlsx")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("earlier");
        }
        const Run r = run({"--export", path}, 16);
        EXPECT_EQ(r.status, QProcess::NormalExit);
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("ovantis-report: ")) << r.err.toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "earlier");
    }
    const Run csv = run({"--export", dir.filePath("a.csv")}, 16);
    EXPECT_TRUE(csv.err.contains("写入文件“a.csv”失败: 文件超过系统允许的大小"))
        << csv.err.toStdString();
}

// One bound of the age alone used to count everybody: it is refused, for --stats and --export,
// and nothing is written; both bounds together still filter.
TEST_P(ReportTool, OneAgeBoundAloneIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ages.csv");
    const QStringList oneBound[] = {
        {"--age-from", "40"}, {"--age-to", "49"}, {"--age-from", "40", "--age-to", " "}};
    for (const QStringList& bound : oneBound) {
        SCOPED_TRACE(bound.join(' ').toStdString());
        for (const QStringList& command : {QStringList{"--stats"}, QStringList{"--export", path}}) {
            const Run r = run(command + bound);
            EXPECT_EQ(r.code, 2);
            EXPECT_TRUE(r.err.contains("年龄范围须同时给出 --age-from 和 --age-to"))
                << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty());
        }
        EXPECT_FALSE(QFile::exists(path));
    }
    const Run both = run({"--stats", "--age-from", "40", "--age-to", "49"});
    EXPECT_EQ(both.code, 0) << both.err.toStdString();
    EXPECT_TRUE(both.out.contains("\"total\": 0")) << both.out.toStdString();

    QProcess help;
    help.start(QStringLiteral(OVANTIS_PROGRAM_DIR "/ovantis-report"), {"--help"});
    ASSERT_TRUE(help.waitForFinished(60000));
    EXPECT_TRUE(help.readAllStandardError().contains("--age-from and --age-to only"));
}

OVANTIS_ON_EVERY_ENGINE(ReportTool);
