#include "SectionComposition.h"

#include "CentreSettings.h"
#include "Report.h"
#include "ReportData.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace ovantis::gui {

namespace {

// The picture object of the cover: the stored cover fills it; without one it is hidden.
const QString kCoverObject = QStringLiteral("pic_fm");

bool hasCover(const QString& section)
{
    return section == QStringLiteral("封面前言") || section == QStringLiteral("评估报告");
}

} // namespace

QString sectionTemplateFile(const QString& section)
{
    static const QStringList files = {
        QStringLiteral("fpqy.xml"), QStringLiteral("jkxx.xml"), QStringLiteral("dxwl.xml"),
        QStringLiteral("gxy.xml"),  QStringLiteral("tnb.xml"),  QStringLiteral("gxb.xml"),
        QStringLiteral("dmzy.xml"), QStringLiteral("nzz.xml"),  QStringLiteral("ssyy.xml"),
        QStringLiteral("yd.xml"),   QStringLiteral("wxys.xml"), QStringLiteral("pgbg.xml")};
    const qsizetype i = ReportData::sectionNames().indexOf(section);
    return i >= 0 && i < files.size() ? files.at(i) : QString();
}

Composition composeSection(ReportData& reportData, report::Report& report,
                           report::DataRegistry& data, const QSqlDatabase& db,
                           const QString& section, const QString& bh, qint64 qavoid,
                           const QString& reportsFolder)
{
    Composition result;
    auto failed = [&](Composition::Outcome outcome, const QString& error) {
        result.outcome = outcome;
        result.error = error;
        return result;
    };
    report.clear();
    const QString file = sectionTemplateFile(section);
    if (!file.isEmpty()) {
        QString error;
        if (!reportData.reopenSection(section, &error))
            return failed(Composition::Outcome::Failed, error);
        const QString path = QDir(reportsFolder).filePath(file);
        if (QFileInfo::exists(path) && !report.loadFile(path))
            return failed(Composition::Outcome::TemplateError, report.errorString());
        if (hasCover(section) && report.hasObject(kCoverObject)) {
            const auto cover = report::loadCover(db, &error);
            if (!cover)
                return failed(Composition::Outcome::Failed, error);
            // A stored picture that is no readable JPEG leaves the cover without background,
            // like no picture at all.
            if (cover->isNull() || !report.setPictureJpeg(kCoverObject, *cover))
                report.setObjectVisible(kCoverObject, false);
        }
    }
    QString error;
    if (!reportData.LoadAssessment(bh, qavoid, &error))
        return failed(Composition::Outcome::Failed, error);
    const auto tables = reportData.reportDatasets(&error);
    if (!tables)
        return failed(Composition::Outcome::Failed, error);
    for (const ReportTable& t : *tables) {
        auto source = std::make_shared<report::DataSource>(t.name);
        source->setTable(t.fields, t.rows);
        data.add(source);
    }
    return result;
}

} // namespace ovantis::gui
