// The two documents beside the program: the blank questionnaire asks every question of the
// questionnaire window, the guide carries its screenshots, and the build put both in place.

#include "ProgramDocuments.h"
#include "QuestionnaireCatalogue.h"
#include "ReportTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ovantis;
using namespace ovantis::report;
using namespace ovantis::composition;
using namespace ovantis::test;

namespace {

QString pdfText(const QString& pdf)
{
    return runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
        .remove(QRegularExpression(QStringLiteral("\\s")));
}

int pdfPages(const QString& pdf)
{
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString noBlanks(QString s)
{
    return s.remove(QRegularExpression(QStringLiteral("\\s")));
}

const QString kDocs = QStringLiteral(OVANTIS_SOURCE_DIR "/docs");

} // namespace

TEST(ProgramDocuments, BlankQuestionnaireAsksEveryQuestionOfTheWindow)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("qavo_xxdc.pdf");
    QString error;
    ASSERT_TRUE(writeQuestionnaireDocument(kDocs + "/qavo_xxdc.xml", pdf, &error))
        << error.toStdString();
    const QString text = pdfText(pdf);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains(QStringLiteral("健康风险评估调查问卷")));

    // Every question and every answer of the catalogue is printed, section by section.
    const DataRegistry data = questionnaireDocumentData();
    int asked = 0;
    int i = 0;
    for (const records::Section& sec : records::questionnaireSections()) {
        ++i;
        EXPECT_TRUE(text.contains(noBlanks(sec.pageCaption))) << sec.table.toStdString();
        const auto rows = data.find(QStringLiteral("frxDB_wj%1").arg(i));
        ASSERT_NE(rows, nullptr);
        QString printed;
        for (int r = 0; r < rows->rowCount(); ++r)
            printed +=
                rows->value(r, "wenti").toString() + "|" + rows->value(r, "daan").toString() + "\n";
        for (const records::Question& q : sec.questions) {
            if (q.readOnly || q.caption.isEmpty())
                continue;
            EXPECT_TRUE(printed.contains(q.caption))
                << sec.table.toStdString() << "." << q.column.toStdString();
            for (const QString& answer : q.answers)
                EXPECT_TRUE(printed.contains(QStringLiteral("□") + answer))
                    << q.column.toStdString() << " " << answer.toStdString();
            ++asked;
        }
        // A short answer line of the first question is on the page as well.
        EXPECT_TRUE(text.contains(noBlanks(rows->value(0, "wenti").toString()).left(6)))
            << sec.table.toStdString();
    }
    EXPECT_GT(asked, 80);
    EXPECT_GE(pdfPages(pdf), 5);
}

TEST(ProgramDocuments, GuideNeedsEveryScreenshotItNames)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("qavo_help.pdf");
    QString error;
    // The committed screenshots make the guide.
    ASSERT_TRUE(writeGuideDocument(kDocs + "/qavo_help.xml", kDocs + "/help", pdf, &error))
        << error.toStdString();
    // Documentation, no person's data: every user of the workstation reads it.
    EXPECT_TRUE(QFile::permissions(pdf) & QFileDevice::ReadOther);
    const QString text = pdfText(pdf);
    for (const char* heading :
         {"启动与登录", "主窗口", "建立档案", "信息调查", "数据分析", "信息查询", "系统管理"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(heading))) << heading;
    EXPECT_GE(pdfPages(pdf), 5);

    // A missing screenshot is an error naming it, and no file is written.
    QDir images(dir.filePath("images"));
    ASSERT_TRUE(images.mkpath("."));
    for (const QFileInfo& f : QDir(kDocs + "/help").entryInfoList({"*.png"}))
        if (f.baseName() != "query")
            QFile::copy(f.filePath(), images.filePath(f.fileName()));
    const QString broken = dir.filePath("broken.pdf");
    EXPECT_FALSE(writeGuideDocument(kDocs + "/qavo_help.xml", images.path(), broken, &error));
    EXPECT_TRUE(error.contains("query.png")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(broken));
}

TEST(ProgramDocuments, TheBuildPutsBothBesideTheProgram)
{
    for (const char* name : {"qavo_xxdc.pdf", "qavo_help.pdf"}) {
        const QString pdf = QStringLiteral(OVANTIS_PROGRAM_DIR "/") + name;
        EXPECT_TRUE(QFileInfo::exists(pdf)) << name;
        EXPECT_GE(pdfPages(pdf), 5) << name;
    }
}
