#pragma once
// The report's own PDF writer: prepared pages straight into PDF operators. Texts are the glyphs
// the layout shaped, in embedded font subsets with a Unicode map of the text drawn (searchable
// and copyable); rectangles and lines are vector paths; JPEG pictures are stored as they came,
// other pictures Flate compressed; charts are painted by the chart painting code through a paint
// engine that turns what it draws into the same operators. Font files are read once per process.

#include "PageModel.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace ovantis::report {

// The whole document in memory (empty when there are no pages).
QByteArray pdfDocument(const std::vector<PageModel>& pages, const QString& title);

} // namespace ovantis::report
