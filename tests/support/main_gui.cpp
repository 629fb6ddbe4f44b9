#include "GuiDriver.h"
#include "widgets/WheelGuard.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Every GUI test starts with message boxes and file dialogs answered from queues and ends
// failed when it left something behind: answers or handlers nobody used, messages it never
// looked at, dialogs still open.
class GuiTestChecks : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { ovantis::test::startGuiTest(); }
    void OnTestEnd(const ::testing::TestInfo&) override { ovantis::test::finishGuiTest(); }
};

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ovantis::gui::installWheelGuard(app); // as the program does
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new GuiTestChecks);
    return RUN_ALL_TESTS();
}
