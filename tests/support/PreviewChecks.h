#pragma once
// The print preview windows (statistics, recall list, person list): however they are laid out
// and shown, they come up with the page filling the window's width ("页宽").

#include "GuiDriver.h"
#include "widgets/ReportPreview.h"

#include <QComboBox>
#include <QDialog>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

namespace ovantis::test {

// Checks that the preview pane in `window` (a shown window) shows its first page at page width.
inline void expectPageWidth(QWidget* window, const QString& paneName)
{
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* preview = control<gui::ReportPreview>(window, paneName);
    EXPECT_GE(preview->pageCount(), 1);
    EXPECT_EQ(preview->zoomMode(), gui::ReportPreview::ZoomMode::FitWidth);
    EXPECT_EQ(control<QComboBox>(preview, QStringLiteral("Cmb_zoom"))->currentText(),
              QStringLiteral("页宽"));
    auto* area = control<QScrollArea>(preview, QStringLiteral("ReportPreviewArea"));
    const int page = area->widget()->width();
    const int room = area->viewport()->width();
    EXPECT_LE(page, room) << "no horizontal scrolling";
    EXPECT_GT(page, room * 9 / 10) << "the page fills the width, not a thumbnail";
    EXPECT_GT(room, 400) << "a window, not a thumbnail";
}

// Finds the preview window `name` among parent's children and checks that it is shown at page
// width; returns it, or nullptr (with a failure) when it is missing.
inline QDialog* expectPreviewAtPageWidth(QWidget* parent, const QString& name)
{
    auto* dialog = parent->findChild<QDialog*>(name);
    EXPECT_NE(dialog, nullptr) << name.toStdString();
    if (dialog)
        expectPageWidth(dialog, QStringLiteral("ReportPreview"));
    return dialog;
}

} // namespace ovantis::test
