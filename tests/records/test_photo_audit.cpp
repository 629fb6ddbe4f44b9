// A person's photo changes only with its row in the audit trail.

#include "AuditTrail.h"
#include "EngineFixture.h"
#include "Persons.h"
#include "TDM.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <memory>

using namespace ovantis;
using ovantis::test::EngineFixture;

class PhotoAudit : public EngineFixture
{
protected:
    PhotoAudit() : EngineFixture(Setup().withDataModule(QStringLiteral("ws1"))) {}
};

TEST_P(PhotoAudit, ThePhotoNameIsWrittenWithItsAuditRowOrNeither)
{
    QSqlDatabase db = dm().ADOConn();
    QSqlRecord p = db.record("qavo_jbxx");
    p.setValue("bianh", "P01");
    p.setValue("xingm", u"张三"_qs);
    QString err;
    ASSERT_TRUE(records::insertPerson(db, p, dm().GetServerTime(), &err)) << err.toStdString();
    setAuditActor("nurse1", "ws-07");

    auto photoRows = [&db] {
        QList<AuditRow> rows;
        QString e;
        EXPECT_TRUE(readAudit(db, AuditFilter{}, &rows, &e)) << e.toStdString();
        QStringList out;
        for (const AuditRow& r : rows)
            if (r.action == audit::PhotoChanged)
                out << r.operatorCode + "|" + r.workstation + "|" + r.bianh + "|" + r.description;
        return out;
    };
    auto storedName = [&db] {
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec("select zhaop from qavo_jbxx where bianh='P01'"));
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    };

    ASSERT_TRUE(records::setPhotoName(db, "P01", "P01.jpg", &err)) << err.toStdString();
    EXPECT_EQ(storedName(), "P01.jpg");
    EXPECT_EQ(photoRows(), QStringList{"nurse1|ws-07|P01|P01.jpg"});

    ASSERT_TRUE(records::setPhotoName(db, "P01", "", &err)) << err.toStdString();
    EXPECT_EQ(storedName(), "");
    EXPECT_EQ(photoRows(), (QStringList{"nurse1|ws-07|P01|清除照片", "nurse1|ws-07|P01|P01.jpg"}));

    // No person, no change: and no row that describes one.
    EXPECT_FALSE(records::setPhotoName(db, "P99", "P99.jpg", &err));
    EXPECT_EQ(photoRows().size(), 2);
    setAuditActor(QString(), QString());
}

OVANTIS_ON_EVERY_ENGINE(PhotoAudit);
