/*
 * Gets the report datasets from ReportData and adds each one to the registry as a DataSource named
 * after its dataset, holding that dataset's fields and rows.
 */
#include "AnalysisSources.h"

#include "ReportData.h"

namespace ovantis::composition {

using namespace ovantis::report;

bool registerAnalysisSources(ReportData& data, DataRegistry& registry, QString* error)
{
    const auto tables = data.reportDatasets(error);
    if (!tables)
        return false;
    registerTables(*tables, registry);
    return true;
}

void registerTables(const QList<ReportTable>& tables, DataRegistry& registry)
{
    for (const ReportTable& t : tables) {
        auto source = std::make_shared<DataSource>(t.name);
        source->setTable(t.fields, t.rows);
        registry.add(std::move(source));
    }
}

} // namespace ovantis::composition
