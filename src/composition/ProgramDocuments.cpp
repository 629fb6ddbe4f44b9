#include "ProgramDocuments.h"

#include "QuestionnaireCatalogue.h"
#include "Report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace ovantis::composition {

using namespace ovantis::report;

using records::AnswerKind;
using records::Question;
using records::Section;

namespace {

const QString kBox = QStringLiteral("□");
const QString kLine = QStringLiteral("__________");

QString ticks(const QStringList& answers)
{
    QStringList out;
    for (const QString& a : answers)
        out << kBox + a;
    return out.join(QStringLiteral("    "));
}

QString chineseNumber(int n)
{
    static const QStringList numbers{QStringLiteral("一"), QStringLiteral("二"),
                                     QStringLiteral("三"), QStringLiteral("四"),
                                     QStringLiteral("五"), QStringLiteral("六")};
    return n >= 1 && n <= numbers.size() ? numbers.at(n - 1) : QString::number(n);
}

// One printed row per question; tick boxes of one group (or behind one lead caption) share a
// row, and a group's caption is printed as a row of its own before its questions.
QList<DataSource::Row> sectionRows(const Section& sec)
{
    QList<DataSource::Row> rows;
    QString group;
    DataSource::Row* tickRow = nullptr;
    QString tickKey;
    for (const Question& q : sec.questions) {
        if (q.readOnly)
            continue; // computed by the program (body-mass index)
        if (q.group != group) {
            group = q.group;
            tickRow = nullptr;
            if (!group.isEmpty() && group != q.caption)
                rows.append(
                    {{QStringLiteral("wenti"), group}, {QStringLiteral("daan"), QString()}});
        }
        switch (q.kind) {
        case AnswerKind::TickBox: {
            const QString key = q.lead.isEmpty() ? group : q.lead;
            if (!q.lead.isEmpty() || !tickRow || tickKey != key) {
                rows.append({{QStringLiteral("wenti"), q.lead.isEmpty() ? QString() : q.lead},
                             {QStringLiteral("daan"), QString()}});
                tickRow = &rows.last();
                tickKey = key;
            }
            QString answers = (*tickRow)[QStringLiteral("daan")].toString();
            if (!answers.isEmpty())
                answers += QStringLiteral("    ");
            (*tickRow)[QStringLiteral("daan")] = answers + kBox + q.caption;
            continue;
        }
        case AnswerKind::ChoiceGroup:
        case AnswerKind::DropDown:
            rows.append({{QStringLiteral("wenti"), q.caption.isEmpty() ? group : q.caption},
                         {QStringLiteral("daan"), ticks(q.answers)}});
            break;
        case AnswerKind::TextBox:
        case AnswerKind::NumberBox: {
            if (q.caption.isEmpty()) {
                // The text box behind a tick box "其他": a line to write on after it.
                if (tickRow)
                    (*tickRow)[QStringLiteral("daan")] =
                        (*tickRow)[QStringLiteral("daan")].toString() + QStringLiteral("：") +
                        kLine;
                continue;
            }
            rows.append({{QStringLiteral("wenti"), q.caption},
                         {QStringLiteral("daan"), kLine + QLatin1Char(' ') + q.unit}});
            break;
        }
        }
        tickRow = nullptr;
    }
    return rows;
}

} // namespace

DataRegistry questionnaireDocumentData()
{
    DataRegistry registry;
    auto titles = std::make_shared<DataSource>(QStringLiteral("frxDB_wjbt"));
    DataSource::Row titleRow;
    int i = 0;
    for (const Section& sec : records::questionnaireSections()) {
        ++i;
        titleRow.insert(QStringLiteral("t%1").arg(i),
                        chineseNumber(i) + QStringLiteral("、") +
                            QString(sec.pageCaption).remove(QLatin1Char(' ')));
        auto rows = std::make_shared<DataSource>(QStringLiteral("frxDB_wj%1").arg(i));
        rows->setRows(sectionRows(sec));
        registry.add(rows);
    }
    titles->setRows({titleRow});
    registry.add(titles);
    return registry;
}

namespace {

// The documents hold no person's data and are read by every user of a workstation: unlike
// the reports, which the PDF writer keeps to their owner, they are readable by all.
bool readableByAll(const QString& path, QString* error)
{
    if (QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadUser | QFileDevice::WriteUser |
                                        QFileDevice::ReadGroup | QFileDevice::ReadOther))
        return true;
    if (error)
        *error = QStringLiteral("无法设置文件“%1”的权限").arg(QFileInfo(path).fileName());
    return false;
}

} // namespace

bool writeQuestionnaireDocument(const QString& templatePath, const QString& pdfPath, QString* error)
{
    Report report;
    if (!report.loadFile(templatePath)) {
        if (error)
            *error = report.errorString();
        return false;
    }
    report.prepare(questionnaireDocumentData());
    if (!report.warnings().isEmpty()) {
        if (error)
            *error = report.warnings().join(QLatin1Char('\n'));
        return false;
    }
    return report.writePdf(pdfPath, error) && readableByAll(pdfPath, error);
}

bool writeGuideDocument(const QString& templatePath, const QString& imagesDir,
                        const QString& pdfPath, QString* error)
{
    Report report;
    if (!report.loadFile(templatePath)) {
        if (error)
            *error = report.errorString();
        return false;
    }
    // Every picture object named pic_<name> takes <name>.png from the images folder.
    QStringList names;
    for (const PageSpec& page : report.reportTemplate().pages)
        for (const ReportObject& object : page.objects)
            if (object.kind == ReportObject::Kind::Picture &&
                object.name.startsWith(QLatin1String("pic_"), Qt::CaseInsensitive))
                names << object.name;
    for (const QString& name : names) {
        const QString file = QDir(imagesDir).filePath(name.mid(4) + QStringLiteral(".png"));
        const QImage image(file);
        if (image.isNull() || !report.setPicture(name, image)) {
            if (error)
                *error = QStringLiteral("使用说明的截图 %1 不存在或无法读取").arg(file);
            return false;
        }
    }
    report.prepare(DataRegistry());
    return report.writePdf(pdfPath, error) && readableByAll(pdfPath, error);
}

} // namespace ovantis::composition
