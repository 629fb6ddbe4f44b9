#include "RecordNumberChange.h"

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
    if (!conn.transaction()) {
        if (error)
            *error = conn.lastError().text();
        return false;
    }
    for (const char* statement : statements) {
        QSqlQuery q(conn);
        q.prepare(QString::fromLatin1(statement));
        q.bindValue(QStringLiteral(":newbh"), newBh);
        q.bindValue(QStringLiteral(":bh"), oldBh);
        if (!q.exec()) {
            if (error)
                *error = q.lastError().text();
            conn.rollback();
            return false;
        }
    }
    if (!conn.commit()) {
        if (error)
            *error = conn.lastError().text();
        conn.rollback();
        return false;
    }
    return true;
}

} // namespace ovantis::records
