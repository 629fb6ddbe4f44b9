// Schema versions: an older database is upgraded when a program opens it, in one transaction
// and after a copy into Backup/; a newer one is refused.

#include "Backup.h"
#include "Connection.h"
#include "EngineFixture.h"
#include "SchemaUpgrade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>

using namespace ovantis;
using ovantis::test::TestDatabase;

// Each test makes its own database through TestDatabase, and the suite runs once per engine.
class SchemaUpgrade : public ovantis::test::EngineFixture
{
protected:
    SchemaUpgrade() : EngineFixture(Setup().withoutDatabase()) {}

    // A database as the scripts made it before databases carried a version, holding a person.
    void makeUnversionedDatabase(TestDatabase& t)
    {
        QString err;
        // This builds the schema as the first scripts made it, with no version table.
        ASSERT_TRUE(t.createFirstVersion(&err)) << err.toStdString();
        // Opening it would upgrade it: write the person directly.
        QSqlDatabase db = prepareConnection(t.settings(), QStringLiteral("setup"),
                                            t.isPostgres() ? t.settings().databaseName
                                                           : t.settings().sqliteFile());
        // The connection is opened directly rather than through openConnection, so the database
        // stays unversioned; the next line checks this. The "setup" connection stays registered,
        // so callers remove it.
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_FALSE(db.tables().contains("sys_schema_version"));
        ASSERT_TRUE(q.exec("insert into qavo_jbxx (bianh, xingm) values ('U1', '老用户')"));
        // The statement is released before the connection closes.
        q.finish();
        db.close();
    }
    static int versionOf(QSqlDatabase& db)
    {
        QString err;
        // The error text is dropped; only the number matters to the tests.
        return schemaVersion(db, &err);
    }
    static bool hasTable(QSqlDatabase& db, const char* table)
    {
        // Table names are compared without regard to case, so the check does not depend on how the
        // driver spells them.
        return db.tables().contains(QString::fromLatin1(table), Qt::CaseInsensitive);
    }
};

// Columns with their declared types and widths, table by table.
static std::map<QString, QStringList> columnTypes(QSqlDatabase& db)
{
    // Each entry holds a column's name and declared type, plus the maximum length on PostgreSQL.
    // Each list is compared only with another database on the same engine, so the two engines'
    // spellings never meet.
    std::map<QString, QStringList> out;
    QSqlQuery q(db);
    if (db.driverName() == QLatin1String("QPSQL")) {
        EXPECT_TRUE(q.exec("select table_name, column_name, data_type, character_maximum_length "
                           "from information_schema.columns where table_schema = 'public' "
                           "order by table_name, ordinal_position"));
        while (q.next())
            out[q.value(0).toString()] << q.value(1).toString() + QLatin1Char(' ') +
                                              q.value(2).toString() + QLatin1Char(' ') +
                                              q.value(3).toString();
        return out;
    }
    // QSqlDatabase::tables() lists tables by default, so views are not part of the SQLite map.
    for (const QString& table : db.tables()) {
        QSqlQuery c(db);
        EXPECT_TRUE(c.exec(QStringLiteral("pragma table_info(\"%1\")").arg(table)));
        while (c.next())
            out[table] << c.value(1).toString() + QLatin1Char(' ') + c.value(2).toString();
    }
    return out;
}

TEST_P(SchemaUpgrade, NewDatabaseHasTheProgramsVersion)
{
    TestDatabase t(GetParam());
    ASSERT_TRUE(t.create());
    QSqlDatabase db = t.open();
    EXPECT_EQ(versionOf(db), programSchemaVersion());
}

TEST_P(SchemaUpgrade, OpeningAnOlderDatabaseUpgradesItToTheSchemaOfANewOne)
{
    TestDatabase old(GetParam());
    makeUnversionedDatabase(old);
    // Opening through the test database runs the upgrade, and the person written before it must
    // survive.
    QSqlDatabase db = old.open(QStringLiteral("upgraded"));
    ASSERT_TRUE(db.isOpen());
    EXPECT_EQ(versionOf(db), programSchemaVersion());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("select xingm from qavo_jbxx where bianh = 'U1'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "老用户");

    TestDatabase fresh(GetParam());
    ASSERT_TRUE(fresh.create());
    QSqlDatabase newDb = fresh.open(QStringLiteral("fresh"));
    const auto upgradedColumns = columnTypes(db);
    const auto newColumns = columnTypes(newDb);
    // Every table of a fresh database must exist in the upgraded one with the same columns in the
    // same order and of the same types. The size check below catches tables that only the upgraded
    // database has.
    for (const auto& [table, columns] : newColumns) {
        ASSERT_TRUE(upgradedColumns.count(table)) << table.toStdString();
        EXPECT_EQ(upgradedColumns.at(table), columns) << table.toStdString();
    }
    EXPECT_EQ(upgradedColumns.size(), newColumns.size());
}

TEST_P(SchemaUpgrade, StepsRunInOneTransactionAfterABackupCopy)
{
    TestDatabase t(GetParam());
    makeUnversionedDatabase(t);
    QString err;
    // Opening already upgrades the old database to base, so the steps below are versions beyond
    // the program's own.
    ASSERT_TRUE(openConnection(t.settings(), QStringLiteral("plain"), &err)) << err.toStdString();
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("plain"));
    const int base = programSchemaVersion();

    // A step that fails leaves nothing of the steps before it.
    const QList<UpgradeStep> broken{
        {base + 1, "a.sql", "create table t_step (a integer); insert into t_step values (1)"},
        {base + 2, "b.sql", "insert into no_such_table values (1)"}};
    QString backup;
    // The second step fails, so nothing is kept: the table made by the first step is gone, the
    // version stays at base, and the error names the failing step's file.
    EXPECT_EQ(upgradeDatabase(db, t.settings(), broken, 0, &err, &backup), UpgradeResult::Failed);
    EXPECT_TRUE(err.contains("b.sql")) << err.toStdString();
    EXPECT_FALSE(hasTable(db, "t_step"));
    EXPECT_EQ(versionOf(db), base);

    // This is the same first step with a working second step. Both run, and the version ends at
    // the last step's number, base + 2.
    const QList<UpgradeStep> good{
        {base + 1, "a.sql", "create table t_step (a integer); insert into t_step values (1)"},
        {base + 2, "b.sql", "insert into t_step values (2)"}};
    // The path is cleared so that the check below sees the copy made by this run, not anything
    // left by the failed one.
    backup.clear();
    ASSERT_EQ(upgradeDatabase(db, t.settings(), good, 0, &err, &backup), UpgradeResult::Upgraded)
        << err.toStdString();
    EXPECT_EQ(versionOf(db), base + 2);
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("select count(*) from t_step"));
    ASSERT_TRUE(q.next());
    // Two rows means each step ran once.
    EXPECT_EQ(q.value(0).toInt(), 2);
    ASSERT_FALSE(backup.isEmpty());
    // The copy taken before the steps ran lies inside the backup folder and exists on disk.
    EXPECT_TRUE(backup.startsWith(backupFolder(t.settings())));
    EXPECT_TRUE(QFileInfo::exists(backup));
    // Once up to date, opening again changes nothing.
    EXPECT_EQ(upgradeDatabase(db, t.settings(), good, 0, &err), UpgradeResult::UpToDate);
    // The named connection is closed and removed so that the name is not left registered.
    db.close();
    QSqlDatabase::removeDatabase(QStringLiteral("plain"));
}

TEST_P(SchemaUpgrade, NewerDatabaseIsRefusedWithAMessage)
{
    TestDatabase t(GetParam());
    ASSERT_TRUE(t.create());
    {
        QSqlDatabase db = t.open(QStringLiteral("setup"));
        QSqlQuery q(db);
        q.prepare("update sys_schema_version set version = :v");
        // The stored version is set above what this program knows.
        q.bindValue(":v", programSchemaVersion() + 5);
        ASSERT_TRUE(q.exec());
        db.close();
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    }
    QString err;
    OpenFailure failure = OpenFailure::None;
    // Opening fails with OpenFailure::Schema, and the message contains the expected text.
    EXPECT_FALSE(openConnection(t.settings(), QStringLiteral("newer"), &err, &failure));
    EXPECT_EQ(failure, OpenFailure::Schema);
    EXPECT_TRUE(err.contains(QStringLiteral("新版本的程序"))) << err.toStdString();
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));

    // The command line tool says so too, and exits with its own code.
    QProcess p;
    p.start(QStringLiteral(OVANTIS_PROGRAM_DIR "/ovantis-db"),
            {QStringLiteral("upgrade"), QStringLiteral("--settings"), t.iniPath()});
    ASSERT_TRUE(p.waitForFinished(60000));
    // Exit code 3 is the tool's code for this case, distinct from 0 and from other failures.
    EXPECT_EQ(p.exitCode(), 3) << p.readAllStandardError().toStdString();
}

TEST_P(SchemaUpgrade, CommandLineUpgradesAnOlderDatabase)
{
    TestDatabase t(GetParam());
    makeUnversionedDatabase(t);
    QProcess p;
    p.start(QStringLiteral(OVANTIS_PROGRAM_DIR "/ovantis-db"),
            {QStringLiteral("upgrade"), QStringLiteral("--settings"), t.iniPath()});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // A successful run reports the schema version on standard output.
    EXPECT_TRUE(p.readAllStandardOutput().contains("schema version"));
    QSqlDatabase db = t.open();
    EXPECT_EQ(versionOf(db), programSchemaVersion());
}

// Programs that open the same old database at once upgrade it once and leave one copy (a
// pg_dump archive on PostgreSQL): the copy is taken under the write lock, after the version was
// read again.
TEST_P(SchemaUpgrade, ProgramsUpgradingAtOnceLeaveOneCopy)
{
    TestDatabase t(GetParam());
    makeUnversionedDatabase(t);
    // This removes the "setup" connection that makeUnversionedDatabase left registered after
    // closing it.
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    std::vector<std::unique_ptr<QProcess>> programs;
    // All five processes start before any is awaited, so their upgrades overlap.
    for (int i = 0; i < 5; ++i) {
        programs.push_back(std::make_unique<QProcess>());
        programs.back()->start(
            QStringLiteral(OVANTIS_PROGRAM_DIR "/ovantis-db"),
            {QStringLiteral("upgrade"), QStringLiteral("--settings"), t.iniPath()});
    }
    int upgraded = 0;
    for (auto& p : programs) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        // Only the process that ran the steps prints "upgraded database". Every other process,
        // once it reads the version again under the lock, finds it current.
        if (p->readAllStandardOutput().contains("upgraded database"))
            ++upgraded;
    }
    EXPECT_EQ(upgraded, 1);
    // Backup copies carry "before-upgrade" in their names, and exactly one must exist.
    const QStringList copies = QDir(backupFolder(t.settings()))
                                   .entryList({QStringLiteral("*before-upgrade*")}, QDir::Files);
    EXPECT_EQ(copies.size(), 1) << copies.join(' ').toStdString();
    QSqlDatabase db = t.open();
    EXPECT_EQ(versionOf(db), programSchemaVersion());
}

// Without pg_dump an upgrade on PostgreSQL is refused with a message naming the package and
// leaves the database as it was; --no-backup upgrades without any copy, on both engines.
TEST_P(SchemaUpgrade, UpgradeWithoutItsCopyOnlyWhenAskedFor)
{
    TestDatabase t(GetParam());
    makeUnversionedDatabase(t);
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    QTemporaryDir emptyPath;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // PATH points to an empty folder, so the tool finds no external programs, including pg_dump.
    env.insert(QStringLiteral("PATH"), emptyPath.path());
    // run starts the tool with that environment and any extra arguments, stores its standard error
    // in *err and returns its exit code.
    auto run = [&](const QStringList& extra, QString* err) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(OVANTIS_PROGRAM_DIR "/ovantis-db"),
                QStringList{QStringLiteral("upgrade"), QStringLiteral("--settings"), t.iniPath()} +
                    extra);
        EXPECT_TRUE(p.waitForFinished(60000));
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    QString err;
    if (t.isPostgres()) {
        // On PostgreSQL, without pg_dump, the upgrade fails, and the message names the client
        // package to install.
        EXPECT_NE(run({}, &err), 0);
        EXPECT_TRUE(err.contains(QStringLiteral("postgresql-client"))) << err.toStdString();
        // A connection that skips the open-time upgrade shows that the version table is still
        // absent, so the database was left as it was.
        QSqlDatabase raw =
            prepareConnection(t.settings(), QStringLiteral("raw"), t.settings().databaseName);
        ASSERT_TRUE(raw.open());
        EXPECT_FALSE(hasTable(raw, "sys_schema_version"));
        raw.close();
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    }
    // With --no-backup the upgrade succeeds on both engines and no before-upgrade copy exists.
    EXPECT_EQ(run({QStringLiteral("--no-backup")}, &err), 0) << err.toStdString();
    EXPECT_TRUE(QDir(backupFolder(t.settings()))
                    .entryList({QStringLiteral("*before-upgrade*")}, QDir::Files)
                    .isEmpty());
    QSqlDatabase db = t.open();
    EXPECT_EQ(versionOf(db), programSchemaVersion());
}

// A damaged file of an older version is refused with a message before any upgrade: no copy,
// no Backup/ folder, the file as it was.
TEST_P(SchemaUpgrade, DamagedSqliteFileIsRefusedBeforeAnyUpgradeCopy)
{
    if (GetParam() != "sqlite")
        GTEST_SKIP() << "a damaged file is a SQLite matter";
    struct Case
    {
        const char* name;
        std::function<QByteArray(const QByteArray&)> damage;
    };
    // The damage cases are cutting the file to half its length, cutting it to 60 bytes, replacing
    // every byte at the same size, and leaving it empty.
    const std::vector<Case> cases{
        {"truncated to half", [](const QByteArray& b) { return b.left(b.size() / 2); }},
        {"truncated inside the header", [](const QByteArray& b) { return b.left(60); }},
        {"overwritten with random bytes",
         [](const QByteArray& b) {
             // A fixed seed makes the random bytes the same on every run.
             std::mt19937 gen(25);
             QByteArray out(b.size(), '\0');
             for (char& c : out)
                 c = char(gen() & 0xff);
             return out;
         }},
        {"empty", [](const QByteArray&) { return QByteArray(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase t(GetParam());
        makeUnversionedDatabase(t);
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
        QFile file(t.settings().sqliteFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The whole file is read, damaged in memory, then written back in place.
        const QByteArray damaged = c.damage(file.readAll());
        file.close();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(damaged), damaged.size());
        file.close();

        QString err;
        OpenFailure failure = OpenFailure::None;
        // Opening must fail as Damaged with exactly the kDamagedDatabase message. No Backup/
        // folder is created, and the file keeps its damaged bytes.
        EXPECT_FALSE(openConnection(t.settings(), QStringLiteral("damaged"), &err, &failure));
        QSqlDatabase::removeDatabase(QStringLiteral("damaged"));
        EXPECT_EQ(failure, OpenFailure::Damaged);
        EXPECT_EQ(err, kDamagedDatabase);
        EXPECT_FALSE(QFileInfo::exists(backupFolder(t.settings())));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), damaged);
        file.close();

        // The command line tool refuses it as well and copies nothing.
        QProcess p;
        p.start(QStringLiteral(OVANTIS_PROGRAM_DIR "/ovantis-db"),
                {QStringLiteral("upgrade"), QStringLiteral("--settings"), t.iniPath()});
        ASSERT_TRUE(p.waitForFinished(60000));
        // The tool fails with a non-zero code, writes the same message to standard error, and
        // makes no backup folder.
        EXPECT_NE(p.exitCode(), 0);
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(kDamagedDatabase));
        EXPECT_FALSE(QFileInfo::exists(backupFolder(t.settings())));
    }
}

OVANTIS_ON_EVERY_ENGINE(SchemaUpgrade);
