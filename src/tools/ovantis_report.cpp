// ovantis-report: the analysis of one assessment for scripting, support and batch work.
//
//   ovantis-report [--settings FILE] --bianh N [--qavo-id K] [--section NAME] --json
//
// Connects as the program does (settings file, default inifile.ini beside this program),
// selects the assessment K of the person with record number N, or else the person's latest
// assessment whatever its state, loads it as the data analysis window does, reopens the
// datasets of the report section NAME (default "评估报告", the complete report) and prints the
// 18 report datasets as one JSON object: dataset name -> array of rows, each row an object of
// field name -> value.
//
// Exit status: 0 done, 1 the database or the analysis failed or the person has no such
// assessment (the reason on standard error), 2 wrong arguments.

#include "ReportData.h"
#include "Settings.h"
#include "TDM.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

using namespace ovantis;

static int usage()
{
    std::fprintf(stderr, "usage: ovantis-report [--settings FILE] --bianh N [--qavo-id K] "
                         "[--section NAME] --json\n");
    return 2;
}

static int fail(const QString& message)
{
    std::fprintf(stderr, "ovantis-report: %s\n", message.toUtf8().constData());
    return 1;
}

static QJsonValue jsonOf(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QJsonValue::Null;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QJsonValue(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonValue(v.toDouble());
    case QMetaType::Bool:
        return QJsonValue(v.toBool());
    case QMetaType::QDateTime:
        return QJsonValue(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    case QMetaType::QDate:
        return QJsonValue(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    default:
        return QJsonValue(v.toString());
    }
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString settingsPath = ConnectionSettings::defaultPath(app.applicationDirPath());
    QString bh, section = QStringLiteral("评估报告");
    std::optional<qint64> qavoid;
    bool json = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--settings") && hasValue) {
            settingsPath = QFileInfo(args.at(++i)).absoluteFilePath();
        } else if (a == QLatin1String("--bianh") && hasValue) {
            bh = args.at(++i).trimmed();
        } else if (a == QLatin1String("--qavo-id") && hasValue) {
            bool ok = false;
            qavoid = args.at(++i).trimmed().toLongLong(&ok);
            if (!ok)
                return usage();
        } else if (a == QLatin1String("--section") && hasValue) {
            section = args.at(++i);
        } else if (a == QLatin1String("--json")) {
            json = true;
        } else {
            return usage();
        }
    }
    if (bh.isEmpty() || !json)
        return usage();
    if (!ReportData::sectionNames().contains(section))
        return fail(QStringLiteral("unknown section \"%1\"; sections: %2")
                        .arg(section, ReportData::sectionNames().join(QStringLiteral(", "))));

    TDM dm(nullptr, QStringLiteral("ovantis-report"));
    QString error;
    if (!dm.open(ConnectionSettings::load(settingsPath), &error))
        return fail(QStringLiteral("cannot open the database: %1").arg(error));

    {
        QSqlQuery q(dm.ADOConn());
        if (qavoid) {
            q.prepare(
                QStringLiteral("select qavo_id from qavo_id where bianh=:bh and qavo_id=:qavoid"));
            q.bindValue(QStringLiteral(":qavoid"), *qavoid);
        } else {
            q.prepare(QStringLiteral(
                "select qavo_id from qavo_id where bianh=:bh order by qavo_id desc"));
        }
        q.bindValue(QStringLiteral(":bh"), bh);
        if (!q.exec())
            return fail(
                QStringLiteral("cannot read the assessments: %1").arg(q.lastError().text()));
        if (!q.next()) {
            if (qavoid)
                return fail(
                    QStringLiteral("record number %1 has no assessment %2").arg(bh).arg(*qavoid));
            return fail(QStringLiteral("record number %1 has no assessment").arg(bh));
        }
        qavoid = q.value(0).toLongLong();
    }

    ReportData data(dm);
    if (!data.LoadAssessment(bh, *qavoid, &error) || !data.reopenSection(section, &error))
        return fail(QStringLiteral("the analysis failed: %1").arg(error));
    const auto datasets = data.reportDatasets(&error);
    if (!datasets)
        return fail(QStringLiteral("the analysis failed: %1").arg(error));

    QJsonObject out;
    for (const ReportTable& t : *datasets) {
        QJsonArray rows;
        for (int r = 0; r < t.rowCount(); ++r) {
            QJsonObject row;
            for (int c = 0; c < t.fields.size(); ++c)
                row.insert(t.fields.at(c), jsonOf(t.value(r, t.fields.at(c))));
            rows.append(row);
        }
        out.insert(t.name, rows);
    }
    const QByteArray text = QJsonDocument(out).toJson(QJsonDocument::Indented);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
}
