#pragma once
// Qt's own Chinese texts (file, print and colour dialogs, standard buttons, context menus of
// the edit boxes), loaded at start-up by every program with windows.

#include <QStringList>

class QCoreApplication;

namespace ovantis::gui {

// Loads Qt's zh_CN translations from the folder "translations" beside the program, else from
// Qt's own translations folder. Returns the files loaded (empty when none was found; the
// windows then show Qt's English texts, nothing else changes).
QStringList installQtTranslations(QCoreApplication& app);
// Removes what installQtTranslations() loaded.
void removeQtTranslations(QCoreApplication& app);

} // namespace ovantis::gui
