#pragma once
// Shared pieces of the administration window tests: the engine fixture with a real data module,
// the administrator logged in, and the messages shown, one line each; the windows are driven
// through GuiDriver.h.

#include "AppState.h"
#include "EngineFixture.h"
#include "GuiDriver.h"
#include "TDM.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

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

class AdminFixture : public EngineFixture
{
protected:
    AdminFixture()
        : EngineFixture(Setup()
                            .withPassword(QStringLiteral("admin-pass"))
                            .withDataModule(QStringLiteral("admin-windows")))
    {
    }

    void SetUp() override
    {
        EngineFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_db = &database();
        loginAs(QStringLiteral("adminis"), QStringLiteral("系统管理员"));
    }
    void TearDown() override
    {
        appState().currentOperator = {};
        m_db = nullptr;
        EngineFixture::TearDown();
    }

    static void loginAs(const QString& code, const QString& name)
    {
        appState().currentOperator = {code, name};
    }

    // The fixture's database, under the name these tests use.
    TestDatabase* m_db = nullptr;
};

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
