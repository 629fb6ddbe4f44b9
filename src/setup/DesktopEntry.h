#pragma once
// The desktop entry (.desktop file) that starts the main program from the applications menu
// and the desktop. Any program folder works: blanks, quotes and backslashes are escaped as
// the desktop entry format requires.

#include <QString>

namespace ovantis::setup {

// Quotes one argument for the Exec key: inside double quotes, with ", `, $ and \ escaped and
// % doubled.
QString desktopExecArgument(const QString& argument);

// Escapes a value of type string (\s for a leading blank, \n \t \r \\).
QString desktopStringValue(const QString& value);

// The whole entry. Empty when a path holds a line break, which the format cannot carry.
QString desktopEntryText(const QString& program, const QString& workingFolder,
                         const QString& iconPath);

} // namespace ovantis::setup
