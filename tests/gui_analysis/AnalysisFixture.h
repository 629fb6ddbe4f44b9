#pragma once
// The records fixture (database, data module, main window offscreen, message boxes recorded)
// with what the analysis tests add: assessments written straight into the database, the
// analysis stage, and PDF page counts.

#include "MainWindowFixture.h"
#include "TestAssessments.h"

#include "analysis/TFrm_sjfx.h"
#include "analysis/TFrm_sjfxhc.h"
#include "widgets/ReportPreview.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTreeWidget>

namespace ovantis::test {

class GuiAnalysis : public GuiRecords
{
protected:
    void SetUp() override
    {
        GuiRecords::SetUp();
        gui::TFrm_sjfx::setReportsFolder(fixtureReports());
    }
    void TearDown() override
    {
        GuiRecords::TearDown();
        gui::TFrm_sjfx::setReportsFolder({});
    }

    static QString fixtureReports()
    {
        return QStringLiteral(OVANTIS_SOURCE_DIR "/tests/gui_analysis/fixtures/reports");
    }
    static QString shippedReports() { return QStringLiteral(OVANTIS_SOURCE_DIR "/reports"); }

    void addAssessed(const Assessment& a) { addAssessment(a); }

    // The analysis stage with the number typed and confirmed.
    gui::TFrm_sjfx* analysisWith(const QString& bh)
    {
        main->N_sjfxClick();
        settle();
        gui::TFrm_sjfx* w = main->analysisWindow();
        EXPECT_NE(w, nullptr);
        if (!w)
            return nullptr;
        type(w, "LabEdt_bianh", bh);
        QTest::keyClick(control<QLineEdit>(w, "LabEdt_bianh"), Qt::Key_Return);
        settle();
        return w;
    }

    QTreeWidgetItem* treeEntry(const QString& text) const
    {
        const auto found = main->tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    // Chooses a section in the navigation tree; the composition dialog that opens is confirmed
    // (or handled by `action`).
    void composeFromTree(
        const QString& section,
        std::function<void(QWidget*)> action = [](QWidget* d) { click(d, "Myspb_qd"); })
    {
        QTreeWidgetItem* item = treeEntry(section);
        ASSERT_NE(item, nullptr) << section.toStdString();
        main->tree()->clearSelection();
        whenModal(std::move(action));
        main->tree()->setCurrentItem(item);
        settle();
    }

    // Pages of a PDF file written by Qt.
    static int pdfPageCount(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray pdf = f.readAll();
        static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s])"));
        int n = 0;
        for (auto it = page.globalMatch(QString::fromLatin1(pdf)); it.hasNext(); it.next())
            ++n;
        return n;
    }
};

} // namespace ovantis::test
