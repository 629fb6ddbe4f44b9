// The test driver of the windows: what it does to controls, and that a test fails at once,
// naming the window, instead of hanging or passing when a dialog or message goes wrong.

#include "GuiDriver.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QIntValidator>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace ovantis::gui;
using namespace ovantis::test;

namespace {

// A window with one control of each kind the driver handles.
struct Form
{
    // Each control gets the object name the tests hand to the driver. The controls already exist
    // when this body runs, because member initialisers run before it. Adding them to the layout
    // makes the window their parent, so the window deletes them when the Form goes.
    Form()
    {
        window.setObjectName("Form");
        window.setWindowTitle("录入窗口");
        auto* layout = new QVBoxLayout(&window);
        age->setObjectName("Edt_nl");
        // The box accepts only whole numbers from 0 to 150. Typing "4x2" through it therefore
        // keeps the digits and drops the "x", which is how the "42" checked below comes about.
        age->setValidator(new QIntValidator(0, 150, age));
        age->setText("35");
        name->setObjectName("Edt_xm");
        unit->setObjectName("CB_dw");
        // The unit box is editable, so a new name can be typed into it. The sex box stays a plain
        // list, which the missing-control cases use to check that typing into it is refused.
        unit->setEditable(true);
        unit->addItems({"远航公司", "其他公司"});
        sex->setObjectName("CB_xb");
        sex->addItems({"男", "女"});
        smoker->setObjectName("ChB_xy");
        ok->setObjectName("Myspb_qd");
        for (QWidget* w : std::initializer_list<QWidget*>{age, name, unit, sex, smoker, ok})
            layout->addWidget(w);
        // The menu is never shown. The action can still be triggered through the window, both by
        // its object name and by its caption without the "(&P)" mnemonic, as the first test does.
        auto* menu = new QMenu(&window);
        print = menu->addAction("打印(&P)");
        print->setObjectName("N_dy");
        // The window is shown only after every control is in place.
        window.show();
    }
    QWidget window;
    QLineEdit* age = new QLineEdit;
    QLineEdit* name = new QLineEdit;
    QComboBox* unit = new QComboBox;
    QComboBox* sex = new QComboBox;
    QCheckBox* smoker = new QCheckBox("吸烟");
    QPushButton* ok = new QPushButton("确定");
    // This stays null until the constructor body creates the action in the menu.
    QAction* print = nullptr;
};

// Runs one step and returns the text of the MissingControl it throws. A step that throws nothing
// returns a placeholder holding none of the expected words, so its case fails every substring
// check instead of passing. Exceptions of any other type are not caught here.
std::string missing(const std::function<void()>& step)
{
    try {
        step();
    } catch (const MissingControl& e) {
        return e.what();
    }
    return "(nothing missing)";
}

} // namespace

TEST(GuiDriver, ControlsAreFoundByNameAndDrivenAsTheOperatorDoes)
{
    Form f;
    EXPECT_EQ(control<QLineEdit>(&f.window, "Edt_nl"), f.age);

    // Typing replaces the text and goes through the box's validator; Chinese is committed.
    type(&f.window, "Edt_nl", "4x2");
    EXPECT_EQ(f.age->text(), "42");
    type(&f.window, "Edt_xm", "张三 Li");
    EXPECT_EQ(f.name->text(), "张三 Li");
    type(&f.window, "CB_dw", "新公司");
    EXPECT_EQ(f.unit->currentText(), "新公司");

    // Starting at -1 means the check below shows that choose emitted activated with the index of
    // "女" (1), not merely that the current text changed.
    int activated = -1;
    QObject::connect(f.sex, &QComboBox::activated, [&](int i) { activated = i; });
    choose(&f.window, "CB_xb", "女");
    EXPECT_EQ(f.sex->currentText(), "女");
    EXPECT_EQ(activated, 1);

    check(&f.window, "ChB_xy");
    EXPECT_TRUE(f.smoker->isChecked());
    check(&f.window, "ChB_xy", false);
    EXPECT_FALSE(f.smoker->isChecked());
    // A disabled control is refused with an exception, as the operator could not use it either.
    f.smoker->setEnabled(false);
    EXPECT_THROW(check(&f.window, "ChB_xy"), std::runtime_error);

    int clicks = 0, prints = 0;
    QObject::connect(f.ok, &QPushButton::clicked, [&] { ++clicks; });
    QObject::connect(f.print, &QAction::triggered, [&] { ++prints; });
    click(&f.window, "Myspb_qd");
    // The print action is reached twice, once by its caption and once by its object name, so
    // prints ends at 2 while the button gives clicks 1.
    trigger(&f.window, "打印");
    trigger(&f.window, "N_dy");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(prints, 2);
    f.print->setEnabled(false);
    // A disabled action is refused the same way as the disabled check box above.
    EXPECT_THROW(trigger(&f.window, "N_dy"), std::runtime_error);
}

// Each case pairs a failing step with pieces its message must hold. Depending on the failure these
// are the control and the window title, the class that was found instead, the kind of control
// needed, the items a box offers ("男, 女"), or the lack of a window.
TEST(GuiDriver, MissingControlsNameTheControlAndTheWindow)
{
    Form f;
    const struct
    {
        std::function<void()> step;
        std::vector<std::string> said;
    } cases[] = {
        {[&] { click(&f.window, "Myspb_gb"); }, {"Myspb_gb", "录入窗口"}},
        {[&] { control<QComboBox>(&f.window, "Edt_nl"); }, {"QComboBox", "there is a QLineEdit"}},
        {[&] { type(&f.window, "CB_xb", "男"); }, {"CB_xb", "not a box one types into"}},
        {[&] { type(&f.window, "ChB_xy", "x"); }, {"ChB_xy", "no box one types into"}},
        {[&] { choose(&f.window, "CB_xb", "未知"); }, {"未知", "男, 女"}},
        {[&] { trigger(&f.window, "保存"); }, {"保存", "录入窗口"}},
        {[&] { control<QWidget>(nullptr, "Edt_nl"); }, {"no window", "Edt_nl"}},
    };
    for (const auto& c : cases) {
        const std::string what = missing(c.step);
        for (const std::string& part : c.said)
            EXPECT_NE(what.find(part), std::string::npos) << what << " lacks " << part;
    }
}

TEST(GuiDriver, ModalDialogsAreAnsweredByTheirHandlersInOrder)
{
    QDialog outer;
    outer.setWindowTitle("外层");
    QStringList seen;
    // The outer handler registers the inner handler while its own dialog is still open. The order
    // in seen then shows that handlers are used in the order the dialogs appear, including nested
    // ones.
    whenModal<QDialog>([&](QDialog* d) {
        seen << d->windowTitle();
        QDialog inner(d);
        inner.setWindowTitle("内层");
        whenModal<QDialog>([&](QDialog* i) {
            seen << i->windowTitle();
            i->accept();
        });
        EXPECT_EQ(inner.exec(), QDialog::Accepted);
        // The inner dialog was accepted first, and the outer one is rejected afterwards, so the
        // two exec results can be told apart.
        d->reject();
    });
    EXPECT_EQ(outer.exec(), QDialog::Rejected);
    EXPECT_EQ(seen, (QStringList{"外层", "内层"}));

    // A handler that throws (a missing control) fails the test and its dialog is closed at once.
    QDialog broken;
    // The dialog has no controls, so the click throws. The driver has to turn that into a
    // non-fatal failure naming "Myspb_qd", rather than let it escape or leave the dialog open.
    EXPECT_NONFATAL_FAILURE(
        answerModal<QDialog>([&] { broken.exec(); }, [](QDialog* d) { click(d, "Myspb_qd"); }),
        "Myspb_qd");
    EXPECT_FALSE(broken.isVisible());
}

// The waits are shortened here; the failures are what counts.
TEST(GuiDriver, DialogsNobodyAnswersFailTheTestAndAreClosed)
{
    // This shortens how long the driver waits before declaring a dialog unanswered.
    detail::setDialogWait(200);
    QDialog d;
    d.setWindowTitle("无人应答");
    // No handler is registered, so exec must return by itself, with the failure naming the class
    // and the title.
    EXPECT_NONFATAL_FAILURE(d.exec(), "QDialog \"无人应答\" opened with no handler");
    EXPECT_FALSE(d.isVisible());

    // This handler does nothing, so the dialog is still open when the handler returns.
    EXPECT_NONFATAL_FAILURE(answerModal<QDialog>([&] { d.exec(); }, [](QDialog*) {}),
                            "QDialog \"无人应答\" is still open after its handler");
    EXPECT_FALSE(d.isVisible());

    // Nothing opens a dialog here, so the registered handler is never used.
    EXPECT_NONFATAL_FAILURE(answerModal<QDialog>([] {}, [](QDialog*) {}), "no modal QDialog came");
}

// Each case leaves something behind. finishGuiTest must report it as a non-fatal failure holding
// the text in "said". startGuiTest then restarts the driver's state so the next case begins clean.
TEST(GuiDriver, LeftoversOfATestFailIt)
{
    const struct
    {
        const char* what;
        std::function<void()> leave;
        const char* said;
    } cases[] = {
        {"an unused answer", [] { MessageBox::setNextAnswer(false); }, "answer(s) were not used"},
        {"an error nobody read", [] { MessageBox::error(nullptr, "出错提示", "保存不成功!"); },
         "error \"出错提示\": 保存不成功!"},
        {"an error cleared unread",
         [] {
             MessageBox::error(nullptr, "出错提示", "删除不成功!");
             // Clearing the list does not count as reading it; the error is still reported.
             MessageBox::clearShown();
         },
         "删除不成功!"},
        {"a question without a queued answer",
         [] { MessageBox::question(nullptr, "提示信息", "确实要删除吗?"); },
         "question \"提示信息\""},
        {"an unused file name", [] { FileDialog::setNextFileName("/tmp/x.pdf"); },
         "file name(s) were not used"},
        {"a file dialog without a name",
         [] { EXPECT_TRUE(FileDialog::saveFile(nullptr, "保存PDF", "a.pdf", "*.pdf").isEmpty()); },
         "保存PDF"},
        {"a handler for a dialog that never came", [] { whenModal<QDialog>([](QDialog*) {}); },
         "never came"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.leave();
        EXPECT_NONFATAL_FAILURE(finishGuiTest(), c.said);
        startGuiTest();
    }

    // What the test looked at or answered is expected.
    MessageBox::error(nullptr, "出错提示", "保存不成功!");
    // Reading the last text counts as looking at the error. The queued answer is used by the
    // question, and all three messages are counted by shown(), so finishGuiTest has nothing to
    // report.
    EXPECT_EQ(MessageBox::lastText(), "保存不成功!");
    MessageBox::setNextAnswer(true);
    EXPECT_TRUE(MessageBox::question(nullptr, "提示信息", "确实要保存吗?"));
    MessageBox::information(nullptr, "提示信息", "保存成功!");
    EXPECT_EQ(MessageBox::shown().size(), 3u);
    FileDialog::setNextFileName("/tmp/y.pdf");
    EXPECT_EQ(FileDialog::saveFile(nullptr, "保存PDF", "a.pdf", "*.pdf"), "/tmp/y.pdf");
}
