#pragma once
// File dialogs for pictures (person photo, report cover). Tests hand in the next file name.

#include <QString>

class QWidget;

namespace ovantis::gui {

class FileDialog
{
public:
    // Returns the chosen file, or an empty string when the operator cancelled.
    static QString openPicture(QWidget* parent, const QString& caption);
    static QString saveFile(QWidget* parent, const QString& caption, const QString& suggested,
                            const QString& filter);

    // --- for tests: the next dialog returns this name without showing anything ---
    static void setNextFileName(const QString& name);
};

} // namespace ovantis::gui
