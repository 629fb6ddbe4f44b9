#include "Operators.h"

#include "AuditTrail.h"
#include "PasswordHash.h"
#include "Sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace ovantis {

bool isAdministrator(const QString& code)
{
    return code == kAdministratorCode;
}

QString operatorNameFor(const QSqlDatabase& db, const QString& typedCode)
{
    const auto row =
        sql::firstRow(db, QStringLiteral("select * from sys_yhxx\nwhere yonghdm=:yhdm"),
                      {{QStringLiteral("yhdm"), typedCode.left(12)}});
    return row ? row->value(QStringLiteral("yonghmc")).toString() : QString();
}

static bool storePasswordRow(const QSqlDatabase& db, const QString& code,
                             const QString& newPassword, QString* error);

// The password the operator has just proved, stored as its hash in place of the clear text.
static void rehashPassword(const QSqlDatabase& db, const QString& code, const QString& password)
{
    auditedWrite(
        db, {audit::PasswordChanged, {}, {}, code},
        [&](QString* e) { return storePasswordRow(db, code, password, e); }, nullptr);
}

LoginResult login(const QSqlDatabase& db, const QString& typedCode, const QString& typedPassword)
{
    LoginResult r;
    if (typedCode.isEmpty()) {
        r.outcome = LoginOutcome::EmptyCode;
        return r;
    }
    const auto row = sql::firstRow(
        db, QStringLiteral("select yonghdm, yonghmc, mim from sys_yhxx where yonghdm=:yhdm"),
        {{QStringLiteral("yhdm"), typedCode.trimmed()}}, &r.error);
    if (!row) {
        r.outcome = LoginOutcome::DatabaseError;
        return r;
    }
    if (row->isEmpty())
        return r;
    const QString code = row->value(0).toString();
    const QString name = row->value(1).toString();
    const QString stored = row->value(2).toString();
    const QString password = typedPassword.trimmed();
    if (!verifyPassword(stored, password))
        return r;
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
    return code.trimmed().compare(kAdministratorCode, Qt::CaseInsensitive) == 0;
}

// A write that must find its operator: "operator not found" when it changed nothing.
static bool changedOneRow(const QSqlDatabase& db, const QString& statement,
                          const sql::Params& params, QString* error)
{
    const int changed = sql::rowsChanged(db, statement, params, error);
    if (changed == 0 && error)
        *error = QStringLiteral("operator not found");
    return changed > 0;
}

static bool refuseUnlessAdministrator(const Operator& acting, QString* error)
{
    if (isAdministrator(acting.code))
        return false;
    if (error)
        *error = kOnlyAdministrator;
    return true;
}

static bool addOperatorRow(const QSqlDatabase& db, const Operator& acting, const QString& code,
                           const QString& name, const QString& password, QString* error)
{
    if (refuseUnlessAdministrator(acting, error))
        return false;
    if (password.trimmed().isEmpty()) {
        if (error)
            *error = kPasswordEmpty;
        return false;
    }
    const QString hash = hashPassword(password.trimmed());
    if (hash.isEmpty()) {
        if (error)
            *error = QStringLiteral("password hashing failed");
        return false;
    }
    return sql::rowsChanged(
               db,
               QStringLiteral("insert into sys_yhxx(yonghdm,yonghmc,mim) values(:yhdm,:yhmc,:mm)"),
               {{QStringLiteral("yhdm"), code},
                {QStringLiteral("yhmc"), name},
                {QStringLiteral("mm"), hash}},
               error) >= 0;
}

bool addOperator(const QSqlDatabase& db, const Operator& acting, const QString& code,
                 const QString& name, const QString& password, QString* error)
{
    return auditedWrite(
        db, {audit::OperatorAdded, {}, {}, code + QLatin1Char(' ') + name},
        [&](QString* e) { return addOperatorRow(db, acting, code, name, password, e); }, error);
}

static bool modifyOperatorRow(const QSqlDatabase& db, const Operator& acting,
                              const QString& oldCode, const QString& newCode,
                              const QString& newName, QString* error)
{
    if (refuseUnlessAdministrator(acting, error))
        return false;
    if (isAdministratorRow(oldCode) && newCode != kAdministratorCode) {
        if (error)
            *error = kAdministratorCodeFixed;
        return false;
    }
    return changedOneRow(
        db, QStringLiteral("update sys_yhxx set yonghdm=:yhdm, yonghmc=:yhmc where yonghdm=:old"),
        {{QStringLiteral("yhdm"), newCode},
         {QStringLiteral("yhmc"), newName},
         {QStringLiteral("old"), oldCode}},
        error);
}

bool modifyOperator(const QSqlDatabase& db, const Operator& acting, const QString& oldCode,
                    const QString& newCode, const QString& newName, QString* error)
{
    return auditedWrite(
        db,
        {audit::OperatorChanged,
         {},
         {},
         oldCode == newCode ? newCode + QLatin1Char(' ') + newName
                            : QStringLiteral("%1 → %2 %3").arg(oldCode, newCode, newName)},
        [&](QString* e) { return modifyOperatorRow(db, acting, oldCode, newCode, newName, e); },
        error);
}

static bool deleteOperatorRow(const QSqlDatabase& db, const Operator& acting, const QString& code,
                              QString* error)
{
    if (refuseUnlessAdministrator(acting, error))
        return false;
    if (isAdministratorRow(code)) {
        if (error)
            *error = kAdministratorNotDeletable;
        return false;
    }
    return changedOneRow(db, QStringLiteral("delete from sys_yhxx where yonghdm=:yhdm"),
                         {{QStringLiteral("yhdm"), code}}, error);
}

bool deleteOperator(const QSqlDatabase& db, const Operator& acting, const QString& code,
                    QString* error)
{
    return auditedWrite(
        db, {audit::OperatorDeleted, {}, {}, code},
        [&](QString* e) { return deleteOperatorRow(db, acting, code, e); }, error);
}

PasswordChange checkPasswordChange(const QSqlDatabase& db, const QString& code,
                                   const QString& oldPassword, const QString& newPassword,
                                   const QString& confirmation)
{
    const auto row =
        sql::firstRow(db, QStringLiteral("select mim from sys_yhxx where yonghdm=:yhdm"),
                      {{QStringLiteral("yhdm"), code}});
    if (!row)
        return PasswordChange::Failed;
    if (row->isEmpty())
        return PasswordChange::OperatorMissing;
    if (!verifyPassword(row->value(0).toString(), oldPassword.trimmed()))
        return PasswordChange::WrongOldPassword;
    if (newPassword != confirmation)
        return PasswordChange::Mismatch;
    return PasswordChange::Changed;
}

static bool storePasswordRow(const QSqlDatabase& db, const QString& code,
                             const QString& newPassword, QString* error)
{
    const QString hash = hashPassword(newPassword.trimmed());
    if (hash.isEmpty()) {
        if (error)
            *error = QStringLiteral("password hashing failed");
        return false;
    }
    return changedOneRow(db, QStringLiteral("update sys_yhxx set mim=:mm where yonghdm=:yhdm"),
                         {{QStringLiteral("mm"), hash}, {QStringLiteral("yhdm"), code}}, error);
}

bool storePassword(const QSqlDatabase& db, const Operator& acting, const QString& code,
                   const QString& oldPassword, const QString& newPassword, QString* error)
{
    const bool own = !acting.code.isEmpty() && acting.code.trimmed() == code.trimmed();
    if (!own && !isAdministrator(acting.code)) {
        if (error)
            *error = kOnlyOwnPassword;
        return false;
    }
    return auditedWrite(
        db, {audit::PasswordChanged, {}, {}, code},
        [&](QString* e) {
            if (own) {
                // Read in the write's transaction: the password that is being replaced.
                const auto row = sql::firstRow(
                    db, QStringLiteral("select mim from sys_yhxx where yonghdm=:yhdm"),
                    {{QStringLiteral("yhdm"), code}}, e);
                if (!row)
                    return false;
                if (!row->isEmpty() &&
                    !verifyPassword(row->value(0).toString(), oldPassword.trimmed())) {
                    if (e)
                        *e = kOldPasswordWrong;
                    return false;
                }
            }
            return storePasswordRow(db, code, newPassword, e);
        },
        error);
}

bool resetAdministrator(const QSqlDatabase& db, const QString& password, bool* recreated,
                        QString* error)
{
    const QString hash = hashPassword(password.trimmed());
    if (hash.isEmpty()) {
        if (error)
            *error = QStringLiteral("password hashing failed");
        return false;
    }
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
    if (!ok) {
        conn.rollback();
        return false;
    }
    QString auditError;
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
    if (!conn.commit()) {
        if (error)
            *error = sql::reason(conn.lastError());
        conn.rollback();
        return false;
    }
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
    while (q.next())
        if (q.value(0).toString() == kAdministratorCode &&
            verifyPassword(q.value(1).toString(), password.trimmed()))
            return true;
    return false;
}

} // namespace ovantis
