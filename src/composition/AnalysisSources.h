#pragma once
// The assessment's analysis results as report data sources: the 18 datasets of ReportData under
// the names the templates use (frxDB_jbxx ... frxDBD_shfs_wxys).

#include "DataSource.h"
#include "ReportTable.h"

#include <QList>

#include <QString>

namespace ovantis {
class ReportData;
}

namespace ovantis::composition {

// Works out every report dataset of data (opening closed ones, rerunning the two that the report
// recomputes at every preparation) and adds or replaces them in registry. False with *error when
// a computation fails; the registry then keeps what it had.
bool registerAnalysisSources(ReportData& data, report::DataRegistry& registry, QString* error);
// Adds or replaces the given report datasets in registry.
void registerTables(const QList<ReportTable>& tables, report::DataRegistry& registry);

} // namespace ovantis::composition
