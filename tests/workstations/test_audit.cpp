// The audit trail: each write leaves exactly its row with operator, workstation and server time;
// a write that fails leaves none. The administrator reads and exports it in its own window.

#include "AppState.h"
#include "AssessmentQuery.h"
#include "AuditTrail.h"
#include "Backup.h"
#include "CentreSettings.h"
#include "EngineFixture.h"
#include "GuiDriver.h"
#include "Operators.h"
#include "Persons.h"
#include "QuestionnaireData.h"
#include "RecordNumberChange.h"
#include "ReferenceValues.h"
#include "TDM.h"
#include "admin/TFrm_czrz.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"

#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace ovantis;
using namespace ovantis::test;

namespace {

// An operator who is not the administrator: saving and finishing an open assessment is open to
// every operator.
const Operator kNurse{QStringLiteral("nurse1"), QStringLiteral("护士")};

// Returns the first column of the first row, or -1 when the query fails or yields no row; -1 never
// equals a count, so a broken statement fails the comparison.
int count(QSqlDatabase db, const QString& sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

// One instance per engine, on a database created with password admin-pass and the audit_ws data
// module.
class Audit : public EngineFixture
{
protected:
    Audit()
        : EngineFixture(Setup()
                            .withPassword(QStringLiteral("admin-pass"))
                            .withDataModule(QStringLiteral("audit_ws")))
    {
    }

    void SetUp() override
    {
        EngineFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Every write in these tests is attributed to nurse1 at ws-07; TearDown clears the actor
        // so later tests start unattributed.
        setAuditActor("nurse1", "ws-07");
        QSqlQuery q(dm().ADOConn());
        // Person L1 is inserted with plain SQL so that saves under L1 have a person to belong to.
        ASSERT_TRUE(q.exec("insert into qavo_jbxx (bianh, xingm, xingb, nianl) "
                           "values ('L1', '日志', '女', 50)"));
        data = std::make_unique<records::QuestionnaireData>(dm());
    }
    void TearDown() override
    {
        // data is built on the fixture's data module, so it is destroyed before the fixture's own
        // teardown.
        data.reset();
        EngineFixture::TearDown();
        setAuditActor({}, {});
    }
    int rows() { return count(dm().ADOConn(), "select count(*) from sys_czrz"); }
    // Reads the whole trail with an empty filter; the tests rely on the newest row coming first.
    QList<AuditRow> trail()
    {
        QList<AuditRow> out;
        QString err;
        QSqlDatabase db = dm().ADOConn();
        EXPECT_TRUE(readAudit(db, {}, &out, &err)) << err.toStdString();
        return out;
    }
    // Creates a new assessment for bh with one value and saves it as kNurse; returns false when
    // the save is refused, as it is for a record number with no person.
    bool saveNew(const QString& bh)
    {
        data->createNew(bh);
        data->setValue("qavo_tgjc", "sheng", 1.6);
        return data->save(kNurse, bh).ok();
    }

    std::unique_ptr<records::QuestionnaireData> data;
};

} // namespace

// The cases run in order and build on each other. L1 is renumbered to L2, N1 is created, changed
// and deleted, and nurse2 becomes nurse3 before its password is set and it is deleted; reordering
// the cases breaks them.
TEST_P(Audit, EachWriteLeavesExactlyItsRow)
{
    // The operator calls pass an operator carrying kAdministratorCode, yet each audit row must
    // still name nurse1, the actor set in SetUp.
    Operator admin;
    admin.code = kAdministratorCode;
    struct Case
    {
        const char* name;
        std::function<bool()> act;
        QString action;
        QString bianh;
    };
    const std::vector<Case> cases{
        {"first save", [&] { return saveNew("L1"); }, audit::AssessmentSaved, "L1"},
        {"second save", [&] { return data->save(kNurse, "L1").ok(); }, audit::AssessmentSaved,
         "L1"},
        {"finish", [&] { return data->finish(kNurse).ok(); }, audit::AssessmentFinished, "L1"},
        {"record number change",
         [&] {
             QString e;
             return records::changeRecordNumber(dm().ADOConn(), "L1", "L2", &e);
         },
         audit::RecordNumberChanged, "L2"},
        {"centre",
         [&] { return composition::storeCentre(dm().ADOConn(), "中心", "地址", nullptr); },
         audit::CentreChanged, ""},
        {"cover",
         [&] {
             return composition::storeCover(dm().ADOConn(), QByteArray("\xFF\xD8jpeg"), nullptr);
         },
         audit::CoverChanged, ""},
        {"person created",
         [&] {
             QSqlRecord p = dm().ADOConn().record("qavo_jbxx");
             p.setValue("bianh", "N1");
             p.setValue("xingm", "新人");
             return records::insertPerson(dm().ADOConn(), p, QDateTime::currentDateTime(), nullptr);
         },
         audit::PersonCreated, "N1"},
        {"person changed",
         [&] {
             auto p = records::findPerson(dm().ADOConn(), "N1", nullptr);
             p->setValue("xingm", "改名");
             return records::updatePerson(dm().ADOConn(), *p, nullptr);
         },
         audit::PersonChanged, "N1"},
        {"assessment deleted",
         [&] { return records::deleteAssessment(dm().ADOConn(), "L2", 1, nullptr); },
         audit::AssessmentDeleted, "L2"},
        {"person deleted", [&] { return records::deletePerson(dm().ADOConn(), "N1", nullptr); },
         audit::PersonDeleted, "N1"},
        {"operator added",
         [&] { return addOperator(dm().ADOConn(), admin, "nurse2", "护士", "secret-pw").ok(); },
         audit::OperatorAdded, ""},
        {"operator changed",
         [&] { return modifyOperator(dm().ADOConn(), admin, "nurse2", "nurse3", "护士").ok(); },
         audit::OperatorChanged, ""},
        {"password changed",
         [&] { return storePassword(dm().ADOConn(), admin, "nurse3", {}, "other-secret").ok(); },
         audit::PasswordChanged, ""},
        {"operator deleted", [&] { return deleteOperator(dm().ADOConn(), admin, "nurse3").ok(); },
         audit::OperatorDeleted, ""},
        {"reference range",
         [&] {
             return saveReferenceRange(dm().ADOConn(), "qavo_tgjc", "shousy", {90, 139, "mmHg"},
                                       nullptr);
         },
         audit::ReferenceChanged, ""},
    };
    // The count starts from the rows already present; every successful case must add exactly one
    // row.
    int expected = rows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.act());
        ++expected;
        ASSERT_EQ(rows(), expected);
        // The newest row must be the one this case just wrote.
        const AuditRow last = trail().first();
        EXPECT_EQ(last.action, c.action);
        EXPECT_EQ(last.bianh, c.bianh);
        EXPECT_EQ(last.operatorCode, "nurse1");
        EXPECT_EQ(last.workstation, "ws-07");
        EXPECT_TRUE(last.time.isValid());
        // Compares the recorded time with local time and allows two minutes, so a small clock
        // difference between the test host and the server passes.
        EXPECT_LE(qAbs(last.time.secsTo(QDateTime::currentDateTime())), 120);
    }
    // Never a password or a hash.
    for (const AuditRow& r : trail())
        EXPECT_FALSE(r.description.contains("secret") || r.description.contains("$argon2"))
            << r.description.toStdString();
}

// Each write below is expected to be refused, and together they must leave the row count
// unchanged. L9 already exists, NOBODY has no person, the centre name is blank, the person to
// delete is missing, and the operator is added by someone who is not the administrator.
TEST_P(Audit, AFailedWriteLeavesNoRow)
{
    ASSERT_TRUE(saveNew("L1"));
    const int before = rows();
    QSqlQuery q(dm().ADOConn());
    ASSERT_TRUE(q.exec("insert into qavo_jbxx (bianh, xingm) values ('L9', '别人')"));
    QString err;
    EXPECT_FALSE(records::changeRecordNumber(dm().ADOConn(), "L1", "L9", &err));
    EXPECT_FALSE(saveNew("NOBODY"));
    EXPECT_FALSE(composition::storeCentre(dm().ADOConn(), "  ", "x", &err));
    EXPECT_FALSE(records::deletePerson(dm().ADOConn(), "NOBODY", &err));
    Operator nurse;
    nurse.code = "nurse1";
    EXPECT_FALSE(addOperator(dm().ADOConn(), nurse, "x", "x", "x"));
    EXPECT_EQ(rows(), before);
}

// After the restore the trail holds exactly one row, the restore note, because the backup was
// taken before any audited write in this test. The note's description is the end of the backup
// file's path.
TEST_P(Audit, RestoreIsNotedInTheRestoredDatabase)
{
    QString file, err;
    ASSERT_TRUE(backupDatabase(database().settings(), &file, &err)) << err.toStdString();
    // The data module's connection is closed first, because a restore is refused while other
    // connections use the database.
    dm().close();
    ASSERT_TRUE(restoreDatabase(database().settings(), file, "admin-pass", &err))
        << err.toStdString();
    ASSERT_TRUE(dm().open(database().settings(), &err));
    const QList<AuditRow> all = trail();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.first().action, audit::DatabaseRestored);
    EXPECT_TRUE(file.endsWith(all.first().description));
}

TEST_P(Audit, WindowFiltersAndExportsCsv)
{
    ASSERT_TRUE(saveNew("L1"));
    // The next save is attributed to adminis at ws-01, so the two rows carry different operators.
    setAuditActor("adminis", "ws-01");
    QSqlQuery q(dm().ADOConn());
    // A record number that starts with = checks that the CSV export does not let a formula
    // through.
    ASSERT_TRUE(q.exec("insert into qavo_jbxx (bianh, xingm) values ('=cmd', '公式')"));
    ASSERT_TRUE(saveNew("=cmd"));
    gui::TFrm_czrz window(dm());
    auto* grid = control<QTableWidget>(&window, "Grid_czrz");
    EXPECT_EQ(grid->rowCount(), 2);
    // The filter must match the typed "l1" against the stored L1.
    type(&window, "Edt_bianh", "l1"); // any letter case
    window.query();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 1)->text(), "nurse1");

    // The filter is cleared before the export, so the file holds both rows.
    type(&window, "Edt_bianh", "");
    QTemporaryDir dir;
    // The file dialog takes this queued name instead of asking.
    gui::FileDialog::setNextFileName(dir.filePath("log.csv"));
    window.exportCsv();
    EXPECT_EQ(gui::MessageBox::lastText(), "导出成功!");
    // who changed which person's record: the owner's only
    EXPECT_EQ(QFile::permissions(dir.filePath("log.csv")),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser);
    QFile f(dir.filePath("log.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray csv = f.readAll();
    // The export starts with the UTF-8 byte order mark.
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(csv);
    EXPECT_TRUE(text.contains(QStringLiteral("保存评估")));
    // The =cmd value is expected with a leading apostrophe.
    EXPECT_TRUE(text.contains(QStringLiteral(",'=cmd,"))) << "no formula reaches a spreadsheet";
    // Three CRLF line ends: one for the header and one for each of the two rows.
    EXPECT_EQ(text.count("\r\n"), 3);
}

OVANTIS_ON_EVERY_ENGINE(Audit);
