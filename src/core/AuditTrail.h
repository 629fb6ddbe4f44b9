#pragma once
// The audit trail: which operator did what, from which workstation, and when (the server's
// time). Every write of the program adds one row in the same transaction as the write, so a
// write that fails leaves no row and a row never describes a write that did not happen. The
// program only ever inserts into it; it never holds a password or a hash.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace ovantis {

// The actions, as the trail names them.
namespace audit {
inline const QString PersonCreated = QStringLiteral("新建档案");
inline const QString PersonChanged = QStringLiteral("修改档案");
inline const QString PersonDeleted = QStringLiteral("删除档案");
inline const QString AssessmentSaved = QStringLiteral("保存评估");
inline const QString AssessmentFinished = QStringLiteral("结束评估");
inline const QString AssessmentDeleted = QStringLiteral("删除评估");
inline const QString RecordNumberChanged = QStringLiteral("更换编号");
inline const QString PhotoChanged = QStringLiteral("更换照片");
inline const QString OperatorAdded = QStringLiteral("新增操作员");
inline const QString OperatorChanged = QStringLiteral("修改操作员");
inline const QString OperatorDeleted = QStringLiteral("删除操作员");
inline const QString PasswordChanged = QStringLiteral("修改密码");
inline const QString ReferenceChanged = QStringLiteral("修改参考值");
inline const QString CentreChanged = QStringLiteral("修改评估中心");
inline const QString CoverChanged = QStringLiteral("修改报告封面");
inline const QString DatabaseRestored = QStringLiteral("恢复数据库");
} // namespace audit

// The operator and workstation that later entries name; set at login. Tools without a logged-in
// operator leave the operator empty.
void setAuditActor(const QString& operatorCode, const QString& workstation);
QString auditWorkstation();

struct AuditEntry
{
    QString action;
    QString bianh;   // record number, where one applies
    QVariant qavoId; // assessment number, where one applies
    QString description;
};

// Adds the entry inside the caller's transaction. False with the database's reason; the caller
// then rolls its write back.
bool writeAudit(QSqlDatabase& db, const AuditEntry& entry, QString* error);

// Runs a write and its audit entry in one write transaction: both or neither. The write returns
// false with its reason to roll back.
bool auditedWrite(const QSqlDatabase& db, const AuditEntry& entry,
                  const std::function<bool(QString* error)>& write, QString* error);

struct AuditRow
{
    QDateTime time;
    QString operatorCode;
    QString workstation;
    QString action;
    QString bianh;
    QVariant qavoId;
    QString description;
};

struct AuditFilter
{
    QDate from; // inclusive whole days; invalid = open
    QDate to;
    QString operatorCode; // exact, case-insensitive; empty = all
    QString bianh;        // exact, case-insensitive; empty = all
    int limit = 5000;     // newest first
};

// Entries that match, newest first. False with *error on a database failure.
bool readAudit(QSqlDatabase& db, const AuditFilter& filter, QList<AuditRow>* rows, QString* error);

// The operator codes that appear in the trail (deleted operators included), sorted.
QStringList auditOperators(QSqlDatabase& db, QString* error);

// The rows as CSV (UTF-8 with a byte-order mark, so spreadsheet programs read the Chinese).
QByteArray auditCsv(const QList<AuditRow>& rows);

} // namespace ovantis
