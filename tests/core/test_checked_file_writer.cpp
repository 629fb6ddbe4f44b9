// The checked write of content that arrives piece by piece: nothing replaces the target before
// commit, the pieces land in order across the buffer's bounds, and a full disk, Cancel or an
// abandoned writer keeps the earlier file and leaves nothing beside it.

#include "CheckedFile.h"
#include "FileFaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace ovantis;
using ovantis::test::FileSizeLimit;
using ovantis::test::modeOf;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

void earlier(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("earlier\r\n");
}

// Content that shows a piece lost, doubled or out of order: each line numbered.
QByteArray numberedLines(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += "line " + QByteArray::number(i) + ",李\r\n";
    return out;
}

} // namespace

// Pieces smaller than the buffer, a piece larger than it after small ones, and one piece for the
// whole: the file holds the content exactly, and only after commit.
TEST(CheckedFileWriter, PiecesLandInOrderOnlyOnCommit)
{
    const QByteArray content = numberedLines(200000); // about 3.6 MB
    struct Case
    {
        const char* what;
        std::function<std::vector<qsizetype>()> cuts; // piece sizes
    };
    const std::vector<Case> cases{
        {"rows of 17 bytes", [&] { return std::vector<qsizetype>(content.size() / 17 + 1, 17); }},
        {"small pieces, then one larger than the buffer",
         [&] {
             return std::vector<qsizetype>{1, 2, 1000, (3 << 20), content.size()};
         }},
        {"one piece", [&] { return std::vector<qsizetype>{content.size()}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("rows.csv");
        earlier(path);
        CheckedFileWriter out(path);
        QString error;
        ASSERT_TRUE(out.open(&error)) << error.toStdString();
        const QString beside = out.temporaryPath();
        EXPECT_EQ(QFileInfo(beside).absolutePath(), QFileInfo(path).absolutePath());
        EXPECT_EQ(modeOf(beside), 0600);
        qsizetype at = 0;
        for (const qsizetype n : c.cuts()) {
            const qsizetype piece = std::min(n, content.size() - at);
            ASSERT_TRUE(out.write(content.constData() + at, piece));
            at += piece;
        }
        ASSERT_EQ(at, content.size());
        EXPECT_EQ(out.written(), content.size());
        EXPECT_EQ(readAll(path), "earlier\r\n");
        ASSERT_TRUE(out.commit(&error)) << error.toStdString();
        EXPECT_TRUE(readAll(path) == content);
        EXPECT_EQ(modeOf(path), 0600);
        EXPECT_EQ(entries(dir.path()), QStringList{"rows.csv"});
    }
}

// Cancel, a writer dropped without commit, and a disk that fills up (the file size limit of the
// process acts as one) while the pieces are written or while the last ones are flushed: the
// earlier file stays, nothing is left beside it, and the full disk is named with the file.
TEST(CheckedFileWriter, FailureOrCancelKeepsTheEarlierFile)
{
    const QByteArray content = numberedLines(100000);
    enum Ending
    {
        Cancel,
        Dropped,
        FullWhileWriting, // past the buffer: found by a write
        FullOnCommit,     // within the buffer: found by commit
    };
    for (const Ending ending : {Cancel, Dropped, FullWhileWriting, FullOnCommit}) {
        SCOPED_TRACE(int(ending));
        QTemporaryDir dir;
        const QString path = dir.filePath("a.csv");
        earlier(path);
        QString error;
        bool committed = true;
        {
            std::optional<FileSizeLimit> limit;
            if (ending == FullWhileWriting || ending == FullOnCommit)
                limit.emplace(4096);
            CheckedFileWriter out(path);
            ASSERT_TRUE(out.open(&error)) << error.toStdString();
            const QByteArray piece =
                ending == FullOnCommit ? content.left(100000) : content; // 1.8 MB > buffer
            bool wrote = true;
            for (qsizetype at = 0; wrote && at < piece.size(); at += 1000)
                wrote = out.write(piece.mid(at, 1000));
            EXPECT_EQ(wrote, ending != FullWhileWriting);
            if (ending == Cancel)
                out.cancel();
            if (ending != Dropped)
                committed = out.commit(&error);
        }
        EXPECT_EQ(committed, ending == Dropped);
        if (ending == FullWhileWriting || ending == FullOnCommit) {
            EXPECT_EQ(error, "写入文件“a.csv”失败: 文件超过系统允许的大小");
        }
        EXPECT_EQ(readAll(path), "earlier\r\n");
        EXPECT_EQ(entries(dir.path()), QStringList{"a.csv"});
    }
}

// A target that cannot be written is refused at open with a Chinese message naming it, and
// nothing is made beside it.
TEST(CheckedFileWriter, RefusedTargets)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("folder.csv");
    struct Case
    {
        const char* path;
        const char* message;
    };
    for (const Case& c : {Case{"folder.csv", "“folder.csv”不是普通文件,不能写入!"},
                          Case{"missing/a.csv", "写入文件“a.csv”失败: "}}) {
        SCOPED_TRACE(c.path);
        CheckedFileWriter out(dir.filePath(c.path));
        QString error;
        EXPECT_FALSE(out.open(&error));
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.message))) << error.toStdString();
        EXPECT_FALSE(out.write("x", 1));
        EXPECT_FALSE(out.commit(&error));
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.message))) << error.toStdString();
    }
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

// A file that a library writes by its name: reserved owner-only beside the target, moved into
// place by commit; one the library left empty is refused and the earlier file stays.
TEST(CheckedFileWriter, ReservedFileWrittenByName)
{
    for (const bool written : {true, false}) {
        SCOPED_TRACE(written);
        QTemporaryDir dir;
        const QString path = dir.filePath("book.xlsx");
        earlier(path);
        CheckedFileWriter out(path);
        QString error;
        ASSERT_TRUE(out.reserve(&error)) << error.toStdString();
        const QString beside = out.temporaryPath();
        EXPECT_EQ(modeOf(beside), 0600);
        EXPECT_EQ(QFileInfo(beside).size(), 0);
        if (written) {
            // As the library does it: opened again by name, truncated, written, closed.
            QFile f(beside);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("PK workbook");
        }
        EXPECT_EQ(out.commit(&error), written) << error.toStdString();
        EXPECT_EQ(readAll(path), written ? QByteArray("PK workbook") : QByteArray("earlier\r\n"));
        if (written) {
            EXPECT_EQ(modeOf(path), 0600);
        } else {
            EXPECT_EQ(error, "写入文件“book.xlsx”失败: 文件不完整");
        }
        EXPECT_EQ(entries(dir.path()), QStringList{"book.xlsx"});
    }
}
