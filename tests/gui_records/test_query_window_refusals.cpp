// The query window when the database refuses the query.

#include "MainWindowFixture.h"

#include "query/TFrm_xxcx.h"

#include <QLoggingCategory>

using namespace ovantis;
using namespace ovantis::gui;
using namespace ovantis::test;

namespace {

class QueryRefusal : public GuiRecords
{
};

// Points at the test's list only while keepMessage is installed; while it is null, messages are
// dropped.
QStringList* g_logged = nullptr;

// Prefixes each message with its category name (empty when there is none) and ": ", which gives
// the "ovantis.query: query refused:" text the test looks for.
void keepMessage(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    if (g_logged)
        *g_logged << QString::fromUtf8(context.category ? context.category : "") + ": " + text;
}

// The driver's English reason goes to the log; the operator reads a Chinese message.
TEST_P(QueryRefusal, TheOperatorReadsChineseAndTheLogKeepsTheReason)
{
    addPerson("A01", u"张三"_qs, u"男"_qs, 40);
    QSqlQuery q(dm->ADOConn());
    // Dropping the view makes the query fail in the database; on PostgreSQL the statement adds
    // cascade so objects depending on the view go too.
    ASSERT_TRUE(q.exec(db->settings().isPostgres() ? "drop view v_qavo_jbxx cascade"
                                                   : "drop view v_qavo_jbxx"))
        << q.lastError().text().toStdString();

    QStringList logged;
    g_logged = &logged;
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    MessageBox::clearShown();
    answerModal<TFrm_xxcx>([&] { main->N_xxcxClick(); },
                           [&](TFrm_xxcx* query) {
                               click(query, "Myspb_cx");
                               settle();
                               query->close();
                           });
    settle();
    // The previous handler is restored before any check, so the list stops growing before it is
    // read.
    qInstallMessageHandler(previous);
    g_logged = nullptr;

    ASSERT_EQ(MessageBox::shown().size(), 1u);
    EXPECT_EQ(MessageBox::shown()[0].title, u"出错提示"_qs);
    EXPECT_EQ(MessageBox::shown()[0].text, u"查询不成功!原因已写入日志,请与系统管理员联系。"_qs);
    const QString log = logged.join('\n');
    EXPECT_TRUE(log.contains("ovantis.query: query refused:")) << log.toStdString();
    EXPECT_TRUE(log.contains("v_qavo_jbxx")) << log.toStdString();
}

OVANTIS_ON_EVERY_ENGINE(QueryRefusal);

} // namespace
