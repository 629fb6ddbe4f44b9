// ovantis-db import: the laboratory's or examination station's file into the assessments, for a
// nightly job. Prints what it would do (--dry-run) or did, a line per row of the file.
#include "ovantis_db_import.h"

#include "AuditTrail.h"
#include "Connection.h"
#include "LabImport.h"
#include "TableFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSysInfo>

#include <cstdio>

namespace ovantis {

namespace {

void out(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
}

void err(const QString& line)
{
    std::fprintf(stderr, "ovantis-db: %s\n", line.toUtf8().constData());
}

// Lists the written values as "caption value", or "caption stored→new" when a value replaces a
// different stored one; cells with a problem are left out, so two cells give for example "X
// 5.1→5.6, Y 120".
QString valuesText(const import::PlanRow& row)
{
    QStringList parts;
    for (const import::CellValue& c : row.values) {
        const QString caption = import::targetCaption(c.column);
        if (!c.problem.isEmpty())
            continue;
        if (c.differs)
            parts
                << QStringLiteral("%1 %2→%3").arg(caption, c.stored.toString(), c.value.toString());
        else
            parts << QStringLiteral("%1 %2").arg(caption, c.value.toString());
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Returns 0 on success; 1 when writing the template, the database, the plan or the import fails,
// or when rows are refused without --skip-bad; 2 when the file, the mapping file or the mapping is
// unusable.
int importCommand(const ConnectionSettings& settings, const ImportArguments& a)
{
    // A template needs neither the file nor the database, so main calls this with empty settings.
    if (!a.templatePath.isEmpty()) {
        QString error;
        if (!import::writeTemplate(a.templatePath, import::templateHeader(), &error)) {
            err(error);
            return 1;
        }
        out(QStringLiteral("已写出空白模板 %1").arg(a.templatePath));
        return 0;
    }
    QString error;
    const std::optional<import::SheetData> sheet = import::readTableFile(a.file, &error);
    if (!sheet) {
        err(error);
        return 2;
    }
    std::optional<import::Mapping> mapping;
    if (!a.mappingPath.isEmpty()) {
        QFile f(a.mappingPath);
        if (!f.open(QIODevice::ReadOnly)) {
            err(QStringLiteral("无法读取对应关系文件 %1:%2").arg(a.mappingPath, f.errorString()));
            return 2;
        }
        // A mapping is a few lines; anything larger is not one.
        if (f.size() > 1 << 20) {
            err(QStringLiteral("对应关系文件 %1 过大,不是对应关系。").arg(a.mappingPath));
            return 2;
        }
        // The mapping is checked against the file's header, so a mapping made for another layout
        // fails here before the database is opened.
        mapping = import::mappingFromJson(sheet->header, f.readAll(), &error);
        if (!mapping) {
            err(error);
            return 2;
        }
    }

    const QString name = QStringLiteral("ovantis_db_import");
    int rc = 1;
    {
        // Every exit after this point removes the connection by name, so each early return repeats
        // that removal.
        if (!openConnection(settings, name, &error)) {
            err(QStringLiteral("无法打开数据库:%1").arg(error));
            QSqlDatabase::removeDatabase(name);
            return 1;
        }
        QSqlDatabase db = QSqlDatabase::database(name, false);
        // The trail names this machine; there is no logged-in operator.
        setAuditActor(QString(), QSysInfo::machineHostName().left(40));
        // Without --map, the mapping stored in the database for this header is used. An automatic
        // one built from the header comes last. A false return means the lookup failed, while an
        // empty mapping means none is stored.
        if (!mapping) {
            if (!import::storedMapping(db, sheet->header, &mapping, &error)) {
                err(error);
                db.close();
                QSqlDatabase::removeDatabase(name);
                return 1;
            }
            if (!mapping)
                mapping = import::automaticMapping(sheet->header);
        }
        // Each outcome inside the lambda returns its exit code and falls through to the shared
        // close below, so the cleanup is written once.
        rc = [&] {
            if (const QString problem = import::mappingProblem(*mapping); !problem.isEmpty()) {
                err(problem + QStringLiteral(" (用 --map 指定对应关系)"));
                return 2;
            }
            import::ImportPlan plan;
            plan.fileName = QFileInfo(a.file).fileName();
            if (!import::planImport(db, *sheet, *mapping, &plan, &error)) {
                err(error);
                return 1;
            }
            // A conflict row is refused on the command line unless --overwrite is given.
            int refused = 0;
            for (import::PlanRow& row : plan.rows) {
                if (row.status == import::RowStatus::Conflict && !a.overwrite) {
                    row.status = import::RowStatus::BadValue;
                    row.message += QStringLiteral("(未指定 --overwrite)");
                }
                // Every row carries the --overwrite choice into applyImport, whatever its status.
                row.overwrite = a.overwrite;
                const bool bad = row.refused();
                refused += bad ? 1 : 0;
                // A row without a bianh is named by its key instead.
                const QString who = row.bianh.isEmpty()
                                        ? row.key
                                        : QStringLiteral("%1 %2").arg(row.bianh, row.name);
                QString line = QStringLiteral("第%1行 %2:").arg(row.line).arg(who);
                // Each row is reported once: as refused, as skipped when it writes nothing, or
                // with its open state and the values it writes.
                if (bad)
                    line += QStringLiteral("拒绝 — %1").arg(row.message);
                else if (!row.writes())
                    line += QStringLiteral("跳过 — %1").arg(row.message);
                else
                    line += QStringLiteral("%1 %2").arg(row.openState, valuesText(row));
                out(line);
            }
            // A dry run stops after the report. It exits 1 when any row is refused and --skip-bad
            // is absent, so a nightly job sees the failure before a real run.
            if (a.dryRun) {
                out(QStringLiteral("试运行:%1行,其中%2行被拒绝;没有写入任何数据。")
                        .arg(plan.rows.size())
                        .arg(refused));
                return refused > 0 && !a.skipBad ? 1 : 0;
            }
            import::ImportOptions options;
            options.skipRefused = a.skipBad;
            options.overwriteAll = a.overwrite;
            import::ImportOutcome outcome;
            switch (import::applyImport(db, plan, options, &outcome, &error)) {
            case import::ImportResult::Imported:
                out(QStringLiteral("已导入:%1份评估(其中新建%2份),%3个数值;跳过被拒绝的%4行。")
                        .arg(outcome.changed)
                        .arg(outcome.created)
                        .arg(outcome.values)
                        .arg(outcome.skipped));
                return 0;
            // When nothing is imported, the message goes to standard output and the exit code
            // follows the same refused-row rule as a dry run.
            case import::ImportResult::Nothing:
                out(error);
                return refused > 0 && !a.skipBad ? 1 : 0;
            // Any other result is a failure, reported on standard error.
            default:
                err(error);
                return 1;
            }
        }();
        db.close();
    }
    // The braces end the db handle first, so no copy of the connection is still in use when it is
    // removed.
    QSqlDatabase::removeDatabase(name);
    return rc;
}

} // namespace ovantis
