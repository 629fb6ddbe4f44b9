// A record-number change takes the person's photo along, file and column together: when the
// rename, the new name or the commit fails, the number, the column and both files stay as they
// were. A photo file that another person's row names is never taken or written over.

#include "AuditTrail.h"
#include "EngineFixture.h"
#include "Persons.h"
#include "PhotoFiles.h"
#include "RecordNumberChange.h"
#include "TDM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <unistd.h>

using namespace ovantis;
using namespace ovantis::records;
using ovantis::test::EngineFixture;

namespace {

const QString kOld = QStringLiteral("2026121501");
const QString kNew = QStringLiteral("2026121599");

class NumberChangePhoto : public EngineFixture
{
protected:
    NumberChangePhoto() : EngineFixture(Setup().withDataModule(QStringLiteral("photo_ws"))) {}

    void SetUp() override
    {
        EngineFixture::SetUp();
        if (HasFatalFailure())
            return;
        folder = QDir(root.path()).filePath("picture");
        ASSERT_TRUE(QDir().mkpath(folder));
        setPhotoFolder(folder);
    }
    void TearDown() override
    {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        setPhotoFolder({});
        EngineFixture::TearDown();
    }

    // A person with one assessment and, when photo is given, that photo name.
    void person(const QString& bh, const QString& photo = {})
    {
        QSqlRecord p = db().record("qavo_jbxx");
        p.setValue("bianh", bh);
        p.setValue("xingm", u"张三"_qs);
        if (!photo.isEmpty())
            p.setValue("zhaop", photo);
        QString err;
        ASSERT_TRUE(insertPerson(db(), p, dm().GetServerTime(), &err)) << err.toStdString();
        QSqlQuery q(db());
        q.prepare("insert into qavo_id (qavo_id, bianh, id, zhuangt) values "
                  "((select coalesce(max(qavo_id), 0) + 1 from qavo_id), :bh, :bh, '评估')");
        q.bindValue(":bh", bh);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    QString path(const QString& name) const { return QDir(folder).filePath(name); }

    void writeFile(const QString& name, const QByteArray& content)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // The content of a photo file, or "<none>" when there is none.
    QByteArray content(const QString& name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

    QString photoOf(const QString& bh)
    {
        return scalar("select zhaop from qavo_jbxx where bianh=:bh", bh).toString();
    }
    int assessmentsOf(const QString& bh)
    {
        return scalar("select count(*) from qavo_id where bianh=:bh", bh).toInt();
    }
    int numberChangesAudited()
    {
        QSqlQuery q(db());
        q.prepare("select count(*) from sys_czrz where dongz=:act");
        q.bindValue(":act", audit::RecordNumberChanged);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }

    QTemporaryDir root;
    QString folder;
};

TEST_P(NumberChangePhoto, ThePhotoMovesWithTheNumber)
{
    person(kOld, kOld + ".jpg");
    writeFile(kOld + ".jpg", "first person");
    QString err, problem;
    ASSERT_TRUE(changeRecordNumber(db(), kOld, kNew, &err, &problem)) << err.toStdString();
    EXPECT_TRUE(problem.isEmpty());
    EXPECT_EQ(photoOf(kNew), kNew + ".jpg");
    EXPECT_EQ(content(kNew + ".jpg"), "first person");
    EXPECT_EQ(content(kOld + ".jpg"), "<none>");
    EXPECT_EQ(assessmentsOf(kNew), 1);

    // The old number is free again, and its photo name too: the next person's photo is a file
    // of its own.
    person(kOld);
    EXPECT_EQ(photoOwner(db(), kOld + ".jpg", kOld), QString());
    EXPECT_EQ(photoOwner(db(), kNew + ".JPG", kOld), kNew) << "names compare without case";
    ASSERT_TRUE(writePhotoFile(kOld + ".jpg", "second person", &err));
    EXPECT_EQ(content(kNew + ".jpg"), "first person");
}

// What a change does with photos that are not simply the person's own file.
TEST_P(NumberChangePhoto, PhotosThatAreNotTheirsAloneStay)
{
    // A name that an older version left on a renumbered person, and the person registered
    // later under that number, both name 2026121501.jpg: the file belongs to neither alone.
    person("2026121588", kOld + ".jpg");
    person(kOld, kOld + ".jpg");
    writeFile(kOld + ".jpg", "shared");
    // A name outside the folder is never touched; a photo whose file is missing moves its name.
    person("OUT1", "../x.jpg");
    person("GONE1", "GONE1.png");

    QString err;
    ASSERT_TRUE(changeRecordNumber(db(), "2026121588", "2026121577", &err)) << err.toStdString();
    EXPECT_EQ(photoOf("2026121577"), kOld + ".jpg");
    EXPECT_EQ(content(kOld + ".jpg"), "shared");
    ASSERT_TRUE(changeRecordNumber(db(), "OUT1", "OUT2", &err)) << err.toStdString();
    EXPECT_EQ(photoOf("OUT2"), "../x.jpg");
    ASSERT_TRUE(changeRecordNumber(db(), "GONE1", "GONE2", &err)) << err.toStdString();
    EXPECT_EQ(photoOf("GONE2"), "GONE2.png");
    EXPECT_EQ(content("GONE2.png"), "<none>");
    // Only letter case: the file keeps its name.
    person("Case1", "Case1.jpg");
    writeFile("Case1.jpg", "case");
    ASSERT_TRUE(changeRecordNumber(db(), "Case1", "CASE1", &err)) << err.toStdString();
    EXPECT_EQ(photoOf("CASE1"), "Case1.jpg");
    EXPECT_EQ(content("Case1.jpg"), "case");
}

// Whatever stops the photo, or the commit, leaves the number, the column and both files as
// they were, and no audit entry.
TEST_P(NumberChangePhoto, AFailureLeavesNumberColumnAndFilesAsTheyWere)
{
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        bool photoMessage; // the operator is told about the photo
        QByteArray target; // the new name's file afterwards
    };
    const bool superuser = ::geteuid() == 0;
    const Case cases[] = {
        {"the new name's file exists", [&] { writeFile(kNew + ".jpg", "someone"); }, true,
         "someone"},
        {"the new name is another person's photo",
         [&] {
             exec(QStringLiteral("update qavo_jbxx set zhaop='%1.jpg' where bianh='OTHER'")
                      .arg(kNew));
         },
         true, "<none>"},
        {"the folder refuses the rename",
         [&] { QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner); },
         true, "<none>"},
        {"the commit fails",
         [&] {
             if (database().isPostgres()) {
                 exec("create function refuse_at_commit() returns trigger language plpgsql as "
                      "$$ begin raise exception 'refused at commit'; end $$");
                 exec("create constraint trigger t_commit after update on qavo_jbxx "
                      "deferrable initially deferred for each row "
                      "execute function refuse_at_commit()");
             } else {
                 // A deferred foreign key is checked at the commit.
                 exec("pragma foreign_keys = on");
                 exec("create table commit_parent (id integer primary key)");
                 exec("create table commit_child (id integer references commit_parent(id) "
                      "deferrable initially deferred)");
                 exec("create trigger t_commit after update on qavo_jbxx "
                      "begin insert into commit_child values (1); end");
             }
         },
         false, "<none>"},
    };
    person("OTHER");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (superuser && std::string(c.what) == "the folder refuses the rename")
            continue; // the superuser may rename in any folder
        // The obstacle of the case before goes.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        QFile::remove(path(kNew + ".jpg"));
        exec("update qavo_jbxx set zhaop=null where bianh='OTHER'");
        const QString oldBh = QStringLiteral("20261215%1").arg(++n, 2, 10, QLatin1Char('0'));
        person(oldBh, oldBh + ".jpg");
        writeFile(oldBh + ".jpg", "mine");
        c.arrange();
        const int audited = numberChangesAudited();
        QString err, problem;
        EXPECT_FALSE(changeRecordNumber(db(), oldBh, kNew, &err, &problem));
        EXPECT_FALSE(err.isEmpty());
        EXPECT_EQ(problem.isEmpty(), !c.photoMessage) << problem.toStdString();
        EXPECT_EQ(assessmentsOf(oldBh), 1);
        EXPECT_EQ(assessmentsOf(kNew), 0);
        EXPECT_EQ(photoOf(oldBh), oldBh + ".jpg");
        EXPECT_EQ(content(oldBh + ".jpg"), "mine");
        EXPECT_EQ(content(kNew + ".jpg"), c.target);
        EXPECT_EQ(numberChangesAudited(), audited);
    }
}

OVANTIS_ON_EVERY_ENGINE(NumberChangePhoto);

} // namespace
