#pragma once
// Shared pieces of the administration window tests: a throwaway database opened by a real data
// module, message boxes recorded instead of shown, controls found by name, and modal dialogs
// driven by a callback queued before exec().

#include "AppState.h"
#include "TDM.h"
#include "TestDatabase.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << "{\n";
    for (const QString& s : l)
        *os << "  " << s.toStdString() << "\n";
    *os << "}";
}

namespace ovantis::test {

class AdminFixture : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        m_db = std::make_unique<TestDatabase>(GetParam());
        QString err;
        ASSERT_TRUE(m_db->create(QStringLiteral("admin-pass"), &err)) << err.toStdString();
        m_dm = std::make_unique<TDM>(nullptr, QStringLiteral("admin-windows"));
        ASSERT_TRUE(m_dm->open(m_db->settings(), &err)) << err.toStdString();
        gui::MessageBox::setTestMode(true);
        loginAs(QStringLiteral("adminis"), QStringLiteral("系统管理员"));
    }
    void TearDown() override
    {
        gui::MessageBox::setTestMode(false);
        appState().currentOperator = {};
        m_dm.reset();
        m_db.reset();
    }

    static void loginAs(const QString& code, const QString& name)
    {
        appState().currentOperator = {code, name};
    }
    QSqlDatabase db() const { return m_dm->ADOConn(); }
    TDM& dm() { return *m_dm; }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDM> m_dm;
};

// The control called name inside parent; throws (the test fails) when there is none.
template <class T> T* control(const QObject* parent, const QString& name)
{
    T* c = parent->findChild<T*>(name);
    if (!c)
        throw std::runtime_error("no control " + name.toStdString());
    return c;
}

// Runs step on the modal dialog that the next exec() shows. A dialog the step leaves open is
// rejected afterwards, so a failing test never hangs in exec().
inline void whenModalShown(std::function<void(QDialog*)> step)
{
    QTimer::singleShot(0, [step] {
        QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog is shown";
            return;
        }
        try {
            step(dialog);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
        if (dialog && dialog->isVisible())
            dialog->reject();
    });
}

// Types text into a box as the operator would: Latin characters key by key, Chinese ones
// committed by the input method.
inline void typeInto(QWidget* box, const QString& text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 128) {
            QTest::keyClick(box, ch.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QApplication::sendEvent(box, &commit);
        }
    }
}

// The messages shown so far, one line each: icon letter (I information, E error, Q question,
// N none), title and text.
inline QStringList shownMessages()
{
    static const char* icons = "NIEQ";
    QStringList out;
    for (const gui::MessageBox::Shown& m : gui::MessageBox::shown())
        out << QStringLiteral("%1 %2 %3").arg(QChar(icons[int(m.icon)]), m.title, m.text);
    return out;
}

} // namespace ovantis::test
