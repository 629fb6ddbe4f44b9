/*
 * Applies the operator rules to sys_yhxx: login, adding, renaming and deleting operators, and
 * changing passwords. Permission checks run before any database access, and passwords are trimmed
 * and hashed before storage. Each change goes through auditedWrite with an audit entry.
 * operatorWrite turns the result into an OperatorResult, keeping refusals and NotFound recorded by
 * the write apart from database failures. resetAdministrator instead runs its own transaction and
 * writes the audit row itself.
 */
#include "Operators.h"

#include "AuditTrail.h"
#include "PasswordHash.h"
#include "Sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace ovantis {

// This is an exact, case-sensitive comparison. isAdministratorRow compares ignoring case and
// surrounding blanks.
bool isAdministrator(const QString& code)
{
    return code == kAdministratorCode;
}

QString operatorNameFor(const QSqlDatabase& db, const QString& typedCode)
{
    // Only the first 12 characters are looked up, untrimmed, so a code typed with leading blanks
    // finds no row.
    const auto row =
        sql::firstRow(db, QStringLiteral("select * from sys_yhxx\nwhere yonghdm=:yhdm"),
                      {{QStringLiteral("yhdm"), typedCode.left(12)}});
    return row ? row->value(QStringLiteral("yonghmc")).toString() : QString();
}

// Declared ahead because rehashPassword calls it.
static bool storePasswordRow(const QSqlDatabase& db, const QString& code,
                             const QString& newPassword, OperatorOutcome* outcome, QString* error);

// The password the operator has just proved, stored as its hash in place of the clear text.
static void rehashPassword(const QSqlDatabase& db, const QString& code, const QString& password)
{
    // The outcome and error are discarded. A failed rehash leaves the clear text stored, and the
    // login is still accepted.
    auditedWrite(
        db, {audit::PasswordChanged, {}, {}, code},
        [&](QString* e) {
            OperatorOutcome outcome = OperatorOutcome::Done;
            return storePasswordRow(db, code, password, &outcome, e);
        },
        nullptr);
}

LoginResult login(const QSqlDatabase& db, const QString& typedCode, const QString& typedPassword)
{
    LoginResult r;
    // Only an empty code is rejected here. A code of blanks goes on to the lookup trimmed to
    // empty.
    if (typedCode.isEmpty()) {
        r.outcome = LoginOutcome::EmptyCode;
        return r;
    }
    const auto row = sql::firstRow(
        db, QStringLiteral("select yonghdm, yonghmc, mim from sys_yhxx where yonghdm=:yhdm"),
        {{QStringLiteral("yhdm"), typedCode.trimmed()}}, &r.error);
    // firstRow reports a query failure as no value and a missing operator as an empty record, so
    // the two are told apart.
    if (!row) {
        r.outcome = LoginOutcome::DatabaseError;
        return r;
    }
    // An unknown code keeps the default BadCredentials, the same outcome as a wrong password.
    if (row->isEmpty())
        return r;
    // The stored code, not the typed one, becomes the logged-in operator's code.
    const QString code = row->value(0).toString();
    const QString name = row->value(1).toString();
    const QString stored = row->value(2).toString();
    const QString password = typedPassword.trimmed();
    if (!verifyPassword(stored, password))
        return r;
    // Only a matching login reaches this point, so only a password that has just been proved is
    // rehashed.
    if (!isPasswordHash(stored)) {
        // Old databases keep passwords in clear text: replace it by its hash now.
        rehashPassword(db, code, password);
    }
    r.outcome = LoginOutcome::Accepted;
    r.op = {code, name};
    return r;
}

bool isAdministratorRow(const QString& code)
{
    // For example, " ADMINIS " counts as the administrator row here but not for isAdministrator.
    return code.trimmed().compare(kAdministratorCode, Qt::CaseInsensitive) == 0;
}

QString refusalText(OperatorOutcome outcome)
{
    switch (outcome) {
    case OperatorOutcome::NotAdministrator:
        return QStringLiteral("只有管理员才能进行此操作!");
    case OperatorOutcome::AdministratorNotDeletable:
        return QStringLiteral("不能删除系统管理员!");
    case OperatorOutcome::AdministratorCodeFixed:
        return QStringLiteral("不能更改系统管理员的用户代码!");
    case OperatorOutcome::PasswordEmpty:
        return kPasswordEmpty;
    case OperatorOutcome::OnlyOwnPassword:
        return QStringLiteral("只能修改自己的密码!");
    case OperatorOutcome::OldPasswordWrong:
        return QStringLiteral("原密码不正确!");
    case OperatorOutcome::Done:
    case OperatorOutcome::NotFound:
    case OperatorOutcome::DatabaseError:
        break;
    }
    return {};
}

namespace {

// Refusals carry no error text.
OperatorResult refused(OperatorOutcome outcome)
{
    return {outcome, {}};
}

// Runs an audited write that may end in a refusal or find no row: the write sets `outcome`
// for those, and a write that failed without setting it is the database's failure.
template <typename Write>
OperatorResult operatorWrite(const QSqlDatabase& db, const AuditEntry& entry, Write write)
{
    OperatorResult r;
    // Starts as Done, so a failed write that set no outcome is read as a database failure.
    OperatorOutcome outcome = OperatorOutcome::Done;
    if (auditedWrite(
            db, entry, [&](QString* e) { return write(&outcome, e); }, &r.error)) {
        r.outcome = OperatorOutcome::Done;
        return r;
    }
    // A write that set NotFound and returned false gives NotFound with its error cleared. One that
    // returned false and left Done gives DatabaseError with auditedWrite's error text.
    r.outcome = outcome == OperatorOutcome::Done ? OperatorOutcome::DatabaseError : outcome;
    if (r.outcome != OperatorOutcome::DatabaseError)
        r.error.clear();
    return r;
}

// A write that must find its operator: NotFound when it changed nothing.
bool changedOneRow(const QSqlDatabase& db, const QString& statement, const sql::Params& params,
                   OperatorOutcome* outcome, QString* error)
{
    // A negative count is a failed statement: the outcome is left alone and false is returned, so
    // operatorWrite reports DatabaseError.
    const int changed = sql::rowsChanged(db, statement, params, error);
    if (changed == 0)
        *outcome = OperatorOutcome::NotFound;
    return changed > 0;
}

} // namespace

OperatorResult addOperator(const QSqlDatabase& db, const Operator& acting, const QString& code,
                           const QString& name, const QString& password)
{
    if (!isAdministrator(acting.code))
        return refused(OperatorOutcome::NotAdministrator);
    if (password.trimmed().isEmpty())
        return refused(OperatorOutcome::PasswordEmpty);
    // The trimmed password is hashed, matching the trimming done at login.
    const QString hash = hashPassword(password.trimmed());
    if (hash.isEmpty())
        return {OperatorOutcome::DatabaseError, QStringLiteral("password hashing failed")};
    return operatorWrite(db, {audit::OperatorAdded, {}, {}, code + QLatin1Char(' ') + name},
                         [&](OperatorOutcome*, QString* e) {
                             // Any non-negative count is success; only a failed statement becomes
                             // DatabaseError.
                             return sql::rowsChanged(db,
                                                     QStringLiteral("insert into sys_yhxx(yonghdm,"
                                                                    "yonghmc,mim) values(:yhdm,"
                                                                    ":yhmc,:mm)"),
                                                     {{QStringLiteral("yhdm"), code},
                                                      {QStringLiteral("yhmc"), name},
                                                      {QStringLiteral("mm"), hash}},
                                                     e) >= 0;
                         });
}

OperatorResult modifyOperator(const QSqlDatabase& db, const Operator& acting,
                              const QString& oldCode, const QString& newCode,
                              const QString& newName)
{
    if (!isAdministrator(acting.code))
        return refused(OperatorOutcome::NotAdministrator);
    // Renaming the administrator row to anything but the exact code is refused, including a case
    // variant such as "Adminis".
    if (isAdministratorRow(oldCode) && newCode != kAdministratorCode)
        return refused(OperatorOutcome::AdministratorCodeFixed);
    // When the code changes, the audit text records both codes, as "old → new name".
    return operatorWrite(
        db,
        {audit::OperatorChanged,
         {},
         {},
         oldCode == newCode ? newCode + QLatin1Char(' ') + newName
                            : QStringLiteral("%1 → %2 %3").arg(oldCode, newCode, newName)},
        [&](OperatorOutcome* outcome, QString* e) {
            return changedOneRow(
                db,
                QStringLiteral(
                    "update sys_yhxx set yonghdm=:yhdm, yonghmc=:yhmc where yonghdm=:old"),
                {{QStringLiteral("yhdm"), newCode},
                 {QStringLiteral("yhmc"), newName},
                 {QStringLiteral("old"), oldCode}},
                outcome, e);
        });
}

OperatorResult deleteOperator(const QSqlDatabase& db, const Operator& acting, const QString& code)
{
    if (!isAdministrator(acting.code))
        return refused(OperatorOutcome::NotAdministrator);
    // The comparison ignores case, so no case variant of the administrator code can be deleted.
    if (isAdministratorRow(code))
        return refused(OperatorOutcome::AdministratorNotDeletable);
    return operatorWrite(
        db, {audit::OperatorDeleted, {}, {}, code}, [&](OperatorOutcome* outcome, QString* e) {
            return changedOneRow(db, QStringLiteral("delete from sys_yhxx where yonghdm=:yhdm"),
                                 {{QStringLiteral("yhdm"), code}}, outcome, e);
        });
}

PasswordChange checkPasswordChange(const QSqlDatabase& db, const QString& code,
                                   const QString& oldPassword, const QString& newPassword,
                                   const QString& confirmation)
{
    const auto row =
        sql::firstRow(db, QStringLiteral("select mim from sys_yhxx where yonghdm=:yhdm"),
                      {{QStringLiteral("yhdm"), code}});
    // Failed is a query error. An empty record means the operator row is gone.
    if (!row)
        return PasswordChange::Failed;
    if (row->isEmpty())
        return PasswordChange::OperatorMissing;
    // The old password is verified first, so a wrong old password is reported even when the new
    // one and its confirmation differ.
    if (!verifyPassword(row->value(0).toString(), oldPassword.trimmed()))
        return PasswordChange::WrongOldPassword;
    // The new password and its confirmation are compared untrimmed, unlike the old password.
    if (newPassword != confirmation)
        return PasswordChange::Mismatch;
    return PasswordChange::Changed;
}

static bool storePasswordRow(const QSqlDatabase& db, const QString& code,
                             const QString& newPassword, OperatorOutcome* outcome, QString* error)
{
    const QString hash = hashPassword(newPassword.trimmed());
    // A failed hash leaves the outcome unchanged, so operatorWrite reports DatabaseError with this
    // text.
    if (hash.isEmpty()) {
        if (error)
            *error = QStringLiteral("password hashing failed");
        return false;
    }
    return changedOneRow(db, QStringLiteral("update sys_yhxx set mim=:mm where yonghdm=:yhdm"),
                         {{QStringLiteral("mm"), hash}, {QStringLiteral("yhdm"), code}}, outcome,
                         error);
}

OperatorResult storePassword(const QSqlDatabase& db, const Operator& acting, const QString& code,
                             const QString& oldPassword, const QString& newPassword)
{
    // An empty acting code never counts as own, even against an empty target code.
    const bool own = !acting.code.isEmpty() && acting.code.trimmed() == code.trimmed();
    if (!own && !isAdministrator(acting.code))
        return refused(OperatorOutcome::OnlyOwnPassword);
    return operatorWrite(
        db, {audit::PasswordChanged, {}, {}, code}, [&](OperatorOutcome* outcome, QString* e) {
            // The administrator changing their own password is also held to the old one. Only a
            // change to another operator's password skips the check.
            if (own) {
                // Read in the write's transaction: the password that is being replaced.
                const auto row = sql::firstRow(
                    db, QStringLiteral("select mim from sys_yhxx where yonghdm=:yhdm"),
                    {{QStringLiteral("yhdm"), code}}, e);
                if (!row)
                    return false;
                // A missing row skips the check and falls through to the update, which then
                // reports NotFound.
                if (!row->isEmpty() &&
                    !verifyPassword(row->value(0).toString(), oldPassword.trimmed())) {
                    *outcome = OperatorOutcome::OldPasswordWrong;
                    return false;
                }
            }
            return storePasswordRow(db, code, newPassword, outcome, e);
        });
}

bool resetAdministrator(const QSqlDatabase& db, const QString& password, bool* recreated,
                        QString* error)
{
    // Hashing happens before the transaction, so a hashing failure opens none.
    const QString hash = hashPassword(password.trimmed());
    if (hash.isEmpty()) {
        if (error)
            *error = QStringLiteral("password hashing failed");
        return false;
    }
    // A copy of the handle on the same connection, so that transaction, commit and rollback can be
    // called on a non-const object.
    QSqlDatabase conn = db;
    if (!conn.transaction()) {
        if (error)
            *error = sql::reason(conn.lastError());
        return false;
    }
    // A row whose code differs from the administrator's only in letter case gets the exact
    // code back, since only the exact code is the administrator.
    const int changed = sql::rowsChanged(
        conn, QStringLiteral("update sys_yhxx set mim=:mm, yonghdm=:code where yonghdm=:yhdm"),
        {{QStringLiteral("mm"), hash},
         {QStringLiteral("code"), kAdministratorCode},
         {QStringLiteral("yhdm"), kAdministratorCode}},
        error);
    bool ok = changed >= 0;
    const bool found = changed > 0;
    // The insert runs only when the update matched no row. It sets both name and rights to the
    // same administrator text.
    if (ok && !found) {
        ok = sql::rowsChanged(conn,
                              QStringLiteral("insert into sys_yhxx (yonghdm, yonghmc, mim, quanx) "
                                             "values (:yhdm, :yhmc, :mm, :qx)"),
                              {{QStringLiteral("yhdm"), kAdministratorCode},
                               {QStringLiteral("yhmc"), QStringLiteral("系统管理员")},
                               {QStringLiteral("mm"), hash},
                               {QStringLiteral("qx"), QStringLiteral("系统管理员")}},
                              error) >= 0;
    }
    // A failure rolls back, so neither the new password nor a new row is kept.
    if (!ok) {
        conn.rollback();
        return false;
    }
    QString auditError;
    // The audit row is written on the same connection inside the transaction, so it commits or
    // rolls back together with the change.
    if (!writeAudit(conn,
                    {audit::PasswordChanged,
                     {},
                     {},
                     found ? QStringLiteral("ovantis-db reset-admin")
                           : QStringLiteral("ovantis-db reset-admin: 重建系统管理员")},
                    &auditError)) {
        if (error)
            *error = auditError;
        conn.rollback();
        return false;
    }
    // A failed commit is followed by a rollback, and *recreated is left untouched.
    if (!conn.commit()) {
        if (error)
            *error = sql::reason(conn.lastError());
        conn.rollback();
        return false;
    }
    // Set only on success.
    if (recreated)
        *recreated = !found;
    return true;
}

bool listOperators(const QSqlDatabase& db, QList<OperatorRow>* rows, QString* error)
{
    QSqlQuery q(db);
    if (!sql::exec(q,
                   QStringLiteral("select yonghdm, yonghmc, quanx from sys_yhxx order by yonghdm"),
                   {}, error))
        return false;
    // The list is cleared only after the query succeeds, so a failure leaves the caller's list as
    // it was.
    rows->clear();
    while (q.next())
        rows->append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return true;
}

std::optional<bool> isAdministratorPassword(const QSqlDatabase& db, const QString& password,
                                            QString* error)
{
    QSqlQuery q(db);
    if (!sql::exec(q, QStringLiteral("select yonghdm, mim from sys_yhxx where yonghdm=:yhdm"),
                   {{QStringLiteral("yhdm"), kAdministratorCode}}, error))
        return std::nullopt;
    // The loop re-checks the code exactly, so only a row equal to kAdministratorCode is verified,
    // whatever rows the where clause matched.
    while (q.next())
        if (q.value(0).toString() == kAdministratorCode &&
            verifyPassword(q.value(1).toString(), password.trimmed()))
            return true;
    // Both "no matching row" and "wrong password" give false; only a refused query gives nullopt.
    return false;
}

} // namespace ovantis
