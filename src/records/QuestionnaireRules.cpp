#include "QuestionnaireRules.h"

#include "PlausibleRanges.h"
#include "QuestionnaireCatalogue.h"

namespace ovantis::records {

void applyNewRowDefaults(const QString& table, QSqlRecord& row)
{
    const Section* sec = sectionOf(table);
    if (!sec)
        return;
    for (const QString& column : sec->tickBoxColumns())
        row.setValue(column, kNotTicked);
}

QVariant exerciseGrading(const QVariant& duanlfs, const QVariant& duanlcs, const QVariant& current)
{
    const QString type = duanlfs.isNull() ? QString() : duanlfs.toString();
    if (type.isEmpty())
        return QVariant(QMetaType::fromType<QString>());
    static const QString types[] = {
        QStringLiteral("散步,一般家务,乘车"), QStringLiteral("太极拳,上楼梯"),
        QStringLiteral("打网球,骑自行车"), QStringLiteral("打篮球,快跑")};
    static const QString frequencies[] = {QString::fromUtf16(u"\u22642次"), QStringLiteral("2-4次"),
                                          QStringLiteral("5-7次"),
                                          QString::fromUtf16(u"\u22657次")};
    static const QString fit = QStringLiteral("合适"), fair = QStringLiteral("一般"),
                         unfit = QStringLiteral("不合适");
    // rows: types; columns: frequencies
    static const QString verdicts[4][4] = {{unfit, fair, fair, fair},
                                           {unfit, fair, fit, fit},
                                           {unfit, fair, fit, fit},
                                           {unfit, fair, fair, fair}};
    const QString frequency = duanlcs.isNull() ? QString() : duanlcs.toString();
    for (int t = 0; t < 4; ++t) {
        if (types[t] != type)
            continue;
        for (int f = 0; f < 4; ++f)
            if (frequencies[f] == frequency)
                return verdicts[t][f];
    }
    return current;
}

QString firstFiveCharacters(double value)
{
    return QString::number(value, 'g', 15).left(5);
}

double cutToFiveCharacters(double value)
{
    return firstFiveCharacters(value).toDouble();
}

QVariant bodyMassIndex(const QVariant& sheng, const QVariant& tiz)
{
    if (sheng.isNull() || tiz.isNull() || !sheng.isValid() || !tiz.isValid())
        return {};
    bool okH = false, okW = false;
    const double h = sheng.toDouble(&okH);
    const double w = tiz.toDouble(&okW);
    if (!okH || !okW || h == 0.0)
        return {};
    return cutToFiveCharacters(w / (h * h));
}

QStringList missingRequired(const QHash<QString, QString>& texts)
{
    QStringList missing;
    for (const Question& q : sectionOf(QStringLiteral("qavo_tgjc"))->questions) {
        if (!q.required || numberFromText(texts.value(q.column)))
            continue;
        missing << q.column;
        if (q.column != QLatin1String("zongdgc"))
            break;
    }
    return missing;
}

} // namespace ovantis::records
