#include "Operators.h"

#include "AuditTrail.h"
#include "PasswordHash.h"
#include "SqlScript.h"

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
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select * from sys_yhxx\nwhere yonghdm=:yhdm"));
    q.bindValue(QStringLiteral(":yhdm"), typedCode.left(12));
    if (q.exec() && q.next())
        return q.value(QStringLiteral("yonghmc")).toString();
    return {};
}

LoginResult login(const QSqlDatabase& db, const QString& typedCode, const QString& typedPassword)
{
    LoginResult r;
    if (typedCode.isEmpty()) {
        r.outcome = LoginOutcome::EmptyCode;
        return r;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select yonghdm, yonghmc, mim from sys_yhxx where yonghdm=:yhdm"));
    q.bindValue(QStringLiteral(":yhdm"), typedCode.trimmed());
    if (!q.exec()) {
        r.outcome = LoginOutcome::DatabaseError;
        r.error = q.lastError().text();
        return r;
    }
    if (!q.next())
        return r;
    const QString code = q.value(0).toString();
    const QString name = q.value(1).toString();
    const QString stored = q.value(2).toString();
    const QString password = typedPassword.trimmed();
    if (!verifyPassword(stored, password))
        return r;
    if (!isPasswordHash(stored)) {
        // Old databases keep passwords in clear text: replace it by its hash now.
        storePassword(db, code, password, nullptr);
    }
    r.outcome = LoginOutcome::Accepted;
    r.op = {code, name};
    return r;
}

bool isAdministratorRow(const QString& code)
{
    return code.trimmed().compare(kAdministratorCode, Qt::CaseInsensitive) == 0;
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
    const QString hash = hashPassword(password.trimmed());
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into sys_yhxx(yonghdm,yonghmc,mim) values(:yhdm,:yhmc,:mm)"));
    q.bindValue(QStringLiteral(":yhdm"), code);
    q.bindValue(QStringLiteral(":yhmc"), name);
    q.bindValue(QStringLiteral(":mm"), hash);
    if (hash.isEmpty() || !q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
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
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("update sys_yhxx set yonghdm=:yhdm, yonghmc=:yhmc where yonghdm=:old"));
    q.bindValue(QStringLiteral(":yhdm"), newCode);
    q.bindValue(QStringLiteral(":yhmc"), newName);
    q.bindValue(QStringLiteral(":old"), oldCode);
    return execChangingRows(q, QStringLiteral("operator not found"), error);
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
    QSqlQuery q(db);
    q.prepare(QStringLiteral("delete from sys_yhxx where yonghdm=:yhdm"));
    q.bindValue(QStringLiteral(":yhdm"), code);
    return execChangingRows(q, QStringLiteral("operator not found"), error);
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
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select mim from sys_yhxx where yonghdm=:yhdm"));
    q.bindValue(QStringLiteral(":yhdm"), code);
    if (!q.exec())
        return PasswordChange::Failed;
    if (!q.next())
        return PasswordChange::OperatorMissing;
    if (!verifyPassword(q.value(0).toString(), oldPassword.trimmed()))
        return PasswordChange::WrongOldPassword;
    if (newPassword != confirmation)
        return PasswordChange::Mismatch;
    return PasswordChange::Changed;
}

static bool storePasswordRow(const QSqlDatabase& db, const QString& code,
                             const QString& newPassword, QString* error)
{
    const QString hash = hashPassword(newPassword.trimmed());
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update sys_yhxx set mim=:mm where yonghdm=:yhdm"));
    q.bindValue(QStringLiteral(":mm"), hash);
    q.bindValue(QStringLiteral(":yhdm"), code);
    if (hash.isEmpty() || !q.exec() || q.numRowsAffected() < 1) {
        if (error)
            *error =
                hash.isEmpty() ? QStringLiteral("password hashing failed") : q.lastError().text();
        return false;
    }
    return true;
}

bool storePassword(const QSqlDatabase& db, const QString& code, const QString& newPassword,
                   QString* error)
{
    return auditedWrite(
        db, {audit::PasswordChanged, {}, {}, code},
        [&](QString* e) { return storePasswordRow(db, code, newPassword, e); }, error);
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
            *error = conn.lastError().text();
        return false;
    }
    QSqlQuery q(conn);
    // A row whose code differs from the administrator's only in letter case gets the exact
    // code back, since only the exact code is the administrator.
    q.prepare(QStringLiteral("update sys_yhxx set mim=:mm, yonghdm=:code where yonghdm=:yhdm"));
    q.bindValue(QStringLiteral(":mm"), hash);
    q.bindValue(QStringLiteral(":code"), kAdministratorCode);
    q.bindValue(QStringLiteral(":yhdm"), kAdministratorCode);
    bool ok = q.exec();
    const bool found = ok && q.numRowsAffected() > 0;
    if (ok && !found) {
        q.prepare(QStringLiteral("insert into sys_yhxx (yonghdm, yonghmc, mim, quanx) "
                                 "values (:yhdm, :yhmc, :mm, :qx)"));
        q.bindValue(QStringLiteral(":yhdm"), kAdministratorCode);
        q.bindValue(QStringLiteral(":yhmc"), QStringLiteral("系统管理员"));
        q.bindValue(QStringLiteral(":mm"), hash);
        q.bindValue(QStringLiteral(":qx"), QStringLiteral("系统管理员"));
        ok = q.exec();
    }
    if (!ok) {
        if (error)
            *error = q.lastError().text();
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
            *error = conn.lastError().text();
        conn.rollback();
        return false;
    }
    if (recreated)
        *recreated = !found;
    return true;
}

} // namespace ovantis
