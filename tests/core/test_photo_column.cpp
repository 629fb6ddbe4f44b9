// The photo column holds the longest record number with ".jpeg" on both engines, in new
// databases and in databases made before it was widened.

#include "Connection.h"
#include "EngineFixture.h"
#include "SchemaUpgrade.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace ovantis;
using ovantis::test::TestDatabase;

class PhotoColumn : public ovantis::test::EngineFixture
{
protected:
    PhotoColumn() : EngineFixture(Setup().withoutDatabase()) {}

    static bool storesLongName(QSqlDatabase& db)
    {
        QSqlQuery q(db);
        if (!q.exec("insert into qavo_jbxx (bianh, xingm, zhaop) "
                    "values ('ABCDEFGHIJ', '长编号', 'ABCDEFGHIJ.jpeg')"))
            return false;
        EXPECT_TRUE(q.exec("select zhaop from qavo_jbxx where bianh='ABCDEFGHIJ'"));
        return q.next() && q.value(0).toString() == "ABCDEFGHIJ.jpeg";
    }
};

TEST_P(PhotoColumn, NewDatabaseHoldsTheLongestPhotoName)
{
    TestDatabase t(GetParam());
    ASSERT_TRUE(t.create());
    QSqlDatabase db = t.open();
    EXPECT_TRUE(storesLongName(db));
}

TEST_P(PhotoColumn, UpgradeWidensTheColumnOfAnOlderDatabase)
{
    TestDatabase t(GetParam());
    ASSERT_TRUE(t.create());
    {
        // The database as it was at version 1: a photo column 10 wide, holding a photo.
        QSqlDatabase db = t.open(QStringLiteral("setup"));
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("update sys_schema_version set version = 1"));
        if (t.isPostgres()) {
            ASSERT_TRUE(q.exec("alter table qavo_jbxx alter column zhaop type varchar(10)"));
            EXPECT_FALSE(storesLongName(db));
        }
        ASSERT_TRUE(q.exec("insert into qavo_jbxx (bianh, zhaop) values ('A7', 'A7.jpg')"));
        db.close();
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    }
    QSqlDatabase db = t.open(QStringLiteral("upgraded")); // opening upgrades
    QString err;
    EXPECT_EQ(schemaVersion(db, &err), programSchemaVersion());
    EXPECT_TRUE(storesLongName(db));
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("select zhaop from qavo_jbxx where bianh='A7'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "A7.jpg");
}

OVANTIS_ON_EVERY_ENGINE(PhotoColumn);
