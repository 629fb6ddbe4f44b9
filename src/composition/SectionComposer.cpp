#include "SectionComposer.h"

#include "AnalysisSources.h"
#include "ReportData.h"
#include "Sql.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace ovantis::composition {

using namespace ovantis::report;

namespace {

// Puts the stored cover into pic_fm, or hides it when nothing is stored. A stored picture that
// is no readable JPEG hides the object too and is reported as a warning.
bool placeCover(Report& report, const QString& connectionName, QString* error,
                QStringList* warnings)
{
    const QString object = QStringLiteral("pic_fm");
    if (!report.hasObject(object))
        return true;
    QSqlQuery q(QSqlDatabase::database(connectionName, false));
    if (!sql::exec(q, QStringLiteral("select tup_id,beijtp from sys_bgfm"))) {
        if (error)
            *error = QStringLiteral("封面图片读取失败：%1").arg(sql::reason(q));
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
    const ReportSection* s = ReportData::section(section);
    return s ? s->templateFile : QString();
}

namespace {

QString xmlEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// The page that stands in the complete report for a section that could not be computed.
QByteArray failedSectionPage(int index, const QString& section, const QString& reason)
{
    const QString xml =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><report>"
            "<page name=\"Page_failed%3\" size=\"A4\" margins=\"10\" frame=\"std\">"
            "<text x=\"10\" y=\"36\" w=\"190\" h=\"9\" font=\"黑体\" size=\"24px\" "
            "bold=\"true\" color=\"#1b3a6b\">%1</text>"
            "<line x1=\"10\" y1=\"47\" x2=\"200\" y2=\"47\" width=\"0.5\" "
            "color=\"#1b3a6b\"/>"
            "<text x=\"10\" y=\"52\" w=\"190\" h=\"40\" size=\"12pt\" grow=\"true\">"
            "报告的“%1”部分未能生成，原因：%2\n\n请核对该评估的问卷答案，改正后重新生成报告。"
            "其余部分不受影响。</text></page></report>")
            .arg(xmlEscaped(section), xmlEscaped(reason))
            .arg(index);
    return xml.toUtf8();
}

// The reason a section cannot be composed: the failure of the first dataset it shows that
// could not be computed; empty when all could.
QString sectionFailure(const QString& section, const QMap<QString, QString>& failures)
{
    for (const QString& name : ReportData::sectionDatasets(section))
        if (failures.contains(name))
            return failures.value(name);
    return QString();
}

// reload: the assessment is read again after the section's datasets are reopened (it may have
// changed since the window loaded it); a caller that has just loaded it skips that.
bool compose(Report& report, ReportData& data, const QString& connectionName,
             const QString& reportsDir, const QString& bh, qint64 qavoid, const QString& section,
             QString* error, const ProgressCallback& progress, QStringList* warnings,
             QStringList* failedSections, bool reload)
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
    if (reload && !data.LoadAssessment(bh, qavoid, error))
        return false;
    QMap<QString, QString> failures;
    const QList<ReportTable> tables =
        data.reportDatasets(ReportData::sectionDatasets(section), &failures);

    // The page frame shared by the sections is read first: the section pages name it.
    const QString framePath = QDir(reportsDir).filePath(QStringLiteral("frame.xml"));
    const bool complete = section == ReportData::completeReport();
    if (!complete) {
        const QString why = sectionFailure(section, failures);
        if (!why.isEmpty()) {
            if (error)
                *error = QStringLiteral("“%1”未能生成：%2").arg(section, why);
            return false;
        }
    }
    if (!complete || failures.isEmpty()) {
        if (!report.loadFiles({framePath, path})) {
            if (error)
                *error = report.errorString();
            return false;
        }
    } else {
        // Section by section, a page naming the reason in place of each that failed.
        if (!report.loadFile(framePath)) {
            if (error)
                *error = report.errorString();
            return false;
        }
        int failedCount = 0;
        for (const ReportSection& part : ReportData::sections()) {
            if (!part.inCompleteReport)
                continue;
            const QString& s = part.caption;
            const QString why = sectionFailure(s, failures);
            const QString sectionPath = QDir(reportsDir).filePath(part.templateFile);
            const bool ok = why.isEmpty()
                                ? (!QFileInfo::exists(sectionPath) || report.loadFile(sectionPath))
                                : report.loadData(failedSectionPage(failedCount++, s, why),
                                                  QStringLiteral("failed.xml"), reportsDir);
            if (!ok) {
                if (error)
                    *error = report.errorString();
                return false;
            }
            if (!why.isEmpty() && failedSections)
                *failedSections << QStringLiteral("%1：%2").arg(s, why);
        }
    }
    if (const ReportSection* shown = ReportData::section(section); shown && shown->showsCover) {
        if (!placeCover(report, connectionName, error, warnings))
            return false;
    }
    DataRegistry registry;
    registerTables(tables, registry);
    report.prepare(registry, progress);
    if (warnings)
        *warnings << report.warnings();
    return true;
}

} // namespace

bool composeSection(Report& report, ReportData& data, const QString& connectionName,
                    const QString& reportsDir, const QString& bh, qint64 qavoid,
                    const QString& section, QString* error, const ProgressCallback& progress,
                    QStringList* warnings, QStringList* failedSections)
{
    return compose(report, data, connectionName, reportsDir, bh, qavoid, section, error, progress,
                   warnings, failedSections, true);
}

ComposedSection composeSection(const QString& connectionName, const QString& reportsDir,
                               const QString& bh, qint64 qavoid, const QString& section,
                               const ProgressCallback& progress)
{
    ComposedSection out;
    ReportData data(connectionName);
    if (!data.LoadAssessment(bh, qavoid, &out.error))
        return out;
    // the assessment was read just now: composing does not read it a second time
    auto report = std::make_unique<Report>();
    if (!compose(*report, data, connectionName, reportsDir, bh, qavoid, section, &out.error,
                 progress, &out.warnings, &out.failedSections, false))
        return out;
    out.report = std::move(report);
    return out;
}

} // namespace ovantis::composition
