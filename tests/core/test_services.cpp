// Settings, operators, reference ranges and the server clock.

#include "Backup.h"
#include "DatabaseCreator.h"
#include "EngineFixture.h"
#include "Operators.h"
#include "PasswordHash.h"
#include "ReferenceValues.h"
#include "Settings.h"
#include "Sql.h"
#include "TDM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace ovantis;
using ovantis::test::TestDatabase;

// Loading from a path where no file exists must give every default. The written file then tests
// the parser: three leading bytes and a ';' comment before any section, a decoy server_name under
// [other], padding around keys and values, a key containing a space, and a value holding '=' and
// ';'.
TEST(Settings, MissingFileAndKeysGiveTheDefaults)
{
    QTemporaryDir dir;
    const ConnectionSettings none = ConnectionSettings::load(dir.filePath("inifile.ini"));
    EXPECT_EQ(none.serverName, "server");
    EXPECT_EQ(none.databaseName, "dwe_qavo");
    EXPECT_EQ(none.userId, "sa");
    EXPECT_EQ(none.password, "");
    EXPECT_FALSE(none.isPostgres());
    // The SQLite file sits in a Data folder beside the settings file and takes the database name:
    // dwe_qavo becomes Data/dwe_qavo.db.
    EXPECT_EQ(none.sqliteFile(), dir.filePath("Data/dwe_qavo.db"));

    QFile f(dir.filePath("inifile.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF; centre settings\n[other]\nserver_name=wrong\n[DATA]\n"
            "  server_name = db.centre.local,5433 \nUser ID=clinic\nPassword= p=w;d \n"
            "driver=postgres\n");
    f.close();
    const ConnectionSettings s = ConnectionSettings::load(f.fileName());
    // Outer spaces are trimmed but the comma stays in serverName. host() and port() split it
    // there: "db.centre.local,5433" gives host "db.centre.local" and port 5433.
    EXPECT_EQ(s.serverName, "db.centre.local,5433");
    EXPECT_EQ(s.host(), "db.centre.local");
    EXPECT_EQ(s.port(), 5433);
    // database_name is absent from the [DATA] section, so it keeps its default while the keys that
    // are present are read.
    EXPECT_EQ(s.databaseName, "dwe_qavo");
    EXPECT_EQ(s.userId, "clinic");
    // Only the first '=' separates key from value, and ';' inside a value is kept, so " p=w;d "
    // becomes "p=w;d" once trimmed.
    EXPECT_EQ(s.password, "p=w;d");
    EXPECT_TRUE(s.isPostgres());
}

// displayText joins min and max with '-' and appends the unit. A null bound leaves its side empty,
// so (null, 6.1, "") gives "-6.1". Numbers, including numeric strings, lose trailing zeros:
// "100.50" gives 100.5. A zero prints as 0 rather than as a missing bound.
TEST(ReferenceRange, DisplayText)
{
    struct Case
    {
        QVariant min, max;
        QString unit, text;
    } cases[] = {
        {90.0, 140.0, "mmHg", "90-140mmHg"},
        {2.84, 5.68, "mmol/L", "2.84-5.68mmol/L"},
        {1.14, QVariant(), "mmol/L", "1.14-mmol/L"},
        {QVariant(), 6.1, "", "-6.1"},
        {QVariant(), QVariant(), "", "-"},
        {QString("90.00"), QString("100.50"), "mmHg", "90-100.5mmHg"},
        {0.0, 3.1, "mmol/L", "0-3.1mmol/L"},
    };
    // The expected text streamed after the check names the failing case in the test output.
    for (const Case& c : cases)
        EXPECT_EQ(displayText({c.min, c.max, c.unit}), c.text) << c.text.toStdString();
}

// verifyPassword accepts a salted hash or a stored clear text. Clear text is compared
// case-sensitively, and stored padding such as "plain   " still matches "plain". isPasswordHash
// tells the two forms apart.
TEST(PasswordHash, HashVerifiesAndClearTextComparesDirectly)
{
    const QString h = hashPassword("秘密 pass");
    EXPECT_TRUE(isPasswordHash(h));
    EXPECT_TRUE(verifyPassword(h, "秘密 pass"));
    EXPECT_FALSE(verifyPassword(h, "秘密 pas"));
    EXPECT_NE(hashPassword("same"), hashPassword("same")); // salted
    EXPECT_FALSE(isPasswordHash("plain"));
    EXPECT_TRUE(verifyPassword("plain   ", "plain"));
    EXPECT_FALSE(verifyPassword("plain", "Plain"));
}

// Each Services test builds its own TestDatabase from the engine given by GetParam().
class Services : public ovantis::test::EngineFixture
{
protected:
    Services() : EngineFixture(Setup().withoutDatabase()) {}
};

// The nurse row is inserted by hand with a space-padded clear-text password, so the
// upgrade-to-hash path on login can be checked after the table of cases.
TEST_P(Services, LoginPaths)
{
    TestDatabase t(GetParam());
    ASSERT_TRUE(t.create("Secret1"));
    QSqlDatabase db = t.open();
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(
        "insert into sys_yhxx (yonghdm, yonghmc, mim) values ('nurse', '护士甲', 'old pw  ')"));

    // storedCode is the code the result carries back. It is the row's own code ("adminis")
    // whatever case or padding was typed, and empty whenever the login is refused.
    struct Case
    {
        const char* code;
        const char* password;
        LoginOutcome outcome;
        const char* storedCode;
    } cases[] = {
        {"", "Secret1", LoginOutcome::EmptyCode, ""},
        {"adminis", "wrong", LoginOutcome::BadCredentials, ""},
        {"nobody", "Secret1", LoginOutcome::BadCredentials, ""},
        {"adminis", "Secret1", LoginOutcome::Accepted, "adminis"},
        {"  adminis ", " Secret1  ", LoginOutcome::Accepted, "adminis"},
        {"ADMINIS", "Secret1", LoginOutcome::Accepted, "adminis"},
        {"adminis", "secret1", LoginOutcome::BadCredentials, ""},
    };
    // The cases show the rules login keeps. An empty code is EmptyCode before any password check.
    // Code and password are trimmed. The code matches regardless of case, but the password is
    // case-sensitive ("secret1" fails).
    for (const Case& c : cases) {
        const LoginResult r = login(db, c.code, c.password);
        EXPECT_EQ(r.outcome, c.outcome) << c.code << " / " << c.password;
        EXPECT_EQ(r.op.code, c.storedCode) << c.code;
    }
    EXPECT_EQ(operatorNameFor(db, "adminis"), "系统管理员");
    // operatorNameFor does no trimming, so " adminis" finds no row while login accepted the same
    // padded code.
    EXPECT_EQ(operatorNameFor(db, " adminis"), ""); // the name look-up takes the code as typed

    // A clear-text password logs in once and is replaced by its hash.
    LoginResult r = login(db, "nurse", "old pw");
    // The stored 'old pw  ' matches the typed 'old pw'. After this accepted login, the row holds a
    // hash instead of the clear text.
    EXPECT_EQ(r.outcome, LoginOutcome::Accepted);
    EXPECT_EQ(r.op.name, "护士甲");
    ASSERT_TRUE(q.exec("select mim from sys_yhxx where yonghdm='nurse'"));
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(isPasswordHash(q.value(0).toString()));
    // This second login is checked against the new hash. "old pw  x" is refused, so only padding
    // is forgiven, not extra text.
    EXPECT_EQ(login(db, "nurse", "old pw").outcome, LoginOutcome::Accepted);
    EXPECT_EQ(login(db, "nurse", "old pw  x").outcome, LoginOutcome::BadCredentials);
}

// This walks one operator through add, duplicate add, rename, password check and store, and
// delete, all as the administrator.
TEST_P(Services, OperatorMaintenance)
{
    TestDatabase t(GetParam());
    ASSERT_TRUE(t.create("pw"));
    QSqlDatabase db = t.open();
    const Operator admin{kAdministratorCode, "系统管理员"};
    // The password " abc " is stored trimmed, so "abc" logs in.
    const OperatorResult added = addOperator(db, admin, "doc1", "医生一", " abc ");
    ASSERT_TRUE(added) << added.error.toStdString();
    EXPECT_EQ(login(db, "doc1", "abc").outcome, LoginOutcome::Accepted);

    // A second operator with the same code is refused and the first stays as it was.
    EXPECT_EQ(addOperator(db, admin, "DOC1", "冒名", "x").outcome, OperatorOutcome::DatabaseError);
    // The code key ignores case: "DOC1" collides with "doc1", the database refuses the insert
    // (DatabaseError), and the first row keeps its name.
    EXPECT_EQ(operatorNameFor(db, "doc1"), "医生一");

    // modifyOperator changes the code itself. Afterwards the old code resolves to no name and the
    // password stays with the row.
    ASSERT_TRUE(modifyOperator(db, admin, "doc1", "doc2", "医生二"));
    EXPECT_EQ(operatorNameFor(db, "doc1"), "");
    EXPECT_EQ(login(db, "doc2", "abc").outcome, LoginOutcome::Accepted); // password untouched

    // checkPasswordChange only validates: the old password first, then whether the two new entries
    // match. It writes nothing, which is why storePassword follows to store " n1 " (trimmed to
    // n1).
    EXPECT_EQ(checkPasswordChange(db, "doc2", "abd", "n1", "n2"), PasswordChange::WrongOldPassword);
    EXPECT_EQ(checkPasswordChange(db, "doc2", "abc", "n1", "n2"), PasswordChange::Mismatch);
    EXPECT_EQ(checkPasswordChange(db, "doc2", "abc", "n1", "n1"), PasswordChange::Changed);
    ASSERT_TRUE(storePassword(db, {"doc2", "医生二"}, "doc2", "abc", " n1 "));
    EXPECT_EQ(login(db, "doc2", "n1").outcome, LoginOutcome::Accepted);
    EXPECT_EQ(login(db, "doc2", "abc").outcome, LoginOutcome::BadCredentials);

    // After the delete, the calls that follow report NotFound instead of succeeding with no row
    // changed.
    ASSERT_TRUE(deleteOperator(db, admin, "doc2"));
    // Nothing left to delete or to change is a failure of its own kind.
    EXPECT_EQ(deleteOperator(db, admin, "doc2").outcome, OperatorOutcome::NotFound);
    // Even the administrator, who needs no old password here, gets NotFound when the row is gone.
    EXPECT_EQ(storePassword(db, admin, "doc2", {}, "x").outcome, OperatorOutcome::NotFound);
    EXPECT_EQ(modifyOperator(db, admin, "doc2", "doc3", "x").outcome, OperatorOutcome::NotFound);
    // A row that vanished is told apart from a wrong old password.
    EXPECT_EQ(checkPasswordChange(db, "doc2", "n1", "a", "a"), PasswordChange::OperatorMissing);
}

// A blank password would let anyone log in under that code: refused for a new operator and for
// the administrator of a new database, and nothing is left behind.
TEST_P(Services, EmptyPasswordsAreRefused)
{
    // A null string, spaces and a tab all count as blank. Each pass uses a fresh database, so one
    // pass cannot hide another's leftovers.
    for (const QString& blank : {QString(), QString("   "), QString("\t")}) {
        SCOPED_TRACE(blank.toStdString());
        TestDatabase fresh(GetParam());
        QString err;
        // createDatabase refuses before making anything. For SQLite no file may exist afterwards,
        // and create("pw") under the same name must then succeed.
        EXPECT_EQ(createDatabase(fresh.settings(), blank, &err), CreateResult::Failed);
        EXPECT_EQ(err, kPasswordEmpty);
        if (!fresh.settings().isPostgres()) {
            EXPECT_FALSE(QFileInfo::exists(fresh.settings().sqliteFile()));
        }
        // The name is still free: nothing was created under it.
        ASSERT_TRUE(fresh.create("pw"));
    }

    TestDatabase t(GetParam());
    ASSERT_TRUE(t.create("pw"));
    QSqlDatabase db = t.open();
    const Operator admin{kAdministratorCode, "系统管理员"};
    // addOperator refuses a blank password with PasswordEmpty. refusalText maps that outcome to
    // the same kPasswordEmpty text createDatabase returns.
    for (const QString& blank : {QString(), QString("  ")}) {
        const OperatorResult r = addOperator(db, admin, "nurse", "护士", blank);
        EXPECT_EQ(r.outcome, OperatorOutcome::PasswordEmpty);
        EXPECT_EQ(refusalText(r.outcome), kPasswordEmpty);
    }
    EXPECT_EQ(operatorNameFor(db, "nurse"), "");
    // No nurse row was written, so even an empty-password login under that code fails.
    EXPECT_EQ(login(db, "nurse", "").outcome, LoginOutcome::BadCredentials);
}

// Nobody but the administrator adds, changes or deletes operators, whichever window asks; and
// the administrator row itself is neither deleted nor renamed away.
TEST_P(Services, OperatorChangesAreTheAdministratorsAlone)
{
    TestDatabase t(GetParam());
    ASSERT_TRUE(t.create("pw"));
    QSqlDatabase db = t.open();
    const Operator admin{kAdministratorCode, "系统管理员"};
    ASSERT_TRUE(addOperator(db, admin, "nurse", "护士", "n"));
    // rows snapshots every operator row as "code|name|password", ordered by code. Equal snapshots
    // prove that a refused call wrote nothing.
    auto rows = [&db] {
        QSqlQuery q(db);
        q.exec("select yonghdm, yonghmc, mim from sys_yhxx order by yonghdm");
        QStringList out;
        while (q.next())
            out << q.value(0).toString() + "|" + q.value(1).toString() + "|" +
                       q.value(2).toString();
        return out;
    };
    const QStringList before = rows();

    // The acting operators are an ordinary operator, one whose code differs from the
    // administrator's only in case, and an empty one. All must be refused, so the administrator
    // check on the acting code is exact.
    const Operator others[] = {{"nurse", "护士"}, {"ADMINIS", "冒名"}, {"", ""}};
    for (const Operator& acting : others) {
        SCOPED_TRACE(acting.code.toStdString());
        const auto notAdministrator = OperatorOutcome::NotAdministrator;
        EXPECT_EQ(addOperator(db, acting, "x1", "新人", "p").outcome, notAdministrator);
        // This covers renaming someone to a near-administrator code and renaming the administrator
        // row by someone else.
        EXPECT_EQ(modifyOperator(db, acting, "nurse", "adminis2", "提权").outcome,
                  notAdministrator);
        EXPECT_EQ(modifyOperator(db, acting, "adminis", "adminis", "改名").outcome,
                  notAdministrator);
        EXPECT_EQ(deleteOperator(db, acting, "adminis").outcome, notAdministrator);
        EXPECT_EQ(deleteOperator(db, acting, "nurse").outcome, notAdministrator);
        EXPECT_EQ(rows(), before);
    }

    // A password is changed by its operator, who knows the old one, or by the administrator.
    const struct
    {
        Operator acting;
        const char* code;
        const char* oldPassword;
        OperatorOutcome refusal;
    } refused[] = {
        {{"nurse", "护士"}, "adminis", "", OperatorOutcome::OnlyOwnPassword},
        {{"nurse", "护士"}, "adminis", "pw", OperatorOutcome::OnlyOwnPassword},
        {{"ADMINIS", "冒名"}, "adminis", "", OperatorOutcome::OnlyOwnPassword},
        {{"", ""}, "nurse", "n", OperatorOutcome::OnlyOwnPassword},
        {{"nurse", "护士"}, "nurse", "wrong", OperatorOutcome::OldPasswordWrong},
        {{"nurse", "护士"}, "nurse", "", OperatorOutcome::OldPasswordWrong},
        {admin, "adminis", "wrong", OperatorOutcome::OldPasswordWrong},
    };
    // From the table: only the administrator may set another operator's password, even when the
    // old one ("pw") is known. An operator changing their own needs the correct non-empty old
    // password. The administrator changing its own also needs the old one.
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.code) + " by " + c.acting.code.toStdString());
        EXPECT_EQ(storePassword(db, c.acting, c.code, c.oldPassword, "taken-over").outcome,
                  c.refusal);
        EXPECT_EQ(rows(), before);
    }
    // After all the refusals the administrator's password is still pw.
    EXPECT_EQ(login(db, "adminis", "pw").outcome, LoginOutcome::Accepted);
    ASSERT_TRUE(storePassword(db, {"nurse", "护士"}, "nurse", "n", "n2"));
    EXPECT_EQ(login(db, "nurse", "n2").outcome, LoginOutcome::Accepted);
    ASSERT_TRUE(storePassword(db, admin, "nurse", {}, "n3"));
    EXPECT_EQ(login(db, "nurse", "n3").outcome, LoginOutcome::Accepted);
    // Storing pw again rewrites the salted hash, so the row changes and a new snapshot is taken to
    // compare against.
    ASSERT_TRUE(storePassword(db, admin, "adminis", "pw", "pw"));
    const QStringList afterPasswords = rows();

    // Both the exact and the differently-cased administrator code are protected. Delete gives
    // AdministratorNotDeletable, and a code change gives AdministratorCodeFixed.
    for (const QString& code : {QString("adminis"), QString("Adminis")}) {
        EXPECT_EQ(deleteOperator(db, admin, code).outcome,
                  OperatorOutcome::AdministratorNotDeletable);
        EXPECT_EQ(modifyOperator(db, admin, code, "boss", "系统管理员").outcome,
                  OperatorOutcome::AdministratorCodeFixed);
    }
    EXPECT_EQ(rows(), afterPasswords);
    // Its name may change.
    EXPECT_TRUE(modifyOperator(db, admin, "adminis", "adminis", "主任"));
    // Keeping the code "adminis" while changing the name is allowed.
    EXPECT_EQ(operatorNameFor(db, "adminis"), "主任");
}

// ovantis-db reset-admin: a new password for the administrator row, or the row made again.
TEST_P(Services, ResetAdministratorSetsThePasswordOrRecreatesTheRow)
{
    // The create password "old" must stop working once the reset succeeds.
    TestDatabase t(GetParam());
    ASSERT_TRUE(t.create("old"));
    QSqlDatabase db = t.open();
    QString err;
    bool recreated = true;
    // recreated starts true so the test proves resetAdministrator sets it false when the row
    // existed. The password " new-1 " is stored trimmed.
    ASSERT_TRUE(resetAdministrator(db, " new-1 ", &recreated, &err)) << err.toStdString();
    EXPECT_FALSE(recreated);
    EXPECT_EQ(login(db, "adminis", "new-1").outcome, LoginOutcome::Accepted);
    EXPECT_EQ(login(db, "adminis", "old").outcome, LoginOutcome::BadCredentials);

    QSqlQuery q(db);
    // With the table empty, the reset inserts the only row, with kAdministratorCode, the name
    // 系统管理员 and a hashed password, and reports recreated.
    ASSERT_TRUE(q.exec("delete from sys_yhxx"));
    ASSERT_TRUE(resetAdministrator(db, "new-2", &recreated, &err)) << err.toStdString();
    EXPECT_TRUE(recreated);
    const LoginResult r = login(db, "adminis", "new-2");
    ASSERT_EQ(r.outcome, LoginOutcome::Accepted);
    EXPECT_EQ(r.op.code, kAdministratorCode);
    EXPECT_EQ(r.op.name, "系统管理员");
    ASSERT_TRUE(q.exec("select count(*), min(mim) from sys_yhxx"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_TRUE(isPasswordHash(q.value(1).toString()));

    // A row whose code differs only in case gets the exact code back.
    ASSERT_TRUE(q.exec("update sys_yhxx set yonghdm='ADMINIS'"));
    // A row coded 'ADMINIS' counts as the administrator's. It is updated rather than duplicated
    // (recreated false), and its code returns to kAdministratorCode.
    ASSERT_TRUE(resetAdministrator(db, "new-3", &recreated, &err)) << err.toStdString();
    EXPECT_FALSE(recreated);
    EXPECT_EQ(login(db, "adminis", "new-3").op.code, kAdministratorCode);
}

// saveReferenceRange writes the bounds, unit and displayText into qavo_sjzd, keyed by table and
// field. A later save replaces them, and a null max stays null on reading back.
TEST_P(Services, ReferenceRangesAreStoredWithTheirDisplayText)
{
    TestDatabase t(GetParam());
    ASSERT_TRUE(t.create());
    QSqlDatabase db = t.open();
    QString err;
    ASSERT_TRUE(saveReferenceRange(db, "qavo_tgjc", "shousy", {100, 150, "mmHg"}, &err))
        << err.toStdString();
    EXPECT_EQ(storedDisplayText(db, "qavo_tgjc", "shousy"), "100-150mmHg");
    ASSERT_TRUE(saveReferenceRange(db, "qavo_tgjc", "shousy", {100, QVariant(), "mmHg"}, &err));
    EXPECT_EQ(storedDisplayText(db, "qavo_tgjc", "shousy"), "100-mmHg");
    bool exists = false;
    const ReferenceRange r = loadReferenceRange(db, "qavo_tgjc", "shousy", &exists);
    EXPECT_TRUE(exists);
    EXPECT_TRUE(r.max.isNull());

    // A row that did not exist yet is created under its key.
    ASSERT_TRUE(saveReferenceRange(db, "qavo_tgjc", "tunw", {80.5, 95, "cm"}, &err));
    // The row for tunw did not exist before, so this reads back the insert column by column. duiyz
    // holds the display text, "80.5-95cm".
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("select biaomc, duiyzd, min_value, max_value, danw, duiyz from qavo_sjzd "
                       "where duiyzd='tunw'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "qavo_tgjc");
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 80.5);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 95);
    EXPECT_EQ(q.value(4).toString(), "cm");
    EXPECT_EQ(q.value(5).toString(), "80.5-95cm");
}

// GetServerTime reads the server's clock. Two readings 1.1 s apart must differ by 1 to 3 s and lie
// within two minutes of the local clock.
TEST_P(Services, ServerTimeComesFromTheDatabaseServer)
{
    TestDatabase t(GetParam());
    ASSERT_TRUE(t.create());
    TDM dm(nullptr, "server_time");
    QString err;
    ASSERT_TRUE(dm.open(t.settings(), &err)) << err.toStdString();
    const QDateTime a = dm.GetServerTime(&err);
    ASSERT_TRUE(a.isValid()) << err.toStdString();
    // The 1.1 s pause keeps the expected gap at least 1000 ms even if the server's time has only
    // whole-second precision.
    QThread::msleep(1100);
    const QDateTime b = dm.GetServerTime(&err);
    const qint64 ms = a.msecsTo(b);
    EXPECT_GE(ms, 1000);
    EXPECT_LT(ms, 3000);
    EXPECT_LT(std::abs(a.secsTo(QDateTime::currentDateTime())), 120);

    // A lost connection reaches the caller as an error, not as a time.
    dm.close();
    // err is cleared so any message must come from the call on the closed connection.
    err.clear();
    EXPECT_FALSE(dm.GetServerTime(&err).isValid());
    EXPECT_FALSE(err.isEmpty());
}

// The ovantis-db tool runs twice against a settings file in its own folder. The first create reads
// the password from standard input and exits 0. The second exits 3 with "existing database" and
// leaves the first password in force.
TEST_P(Services, DatabaseCommandCreatesOnceAndRefusesAfterwards)
{
    TestDatabase t(GetParam());
    // Write the settings file without creating: create() writes it and the database, so use a
    // second folder's settings for the command instead.
    QTemporaryDir dir;
    // The ini copies the fixture's server, name, user and driver. Only folder changes (below), so
    // for SQLite the tool's file lands beside this ini.
    ConnectionSettings s = t.settings();
    QFile ini(dir.filePath("inifile.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[data]\nserver_name=%1\ndatabase_name=%2\nUser ID=%3\ndriver=%4\n")
                  .arg(s.serverName, s.databaseName, s.userId, s.driver)
                  .toUtf8());
    ini.close();

    const QString tool = QStringLiteral(OVANTIS_PROGRAM_DIR "/ovantis-db");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With the variable removed, the tool must take the password from standard input.
    env.remove("OVANTIS_ADMIN_PASSWORD");
    p.setProcessEnvironment(env);
    p.start(tool, {"create", "--settings", ini.fileName()});
    // The line is written and the channel closed before waiting, so the tool's read ends.
    p.write("from-stdin\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray created = p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 0) << created.toStdString();
    // No query outlives its connection (the driver would complain on standard error).
    EXPECT_FALSE(created.contains("Unable to free statement")) << created.toStdString();

    // Pointing folder at the ini's folder makes TDM open the database the tool made rather than
    // the fixture's.
    s.folder = dir.path();
    TDM dm(nullptr, "tool_check");
    QString err;
    ASSERT_TRUE(dm.open(s, &err)) << err.toStdString();
    EXPECT_EQ(login(dm.ADOConn(), "adminis", "from-stdin").outcome, LoginOutcome::Accepted);
    dm.close();

    // This time a password is in the environment, yet the create must still refuse, and
    // "from-stdin" must still log in afterwards.
    env.insert("OVANTIS_ADMIN_PASSWORD", "other");
    p.setProcessEnvironment(env);
    p.start(tool, {"create", "--settings", ini.fileName()});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 3);
    const QByteArray refused = p.readAllStandardError();
    EXPECT_TRUE(refused.contains("existing database"));
    EXPECT_FALSE(refused.contains("Unable to free statement")) << refused.toStdString();
    ASSERT_TRUE(dm.open(s, &err));
    EXPECT_EQ(login(dm.ADOConn(), "adminis", "from-stdin").outcome, LoginOutcome::Accepted);
    dm.close();

    if (t.isPostgres()) { // the command's database is not the fixture's: drop it here
        // A separate connection to the "postgres" database drops the tool's database. The handle
        // is emptied before removeDatabase so that no copy of the connection is still held.
        QSqlDatabase admin = QSqlDatabase::addDatabase("QPSQL", "drop_tool_db");
        admin.setHostName(s.host());
        admin.setPort(s.port());
        admin.setUserName(s.userId);
        admin.setDatabaseName("postgres");
        if (admin.open())
            QSqlQuery(admin).exec(
                QStringLiteral("drop database \"%1\" with (force)").arg(s.databaseName));
        admin.close();
        admin = QSqlDatabase();
        QSqlDatabase::removeDatabase("drop_tool_db");
    }
}

namespace {
// s_logged holds the ovantis.sql category messages captured while keepMessage is installed; other
// categories are dropped.
QStringList s_logged;
void keepMessage(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QByteArray(context.category) == "ovantis.sql")
        s_logged << message;
}
} // namespace

// A statement the database refuses leaves the driver's reason and the statement on standard
// error (the windows show only a short message), but never the values bound to it.
TEST_P(Services, RefusedStatementsLeaveTheirReasonInTheLogWithoutTheirValues)
{
    TestDatabase t(GetParam());
    ASSERT_TRUE(t.create());
    QSqlDatabase db = t.open();
    s_logged.clear();
    // The handler is installed just around the four calls and restored before any assertion, so
    // only their messages are captured.
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    QString error;
    // Two operators under one code: the key refuses the second.
    const sql::Params row{{QStringLiteral("code"), QStringLiteral("dup")},
                          {QStringLiteral("secret"), QStringLiteral("张三的密码")}};
    const QString insert =
        QStringLiteral("insert into sys_yhxx (yonghdm, yonghmc, mim) values (:code, 'x', :secret)");
    // rowsChanged gives 1 for the first insert and -1 for the duplicate, with error set. firstRow
    // gives no value when the statement fails, and an empty row when the query simply finds
    // nothing, so only two failures are logged.
    const int first = sql::rowsChanged(db, insert, row, &error);
    const int second = sql::rowsChanged(db, insert, row, &error);
    const auto missing = sql::firstRow(db, QStringLiteral("select nothing from no_such_table"));
    const auto none = sql::firstRow(db, QStringLiteral("select yonghdm from sys_yhxx where 1=0"));
    qInstallMessageHandler(previous);

    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, -1);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(missing.has_value());
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());
    // The insert's log line holds the statement and the start of the driver's reason. Neither line
    // may hold the bound secret.
    ASSERT_EQ(s_logged.size(), 2) << s_logged.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(s_logged.at(0).contains(QStringLiteral("insert into sys_yhxx")));
    EXPECT_TRUE(s_logged.at(0).contains(error.left(20))) << s_logged.at(0).toStdString();
    EXPECT_TRUE(s_logged.at(1).contains(QStringLiteral("no_such_table")));
    for (const QString& line : s_logged)
        EXPECT_FALSE(line.contains(QStringLiteral("张三的密码")));
}

// This registers the Services suite on each engine. The TEST_P cases defined after it belong to
// the same suite.
OVANTIS_ON_EVERY_ENGINE(Services);

TEST_P(Services, BackupAndRestoreBringBackTheData)
{
    TestDatabase t(GetParam());
    ASSERT_TRUE(t.create());
    ConnectionSettings s = t.settings();
    {
        QSqlDatabase db = t.open("before");
        ASSERT_TRUE(
            QSqlQuery(db).exec("insert into qavo_jbxx (bianh, xingm) values ('B1', '备份者')"));
        db.close();
    }
    QString file, err;
    // backupDatabase returns the path of the file it wrote, and listBackups finds exactly that
    // one.
    ASSERT_TRUE(backupDatabase(s, &file, &err)) << err.toStdString();
    EXPECT_TRUE(QFileInfo(file).size() > 0);
    ASSERT_EQ(listBackups(s).size(), 1);
    {
        QSqlDatabase db = t.open("change");
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("delete from qavo_jbxx"));
        ASSERT_TRUE(q.exec("insert into qavo_jbxx (bianh, xingm) values ('B2', '后来者')"));
        // The nurse, added after the backup with password n1, marks the live database, so a
        // refused restore can be seen to leave it in place.
        ASSERT_TRUE(addOperator(db, {kAdministratorCode, ""}, "nurse", "护士", "n1"));
        db.close();
    }
    // Only the administrator's password restores: a nurse's, a wrong or no password changes
    // nothing, not even by the backup a restore makes first.
    for (const QString& password : {QString("n1"), QString("admin-pas"), QString()}) {
        SCOPED_TRACE(password.toStdString());
        // Each refusal returns kRestorePasswordWrong, makes no safety backup (still one listed)
        // and keeps the live nurse row. "admin-pas" is one letter short of the password that
        // restores.
        EXPECT_FALSE(restoreDatabase(s, file, password, &err));
        EXPECT_EQ(err, kRestorePasswordWrong);
        EXPECT_EQ(listBackups(s).size(), 1);
        QSqlDatabase db = t.open("refused");
        EXPECT_EQ(operatorNameFor(db, "nurse"), "护士") << "the database is the one in use";
        db.close();
    }
    // The restore brings back only B1. The state it replaced is listed first as a before-restore
    // backup.
    ASSERT_TRUE(restoreDatabase(s, file, "admin-pass", &err)) << err.toStdString();
    QSqlDatabase db = t.open("after");
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("select bianh, xingm from qavo_jbxx order by bianh"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toString(), "备份者");
    EXPECT_FALSE(q.next());
    // The state before the restore was kept as a backup of its own.
    const QList<BackupFile> all = listBackups(s);
    ASSERT_EQ(all.size(), 2);
    EXPECT_TRUE(all.first().path.contains("before-restore"));

    // Something that is not one of our databases is refused and changes nothing.
    if (!t.isPostgres()) {
        // A file in the backup folder that is not a database is refused, and the live table keeps
        // its one row.
        QFile junk(QDir(backupFolder(s)).filePath("junk.db"));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a database");
        junk.close();
        EXPECT_FALSE(restoreDatabase(s, junk.fileName(), "admin-pass", &err));
        EXPECT_FALSE(err.isEmpty());
        ASSERT_TRUE(q.exec("select count(*) from qavo_jbxx"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
    }
}

// A damaged database file is restored with the password of the backup's administrator (the
// damaged file cannot tell it); its bytes are kept, outside the list of backups.
TEST_P(Services, DamagedDatabaseIsRestoredWithTheBackupsAdministratorPassword)
{
    // Damaging the file only makes sense for SQLite, so other engines skip.
    TestDatabase t(GetParam());
    if (t.isPostgres())
        GTEST_SKIP() << "a damaged file is a SQLite matter";
    ASSERT_TRUE(t.create());
    const ConnectionSettings s = t.settings();
    {
        QSqlDatabase db = t.open("before");
        ASSERT_TRUE(
            QSqlQuery(db).exec("insert into qavo_jbxx (bianh, xingm) values ('D1', '损坏前')"));
        db.close();
    }
    QString file, err;
    ASSERT_TRUE(backupDatabase(s, &file, &err)) << err.toStdString();
    {
        // The password changes after the backup: only the backup's one restores it.
        QSqlDatabase db = t.open("changed");
        bool recreated = false;
        // The live password now differs from the one stored in the backup.
        ASSERT_TRUE(resetAdministrator(db, "later-pass", &recreated, &err)) << err.toStdString();
        db.close();
    }
    // The live file is cut to its first half, for example 8192 bytes become 4096, and those bytes
    // are compared after each attempt.
    QFile live(s.sqliteFile());
    ASSERT_TRUE(live.open(QIODevice::ReadOnly));
    const QByteArray damaged = live.readAll().left(live.size() / 2);
    live.close();
    ASSERT_TRUE(live.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(live.write(damaged), damaged.size());
    live.close();

    // "later-pass" is the live password, which the damaged file cannot confirm. Every refusal
    // leaves one file in the backup folder and the damaged bytes unchanged.
    for (const QString& password : {QString("later-pass"), QString("admin-pas"), QString()}) {
        SCOPED_TRACE(password.toStdString());
        EXPECT_FALSE(restoreDatabase(s, file, password, &err));
        EXPECT_EQ(err, kRestorePasswordWrong);
        EXPECT_EQ(QDir(backupFolder(s)).entryList(QDir::Files).size(), 1);
        ASSERT_TRUE(live.open(QIODevice::ReadOnly));
        EXPECT_EQ(live.readAll(), damaged);
        live.close();
    }

    // The restore succeeds with the backup's password. The damaged bytes are kept as a single
    // *.damaged file that listBackups does not count, with group and other read bits cleared.
    ASSERT_TRUE(restoreDatabase(s, file, "admin-pass", &err)) << err.toStdString();
    QSqlDatabase db = t.open("after");
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("select xingm from qavo_jbxx where bianh = 'D1'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "损坏前");
    EXPECT_EQ(listBackups(s).size(), 1) << "the damaged file is no backup to restore";
    const QStringList kept = QDir(backupFolder(s)).entryList({"*.damaged"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    QFile keptFile(QDir(backupFolder(s)).filePath(kept.first()));
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), damaged);
    EXPECT_EQ(keptFile.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

// A backup carries the photos beside its file; a restore brings them back as they were (files
// added since go, changed ones return to their content, modes kept) after putting the current
// ones into its safety backup. A backup made before backups carried photos leaves them alone.
TEST_P(Services, BackupAndRestoreCarryThePhotos)
{
    // Photos live in photoFolder and are copied to backupPhotoFolder beside each backup file.
    TestDatabase t(GetParam());
    ASSERT_TRUE(t.create());
    const ConnectionSettings s = t.settings();
    const QDir photos(photoFolder(s));
    // photoFolder is the "picture" folder inside the test's folder.
    ASSERT_EQ(photos.path(), QDir(t.folder()).filePath("picture"));
    ASSERT_TRUE(QDir().mkpath(photos.path()));
    auto write = [&](const QString& name, const QByteArray& content) {
        QFile f(photos.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    // The photos as a map from file name to content and mode.
    auto contents = [](const QString& folder) {
        QMap<QString, QString> out;
        for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
            QFile f(fi.absoluteFilePath());
            f.open(QIODevice::ReadOnly);
            // The mode is appended in hex, so comparing two maps checks names, bytes and
            // permissions together.
            out.insert(fi.fileName(), QString::fromLatin1(f.readAll()) +
                                          QStringLiteral(" %1").arg(int(fi.permissions()), 0, 16));
        }
        return out;
    };
    write("A1.jpg", "first A1");
    write(u"张三.png"_qs, "first zhang");
    // A1.jpg gets a mode set by hand, so the test can see modes come back after a restore.
    ASSERT_TRUE(QFile::setPermissions(photos.filePath("A1.jpg"),
                                      QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOwner));
    const auto atBackup = contents(photos.path());

    QString file, err;
    ASSERT_TRUE(backupDatabase(s, &file, &err)) << err.toStdString();
    // The backup's photo folder matches the photos at backup time but does not count as a second
    // backup.
    EXPECT_EQ(contents(backupPhotoFolder(file)), atBackup);
    EXPECT_EQ(listBackups(s).size(), 1) << "the photos are not a backup of their own";

    // Between backup and restore one photo changes, one goes and one is added.
    write("A1.jpg", "changed A1");
    ASSERT_TRUE(QFile::remove(photos.filePath(u"张三.png"_qs)));
    write("B2.jpg", "added B2");
    const auto beforeRestore = contents(photos.path());
    ASSERT_TRUE(restoreDatabase(s, file, "admin-pass", &err)) << err.toStdString();
    // After the restore the folder matches atBackup exactly: B2 is gone and A1 has its old content
    // and mode. The safety backup holds the photos as they were just before.
    EXPECT_EQ(contents(photos.path()), atBackup);
    const QList<BackupFile> all = listBackups(s);
    ASSERT_EQ(all.size(), 2);
    ASSERT_TRUE(all.first().path.contains("before-restore"));
    EXPECT_EQ(contents(backupPhotoFolder(all.first().path)), beforeRestore);
    EXPECT_EQ(QDir(photos).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList(atBackup.keys()))
        << "nothing left over from the restore";

    // An older backup (no photo folder beside it): the database comes back, the photos stay.
    ASSERT_TRUE(QDir(backupPhotoFolder(all.first().path)).removeRecursively());
    write("C3.jpg", "added C3");
    const auto current = contents(photos.path());
    ASSERT_TRUE(restoreDatabase(s, all.first().path, "admin-pass", &err)) << err.toStdString();
    EXPECT_EQ(contents(photos.path()), current);
}

// ovantis-db reset-admin, as IT staff run it: the password from the environment or typed
// twice; nothing secret printed; a missing administrator row made again.
TEST_P(Services, ResetAdminCommand)
{
    TestDatabase t(GetParam());
    ASSERT_TRUE(t.create("old"));
    // run sets or removes OVANTIS_ADMIN_PASSWORD, feeds input on standard input, and returns the
    // exit code with standard output and error joined in *out.
    auto run = [&](const QString& envPassword, const QByteArray& input, QString* out) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("OVANTIS_ADMIN_PASSWORD");
        if (!envPassword.isNull())
            env.insert("OVANTIS_ADMIN_PASSWORD", envPassword);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(OVANTIS_PROGRAM_DIR "/ovantis-db"),
                {QStringLiteral("reset-admin"), QStringLiteral("--settings"), t.iniPath()});
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    };
    QSqlDatabase db = t.open();
    QString out;
    // Two different typed entries exit 2, and the old password still works.
    EXPECT_EQ(run(QString(), "typed-1\ntyped-2\n", &out), 2) << out.toStdString();
    EXPECT_EQ(login(db, "adminis", "old").outcome, LoginOutcome::Accepted);

    // Matching entries exit 0 and set the password, and the typed text never appears in the
    // output.
    EXPECT_EQ(run(QString(), "typed-1\ntyped-1\n", &out), 0) << out.toStdString();
    EXPECT_FALSE(out.contains("typed-1"));
    EXPECT_EQ(login(db, "adminis", "typed-1").outcome, LoginOutcome::Accepted);

    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("delete from sys_yhxx where yonghdm='adminis'"));
    // With the row deleted and the password in the environment, no input is needed. The output
    // says "recreated" without printing the password.
    EXPECT_EQ(run("from-env", "", &out), 0) << out.toStdString();
    EXPECT_FALSE(out.contains("from-env"));
    EXPECT_TRUE(out.contains("recreated"));
    EXPECT_EQ(login(db, "adminis", "from-env").outcome, LoginOutcome::Accepted);
}
