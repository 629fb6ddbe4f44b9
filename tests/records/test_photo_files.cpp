// Photo file names: built from the record number, never reaching outside the photo folder.

#include "PhotoFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ovantis::records;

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
        {"A12345", "jpeg", ""}, // 11 characters do not fit the photo column
        {"A1234", "jpeg", "A1234.jpeg"},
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
