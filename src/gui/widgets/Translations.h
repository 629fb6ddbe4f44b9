#pragma once
// Qt's own Chinese texts (file, print and colour dialogs, standard buttons, context menus of
// the edit boxes), loaded at start-up by every program with windows.

#include <QStringList>

class QCoreApplication;

namespace ovantis::gui {

// Loads Qt's zh_CN translations from the folder "translations" beside the program, else from
// Qt's own translations folder. Returns the files loaded (empty when none was found; the
// windows then show Qt's English texts, nothing else changes).
//
// Also, whether or not Qt's files were found: our own Chinese for the few texts Qt's files
// lack (the type of a folder in the file dialog), and Qt's file dialogs show sizes as
// "19.53 KB" and dates as "2026-12-15 16:47" instead of "19.53 KiB" and the desktop's date
// form.
QStringList installQtTranslations(QCoreApplication& app);
// Removes what installQtTranslations() installed.
void removeQtTranslations(QCoreApplication& app);

} // namespace ovantis::gui
