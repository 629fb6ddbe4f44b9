// The database that ovantis-db creates: tables and columns, uniqueness, seed rows.

#include "ColumnWidths.h"
#include "Connection.h"
#include "DatabaseCreator.h"
#include "EngineFixture.h"
#include "PasswordHash.h"
#include "SqlScript.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <map>

using namespace ovantis;
using ovantis::test::TestDatabase;

// Each test makes its own database through TestDatabase, using the engine name from GetParam().
// OVANTIS_ON_EVERY_ENGINE below runs every TEST_P here once per engine.
class Schema : public ovantis::test::EngineFixture
{
protected:
    Schema() : EngineFixture(Setup().withoutDatabase()) {}
};

// "where 1=0" returns no rows, but the record still lists every field in declared order, so this
// works for views as well as tables.
static QStringList columnsOf(QSqlDatabase& db, const QString& table)
{
    QSqlQuery q(db);
    // If the select fails, the table and the driver's error are reported, and the empty list makes
    // the caller's comparison fail too.
    EXPECT_TRUE(q.exec(QStringLiteral("select * from %1 where 1=0").arg(table)))
        << table.toStdString() << ": " << q.lastError().text().toStdString();
    QStringList out;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        out << r.fieldName(i);
    return out;
}

TEST_P(Schema, TablesHaveExactlyTheirColumnsInOrder)
{
    TestDatabase t(GetParam());
    QString err;
    // The password given here becomes the seeded operator's password; on failure err holds the
    // reason.
    ASSERT_TRUE(t.create(QStringLiteral("pw"), &err)) << err.toStdString();
    QSqlDatabase db = t.open();

    // Column names are listed in declaration order and separated by single spaces. A column that
    // the schema script adds, drops or moves must change here too, and the view is checked the
    // same way as the tables.
    const std::map<QString, QString> expected{
        {"qavo_jbxx",
         "bianh xingm xingb zunc shenfzh nianl minz zhiy hunyzk wenhcd gongzdw tongxdz "
         "lianxfs youj lurrq zhaop"},
        {"qavo_id", "qavo_id bianh cis id zhuangt lurrq nianl"},
        {"qavo_mqzk", "mqzk_id qavo_id bianh lurrq manxzqgy naoxs qitxzb feia feiqz guanxb yixtnb "
                      "ruxzs xiaoc erxtnb qit gaoxy feixb ruxa naocx xiantxxzb qianlxa gaoxyxxzb "
                      "qitnr pilcd tizbh shifjtz shifcxy shifcxz shiftt shifbzc jiazs_gxy "
                      "jiazs_1tnb jiazs_2tnb jiazs_gxz jiazs_gxb jiazs_nxs jiazs_nzz jiazs_ncx "
                      "jiazs_fp"},
        {"qavo_ssyy",
         "ssyy_id qavo_id bianh lurrq zufsbl douzpsrl naizpsrl meitsc meitsg meitjd "
         "meitzyr meityxb meitjye meitgr meitjl meitbj meitgj meitzwy meitsy meitjcfp"},
        {"qavo_ydfs", "ydfs_id qavo_id bianh lurrq meizgzts zuozsj chuxfs duanlfs duanlcs duanlsj "
                      "yundjg"},
        {"qavo_shfs", "shfs_id qavo_id bianh lurrq beidxy shifxy xiyzs yanl shifyj yinjzl_bj "
                      "yinjzl_pj yinjzl_gj yinjzl_qt meirjl shifjlcp shifcs shifzz shuimzk shuimsj "
                      "shifay"},
        {"qavo_tgjc", "tgjc_id qavo_id bianh lurrq sheng tiz tizzs yaow tunw shousy shuzy zuoxsfd "
                      "zongdgc ganysz gaomdzdb dimdzdb kongfxt canhexsxt tanghxhdb xuens zhifg_bc"},
        {"sys_yhxx", "yonghdm yonghmc mim quanx"},
        {"qavo_pgzx", "danwdm danwmc dizl lianxfs beiz"},
        {"sys_bgfm", "tup_id beijtp"},
        {"qavo_sjzd", "biaomc duiykjmc duiyzd duiyz beiz min_value max_value danw"},
        {"qavo_sjzd_ts", "id xiangm zhuangt jib tis"},
        {"v_qavo_jbxx", "bianh qavo_id zhuangt lurrq xingm xingb nianl"},
    };
    // std::map walks its keys in sorted order, so failures are reported table by table in name
    // order.
    for (const auto& [table, columns] : expected)
        EXPECT_EQ(columnsOf(db, table).join(' '), columns) << table.toStdString();
}

TEST_P(Schema, SeedRowsAndUniqueKeys)
{
    TestDatabase t(GetParam());
    ASSERT_TRUE(t.create(QStringLiteral("secret")));
    QSqlDatabase db = t.open();
    QSqlQuery q(db);

    // Exactly one operator is seeded; the last next() proves there is no second row.
    ASSERT_TRUE(q.exec("select yonghdm, yonghmc, mim from sys_yhxx"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "adminis");
    EXPECT_EQ(q.value(1).toString(), "系统管理员");
    // The password is stored as a hash, not as plain text, and that hash verifies against the
    // password passed to create.
    EXPECT_TRUE(isPasswordHash(q.value(2).toString()));
    EXPECT_TRUE(verifyPassword(q.value(2).toString(), "secret"));
    EXPECT_FALSE(q.next());

    // Seeding writes exactly one row into qavo_pgzx.
    ASSERT_TRUE(q.exec("select count(*) from qavo_pgzx"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);

    // The seeded data dictionary row for column shousy of qavo_tgjc must carry this range text.
    ASSERT_TRUE(q.exec("select duiyz from qavo_sjzd where biaomc='qavo_tgjc' and duiyzd='shousy'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "90-139mmHg");

    // Unique keys refuse duplicates and leave the existing row as it was; record numbers and
    // operator codes compare without regard to case.
    ASSERT_TRUE(q.exec("insert into qavo_jbxx (bianh, xingm) values ('A01', '张三')"));
    // A repeated record number is refused.
    EXPECT_FALSE(q.exec("insert into qavo_jbxx (bianh, xingm) values ('A01', '李四')"));
    // A record number that differs only in case is also refused, so uniqueness on bianh ignores
    // case.
    EXPECT_FALSE(q.exec("insert into qavo_jbxx (bianh, xingm) values ('a01', '王五')"));
    // An operator code that differs from the seeded "adminis" only in case is refused in the same
    // way.
    EXPECT_FALSE(q.exec("insert into sys_yhxx (yonghdm, yonghmc) values ('ADMINIS', 'x')"));
    ASSERT_TRUE(q.exec("insert into qavo_id (qavo_id, bianh) values (1, 'A01')"));
    // qavo_id is unique on its own: a different record number does not make a repeated id
    // acceptable.
    EXPECT_FALSE(q.exec("insert into qavo_id (qavo_id, bianh) values (1, 'B02')"));
    // A lower-case lookup finds the upper-case row and still returns the name from the first
    // insert, so the refused inserts changed nothing.
    ASSERT_TRUE(q.exec("select xingm from qavo_jbxx where bianh='a01'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "张三");

    // The view joins assessments with persons; a person without assessment has no row.
    ASSERT_TRUE(q.exec("insert into qavo_jbxx (bianh, xingm) values ('C03', '赵六')"));
    // Only A01 has a qavo_id row, so C03 is absent and the view yields exactly one row.
    ASSERT_TRUE(q.exec("select bianh, xingm from v_qavo_jbxx"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toString(), "张三");
    EXPECT_FALSE(q.next());

    // A trailing blank in a stored answer survives.
    ASSERT_TRUE(
        q.exec("insert into qavo_mqzk (qavo_id, bianh, pilcd) values (1, 'A01', '无疲劳 ')"));
    // The value must come back exactly as written, with its trailing blank.
    ASSERT_TRUE(q.exec("select pilcd from qavo_mqzk where qavo_id=1"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "无疲劳 ");
}

TEST_P(Schema, RefusesToCreateOverAnExistingDatabase)
{
    TestDatabase t(GetParam());
    ASSERT_TRUE(t.create());
    QString err;
    // A second create against the same settings returns AlreadyExists with a message. The count
    // afterwards shows that the existing database keeps its single seeded operator and was not
    // seeded again.
    EXPECT_EQ(createDatabase(t.settings(), "other", &err), CreateResult::AlreadyExists);
    EXPECT_FALSE(err.isEmpty());
    QSqlDatabase db = t.open();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("select count(*) from sys_yhxx"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

OVANTIS_ON_EVERY_ENGINE(Schema);

// Settings that name a folder with no database file must fail to open.
TEST(Connection, MissingSqliteFileIsAFailedConnectionAndCreatesNothing)
{
    QTemporaryDir dir;
    ConnectionSettings s;
    s.folder = dir.path();
    QString err;
    EXPECT_FALSE(openConnection(s, "missing", &err));
    // SQLite normally creates a missing file when it opens it, so this checks that openConnection
    // does not leave an empty database behind.
    EXPECT_FALSE(QFileInfo::exists(s.sqliteFile()));
    // The named connection is removed so that the name is not left registered.
    QSqlDatabase::removeDatabase("missing");
}

TEST(SqlScript, SemicolonsInsideQuotesAndCommentsDoNotSplit)
{
    // The input holds a line comment containing a semicolon, a single-quoted string with a
    // semicolon and a doubled quote, a double-quoted name with a semicolon, an empty statement
    // ";;", a blank line, and a last statement with no semicolon.
    const QStringList parts =
        splitSqlScript("-- a comment; with a semicolon\ninsert into t values ('a;b', 'it''s');\n"
                       "insert into t values (\"x;y\");;\n  \nselect 1");
    // Comments, empty statements and blank lines yield no part. Each part loses its semicolon and
    // surrounding whitespace, while quoted text is kept verbatim.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts.at(0), "insert into t values ('a;b', 'it''s')");
    EXPECT_EQ(parts.at(1), "insert into t values (\"x;y\")");
    EXPECT_EQ(parts.at(2), "select 1");
}

// The one schema script gives both engines the same tables, column types and widths.
namespace {

// "table.column type" with the type in one spelling for both engines.
QStringList canonicalColumns(QSqlDatabase& db)
{
    QStringList out;
    QSqlQuery q(db);
    // PostgreSQL types from information_schema are rewritten into the spelling SQLite reports, so
    // the two engines' lists can be compared string by string.
    if (db.driverName() == QLatin1String("QPSQL")) {
        EXPECT_TRUE(q.exec("select table_name, column_name, data_type, character_maximum_length, "
                           "numeric_precision, numeric_scale from information_schema.columns "
                           "where table_schema = 'public'"));
        while (q.next()) {
            const QString type = q.value(2).toString();
            QString t = type;
            // For example, "character varying" with maximum length 10 becomes "varchar(10)", and
            // "numeric" with precision 8 and scale 2 becomes "decimal(8,2)". Types without a
            // mapping keep their information_schema spelling.
            if (type == "character varying")
                t = QStringLiteral("varchar(%1)").arg(q.value(3).toInt());
            else if (type == "character")
                t = QStringLiteral("char(%1)").arg(q.value(3).toInt());
            else if (type == "numeric")
                t = QStringLiteral("decimal(%1,%2)")
                        .arg(q.value(4).toInt())
                        .arg(q.value(5).toInt());
            else if (type == "timestamp without time zone")
                t = "datetime";
            else if (type == "double precision")
                t = "double";
            else if (type == "bytea")
                t = "binary";
            // Each entry has the form "table.column type", with one blank between the name and the
            // type.
            out << q.value(0).toString() + "." + q.value(1).toString() + " " + t;
        }
    } else {
        // The stored tables and views; per-connection temporary tables live elsewhere.
        QStringList tables;
        // Names starting with "sqlite" are SQLite's internal tables and are left out.
        EXPECT_TRUE(q.exec("select name from sqlite_master where type in ('table', 'view') "
                           "and name not like 'sqlite%'"));
        while (q.next())
            tables << q.value(0).toString();
        for (const QString& table : tables) {
            QSqlQuery c(db);
            EXPECT_TRUE(c.exec(QStringLiteral("pragma table_info(\"%1\")").arg(table)));
            while (c.next()) {
                // SQLite reports the type as the script declared it. It is lowercased, and float
                // and blob are renamed to the words used on the PostgreSQL side.
                QString t = c.value(2).toString().toLower();
                if (t == "float")
                    t = "double";
                else if (t == "blob")
                    t = "binary";
                out << table + "." + c.value(1).toString() + " " + t;
            }
        }
    }
    // Sorting removes any dependence on the order in which the catalog returns its rows.
    out.sort();
    return out;
}

} // namespace

TEST(SchemaAcrossEngines, SameColumnTypesAndWidths)
{
    // With only one reachable engine there is nothing to compare.
    if (ovantis::test::engines().size() < 2)
        GTEST_SKIP() << "needs the PostgreSQL server of scripts/test";
    TestDatabase lite("sqlite");
    TestDatabase pg("postgres");
    ASSERT_TRUE(lite.create());
    ASSERT_TRUE(pg.create());
    // Each connection gets its own name so that both stay open at once.
    QSqlDatabase a = lite.open("lite");
    QSqlDatabase b = pg.open("pg");
    const QStringList liteColumns = canonicalColumns(a);
    const QStringList pgColumns = canonicalColumns(b);
    // This proves the catalog queries actually returned columns; two empty lists would otherwise
    // compare as equal.
    EXPECT_GT(liteColumns.size(), 100);
    QStringList onlyLite, onlyPg;
    // The difference is taken in both directions, so the message names the columns found on only
    // one engine.
    for (const QString& c : liteColumns)
        if (!pgColumns.contains(c))
            onlyLite << c;
    for (const QString& c : pgColumns)
        if (!liteColumns.contains(c))
            onlyPg << c;
    EXPECT_TRUE(onlyLite.isEmpty() && onlyPg.isEmpty())
        << "SQLite only: " << onlyLite.join(", ").toStdString()
        << "\nPostgreSQL only: " << onlyPg.join(", ").toStdString();
}

// Entry boxes cap a record number at kRecordNumberLength: every table that stores one must hold
// that many characters, no more and no less, or a typed number would be cut or refused.
TEST_P(Schema, RecordNumberColumnsHoldTheEntryLength)
{
    TestDatabase t(GetParam());
    ASSERT_TRUE(t.create());
    QSqlDatabase db = t.open();
    // The expected type uses the same spelling that canonicalColumns produces.
    const QString expected = QStringLiteral("varchar(%1)").arg(kRecordNumberLength);
    int found = 0;
    for (const QString& column : canonicalColumns(db)) {
        // The first blank-separated section is "table.column"; section 1 onward is the type.
        const QString name = column.section(QLatin1Char(' '), 0, 0);
        if (!name.endsWith(QLatin1String(".bianh")))
            continue;
        ++found;
        EXPECT_EQ(column.section(QLatin1Char(' '), 1).toStdString(), expected.toStdString())
            << column.toStdString();
    }
    // At least five tables or views must carry bianh, so the loop cannot pass by finding none.
    EXPECT_GE(found, 5);
}
