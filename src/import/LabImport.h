#pragma once
// Examination and laboratory values imported from a file that the laboratory's or examination
// station's system wrote, instead of being typed into the questionnaire's examination page.
//
//   SheetData sheet = *readTableFile(path, &error);
//   Mapping mapping = automaticMapping(sheet.header);       // or the centre's stored one
//   ImportPlan plan;
//   planImport(db, sheet, mapping, &plan, &error);          // reads, checks, writes nothing
//   applyImport(db, plan, options, &outcome, &error);       // one transaction: all or nothing
//
// A value goes into the person's open assessment, or into a new one when the latest is
// finished or there is none, the way the questionnaire saves it. A value the open assessment
// already holds and that differs is written only when the row is marked to overwrite.

#include "TableFile.h"

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace ovantis::import {

// The audit trail's name of an import.
inline const QString kImportAction = QStringLiteral("导入检验结果");

// Where a column of the file can go: the person's record or identity number, or a value of
// the examination page.
inline const QString kTargetRecordNumber = QStringLiteral("bianh");
inline const QString kTargetIdentityNumber = QStringLiteral("shenfzh");

struct ImportField
{
    QString column;  // of qavo_tgjc
    QString caption; // as the examination page names it
    QString unit;    // the program's unit; empty for answers chosen from a list
    QStringList choices;
    int decimals = -1; // places kept (the column's); -1 as given
};

// The values of the examination page that can be imported, in page order. The body-mass index
// is not among them: it follows from height and weight.
const QList<ImportField>& importFields();
const ImportField* importField(const QString& column);
// 编号, 身份证号 or the field's caption; empty for an unknown target.
QString targetCaption(const QString& target);
// The target named by a caption or a column name ("空腹血糖", "kongfxt"); empty when none.
QString targetNamed(const QString& name);

// Column of the file (0-based) -> target.
using Mapping = QMap<int, QString>;

// Header cells equal to a caption or column name (a unit in brackets after it allowed, e.g.
// "空腹血糖(mmol/L)") map by themselves.
Mapping automaticMapping(const QStringList& header);
// Why the mapping cannot be used (no person column, no value, a value twice); empty when it
// can. With both a record-number and an identity-number column, a row is found by its record
// number, or by its identity number when the record number is blank.
QString mappingProblem(const Mapping& mapping);

// The mapping remembered for this header, nullopt when none; false on a database error.
bool storedMapping(const QSqlDatabase& db, const QStringList& header, std::optional<Mapping>* out,
                   QString* error);
// {"header cell": "column", ...}
QByteArray mappingToJson(const QStringList& header, const Mapping& mapping);
// Reads {"header cell": "column or caption", ...}; cells the header does not have are an
// error, as are unknown targets.
std::optional<Mapping> mappingFromJson(const QStringList& header, const QByteArray& json,
                                       QString* error);

// The header of the blank template a laboratory fills in: 编号, 身份证号 and every field's
// caption with its unit.
QStringList templateHeader();

// One value of a row, checked.
struct CellValue
{
    QString column;
    QString text;         // as the file has it
    QVariant value;       // what would be stored; invalid when refused
    QVariant stored;      // what the open assessment holds now; null when nothing or a new one
    bool differs = false; // stored is set and not equal to value
    QString problem;      // why the value is refused; empty when it is fine
};

enum class RowStatus
{
    Ready,          // values to write, nothing entered is replaced
    Conflict,       // some value differs from one already entered
    Unchanged,      // every value is the one already entered, or the row has no value
    NoPerson,       // no person has this record or identity number
    SeveralPersons, // the identity number belongs to several records
    BadValue,       // a value is refused
    Repeated        // the person already has a row earlier in the file
};

struct PlanRow
{
    int line = 0;  // in the file
    QString key;   // the record or identity number as the file has it
    QString bianh; // the person's record number; empty when none matched
    QString name;
    std::optional<qint64> qavoId; // the open assessment; nullopt = a new one will be made
    QString openState;            // what the assessment column of the preview says
    RowStatus status = RowStatus::Ready;
    QList<CellValue> values;
    QString message;        // for the preview and the command line
    bool overwrite = false; // a conflict row whose file values replace the entered ones

    bool refused() const
    {
        return status == RowStatus::NoPerson || status == RowStatus::SeveralPersons ||
               status == RowStatus::BadValue || status == RowStatus::Repeated;
    }
    // What importing this row would write, given the choice of overwriting.
    bool writes() const
    {
        return status == RowStatus::Ready ||
               (status == RowStatus::Conflict && (overwrite || keepsSomething()));
    }
    // A conflict row that keeps the entered values still imports its other values.
    bool keepsSomething() const;
};

struct ImportPlan
{
    QString fileName; // shown in the audit trail; no folder
    QStringList header;
    Mapping mapping;
    QList<PlanRow> rows;

    int count(RowStatus status) const;
    int refusedCount() const;
};

using Progress = std::function<bool(int done, int total)>; // false: cancel

// Finds each row's person and open assessment and checks every value against its unit, a
// clinical window of the field and the plausible range. Writes nothing. False on a database
// error or when cancelled (*error says which).
bool planImport(const QSqlDatabase& db, const SheetData& sheet, const Mapping& mapping,
                ImportPlan* plan, QString* error, const Progress& progress = {});

struct ImportOptions
{
    bool skipRefused = false;  // import the other rows when some are refused
    bool overwriteAll = false; // every conflict row replaces the entered values
    QString operatorCode;      // for the audit trail's note; the actor is set at login
};

struct ImportOutcome
{
    int changed = 0; // assessments that took values
    int created = 0; // of them, new assessments
    int values = 0;  // values written
    int skipped = 0; // refused rows left out
};

enum class ImportResult
{
    Imported,
    Refused,   // rows are refused and skipRefused is not set: nothing written
    Nothing,   // no row has anything to write
    Outdated,  // the database changed since the plan was made: nothing written
    Cancelled, // nothing written
    Failed     // a database error: nothing written
};

// Writes the plan in one transaction: the values, the stored results of each assessment, an
// audit row per assessment and the mapping for this header. On anything but Imported nothing
// is written; *error says why.
ImportResult applyImport(const QSqlDatabase& db, const ImportPlan& plan,
                         const ImportOptions& options, ImportOutcome* outcome, QString* error,
                         const Progress& progress = {});

// For the tests and the command line: "编号 A001(第3行)" etc.
QString statusText(RowStatus status);

} // namespace ovantis::import
