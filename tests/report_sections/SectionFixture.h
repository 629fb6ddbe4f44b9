/*
 * Provides two inline helpers for the section tests. fullAssessment only builds an Assessment
 * value, and the caller must still store it. nameCentre writes straight to the database it is
 * given, so it needs an open connection whose schema already has qavo_pgzx.
 */
#pragma once
// A realistic assessment for the report section tests: a man of 45 with every questionnaire
// section answered, and the centre named, written through the real schema.

#include "TestAssessments.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace ovantis::test {

// With the defaults it builds person A001 with visit 1. Passing another bh or qavoid gives the
// same answers under that number, so several people or visits can share one answer set.
inline Assessment fullAssessment(const QString& bh = QStringLiteral("A001"),
                                 const QString& name = QStringLiteral("张三"), qint64 qavoid = 1)
{
    Assessment a = manOf45(bh, qavoid);
    a.person.insert(QStringLiteral("xingm"), name);
    a.person.insert(QStringLiteral("lurrq"), QStringLiteral("2026-03-05 09:30:00"));
    // Diet and exercise answers are stored as the displayed strings, range texts included, not as
    // codes.
    a.ssyy =
        QVariantMap{{"zufsbl", "主食为辅"},    {"douzpsrl", "偶尔吃"}, {"naizpsrl", "不吃"},
                    {"meitsc", "100-200克"},   {"meitsg", "≤100克"},   {"meitjd", "2个"},
                    {"meitzyr", "200-350克"},  {"meityxb", "<50克"},   {"meitjye", "200-500克"},
                    {"meitgr", "≤50克"},       {"meitjl", "不吃"},     {"meitbj", "100-250克"},
                    {"meitgj", "≤100克"},      {"meitzwy", ">50克"},   {"meitsy", "6-12克"},
                    {"meitjcfp", "偶尔吃早餐"}};
    a.ydfs = QVariantMap{{"meizgzts", "5"},     {"chuxfs", "乘车或驾车"},
                         {"zuozsj", "4-6小时"}, {"duanlfs", "散步,一般家务,乘车"},
                         {"duanlcs", "≤2次"},   {"duanlsj", "5-15分钟"}};
    return a;
}

inline void nameCentre(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    // The update has no where clause, so every row of qavo_pgzx gets these values. If it fails,
    // ASSERT_TRUE ends only this helper.
    ASSERT_TRUE(q.exec(QStringLiteral(
        "update qavo_pgzx set danwmc='北京健康评估中心', dizl='北京市海淀区学院路38号', "
        "beiz='咨询电话 010-62345678'")));
}

} // namespace ovantis::test
