// Files the program writes for the user (PDFs, exports, photos) hold persons' data: they are
// readable and writable by their owner only, new or replacing an older file, through a link too.

#include "CheckedFile.h"
#include "FileFaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace ovantis;

using ovantis::test::modeOf;

namespace {

// Runs with the most permissive umask, so a file created with any mode wider than the owner's
// would show it: the writer never narrows a file after the fact, so the target's mode is the
// mode the file had from its creation.
class OpenUmask
{
public:
    OpenUmask() : m_previous(::umask(0)) {}
    ~OpenUmask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

} // namespace

TEST(PrivateWrites, WrittenFilesAreOwnerOnlyFromTheirCreation)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString older = dir.filePath("older.csv");
    {
        QFile f(older);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    ASSERT_TRUE(QFile::setPermissions(older, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(QFile::link(dir.filePath("linked.pdf"), dir.filePath("link.pdf")));

    struct Case
    {
        const char* what;
        QString path;   // written
        QString stored; // where the content lands
    };
    const std::vector<Case> cases{
        {"new file", dir.filePath("new.pdf"), dir.filePath("new.pdf")},
        {"replacing a world-readable file", older, older},
        {"through a link", dir.filePath("link.pdf"), dir.filePath("linked.pdf")},
    };
    OpenUmask open;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        ASSERT_TRUE(writeFileChecked(c.path, QByteArray("李秘密,13912345678\r\n"), &error))
            << error.toStdString();
        EXPECT_EQ(modeOf(c.stored), 0600);
        QFile f(c.stored);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("李秘密,13912345678\r\n"));
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("link.pdf")).isSymLink());
    // Nothing is left beside the targets.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 4)
        << QDir(dir.path())
               .entryList(QDir::Files | QDir::System | QDir::Hidden)
               .join(' ')
               .toStdString();
}

// A write that fails half way (the file size limit of the process acts as a full disk) keeps
// the earlier file with its content and leaves no file beside it.
TEST(PrivateWrites, FailedWriteLeavesNothingBesideTheTarget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("export.csv");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    QString error;
    bool written = false;
    {
        const ovantis::test::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.isSet());
        written = writeFileChecked(target, QByteArray(64 * 1024, 'x'), &error);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.contains(QStringLiteral("export.csv"))) << error.toStdString();
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
              QStringList{QStringLiteral("export.csv")});
}
