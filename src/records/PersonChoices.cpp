/*
 * Supplies a fixed list of thirteen occupation choices, built once on first call and returned by
 * reference, always in the same order.
 */
#include "PersonChoices.h"

namespace ovantis::records {

const QStringList& occupations()
{
    static const QStringList jobs{
        QStringLiteral("脑力劳动"), QStringLiteral("体力劳动"), QStringLiteral("公司职员"),
        QStringLiteral("机关干部"), QStringLiteral("教师"),     QStringLiteral("技术人员"),
        QStringLiteral("工人"),     QStringLiteral("农民"),     QStringLiteral("待业"),
        QStringLiteral("离退休"),   QStringLiteral("金融"),     QStringLiteral("医疗人员"),
        QStringLiteral("其它")};
    return jobs;
}

} // namespace ovantis::records
