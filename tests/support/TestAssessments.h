/*
 * Builds assessment fixtures by inserting rows directly with Qt SQL instead of going through the
 * program's save path. insertRow turns a column-to-value map into one prepared insert.
 * addAssessment uses it to write the optional person row, then the qavo_id row, then each section
 * that has a value, stamping every row with the record number and each section row also with the
 * assessment number. manOf45 fills an Assessment with a complete sample for tests that need
 * realistic data.
 */
#pragma once
// Assessments written straight into a throwaway database: a person and one assessment with the
// section rows a test needs, and a realistic sample of them.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <optional>

namespace ovantis::test {

// Column names and placeholders are built in the same QVariantMap key order, so each :key lines up
// with its column. Keys are pasted into the SQL as they are and must be real column names.
// ASSERT_TRUE in a void helper only returns from this helper on failure; the caller keeps running
// unless it checks HasFatalFailure.
inline void insertRow(QSqlDatabase& db, const QString& table, const QVariantMap& values)
{
    QStringList columns, holders;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns << it.key();
        holders << QLatin1Char(':') + it.key();
    }
    QSqlQuery q(db);
    ASSERT_TRUE(
        q.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(table, columns.join(QLatin1Char(',')), holders.join(QLatin1Char(',')))))
        << q.lastError().text().toStdString();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    ASSERT_TRUE(q.exec()) << table.toStdString() << ": " << q.lastError().text().toStdString();
}

// bh goes into the bianh column of every row, qavoid into qavo_id of the id row and of every
// section row, and state into zhuangt.
struct Assessment
{
    QString bh;
    qint64 qavoid = 1;
    QString state = QStringLiteral("评估");
    QVariantMap person; // empty: the person exists already
    // A section without a value has no row.
    std::optional<QVariantMap> mqzk, ssyy, ydfs, shfs, tgjc;
};

inline void addAssessment(QSqlDatabase& db, const Assessment& a)
{
    // An empty person map writes no qavo_jbxx row, so the record number must already exist there;
    // any bianh inside the map is overwritten by bh.
    if (!a.person.isEmpty()) {
        QVariantMap p = a.person;
        p.insert(QStringLiteral("bianh"), a.bh);
        insertRow(db, QStringLiteral("qavo_jbxx"), p);
    }
    insertRow(db, QStringLiteral("qavo_id"),
              {{"qavo_id", a.qavoid}, {"bianh", a.bh}, {"zhuangt", a.state}});
    const std::pair<const char*, const std::optional<QVariantMap>*> sections[] = {
        {"qavo_mqzk", &a.mqzk},
        {"qavo_ssyy", &a.ssyy},
        {"qavo_ydfs", &a.ydfs},
        {"qavo_shfs", &a.shfs},
        {"qavo_tgjc", &a.tgjc}};
    for (const auto& [table, row] : sections) {
        if (!row->has_value())
            continue;
        // bianh and qavo_id are replaced by the assessment's own values, so a section map cannot
        // put its row under another number.
        QVariantMap r = **row;
        r.insert(QStringLiteral("bianh"), a.bh);
        r.insert(QStringLiteral("qavo_id"), a.qavoid);
        insertRow(db, QString::fromLatin1(table), r);
    }
}

// A man of 45 with grade 1 hypertension, raised lipids, a heavy smoker and drinker whose father
// had a stroke.
inline Assessment manOf45(const QString& bh = QStringLiteral("A001"), qint64 qavoid = 1)
{
    // By default this is record A001 with assessment 1. A second person needs a distinct bh. A
    // second assessment of the same person needs a distinct qavoid and an empty person map, so
    // that no second qavo_jbxx row is written.
    Assessment a;
    a.bh = bh;
    a.qavoid = qavoid;
    a.person = {{"xingm", "张三"}, {"xingb", "男"},  {"zunc", "先生"},
                {"nianl", 45},     {"zhiy", "干部"}, {"gongzdw", "某单位"}};
    a.mqzk = QVariantMap{{"guanxb", "0"},     {"erxtnb", "0"},     {"naocx", "0"},
                         {"gaoxy", "高血压"}, {"jiazs_nzz", "父"}, {"jiazs_2tnb", "0"}};
    a.ssyy = QVariantMap{{"zufsbl", "主食为辅"}, {"douzpsrl", "每天吃"}, {"meitsc", "≥400克"}};
    a.ydfs = QVariantMap{{"duanlfs", "太极拳,上楼梯"}, {"yundjg", "一般"}};
    a.shfs =
        QVariantMap{{"shifxy", "是"}, {"xiyzs", "20支以上"}, {"shifyj", "是"}, {"meirjl", "100"}};
    a.tgjc =
        QVariantMap{{"sheng", 1.72},   {"tiz", 80},         {"tizzs", 27.04}, {"yaow", 92},
                    {"shousy", 140},   {"shuzy", 90},       {"zongdgc", 6.2}, {"ganysz", 2.1},
                    {"gaomdzdb", 1.0}, {"dimdzdb", 3.5},    {"kongfxt", 5.8}, {"canhexsxt", 7.0},
                    {"xuens", "380"},  {"zhifg_bc", "轻度"}};
    return a;
}

} // namespace ovantis::test
