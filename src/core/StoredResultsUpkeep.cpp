/*
 * Keeps the stored results in qavo_pgjg in step with writes. Rows are deleted by assessment id
 * when one is given, otherwise by person number. The writer registered through setWriter, if any,
 * then rebuilds them on the same connection.
 */
#include "StoredResultsUpkeep.h"

#include "Sql.h"

#include <QSqlQuery>

#include <atomic>

namespace ovantis::storedresults {

namespace {
// Null until setWriter is called.
std::atomic<Writer> g_writer{nullptr};
}

void setWriter(Writer writer)
{
    g_writer.store(writer);
}

bool hasWriter()
{
    return g_writer.load() != nullptr;
}

bool assessmentsChanged(QSqlDatabase db, const QString& bianh, std::optional<qint64> qavoId,
                        QString* error)
{
    QSqlQuery q(db);
    const bool dropped =
        qavoId ? sql::exec(q, QStringLiteral("delete from qavo_pgjg where qavo_id = :id"),
                           {{"id", *qavoId}}, error)
               : sql::exec(q, QStringLiteral("delete from qavo_pgjg where bianh = :bh"),
                           {{"bh", bianh}}, error);
    if (!dropped)
        return false;
    const Writer w = g_writer.load();
    // Without a writer, a successful delete alone counts as success.
    return !w || w(db, bianh, qavoId, error);
}

} // namespace ovantis::storedresults
