#pragma once
// Every write that changes what an assessment's results are computed from (its sections, the
// person's sex, age or work unit, its record number) calls assessmentsChanged inside its write
// transaction, after its own statements. The stored rows of those assessments in qavo_pgjg are
// dropped and, when the program links the analysis in (it registers a writer at start), written
// again from the rows as they now stand; without a writer, the statistics recompute the missing
// rows before they count.

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace ovantis::storedresults {

// Writes the stored results of the person's assessments (or of the one assessment) from the
// rows as they stand. False with a Chinese *error when a statement fails.
using Writer = bool (*)(QSqlDatabase db, const QString& bianh, std::optional<qint64> qavoId,
                        QString* error);

void setWriter(Writer writer);
bool hasWriter();

// Drops the stored results of the person's assessments, or of the one assessment, and writes
// them again through the writer when there is one. A deleted assessment or person simply loses
// its rows.
bool assessmentsChanged(QSqlDatabase db, const QString& bianh, std::optional<qint64> qavoId,
                        QString* error);

} // namespace ovantis::storedresults
