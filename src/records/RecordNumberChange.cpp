#include "RecordNumberChange.h"

#include "AuditTrail.h"
#include "Dialect.h"
#include "Sql.h"
#include "WriteTransaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace ovantis::records {

bool changeRecordNumber(const QSqlDatabase& db, const QString& oldBh, const QString& newBh,
                        QString* error)
{
    static const char* const statements[] = {
        "update qavo_mqzk set bianh=:newbh where bianh=:bh ",
        "update qavo_ssyy set bianh=:newbh where bianh=:bh ",
        "update qavo_ydfs set bianh=:newbh where bianh=:bh ",
        "update qavo_shfs set bianh=:newbh where bianh=:bh ",
        "update qavo_tgjc set bianh=:newbh where bianh=:bh ",
        "update qavo_id set bianh=:newbh where bianh=:bh ",
        "update qavo_jbxx set bianh=:newbh where bianh=:bh",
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
    if (!writeAudit(
            conn,
            {audit::RecordNumberChanged, newBh, {}, QStringLiteral("%1 → %2").arg(oldBh, newBh)},
            error))
        return false;
    return transaction.commit(error);
}

} // namespace ovantis::records
