/*
 * Runs each test on a fresh database of the engine the suite is parameterized with. SetUp creates
 * the database with the setup's password, then opens a named connection and a data module when the
 * setup names them, and TearDown releases the data module, the connection and the database in that
 * order. db() returns the data module's connection when one is open and the suite's own otherwise,
 * so every helper (inserting persons and assessments, counting rows, scalar queries, raw
 * statements) runs on whichever connection the setup opened.
 */
#include "EngineFixture.h"

#include "Persons.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace ovantis::test {

EngineFixture::EngineFixture() : EngineFixture(Setup{}) {}

EngineFixture::EngineFixture(Setup setup) : m_setup(std::move(setup)) {}

void EngineFixture::SetUp()
{
    // With create false nothing is made: m_database, m_dm and m_db stay empty, so database(), dm()
    // and the query helpers have nothing behind them until the test creates its own.
    if (!m_setup.create)
        return;
    m_database = std::make_unique<TestDatabase>(GetParam());
    QString err;
    ASSERT_TRUE(m_database->create(m_setup.password, &err)) << err.toStdString();
    if (!m_setup.connection.isEmpty())
        m_db = m_database->open(m_setup.connection);
    if (!m_setup.dataModule.isEmpty())
        openDataModule();
}

void EngineFixture::TearDown()
{
    // The data module and the connection are released before the database they were opened on.
    m_dm.reset();
    m_db = {};
    m_database.reset();
}

void EngineFixture::openDataModule()
{
    m_dm = std::make_unique<TDM>(nullptr, m_setup.dataModule);
    QString err;
    ASSERT_TRUE(m_dm->open(m_database->settings(), &err)) << err.toStdString();
}

void EngineFixture::reopenDataModule()
{
    m_dm.reset();
    openDataModule();
}

QSqlDatabase EngineFixture::db() const
{
    return m_dm ? m_dm->ADOConn() : m_db;
}

void EngineFixture::addPerson(const QString& bh, const QString& name, const QString& sex, int age)
{
    QSqlRecord p = db().record(QStringLiteral("qavo_jbxx"));
    p.setValue("bianh", bh);
    p.setValue("xingm", name);
    p.setValue("xingb", sex);
    p.setValue("nianl", age);
    // The server's clock when a data module is open, the local clock otherwise.
    const QDateTime now = m_dm ? m_dm->GetServerTime() : QDateTime::currentDateTime();
    QString err;
    ASSERT_TRUE(records::insertPerson(db(), p, now, &err)) << err.toStdString();
}

void EngineFixture::addAssessment(const Assessment& a)
{
    QSqlDatabase conn = db();
    test::addAssessment(conn, a);
}

int EngineFixture::countOf(const QString& table, const QString& where)
{
    QString sql = QStringLiteral("select count(*) from %1").arg(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    return scalar(sql).toInt();
}

int EngineFixture::rowsOf(const QString& bh)
{
    int n = 0;
    for (const char* table :
         {"qavo_jbxx", "qavo_id", "qavo_mqzk", "qavo_ssyy", "qavo_ydfs", "qavo_shfs", "qavo_tgjc"})
        n += scalar(QStringLiteral("select count(*) from %1 where bianh=:bh").arg(table), bh)
                 .toInt();
    return n;
}

QVariant EngineFixture::scalar(const QString& sql, const QString& bh)
{
    QSqlQuery q(db());
    q.prepare(sql);
    // A null bh, the default, binds nothing, so statements without :bh run unchanged; an empty but
    // non-null string is still bound.
    if (!bh.isNull())
        q.bindValue(QStringLiteral(":bh"), bh);
    EXPECT_TRUE(q.exec()) << sql.toStdString() << " " << q.lastError().text().toStdString();
    // When no row comes back the result is an invalid QVariant, so countOf and rowsOf read it as
    // 0.
    return q.next() ? q.value(0) : QVariant();
}

bool EngineFixture::exec(const QString& sql)
{
    QSqlQuery q(db());
    const bool ok = q.exec(sql);
    EXPECT_TRUE(ok) << sql.toStdString() << " " << q.lastError().text().toStdString();
    return ok;
}

} // namespace ovantis::test
