#pragma once
// Operators of sys_yhxx: the login check and the administrator's list of operators.
// Passwords are trimmed of surrounding blanks before they are hashed or verified.

#include <QSqlDatabase>
#include <QString>

namespace ovantis {

struct Operator
{
    QString code; // yonghdm, as stored
    QString name; // yonghmc
};

// The administrator is the operator whose code is exactly "adminis".
inline const QString kAdministratorCode = QStringLiteral("adminis");
bool isAdministrator(const QString& code);

enum class LoginOutcome
{
    Accepted,
    EmptyCode,
    BadCredentials,
    DatabaseError
};

struct LoginResult
{
    LoginOutcome outcome = LoginOutcome::BadCredentials;
    Operator op;
    QString error; // database error text for DatabaseError
};

// Name shown in the login window for the code exactly as typed; empty when there is no row.
QString operatorNameFor(const QSqlDatabase& db, const QString& typedCode);

// Checks code and password. The code is looked up trimmed; a clear-text password that matches
// is replaced by its hash in the same step.
LoginResult login(const QSqlDatabase& db, const QString& typedCode, const QString& typedPassword);

// The administrator's operations. Each returns false and fills *error when the database refuses.
bool addOperator(const QSqlDatabase& db, const QString& code, const QString& name,
                 const QString& password, QString* error);
bool modifyOperator(const QSqlDatabase& db, const QString& oldCode, const QString& newCode,
                    const QString& newName, QString* error);
// Fails (and changes nothing) when no row was deleted.
bool deleteOperator(const QSqlDatabase& db, const QString& code, QString* error);

enum class PasswordChange
{
    Changed,
    WrongOldPassword,
    Mismatch,
    Failed
};
// Verifies the old password before the new one and its confirmation are compared.
PasswordChange checkPasswordChange(const QSqlDatabase& db, const QString& code,
                                   const QString& oldPassword, const QString& newPassword,
                                   const QString& confirmation);
bool storePassword(const QSqlDatabase& db, const QString& code, const QString& newPassword,
                   QString* error);

} // namespace ovantis
