#pragma once
// Operators of sys_yhxx: the login check and the administrator's list of operators.
// Passwords are trimmed of surrounding blanks before they are hashed or verified.

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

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

// What became of a change to the operators. The refusals are decided by the rules here; the
// operator's text for each of them is refusalText(). NotFound: no row had the code (renamed or
// deleted meanwhile); DatabaseError: the database refused, with its reason.
enum class OperatorOutcome
{
    Done,
    NotAdministrator,          // only the administrator adds, modifies and deletes operators
    AdministratorNotDeletable, // the administrator row is never deleted
    AdministratorCodeFixed,    // the administrator row keeps its code
    PasswordEmpty,             // a new operator needs a password that is not blank
    OnlyOwnPassword,           // an operator changes no other operator's password
    OldPasswordWrong,          // the old password does not match the stored one
    NotFound,
    DatabaseError
};

struct OperatorResult
{
    OperatorOutcome outcome = OperatorOutcome::DatabaseError;
    QString error; // database error text for DatabaseError

    bool ok() const { return outcome == OperatorOutcome::Done; }
    explicit operator bool() const { return ok(); }
};

// An empty (or blank) password is refused for every new operator and a new administrator.
inline const QString kPasswordEmpty = QStringLiteral("密码不能为空!");
// The operator's text for a refusal; empty for Done, NotFound and DatabaseError, which the
// window that asked words in its own terms.
QString refusalText(OperatorOutcome outcome);

// The administrator's operations. `acting` is the operator who asks: anyone but the
// administrator is refused before the database is touched, so no window can bypass the rule.
OperatorResult addOperator(const QSqlDatabase& db, const Operator& acting, const QString& code,
                           const QString& name, const QString& password);
// The administrator row keeps its code (renaming it away would lock everybody out).
OperatorResult modifyOperator(const QSqlDatabase& db, const Operator& acting,
                              const QString& oldCode, const QString& newCode,
                              const QString& newName);
// NotFound (and nothing changed) when no row was deleted. The administrator row is never
// deleted.
OperatorResult deleteOperator(const QSqlDatabase& db, const Operator& acting, const QString& code);
// True when the code names the administrator row (codes compare without regard to case).
bool isAdministratorRow(const QString& code);

struct OperatorRow
{
    QString code;
    QString name;
    QString rights;
};
// Every operator by code. False with *error when the database refuses the query.
bool listOperators(const QSqlDatabase& db, QList<OperatorRow>* rows, QString* error);
// Whether password is the administrator's (only the row whose code is exactly the
// administrator's counts); nullopt with *error when the database refuses the query.
std::optional<bool> isAdministratorPassword(const QSqlDatabase& db, const QString& password,
                                            QString* error);

// For the tools that work with direct access to the database settings (ovantis-db), where
// nobody is logged in: gives the administrator a new password, recreating its row when it is
// missing. *recreated tells which happened.
bool resetAdministrator(const QSqlDatabase& db, const QString& password, bool* recreated,
                        QString* error);

enum class PasswordChange
{
    Changed,
    WrongOldPassword,
    Mismatch,
    OperatorMissing, // the row was renamed or deleted meanwhile
    Failed
};
// Verifies the old password before the new one and its confirmation are compared.
PasswordChange checkPasswordChange(const QSqlDatabase& db, const QString& code,
                                   const QString& oldPassword, const QString& newPassword,
                                   const QString& confirmation);
// Changes the password of the operator `code` on behalf of `acting`: an operator changes their
// own, with the old password (checked again here); the administrator changes anyone's, another
// operator's without the old one. Anyone else is refused before the database is touched.
OperatorResult storePassword(const QSqlDatabase& db, const Operator& acting, const QString& code,
                             const QString& oldPassword, const QString& newPassword);

} // namespace ovantis
