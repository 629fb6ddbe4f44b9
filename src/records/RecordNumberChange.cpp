#include "RecordNumberChange.h"

#include "AuditTrail.h"
#include "Dialect.h"
#include "Persons.h"
#include "PhotoFiles.h"
#include "Sql.h"
#include "WriteTransaction.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace ovantis::records {

namespace {

// The photo's move: its stored name `from` becomes `to`; nothing moves when `to` is empty.
struct PhotoMove
{
    QString from;
    QString to;
};

// The extension of a stored photo name: what follows "<old number>." in a name built from the
// number, otherwise the name's last suffix.
QString storedSuffix(const QString& stored, const QString& oldBh)
{
    if (stored.compare(oldBh, Qt::CaseInsensitive) == 0)
        return {};
    if (stored.startsWith(oldBh + QLatin1Char('.'), Qt::CaseInsensitive))
        return stored.mid(oldBh.size() + 1);
    return QFileInfo(stored).suffix();
}

// Decides where the person's photo goes. No photo, a name that reaches outside the folder, or
// a name that another person's row names too (an older version left such pairs behind, and
// the file then belongs to neither alone) moves nothing. False when the photo stops the change:
// the new name cannot be a file name, or it is another person's photo; *problem then holds the
// operator's message.
bool planPhotoMove(const QSqlDatabase& conn, const QString& oldBh, const QString& newBh,
                   PhotoMove* move, QString* error, QString* problem)
{
    const std::optional<QSqlRecord> row =
        sql::firstRow(conn, QStringLiteral("select zhaop from qavo_jbxx where bianh=:bh"),
                      {{QStringLiteral("bh"), oldBh}}, error);
    if (!row)
        return false;
    const QString stored = row->isEmpty() ? QString() : row->value(0).toString().trimmed();
    if (stored.isEmpty() || !isPlainPhotoFileName(stored))
        return true;
    const std::optional<QString> sharer = photoOwner(conn, stored, oldBh, error);
    if (!sharer)
        return false;
    if (!sharer->isEmpty())
        return true;
    const QString target = photoFileName(newBh, storedSuffix(stored, oldBh), problem);
    if (target.isEmpty())
        return false;
    // A change of letter case only keeps the file: the names compare alike everywhere.
    if (target.compare(stored, Qt::CaseInsensitive) == 0)
        return true;
    const std::optional<QString> owner = photoOwner(conn, target, oldBh, error);
    if (!owner)
        return false;
    if (!owner->isEmpty()) {
        *problem = photoTakenMessage(target, *owner);
        return false;
    }
    *move = {stored, target};
    return true;
}

} // namespace

bool changeRecordNumber(const QSqlDatabase& db, const QString& oldBh, const QString& newBh,
                        QString* error, QString* photoProblem)
{
    static const char* const statements[] = {
        "update qavo_mqzk set bianh=:newbh where bianh=:bh ",
        "update qavo_ssyy set bianh=:newbh where bianh=:bh ",
        "update qavo_ydfs set bianh=:newbh where bianh=:bh ",
        "update qavo_shfs set bianh=:newbh where bianh=:bh ",
        "update qavo_tgjc set bianh=:newbh where bianh=:bh ",
        "update qavo_id set bianh=:newbh where bianh=:bh ",
        "update qavo_pgjg set bianh=:newbh where bianh=:bh ",
        "update qavo_jbxx set bianh=:newbh where bianh=:bh",
    };
    QString problem;
    auto photoFailure = [&] {
        if (error)
            *error = problem;
        if (photoProblem)
            *photoProblem = problem;
        return false;
    };
    QSqlDatabase conn = db;
    WriteTransaction transaction(conn);
    if (!transaction.begin(error))
        return false;
    {
        // Lock the person first: a save of an assessment on another workstation either
        // finishes before the move (and its rows move too) or finds the number gone.
        QSqlQuery q(conn);
        q.prepare(dialect::lockPerson(engineOf(conn)));
        q.bindValue(QStringLiteral(":bh"), oldBh);
        if (!sql::exec(q)) {
            if (error)
                *error = sql::reason(q);
            return false;
        }
        if (!q.next()) {
            if (error)
                *error = QStringLiteral("no person with record number %1").arg(oldBh);
            return false;
        }
    }
    PhotoMove photo;
    if (!planPhotoMove(conn, oldBh, newBh, &photo, error, &problem))
        return problem.isEmpty() ? false : photoFailure();
    for (const char* statement : statements) {
        QSqlQuery q(conn);
        q.prepare(QString::fromLatin1(statement));
        q.bindValue(QStringLiteral(":newbh"), newBh);
        q.bindValue(QStringLiteral(":bh"), oldBh);
        if (!sql::exec(q)) {
            if (error)
                *error = sql::reason(q);
            return false;
        }
    }
    if (!photo.to.isEmpty() &&
        sql::rowsChanged(conn, QStringLiteral("update qavo_jbxx set zhaop=:zp where bianh=:bh"),
                         {{QStringLiteral("zp"), photo.to}, {QStringLiteral("bh"), newBh}},
                         error) != 1)
        return false;
    if (!writeAudit(
            conn,
            {audit::RecordNumberChanged, newBh, {}, QStringLiteral("%1 → %2").arg(oldBh, newBh)},
            error))
        return false;
    // The file last, just before the commit: a rename that fails leaves the rows to roll back.
    bool fileRenamed = false;
    if (!photo.to.isEmpty()) {
        const QFileInfo source(photoPath(photo.from));
        if (source.exists() || source.isSymLink()) {
            if (!renamePhotoFile(photo.from, photo.to, &problem))
                return photoFailure();
            fileRenamed = true;
        } else if (const QFileInfo target(photoPath(photo.to));
                   target.exists() || target.isSymLink()) {
            // The photo's file is missing, and the name it would get holds a file of unknown
            // origin: the person must not show it as their photo.
            problem = QStringLiteral("照片文件%1已存在!").arg(photo.to);
            return photoFailure();
        }
    }
    if (transaction.commit(error))
        return true;
    if (fileRenamed) {
        QString back;
        if (!renamePhotoFile(photo.to, photo.from, &back)) {
            problem = QStringLiteral("照片文件已改名为%1,未能改回%2!\n%3")
                          .arg(photo.to, photo.from, back);
            if (photoProblem)
                *photoProblem = problem;
        }
    }
    return false;
}

} // namespace ovantis::records
