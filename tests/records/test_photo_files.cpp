// Photo file names: built from the record number, never reaching outside the photo folder.

#include "FileFaults.h"
#include "PhotoFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ovantis::records;

using ovantis::test::modeOf;

TEST(PhotoFiles, NamesFromTheRecordNumber)
{
    struct Case
    {
        QString bh, suffix, expected; // expected empty: refused
    } cases[] = {
        {"A7", "jpg", "A7.jpg"},
        {"A7", "BMP", "A7.BMP"},
        {"A7", "", "A7"},
        {u"张三01"_qs, "png", u"张三01.png"_qs},
        {"../x", "jpg", ""},
        {"..", "jpg", ""},
        {"a/b", "jpg", ""},
        {"a\\b", "jpg", ""},
        {"a:b", "jpg", ""},
        {"a*b", "jpg", ""},
        {"a?b", "jpg", ""},
        {"a\"b", "jpg", ""},
        {"a<b", "jpg", ""},
        {"a|b", "jpg", ""},
        {QString("a\tb"), "jpg", ""},
        {"", "jpg", ""},
        {"A7", "j/g", ""},
        {"A7", "..", ""},
        {"ABCDEFGHIJK", "jpeg", ""}, // 15 characters fit the photo column, 16 do not
        {"ABCDEFGHIJ", "jpeg", "ABCDEFGHIJ.jpeg"},
        {"ABCDEFG", "jpg", "ABCDEFG.jpg"},
    };
    for (const Case& c : cases) {
        QString problem;
        EXPECT_EQ(photoFileName(c.bh, c.suffix, &problem), c.expected) << c.bh.toStdString();
        EXPECT_EQ(problem.isEmpty(), !c.expected.isEmpty()) << c.bh.toStdString();
    }
}

TEST(PhotoFiles, StoredNamesOutsideTheFolderAreNeverTouched)
{
    QTemporaryDir root;
    QDir(root.path()).mkdir("picture");
    setPhotoFolder(root.filePath("picture"));
    QFile outside(root.filePath("keep.jpg"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    for (const QString& name : {QString("../keep.jpg"), root.filePath("keep.jpg"), QString("..")}) {
        EXPECT_TRUE(photoPath(name).isEmpty()) << name.toStdString();
        removePhoto(name);
    }
    EXPECT_TRUE(QFile::exists(root.filePath("keep.jpg")));
    QFile inside(root.filePath("picture/A7.jpg"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    removePhoto("A7.jpg");
    EXPECT_FALSE(QFile::exists(root.filePath("picture/A7.jpg")));
    setPhotoFolder({});
}

// The stored file keeps the chosen extension when the writer knows that format; anything else
// (a GIF, a file without extension) becomes JPEG named .jpg.
TEST(PhotoFiles, StoredFormatFollowsTheWriter)
{
    const QList<QByteArray> writable{"bmp", "jpeg", "jpg", "png"};
    const struct
    {
        QString chosen, suffix;
        QByteArray format;
    } cases[] = {
        {"BMP", "BMP", "bmp"},  {"jpeg", "jpeg", "jpeg"}, {"Png", "Png", "png"},
        {"gif", "jpg", "jpeg"}, {"", "jpg", "jpeg"},      {"pn g", "jpg", "jpeg"},
    };
    for (const auto& c : cases) {
        const PhotoFormat f = photoFormatFor(c.chosen, writable);
        EXPECT_EQ(f.suffix, c.suffix) << c.chosen.toStdString();
        EXPECT_EQ(f.format, c.format) << c.chosen.toStdString();
    }
}

// A photo file is replaced only by a complete one; what is not a regular file is never
// written to or replaced.
TEST(PhotoFiles, WritesAreCheckedAndNeverReplaceOtherKindsOfFile)
{
    QTemporaryDir root;
    setPhotoFolder(root.filePath("picture"));
    QString err;
    // Photos are a person's data: the folder made for them and every photo file are the
    // owner's only, even under a umask that would let anyone read them.
    const mode_t previous = ::umask(0);
    ASSERT_TRUE(writePhotoFile("A7.jpg", "first", &err)) << err.toStdString();
    EXPECT_EQ(modeOf(root.filePath("picture")), 0700);
    EXPECT_EQ(modeOf(root.filePath("picture/A7.jpg")), 0600);
    ASSERT_TRUE(writePhotoFile("A7.jpg", "second", &err)) << err.toStdString();
    ::umask(previous);
    EXPECT_EQ(modeOf(root.filePath("picture/A7.jpg")), 0600);
    EXPECT_EQ(QDir(root.filePath("picture")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("A7.jpg")});
    QFile f(root.filePath("picture/A7.jpg"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "second");
    f.close();

    ASSERT_TRUE(QDir(root.filePath("picture")).mkdir("B1.jpg"));
    EXPECT_FALSE(writePhotoFile("B1.jpg", "x", &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_TRUE(QFileInfo(root.filePath("picture/B1.jpg")).isDir());

    ASSERT_TRUE(QFile::link(root.filePath("outside"), root.filePath("picture/C1.jpg")));
    EXPECT_FALSE(writePhotoFile("C1.jpg", "x", &err));
    EXPECT_FALSE(QFile::exists(root.filePath("outside")));

    EXPECT_FALSE(writePhotoFile("../D1.jpg", "x", &err));
    EXPECT_FALSE(writePhotoFile("E1.jpg", QByteArray(), &err));
    EXPECT_FALSE(QFile::exists(root.filePath("picture/E1.jpg")));
    setPhotoFolder({});
}
