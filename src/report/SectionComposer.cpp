#include "SectionComposer.h"

#include "AnalysisSources.h"
#include "ReportData.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace ovantis::report {

namespace {

struct SectionFile
{
    const char* caption;
    const char* file;
};

// In the order the navigation tree lists the sections.
constexpr SectionFile kSectionFiles[] = {
    {"封面前言", "fpqy.xml"},   {"当前状况", "jkxx.xml"}, {"代谢紊乱", "dxwl.xml"},
    {"高血压", "gxy.xml"},      {"糖尿病", "tnb.xml"},    {"冠心病", "gxb.xml"},
    {"动脉粥样化", "dmzy.xml"}, {"脑卒中", "nzz.xml"},    {"膳食营养", "ssyy.xml"},
    {"运动分析", "yd.xml"},     {"评估建议", "wxys.xml"}, {"评估报告", "pgbg.xml"},
};

// Puts the stored cover into pic_fm, or hides it when nothing is stored. A stored picture that
// is no readable JPEG hides the object too and is reported as a warning.
bool placeCover(Report& report, const QString& connectionName, QString* error,
                QStringList* warnings)
{
    const QString object = QStringLiteral("pic_fm");
    if (!report.hasObject(object))
        return true;
    QSqlQuery q(QSqlDatabase::database(connectionName, false));
    if (!q.exec(QStringLiteral("select tup_id,beijtp from sys_bgfm"))) {
        if (error)
            *error = QStringLiteral("封面图片读取失败：%1").arg(q.lastError().text());
        return false;
    }
    const QVariant picture = q.next() ? q.value(1) : QVariant();
    const QByteArray bytes = picture.isNull() ? QByteArray() : picture.toByteArray();
    if (bytes.isEmpty()) {
        report.setObjectVisible(object, false);
        return true;
    }
    if (!report.setPictureJpeg(object, bytes)) {
        if (warnings)
            *warnings << QStringLiteral("封面图片不是可读的 JPEG 图片，封面不显示背景图片");
        report.setObjectVisible(object, false);
    }
    return true;
}

} // namespace

QString sectionTemplateFile(const QString& section)
{
    for (const SectionFile& s : kSectionFiles)
        if (section == QString::fromUtf8(s.caption))
            return QString::fromLatin1(s.file);
    return {};
}

bool composeSection(Report& report, ReportData& data, const QString& connectionName,
                    const QString& reportsDir, const QString& bh, qint64 qavoid,
                    const QString& section, QString* error, const ProgressCallback& progress,
                    QStringList* warnings)
{
    report.clear();
    const QString file = sectionTemplateFile(section);
    if (file.isEmpty())
        return true; // no such section: nothing is loaded
    if (!data.reopenSection(section, error))
        return false;
    const QString path = QDir(reportsDir).filePath(file);
    if (!QFileInfo::exists(path))
        return true; // a missing template leaves the report empty
    // The page frame shared by the sections is read first: the section pages name it.
    const QString framePath = QDir(reportsDir).filePath(QStringLiteral("frame.xml"));
    if (!report.loadFiles({framePath, path})) {
        if (error)
            *error = report.errorString();
        return false;
    }
    if (section == QStringLiteral("封面前言") || section == QStringLiteral("评估报告")) {
        if (!placeCover(report, connectionName, error, warnings))
            return false;
    }
    if (!data.LoadAssessment(bh, qavoid, error))
        return false;
    DataRegistry registry;
    if (!registerAnalysisSources(data, registry, error))
        return false;
    report.prepare(registry, progress);
    if (warnings)
        *warnings << report.warnings();
    return true;
}

ComposedSection composeSection(const QString& connectionName, const QString& reportsDir,
                               const QString& bh, qint64 qavoid, const QString& section,
                               const ProgressCallback& progress)
{
    ComposedSection out;
    ReportData data(connectionName);
    if (!data.LoadAssessment(bh, qavoid, &out.error))
        return out;
    auto report = std::make_unique<Report>();
    if (!composeSection(*report, data, connectionName, reportsDir, bh, qavoid, section, &out.error,
                        progress, &out.warnings))
        return out;
    out.report = std::move(report);
    return out;
}

} // namespace ovantis::report
