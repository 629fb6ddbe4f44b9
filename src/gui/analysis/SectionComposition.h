#pragma once
// One report section composed for the selected assessment: the section's result datasets
// reopened (running their computations), its template loaded from the reports folder, the
// stored cover picture put in place, the assessment reloaded and the report datasets handed to
// the engine. Opens no window; the composition dialog shows the outcome.

#include "DataSource.h"

#include <QSqlDatabase>
#include <QString>

namespace ovantis {
class ReportData;
}
namespace ovantis::report {
class Report;
}

namespace ovantis::gui {

// The template file of a section ("封面前言" -> "fpqy.xml"); empty for a name that is no section.
QString sectionTemplateFile(const QString& section);

struct Composition
{
    enum class Outcome
    {
        Ready,         // report and data are ready to be prepared
        TemplateError, // the template file exists but cannot be read
        Failed         // the analysis or the database failed
    };
    Outcome outcome = Outcome::Ready;
    QString error;
};

// Composes `section` into `report` (cleared first) and fills `data` with the report datasets.
// A missing template file is no error: the report stays empty. A name that is no section loads
// nothing. bh is used as typed; qavoid is the selected assessment.
Composition composeSection(ReportData& reportData, report::Report& report,
                           report::DataRegistry& data, const QSqlDatabase& db,
                           const QString& section, const QString& bh, qint64 qavoid,
                           const QString& reportsFolder);

} // namespace ovantis::gui
