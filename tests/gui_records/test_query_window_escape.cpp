// Esc in the query window's criteria: typed criteria are not thrown away by a slip of the finger.

#include "MainWindowFixture.h"

#include "query/TFrm_xxcx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

using namespace ovantis;
using namespace ovantis::gui;
using namespace ovantis::test;

namespace {

class QueryEscape : public GuiRecords
{
};

// Runs the same Esc sequence over four criteria boxes, including both ends of the age range, and
// then checks that Esc with nothing typed closes the window without any question.
TEST_P(QueryEscape, EscInACriteriaBoxAsksBeforeTheCriteriaAreLost)
{
    struct Case
    {
        const char* box;
        const char* text;
    } cases[] = {
        {"LabEdt_bianh", "A01"},
        {"LabEdt_xingm", "张三"},
        {"LabEdt_nianl_q", "40"},
        {"LabEdt_nianl_z", "49"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        bool stayedOpen = false, closed = false;
        // Clearing the record for each case makes the count of two below cover this case's
        // questions only.
        MessageBox::clearShown();
        // answerModal runs the menu handler that opens the window and calls the second lambda
        // while the window is modal; the results leave through the captured flags because the
        // checks on them run after the modal loop has returned.
        answerModal<TFrm_xxcx>([&] { main->N_xxcxClick(); },
                               [&](TFrm_xxcx* w) {
                                   type(w, c.box, QString::fromUtf8(c.text));
                                   auto* box = control<QLineEdit>(w, c.box);
                                   // "否": the window and the criteria stay.
                                   MessageBox::setNextAnswer(false);
                                   QTest::keyClick(box, Qt::Key_Escape);
                                   settle();
                                   stayedOpen = w->isVisible();
                                   EXPECT_EQ(box->text(), QString::fromUtf8(c.text));
                                   // "是": the window closes.
                                   MessageBox::setNextAnswer(true);
                                   QTest::keyClick(box, Qt::Key_Escape);
                                   settle();
                                   closed = !w->isVisible();
                                   // Closing a window that the Yes answer failed to close lets the
                                   // modal loop return, so one failed case cannot block the next.
                                   if (w->isVisible())
                                       w->close();
                               });
        settle();
        EXPECT_TRUE(stayedOpen);
        EXPECT_TRUE(closed);
        ASSERT_EQ(MessageBox::shown().size(), 2u);
        for (const auto& shown : MessageBox::shown()) {
            EXPECT_EQ(shown.text, u"放弃已输入的查询条件并关闭信息查询吗?"_qs);
            EXPECT_EQ(shown.buttons, MessageBox::Buttons::YesNoDefaultNo);
        }
        // Zero means each queued answer was taken by a question, so no answer is left over to
        // answer a later case.
        EXPECT_EQ(MessageBox::unusedAnswers(), 0);
    }

    // Nothing typed: Esc closes without a question, as before.
    MessageBox::clearShown();
    bool closed = false;
    answerModal<TFrm_xxcx>([&] { main->N_xxcxClick(); },
                           [&](TFrm_xxcx* w) {
                               QTest::keyClick(control<QLineEdit>(w, "LabEdt_bianh"),
                                               Qt::Key_Escape);
                               settle();
                               closed = !w->isVisible();
                               if (w->isVisible())
                                   w->close();
                           });
    settle();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(MessageBox::shown().empty());
}

OVANTIS_ON_EVERY_ENGINE(QueryEscape);

} // namespace
