#pragma once
// Shared pieces of the administration window tests: a throwaway database opened by a real data
// module and the messages shown, one line each; the windows are driven through GuiDriver.h.

#include "AppState.h"
#include "GuiDriver.h"
#include "TDM.h"
#include "TestDatabase.h"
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
        loginAs(QStringLiteral("adminis"), QStringLiteral("系统管理员"));
    }
    void TearDown() override
    {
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
