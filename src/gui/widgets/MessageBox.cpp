#include "MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

namespace ovantis::gui {

namespace {
bool s_testMode = false;
std::deque<bool> s_answers;
std::vector<MessageBox::Shown> s_shown;
std::vector<bool> s_answeredFromQueue; // beside s_shown: the test expected these questions
std::size_t s_seen = 0;                // s_shown[0, s_seen) were read by the test
std::vector<MessageBox::Shown> s_clearedUnseen;

// The messages of s_shown from s_seen on that the test neither read nor answered.
void appendUnseen(std::vector<MessageBox::Shown>& out)
{
    for (std::size_t i = s_seen; i < s_shown.size(); ++i)
        if (!s_answeredFromQueue[i])
            out.push_back(s_shown[i]);
}
} // namespace

void MessageBox::information(QWidget* parent, const QString& title, const QString& text)
{
    show(parent, Icon::Information, title, text, Buttons::Ok);
}

void MessageBox::error(QWidget* parent, const QString& title, const QString& text)
{
    show(parent, Icon::Error, title, text, Buttons::Ok);
}

void MessageBox::plain(QWidget* parent, const QString& title, const QString& text)
{
    show(parent, Icon::None, title, text, Buttons::Ok);
}

bool MessageBox::question(QWidget* parent, const QString& title, const QString& text,
                          Buttons buttons)
{
    return show(parent, Icon::Question, title, text, buttons);
}

bool MessageBox::show(QWidget* parent, Icon icon, const QString& title, const QString& text,
                      Buttons buttons)
{
    if (s_testMode) {
        s_shown.push_back({icon, title, text, buttons, parent});
        bool answer = true;
        const bool queued = buttons != Buttons::Ok && !s_answers.empty();
        if (queued) {
            answer = s_answers.front();
            s_answers.pop_front();
        }
        s_answeredFromQueue.push_back(queued);
        return answer;
    }
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);

    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    QAbstractButton* yes = nullptr;
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        yes = box.button(QMessageBox::Ok);
        break;
    case Buttons::YesNo:
    case Buttons::YesNoDefaultNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
        box.setDefaultButton(buttons == Buttons::YesNoDefaultNo ? QMessageBox::No
                                                                : QMessageBox::Yes);
        yes = box.button(QMessageBox::Yes);
        if (buttons == Buttons::YesNoDefaultNo) {
            box.setDefaultButton(QMessageBox::No);
            box.setEscapeButton(QMessageBox::No);
        }
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
        yes = box.button(QMessageBox::Ok);
        break;
    }
    // Added last, as the box rebuilds its layout when its parts change. A short text gives a narrow
    // box whose title the window manager cuts ("信…"): a spacer below the text keeps the box wide
    // enough for the title.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(
            new QSpacerItem(widthForTitle(title), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
            grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
    return box.clickedButton() == yes;
}

int MessageBox::widthForTitle(const QString& title)
{
    // Title bars use a bold face of about the application's size; room is left for the
    // window's icon and its buttons.
    QFont f = QApplication::font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() > 0 ? f.pointSizeF() * 1.25 : 11);
    return QFontMetrics(f).horizontalAdvance(title) + 140;
}

void MessageBox::setTestMode(bool on)
{
    s_testMode = on;
    s_answers.clear();
    s_shown.clear();
    s_answeredFromQueue.clear();
    s_seen = 0;
    s_clearedUnseen.clear();
}

bool MessageBox::testMode()
{
    return s_testMode;
}
void MessageBox::setNextAnswer(bool yesOrOk)
{
    s_answers.push_back(yesOrOk);
}
const std::vector<MessageBox::Shown>& MessageBox::shown()
{
    s_seen = s_shown.size();
    return s_shown;
}
QString MessageBox::lastText()
{
    s_seen = s_shown.size();
    return s_shown.empty() ? QString() : s_shown.back().text;
}
void MessageBox::clearShown()
{
    appendUnseen(s_clearedUnseen);
    s_shown.clear();
    s_answeredFromQueue.clear();
    s_seen = 0;
}
int MessageBox::unusedAnswers()
{
    return int(s_answers.size());
}
std::vector<MessageBox::Shown> MessageBox::unseen()
{
    std::vector<Shown> out = s_clearedUnseen;
    appendUnseen(out);
    return out;
}

} // namespace ovantis::gui
