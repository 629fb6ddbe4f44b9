#pragma once
// The demo report of the tests (fixtures/demo): a cover with a full-page background picture
// given as JPEG bytes, and a page with the page frame, a table and two charts, over in-memory
// data sources.

#include "Jpeg.h"
#include "ReportTestSupport.h"

#include <QLinearGradient>
#include <QPainter>

namespace ovantis::test {

// A cover picture of roughly 150 dpi, as staff would scan one.
inline QByteArray demoCoverJpeg()
{
    QImage image(1240, 1754, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, image.height());
    g.setColorAt(0, QColor(0xd8, 0xe8, 0xf6));
    g.setColorAt(1, QColor(0x5a, 0x8f, 0xc6));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 90));
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPointF(200 + i * 180, 1400 - i * 60), 260 - i * 20, 260 - i * 20);
    p.end();
    return report::encodeJpeg(image, 85);
}

inline void fillDemoData(report::DataRegistry& registry)
{
    using report::DataSource;
    auto add = [&](const QString& name, const QList<DataSource::Row>& rows) {
        auto s = std::make_shared<DataSource>(name);
        s->setRows(rows);
        registry.add(s);
    };
    add(QStringLiteral("frxDB_jbxx"), {{{"bianh", QStringLiteral("A0007")},
                                        {"xingm", QStringLiteral("欧阳文方")},
                                        {"xingb", QStringLiteral("女")},
                                        {"zunc", QStringLiteral("女士")},
                                        {"nianl", 52},
                                        {"gongzdw", QStringLiteral("月湖区人民医院")},
                                        {"lrrq", QStringLiteral("2026-12-15")}}});
    add(QStringLiteral("frxDB_dw"), {{{"danwmc", QStringLiteral("方圆健康管理中心")},
                                      {"dizl", QStringLiteral("人民路18号力行大厦")},
                                      {"beiz", QStringLiteral("本报告仅供参考")}}});
    add(QStringLiteral("frxDB_jbxx_tgjc"), {{{"tizzs", 24.36}, {"shousy", 135}, {"shuzy", 85}}});
    QList<DataSource::Row> grades;
    const QList<QPair<QString, double>> g{
        {QStringLiteral("理想血压"), 12}, {QStringLiteral("正常血压"), 30},
        {QStringLiteral("正常高值"), 22}, {QStringLiteral("1级高血压"), 18},
        {QStringLiteral("2级高血压"), 9}, {QStringLiteral("3级高血压"), 4},
        {QStringLiteral("单纯收缩期"), 5}};
    for (const auto& [name, value] : g)
        grades.append({{"gxyjb", name}, {"gxy1", value}});
    add(QStringLiteral("frxDB_gxyjb"), grades);
    QList<DataSource::Row> diet;
    const QList<QPair<QString, double>> d{
        {QStringLiteral("谷类"), 4},   {QStringLiteral("蔬菜"), 2.5}, {QStringLiteral("水果"), 3},
        {QStringLiteral("肉蛋"), 4.5}, {QStringLiteral("奶豆"), 1.5}, {QStringLiteral("油脂"), 5}};
    for (const auto& [name, value] : d)
        diet.append({{"mingc", name}, {"zhis", value}});
    add(QStringLiteral("frxDB_ssyytb"), diet);
}

} // namespace ovantis::test
