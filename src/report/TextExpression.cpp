#include "TextExpression.h"

#include <QDateTime>
#include <QLocale>
#include <QVariant>

#include <cmath>

namespace ovantis::report {

namespace {

bool isNumberPattern(const QString& format)
{
    if (format.isEmpty())
        return false;
    for (QChar c : format) {
        if (c != u'0' && c != u'#' && c != u',' && c != u'.' && c != u'%')
            return false;
    }
    return true;
}

QString formatNumber(double v, const QString& pattern)
{
    const bool percent = pattern.endsWith(u'%');
    QString p = percent ? pattern.chopped(1) : pattern;
    if (percent)
        v *= 100.0;
    const qsizetype dot = p.indexOf(u'.');
    const QString intPart = dot < 0 ? p : p.left(dot);
    const QString fracPart = dot < 0 ? QString() : p.mid(dot + 1);
    const int minDecimals = int(fracPart.count(u'0'));
    const int maxDecimals = int(fracPart.count(u'0') + fracPart.count(u'#'));
    const bool grouping = intPart.contains(u',');

    // A decimal half stored in binary (5.255 as 5.25499...) rounds away from zero.
    QString s = QString::number(v * (1 + 1e-12), 'f', maxDecimals);
    if (maxDecimals > minDecimals) {
        // drop optional trailing zeros
        qsizetype keep = s.size();
        int dropped = 0;
        while (dropped < maxDecimals - minDecimals && keep > 0 && s.at(keep - 1) == u'0') {
            --keep;
            ++dropped;
        }
        s.truncate(keep);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    if (grouping) {
        const bool negative = s.startsWith(u'-');
        if (negative)
            s.remove(0, 1);
        qsizetype end = s.indexOf(u'.');
        if (end < 0)
            end = s.size();
        for (qsizetype i = end - 3; i > 0; i -= 3)
            s.insert(i, u',');
        if (negative)
            s.prepend(u'-');
    }
    if (s.startsWith(u'-') && s.count(u'0') + s.count(u'.') + s.count(u',') == s.size() - 1)
        s.remove(0, 1); // no "-0.0"

    return percent ? s + u'%' : s;
}

} // namespace

bool TextExpression::parse(const QString& text, QString* error, int* column)
{
    m_pieces.clear();
    QString literal;
    auto flushLiteral = [&] {
        if (!literal.isEmpty()) {
            m_pieces.append(TextPiece{TextPiece::Kind::Literal, literal, {}, {}, {}});
            literal.clear();
        }
    };
    auto fail = [&](const QString& message, qsizetype at) {
        m_pieces.clear();
        if (error)
            *error = message;
        if (column)
            *column = int(at);
        return false;
    };

    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c != u'[') {
            literal += c;
            ++i;
            continue;
        }
        if (i + 1 < n && text.at(i + 1) == u'[') {
            literal += u'[';
            i += 2;
            continue;
        }
        const qsizetype start = i;
        const qsizetype close = text.indexOf(u']', i + 1);
        if (close < 0)
            return fail(QStringLiteral("表达式缺少 ]"), start);
        const QString inner = text.mid(i + 1, close - i - 1).trimmed();
        i = close + 1;
        if (inner.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0) {
            flushLiteral();
            m_pieces.append(TextPiece{TextPiece::Kind::PageNumber, {}, {}, {}, {}});
            continue;
        }
        if (inner.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0) {
            flushLiteral();
            m_pieces.append(TextPiece{TextPiece::Kind::TotalPages, {}, {}, {}, {}});
            continue;
        }
        // dataset."field" with an optional :format
        const qsizetype q1 = inner.indexOf(u'"');
        if (q1 < 0)
            return fail(QStringLiteral("无法识别的表达式 [%1]，应为 [数据集.\"字段\"]").arg(inner),
                        start);
        const qsizetype q2 = inner.indexOf(u'"', q1 + 1);
        if (q2 < 0)
            return fail(QStringLiteral("表达式 [%1] 的字段名缺少结束引号").arg(inner), start);
        QString dataset = inner.left(q1).trimmed();
        if (!dataset.endsWith(u'.'))
            return fail(QStringLiteral("表达式 [%1] 中数据集与字段之间缺少 .").arg(inner), start);
        dataset.chop(1);
        dataset = dataset.trimmed();
        const QString field = inner.mid(q1 + 1, q2 - q1 - 1);
        if (dataset.isEmpty() || field.isEmpty())
            return fail(QStringLiteral("表达式 [%1] 缺少数据集或字段名").arg(inner), start);
        for (QChar d : dataset) {
            if (!(d.isLetterOrNumber() || d == u'_'))
                return fail(QStringLiteral("数据集名 %1 含有非法字符").arg(dataset), start);
        }
        const QString rest = inner.mid(q2 + 1).trimmed();
        QString format;
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return fail(QStringLiteral("表达式 [%1] 的字段后只能跟 :格式").arg(inner), start);
            format = rest.mid(1).trimmed();
            if (format.isEmpty())
                return fail(QStringLiteral("表达式 [%1] 的格式为空").arg(inner), start);
        }
        flushLiteral();
        m_pieces.append(TextPiece{TextPiece::Kind::Field, {}, dataset, field, format});
    }
    flushLiteral();
    return true;
}

bool TextExpression::usesPageVariables() const
{
    for (const TextPiece& p : m_pieces) {
        if (p.kind == TextPiece::Kind::PageNumber || p.kind == TextPiece::Kind::TotalPages)
            return true;
    }
    return false;
}

QString formatValue(const QVariant& value, const QString& format)
{
    if (!value.isValid() || value.isNull())
        return QString();
    const int type = value.typeId();
    if (format.isEmpty()) {
        switch (type) {
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = value.toDouble();
            return std::isfinite(d) ? QString::number(d, 'g', 15) : QString();
        }
        case QMetaType::QDateTime:
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        case QMetaType::QDate:
            return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        case QMetaType::QByteArray:
            return QString(); // pictures and other binary columns have no text
        default:
            return value.toString();
        }
    }
    if (isNumberPattern(format)) {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok || !std::isfinite(d) || type == QMetaType::QDate || type == QMetaType::QDateTime)
            return value.toString();
        return formatNumber(d, format);
    }
    // a date pattern
    QDateTime dt;
    if (type == QMetaType::QDateTime)
        dt = value.toDateTime();
    else if (type == QMetaType::QDate)
        dt = value.toDate().startOfDay();
    else if (type == QMetaType::QString) {
        const QString s = value.toString().trimmed();
        dt = QDateTime::fromString(s, Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
            if (d.isValid())
                dt = d.startOfDay();
        }
    }
    if (!dt.isValid())
        return value.toString();
    return dt.toString(format);
}

} // namespace ovantis::report
