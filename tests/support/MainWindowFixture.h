#pragma once
// The engine fixture with the data module, the main window shown offscreen and a photo folder of
// the test's own; the windows are driven through GuiDriver.h. Screenshots are written when
// OVANTIS_SCREENSHOT_DIR is set. For the test programs that link the windows (ovantis_gui).

#include "AppState.h"
#include "BackgroundRead.h"
#include "EngineFixture.h"
#include "GuiDriver.h"
#include "Persons.h"
#include "PhotoFiles.h"
#include "QuestionnaireData.h"
#include "TDM.h"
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
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << "{ ";
    for (const QString& s : l)
        *os << '"' << s.toStdString() << "\" ";
    *os << "}";
}

namespace ovantis::test {

class GuiRecords : public EngineFixture
{
protected:
    GuiRecords() : EngineFixture(Setup().withDataModule(QStringLiteral("gui"))) {}

    void SetUp() override
    {
        EngineFixture::SetUp();
        if (HasFatalFailure())
            return;
        db = &database();
        dm = &EngineFixture::dm();
        records::setPhotoFolder(QDir(photos.path()).filePath("picture"));
        appState() = AppState();
        appState().currentOperator = {QStringLiteral("op1"), QStringLiteral("操作员")};
        main = std::make_unique<gui::TFrm_main>(*dm);
        main->resize(1280, 860);
        main->show();
        QApplication::processEvents();
    }

    void TearDown() override
    {
        // Closing drops what the test left unsaved; the fixture, not the test, says so.
        if (auto* q = main->questionnaireWindow(); q && q->hasUnsavedAnswers())
            gui::MessageBox::setNextAnswer(true);
        main->CloseChildWindows();
        settle();
        main.reset();
        settle();
        EngineFixture::TearDown();
        dm = nullptr;
        db = nullptr;
        records::setPhotoFolder({});
    }

    // Delivers what is pending, reads in the background (the query window's count) included.
    static void settle()
    {
        backgroundReads()->waitForDone();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }

    records::QuestionnaireData& data() { return records::QuestionnaireData::instance(); }

    QStringList shownTexts() const
    {
        QStringList out;
        for (const auto& s : gui::MessageBox::shown())
            out << s.text;
        return out;
    }

    static void snap(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("OVANTIS_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QApplication::processEvents();
        w->grab().save(QDir(dir).filePath(name + ".png"));
    }

    QTemporaryDir photos;
    // The fixture's database and data module, under the names these tests have always used.
    TestDatabase* db = nullptr;
    TDM* dm = nullptr;
    std::unique_ptr<gui::TFrm_main> main;
};

} // namespace ovantis::test
