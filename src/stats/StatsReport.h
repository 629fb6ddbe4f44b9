#pragma once
// The statistics as a printed report: the template tjfx.xml of the reports folder filled with
// the counts (every table with its percentages by sex) and a bar chart per table.

#include "Report.h"
#include "Statistics.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace ovantis::stats {

// Text of the criteria as the report and the window show them.
QString criteriaText(const Criteria& c);

// Loads the template and prepares the pages. Nothing with a Chinese *error when the template
// cannot be read.
std::unique_ptr<report::Report> composeStatsReport(QSqlDatabase db, const Result& r,
                                                   const Criteria& c, const QString& reportsDir,
                                                   QString* error);

} // namespace ovantis::stats
