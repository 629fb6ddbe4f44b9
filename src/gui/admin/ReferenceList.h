#pragma once
// The reference list of the references window: 36 numbered entries separated by empty lines,
// publications first (1-24), then professional associations and foundations (25-36).

#include <QString>

namespace ovantis::gui {

QString referenceListText();

} // namespace ovantis::gui
