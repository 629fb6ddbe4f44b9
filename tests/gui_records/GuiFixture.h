/*
 * Fixture for the GUI record tests, run once per database engine named by the test parameter.
 * SetUp builds a fresh password-protected database, opens the "gui" data module on its settings,
 * points the photo folder into the test's own temporary directory, resets the application state
 * with a fixed operator and shows the main window. TearDown undoes this in reverse order, and the
 * helpers read and write through the data module's connection.
 */
#pragma once
// A throwaway database, the data module, the main window shown offscreen and a photo folder of
// the test's own; the windows are driven through GuiDriver.h. Screenshots are written when
// OVANTIS_SCREENSHOT_DIR is set.

#include "AppState.h"
#include "BackgroundRead.h"
#include "GuiDriver.h"
#include "Persons.h"
#include "PhotoFiles.h"
#include "QuestionnaireData.h"
#include "TDM.h"
#include "TestDatabase.h"
#include "main/TFrm_main.h"
#include "questionnaire/TFrm_qavo.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
// Prints each string quoted inside braces, e.g. { "a" "b" }.
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << "{ ";
    for (const QString& s : l)
        *os << '"' << s.toStdString() << "\" ";
    *os << "}";
}

namespace ovantis::test {

// The parameter is the engine name handed to TestDatabase.
class GuiRecords : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(GetParam());
        QString err;
        ASSERT_TRUE(db->create(QStringLiteral("pw"), &err)) << err.toStdString();
        dm = std::make_unique<TDM>(nullptr, QStringLiteral("gui"));
        ASSERT_TRUE(dm->open(db->settings(), &err)) << err.toStdString();
        records::setPhotoFolder(QDir(photos.path()).filePath("picture"));
        // Assigning a fresh AppState drops whatever an earlier test left in the shared state.
        appState() = AppState();
        appState().currentOperator = {QStringLiteral("op1"), QStringLiteral("操作员")};
        main = std::make_unique<gui::TFrm_main>();
        main->resize(1280, 860);
        main->show();
        QApplication::processEvents();
    }

    void TearDown() override
    {
        // Closing drops what the test left unsaved; the fixture, not the test, says so.
        if (auto* q = main->questionnaireWindow(); q && q->hasUnsavedAnswers())
            gui::MessageBox::setNextAnswer(true);
        // Child windows are closed and their pending deletes delivered while the main window, data
        // module and database still exist; then the main window goes before the data module, and
        // the data module before the database.
        main->CloseChildWindows();
        settle();
        main.reset();
        settle();
        dm.reset();
        db.reset();
        records::setPhotoFolder({});
    }

    // Delivers what is pending, reads in the background (the query window's count) included.
    static void settle()
    {
        // Background reads are waited for first so their results are already posted when the
        // events below are delivered.
        backgroundReads()->waitForDone();
        // processEvents alone does not run deleteLater requests posted at this level; sending them
        // here actually destroys closed windows.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    // The questionnaire data is a single shared instance, not owned by the fixture.
    records::QuestionnaireData& data() { return records::QuestionnaireData::instance(); }

    void addPerson(const QString& bh, const QString& name = QStringLiteral("张三"),
                   const QString& sex = QStringLiteral("男"), int age = 40)
    {
        QSqlRecord p = dm->ADOConn().record("qavo_jbxx");
        p.setValue("bianh", bh);
        p.setValue("xingm", name);
        p.setValue("xingb", sex);
        p.setValue("nianl", age);
        QString err;
        ASSERT_TRUE(records::insertPerson(dm->ADOConn(), p, dm->GetServerTime(), &err))
            << err.toStdString();
    }

    // Binds :bh only when a number is given, so SQL without that placeholder runs unbound. It
    // returns the first column of the first row, or an invalid QVariant when there are no rows,
    // and a failed query counts as a non-fatal test failure.
    QVariant scalar(const QString& sql, const QString& bh = {})
    {
        QSqlQuery q(dm->ADOConn());
        q.prepare(sql);
        if (!bh.isNull())
            q.bindValue(":bh", bh);
        EXPECT_TRUE(q.exec()) << sql.toStdString() << " " << q.lastError().text().toStdString();
        return q.next() ? q.value(0) : QVariant();
    }

    bool exec(const QString& sql)
    {
        QSqlQuery q(dm->ADOConn());
        const bool ok = q.exec(sql);
        EXPECT_TRUE(ok) << sql.toStdString() << " " << q.lastError().text().toStdString();
        return ok;
    }

    // Counts add across the seven tables, so a number with no rows anywhere gives 0.
    int rowsOf(const QString& bh)
    {
        int n = 0;
        for (const char* table : {"qavo_jbxx", "qavo_id", "qavo_mqzk", "qavo_ssyy", "qavo_ydfs",
                                  "qavo_shfs", "qavo_tgjc"})
            n += scalar(QStringLiteral("select count(*) from %1 where bianh=:bh").arg(table), bh)
                     .toInt();
        return n;
    }

    QStringList shownTexts() const
    {
        QStringList out;
        for (const auto& s : gui::MessageBox::shown())
            out << s.text;
        return out;
    }

    static void snap(QWidget* w, const QString& name)
    {
        // Without the variable nothing is written; pending events are processed before grabbing so
        // that repaints show in the image.
        const QString dir = qEnvironmentVariable("OVANTIS_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QApplication::processEvents();
        w->grab().save(QDir(dir).filePath(name + ".png"));
    }

    QTemporaryDir photos;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<gui::TFrm_main> main;
};

} // namespace ovantis::test
