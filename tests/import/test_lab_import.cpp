// Laboratory results brought in from a file: each value checked against its unit, the persons
// and assessments found, conflicts with entered values shown, and the whole file written in
// one transaction with its stored results and audit rows.
#include "EngineFixture.h"
#include "LabImport.h"
#include "QuestionnaireCatalogue.h"
#include "QuestionnaireData.h"
#include "ReportData.h"
#include "StoredResults.h"
#include "TableFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <xlsxwriter.h>

using namespace ovantis;
using namespace ovantis::import;

namespace {

QByteArray utf8Bom(const QString& text)
{
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QByteArray gb18030(const QString& text)
{
    QStringEncoder enc("GB18030");
    EXPECT_TRUE(enc.isValid());
    return enc.encode(text);
}

class LabImport : public test::EngineFixture
{
protected:
    LabImport() : EngineFixture(Setup().withDataModule(QStringLiteral("ws1"))) {}

    void SetUp() override
    {
        EngineFixture::SetUp();
        // A01: an open assessment with the blood values still missing and 空腹血糖 entered.
        test::Assessment open;
        open.bh = QStringLiteral("A01");
        open.qavoid = 1;
        open.person = {
            {"xingm", "王一"}, {"xingb", "男"}, {"nianl", 50}, {"shenfzh", "110101197601010011"}};
        open.mqzk = QVariantMap{{"mqzk_id", "qavo_mqzk"}};
        open.ssyy = QVariantMap{};
        open.ydfs = QVariantMap{};
        open.shfs = QVariantMap{};
        open.tgjc = QVariantMap{{"sheng", 1.72}, {"tiz", 80}, {"kongfxt", 5.0}};
        addAssessment(open);
        // B02: the latest assessment finished; an import makes a new one.
        test::Assessment done = open;
        done.bh = QStringLiteral("B02");
        done.qavoid = 2;
        done.state = QStringLiteral("结束");
        done.person = {
            {"xingm", "李二"}, {"xingb", "女"}, {"nianl", 61}, {"shenfzh", "11010119650101002x"}};
        done.tgjc = QVariantMap{{"sheng", 1.60}, {"tiz", 55}};
        addAssessment(done);
        // C03 and C04 share an identity number (a duplicate registration).
        addPerson(QStringLiteral("C03"), QStringLiteral("赵三"));
        addPerson(QStringLiteral("C04"), QStringLiteral("赵三"));
        exec(QStringLiteral("update qavo_jbxx set shenfzh = '110101198001010033' "
                            "where bianh in ('C03', 'C04')"));
        ASSERT_TRUE(dir.isValid());
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    SheetData sheet(const QString& csv)
    {
        QString err;
        const auto s = readCsv(csv.toUtf8(), &err);
        EXPECT_TRUE(s.has_value()) << err.toStdString();
        return s.value_or(SheetData{});
    }

    ImportPlan plan(const SheetData& s, Mapping mapping = {})
    {
        if (mapping.isEmpty())
            mapping = automaticMapping(s.header);
        ImportPlan p;
        p.fileName = QStringLiteral("检验结果.csv");
        QString err;
        EXPECT_TRUE(planImport(db(), s, mapping, &p, &err)) << err.toStdString();
        return p;
    }

    ImportResult apply(const ImportPlan& p, ImportOptions options = {}, QString* error = nullptr,
                       const Progress& progress = {})
    {
        ImportOutcome outcome;
        QString err;
        const ImportResult r = applyImport(db(), p, options, &outcome, &err, progress);
        if (error)
            *error = err;
        return r;
    }

    QVariant exam(const QString& bh, const QString& column)
    {
        return scalar(QStringLiteral("select %1 from qavo_tgjc where bianh = :bh order by "
                                     "qavo_id desc limit 1")
                          .arg(column),
                      bh);
    }

    QTemporaryDir dir;
};

// Every value is read in the program's unit or refused with the reason; nothing is converted.
TEST_P(LabImport, ValuesAreCheckedAgainstTheirUnit)
{
    struct Case
    {
        const char* header;
        const char* text;
        double accepted; // < 0: refused
        const char* why; // part of the message when refused
    };
    const Case cases[] = {
        {"总胆固醇", "5.2", 5.2, ""},
        {"总胆固醇", "5.2mmol/L", 5.2, ""},
        {"总胆固醇", " 5.2 MMOL/L ", 5.2, ""},
        {"总胆固醇(mmol/L)", "5.2", 5.2, ""},
        {"总胆固醇", "５．２", 5.2, ""}, // full-width digits
        {"总胆固醇", "201 mg/dL", -1, "mg/dL"},
        {"总胆固醇(mg/dL)", "201", -1, "mg/dL"},
        {"总胆固醇", "201", -1, "mg/dL"}, // no unit: outside every person's mmol/L
        {"甘油三酯", "45", -1, "mg/dL"},  // inside the plausible 0.1-60, not a person's mmol/L
        {"甘油三酯", "1.9", 1.9, ""},
        {"空腹血糖", "95", -1, "mg/dL"},
        {"空腹血糖(mmol/L)", "95", -1, "mg/dL"}, // a header that names the wrong unit
        {"空腹血糖", "6.1", 6.1, ""},
        {"糖化血红蛋白", "48", -1, "mmol/mol"},
        {"糖化血红蛋白", "6.5%", 6.5, ""},
        {"血尿酸", "6.5", -1, "mg/dL"},
        {"血尿酸", "420umol/L", 420, ""},
        {"血尿酸", "420 μmol/L", 420, ""},
        {"身高", "172", -1, "cm"},
        {"身高", "1.724", 1.72, ""}, // the column keeps two places
        {"身高(cm)", "172", -1, "cm"},
        {"收缩压", "16", -1, "kPa"},
        {"收缩压", "128.5", -1, "整数"},
        {"收缩压", "128", 128, ""},
        {"腰围", "0.9", -1, "m"},
        {"总胆固醇", "5.2 g/L", -1, "无法识别"},
        {"总胆固醇", "阴性", -1, "不是数值"},
        {"总胆固醇", "<0.5", -1, "不是数值"},
        {"空腹血糖", "0.2", -1, "超出合理范围"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.header) + " = " + c.text);
        const ImportPlan p =
            plan(sheet(QStringLiteral("编号,%1\nA01,\"%2\"\n")
                           .arg(QString::fromUtf8(c.header), QString::fromUtf8(c.text))));
        ASSERT_EQ(p.rows.size(), 1);
        const PlanRow& row = p.rows.first();
        ASSERT_EQ(row.values.size(), 1);
        const CellValue& v = row.values.first();
        if (c.accepted >= 0) {
            EXPECT_TRUE(v.problem.isEmpty()) << v.problem.toStdString();
            EXPECT_NEAR(v.value.toDouble(), c.accepted, 1e-9);
            EXPECT_NE(row.status, RowStatus::BadValue);
        } else {
            EXPECT_EQ(row.status, RowStatus::BadValue);
            EXPECT_FALSE(v.value.isValid());
            EXPECT_TRUE(v.problem.contains(QString::fromUtf8(c.why))) << v.problem.toStdString();
        }
    }
}

// Rows find their person by record or identity number; those that find none, or several, or
// repeat a person, are shown as such; a finished latest assessment gets a new one.
TEST_P(LabImport, RowsFindTheirPersonAndAssessment)
{
    const ImportPlan byNumber = plan(sheet(QStringLiteral("编号,姓名,总胆固醇,空腹血糖\n"
                                                          "a01,王一,5.2,5.0\n"
                                                          "B02,李二,4.8,\n"
                                                          "Z99,无名,4.0,\n"
                                                          ",空,4.0,\n"
                                                          "A01,王一,5.3,\n")));
    ASSERT_EQ(byNumber.rows.size(), 5);
    EXPECT_EQ(byNumber.rows[0].bianh, QStringLiteral("A01"));
    EXPECT_EQ(byNumber.rows[0].name, QStringLiteral("王一"));
    EXPECT_EQ(byNumber.rows[0].qavoId, 1);
    EXPECT_EQ(byNumber.rows[0].status, RowStatus::Ready); // 空腹血糖 5.0 as entered
    EXPECT_EQ(byNumber.rows[1].qavoId, std::nullopt);     // finished: a new assessment
    EXPECT_EQ(byNumber.rows[1].status, RowStatus::Ready);
    EXPECT_EQ(byNumber.rows[2].status, RowStatus::NoPerson);
    EXPECT_TRUE(byNumber.rows[2].message.contains(QStringLiteral("Z99")));
    EXPECT_EQ(byNumber.rows[3].status, RowStatus::NoPerson);
    EXPECT_EQ(byNumber.rows[4].status, RowStatus::Repeated);
    EXPECT_EQ(byNumber.rows[4].line, 6);
    EXPECT_EQ(byNumber.refusedCount(), 3);

    const ImportPlan byIdentity = plan(sheet(QStringLiteral("身份证号,甘油三酯\n"
                                                            "11010119650101002X,1.2\n"
                                                            "110101198001010033,1.5\n")));
    EXPECT_EQ(byIdentity.rows[0].bianh, QStringLiteral("B02")); // x and X alike
    EXPECT_EQ(byIdentity.rows[1].status, RowStatus::SeveralPersons);
    EXPECT_TRUE(byIdentity.rows[1].message.contains(QStringLiteral("C03")));

    // A mapping the operator made: the laboratory's own headers.
    const SheetData lab = sheet(QStringLiteral("条码,GLU,备注\nA01,6.2,\n"));
    EXPECT_FALSE(mappingProblem(automaticMapping(lab.header)).isEmpty());
    const ImportPlan mapped =
        plan(lab, Mapping{{0, kTargetRecordNumber}, {1, QStringLiteral("kongfxt")}});
    EXPECT_EQ(mapped.rows[0].status, RowStatus::Conflict); // 5.0 entered, 6.2 in the file
    EXPECT_EQ(mapped.rows[0].values[0].stored.toDouble(), 5.0);
}

// A value that differs from one entered is written only when the row is chosen to overwrite;
// the other values of the row are imported either way.
TEST_P(LabImport, ConflictsOverwriteOnlyWhenChosen)
{
    const SheetData s = sheet(QStringLiteral("编号,空腹血糖,总胆固醇\nA01,6.1,5.2\n"));
    ImportPlan p = plan(s);
    ASSERT_EQ(p.rows[0].status, RowStatus::Conflict);
    EXPECT_TRUE(p.rows[0].message.contains(QStringLiteral("空腹血糖")));
    ASSERT_EQ(apply(p), ImportResult::Imported);
    EXPECT_DOUBLE_EQ(exam(QStringLiteral("A01"), QStringLiteral("kongfxt")).toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(exam(QStringLiteral("A01"), QStringLiteral("zongdgc")).toDouble(), 5.2);

    p = plan(s);
    EXPECT_EQ(p.rows[0].status, RowStatus::Conflict); // still 5.0 entered
    p.rows[0].overwrite = true;
    ASSERT_EQ(apply(p), ImportResult::Imported);
    EXPECT_DOUBLE_EQ(exam(QStringLiteral("A01"), QStringLiteral("kongfxt")).toDouble(), 6.1);
    EXPECT_EQ(plan(s).rows[0].status, RowStatus::Unchanged);
    QString err;
    EXPECT_EQ(apply(plan(s), {}, &err), ImportResult::Nothing);
    EXPECT_FALSE(err.isEmpty());
}

// One transaction: a row refused, the database changed under a later row, or a cancel leaves
// every assessment as it was. The stored results and the audit rows are written with the values.
TEST_P(LabImport, AllOrNothingWithStoredResultsAndAuditRows)
{
    const QString csv = QStringLiteral("编号,身高,体重,总胆固醇,甘油三酯\n"
                                       "A01,,,5.2,1.1\n"
                                       "B02,1.61,56,4.4,0.9\n"
                                       "Z99,,,4.0,1.0\n");
    const int assessmentsBefore = countOf(QStringLiteral("qavo_id"));
    QString err;
    // A row matches no person: nothing is written unless the refused rows are skipped.
    EXPECT_EQ(apply(plan(sheet(csv)), {}, &err), ImportResult::Refused);
    EXPECT_TRUE(err.contains(QStringLiteral("1")));
    EXPECT_FALSE(exam(QStringLiteral("A01"), QStringLiteral("zongdgc")).isValid() &&
                 !exam(QStringLiteral("A01"), QStringLiteral("zongdgc")).isNull());

    // Cancelled at the second row: the first one is undone.
    ImportOptions skip;
    skip.skipRefused = true;
    EXPECT_EQ(apply(plan(sheet(csv)), skip, &err, [](int done, int) { return done < 2; }),
              ImportResult::Cancelled);
    EXPECT_TRUE(exam(QStringLiteral("A01"), QStringLiteral("zongdgc")).isNull());
    EXPECT_EQ(countOf(QStringLiteral("qavo_id")), assessmentsBefore);

    // Another workstation opens a new assessment for B02 after the preview: the preview's "new
    // assessment" is then wrong, and nothing is written.
    const ImportPlan stale = plan(sheet(csv));
    exec(QStringLiteral("insert into qavo_id (qavo_id, bianh, id, zhuangt) values "
                        "(7, 'B02', 'B02', '评估')"));
    EXPECT_EQ(apply(stale, skip, &err), ImportResult::Outdated);
    EXPECT_TRUE(exam(QStringLiteral("A01"), QStringLiteral("zongdgc")).isNull());
    exec(QStringLiteral("delete from qavo_id where qavo_id = 7"));

    ImportPlan good = plan(sheet(csv));
    good.fileName = QStringLiteral("2026年体检.csv");
    ImportOutcome outcome;
    ASSERT_EQ(applyImport(db(), good, skip, &outcome, &err), ImportResult::Imported)
        << err.toStdString();
    EXPECT_EQ(outcome.changed, 2);
    EXPECT_EQ(outcome.created, 1);
    EXPECT_EQ(outcome.skipped, 1);
    EXPECT_DOUBLE_EQ(exam(QStringLiteral("A01"), QStringLiteral("zongdgc")).toDouble(), 5.2);
    // B02's new assessment: numbered after the highest, open, with all five sections and the
    // body-mass index worked out.
    EXPECT_EQ(scalar(QStringLiteral("select max(qavo_id) from qavo_id where bianh = :bh"),
                     QStringLiteral("B02"))
                  .toInt(),
              3);
    EXPECT_EQ(
        countOf(QStringLiteral("qavo_id"), QStringLiteral("qavo_id = 3 and zhuangt = '评估'")), 1);
    for (const QString& t : records::sectionTables())
        EXPECT_EQ(countOf(t, QStringLiteral("qavo_id = 3")), 1) << t.toStdString();
    EXPECT_NEAR(exam(QStringLiteral("B02"), QStringLiteral("tizzs")).toDouble(), 21.6, 0.01);
    // Stored results: current for both assessments, written in the same transaction.
    QString why;
    const auto analyzer = stats::Analyzer::load(db(), &why);
    ASSERT_TRUE(analyzer) << why.toStdString();
    EXPECT_EQ(
        countOf(QStringLiteral("qavo_pgjg"), QStringLiteral("qavo_id in (1, 3) and banb = '%1'")
                                                 .arg(stats::resultsStamp(*analyzer))),
        2);
    // One audit row per assessment, naming the file and the fields.
    EXPECT_EQ(countOf(QStringLiteral("sys_czrz"), QStringLiteral("dongz = '导入检验结果'")), 2);
    const QString note = scalar(QStringLiteral("select shuom from sys_czrz where dongz = "
                                               "'导入检验结果' and bianh = :bh"),
                                QStringLiteral("B02"))
                             .toString();
    EXPECT_TRUE(note.contains(QStringLiteral("2026年体检.csv"))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("身高、体重、总胆固醇、甘油三酯")))
        << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("新评估")));

    // The mapping is remembered for this header.
    std::optional<Mapping> remembered;
    ASSERT_TRUE(storedMapping(db(), good.header, &remembered, &why));
    ASSERT_TRUE(remembered.has_value());
    EXPECT_EQ(*remembered, good.mapping);
}

// Files as spreadsheet programs write them, on both engines: GB18030 with a semicolon, UTF-8
// with a byte-order mark and CRLF, and an XLSX with shared strings and numbers stored as text.
TEST_P(LabImport, FilesOfEveryKindImport)
{
    const QString rows = QStringLiteral("编号;总胆固醇;空腹血糖(mmol/L)\r\nB02;4,9;5.6\r\n");
    QString err;
    // A decimal comma is no number here; the row says so.
    auto s = readTableFile(writeFile(QStringLiteral("gb.csv"), gb18030(rows)), &err);
    ASSERT_TRUE(s) << err.toStdString();
    EXPECT_EQ(s->encoding, QStringLiteral("GB18030"));
    EXPECT_EQ(plan(*s).rows[0].status, RowStatus::BadValue);

    s = readTableFile(writeFile(QStringLiteral("bom.csv"),
                                utf8Bom(QStringLiteral("编号,总胆固醇,空腹血糖(mmol/L)\r\n"
                                                       "B02,4.9,5.6\r\n"))),
                      &err);
    ASSERT_TRUE(s) << err.toStdString();
    ImportPlan p = plan(*s);
    ASSERT_EQ(p.rows[0].status, RowStatus::Ready);
    ASSERT_EQ(apply(p), ImportResult::Imported);
    EXPECT_DOUBLE_EQ(exam(QStringLiteral("B02"), QStringLiteral("kongfxt")).toDouble(), 5.6);

    const QString xlsx = dir.filePath(QStringLiteral("lab.xlsx"));
    lxw_workbook* wb = workbook_new(QFile::encodeName(xlsx).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    worksheet_write_string(ws, 0, 0, "编号", nullptr);
    worksheet_write_string(ws, 0, 1, "甘油三酯", nullptr);
    worksheet_write_string(ws, 0, 2, "血尿酸", nullptr);
    worksheet_write_string(ws, 1, 0, "A01", nullptr);
    worksheet_write_string(ws, 1, 1, "1.45", nullptr); // a number stored as text
    worksheet_write_number(ws, 1, 2, 388, nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    s = readTableFile(xlsx, &err);
    ASSERT_TRUE(s) << err.toStdString();
    p = plan(*s);
    ASSERT_EQ(p.rows[0].status, RowStatus::Ready) << p.rows[0].message.toStdString();
    ASSERT_EQ(apply(p), ImportResult::Imported);
    EXPECT_DOUBLE_EQ(exam(QStringLiteral("A01"), QStringLiteral("ganysz")).toDouble(), 1.45);
    EXPECT_EQ(exam(QStringLiteral("A01"), QStringLiteral("xuens")).toString(),
              QStringLiteral("388"));
}

// The report of a person whose values were imported is the report of the same values typed
// into the questionnaire.
TEST_P(LabImport, ReportOfImportedValuesEqualsTypedOne)
{
    for (const char* bh : {"T1", "I1"})
        exec(QStringLiteral("insert into qavo_jbxx (bianh, xingm, xingb, nianl, gongzdw) values "
                            "('%1', '同名', '男', 56, '单位')")
                 .arg(QLatin1String(bh)));
    const QList<QPair<QString, QVariant>> values{
        {"sheng", 1.68},    {"tiz", 83.0},    {"yaow", 97.0},    {"tunw", 101.0},
        {"shousy", 152.0},  {"shuzy", 94.0},  {"zongdgc", 6.3},  {"ganysz", 2.4},
        {"gaomdzdb", 0.9},  {"dimdzdb", 4.1}, {"kongfxt", 7.2},  {"canhexsxt", 11.6},
        {"tanghxhdb", 7.1}, {"xuens", "455"}, {"zuoxsfd", "否"}, {"zhifg_bc", "轻度"}};
    records::QuestionnaireData typed(dm());
    ASSERT_EQ(typed.openOrCreate(QStringLiteral("T1")).opened,
              records::QuestionnaireData::Opened::Created);
    for (const auto& [column, value] : values)
        typed.setValue(QStringLiteral("qavo_tgjc"), column, value);
    ASSERT_TRUE(typed.save(Operator{QStringLiteral("nurse"), QStringLiteral("护士")},
                           QStringLiteral("T1")));

    QStringList header{QStringLiteral("编号")}, cells{QStringLiteral("I1")};
    for (const auto& [column, value] : values) {
        header << targetCaption(column);
        cells << value.toString();
    }
    const ImportPlan p = plan(sheet(header.join(',') + '\n' + cells.join(',') + '\n'));
    ASSERT_EQ(p.rows[0].status, RowStatus::Ready) << p.rows[0].message.toStdString();
    ASSERT_EQ(apply(p), ImportResult::Imported);

    auto reportOf = [&](const QString& bh) {
        const qint64 id =
            scalar(QStringLiteral("select max(qavo_id) from qavo_id where bianh = :bh"), bh)
                .toLongLong();
        ReportData data(dm());
        QString err;
        EXPECT_TRUE(data.LoadAssessment(bh, id, &err)) << err.toStdString();
        const auto tables = data.reportDatasets(&err);
        EXPECT_TRUE(tables) << err.toStdString();
        // Everything but the person's number, the assessment's number and the dates.
        static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
        QStringList out;
        for (const ReportTable& t : tables.value_or(QList<ReportTable>{}))
            for (int r = 0; r < t.rowCount(); ++r)
                for (const QString& f : t.fields) {
                    const QString v = t.value(r, f).toString();
                    if (f.startsWith(QLatin1String("bianh")) || f == QLatin1String("qavo_id") ||
                        f == QLatin1String("id") || date.match(v).hasMatch())
                        continue;
                    out << t.name + '.' + f + '=' + v;
                }
        return out;
    };
    const QStringList typedReport = reportOf(QStringLiteral("T1"));
    ASSERT_GT(typedReport.size(), 100);
    const QStringList importedReport = reportOf(QStringLiteral("I1"));
    ASSERT_EQ(importedReport.size(), typedReport.size());
    for (int i = 0; i < typedReport.size(); ++i)
        EXPECT_EQ(importedReport.at(i).toStdString(), typedReport.at(i).toStdString());
}

// The command line: a dry run writes nothing, a refused row fails the file unless skipped,
// a conflict needs --overwrite, and the template reads back as a file the import maps by itself.
TEST_P(LabImport, CommandLine)
{
    auto run = [&](const QStringList& args, QString* output = nullptr) {
        QProcess p;
        p.start(QStringLiteral(OVANTIS_PROGRAM_DIR "/ovantis-db"),
                QStringList{QStringLiteral("import")} + args +
                    QStringList{QStringLiteral("--settings"), database().iniPath()});
        EXPECT_TRUE(p.waitForFinished(60000));
        if (output)
            *output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    };
    const QString file =
        writeFile(QStringLiteral("nightly.csv"), utf8Bom(QStringLiteral("编号,总胆固醇,空腹血糖\n"
                                                                        "A01,5.2,6.0\n"
                                                                        "Z99,4.0,5.0\n")));
    QString out;
    EXPECT_EQ(run({file, QStringLiteral("--dry-run")}, &out), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("Z99"))) << out.toStdString();
    EXPECT_EQ(run({file}, &out), 1);
    EXPECT_TRUE(exam(QStringLiteral("A01"), QStringLiteral("zongdgc")).isNull());
    // With the unknown row skipped, A01's conflict (5.0 entered, 6.0 in the file) still refuses.
    EXPECT_EQ(run({file, QStringLiteral("--skip-bad")}, &out), 0) << out.toStdString();
    EXPECT_DOUBLE_EQ(exam(QStringLiteral("A01"), QStringLiteral("kongfxt")).toDouble(), 5.0);
    EXPECT_TRUE(exam(QStringLiteral("A01"), QStringLiteral("zongdgc")).isNull());
    EXPECT_EQ(run({file, QStringLiteral("--skip-bad"), QStringLiteral("--overwrite")}, &out), 0)
        << out.toStdString();
    EXPECT_DOUBLE_EQ(exam(QStringLiteral("A01"), QStringLiteral("kongfxt")).toDouble(), 6.0);
    EXPECT_DOUBLE_EQ(exam(QStringLiteral("A01"), QStringLiteral("zongdgc")).toDouble(), 5.2);

    // A laboratory's own headers through a mapping file.
    const QString lab =
        writeFile(QStringLiteral("lab.csv"), QStringLiteral("条码\tTG\nB02\t1.3\n").toUtf8());
    const QString map =
        writeFile(QStringLiteral("map.json"),
                  QStringLiteral("{\"条码\": \"编号\", \"TG\": \"甘油三酯\"}").toUtf8());
    EXPECT_EQ(run({lab}, &out), 2); // no person column by itself
    EXPECT_EQ(run({lab, QStringLiteral("--map"), map}, &out), 0) << out.toStdString();
    EXPECT_DOUBLE_EQ(exam(QStringLiteral("B02"), QStringLiteral("ganysz")).toDouble(), 1.3);
    // The mapping is remembered: the same header imports without --map.
    EXPECT_EQ(run({lab, QStringLiteral("--dry-run")}, &out), 0) << out.toStdString();

    for (const char* name : {"blank.csv", "blank.xlsx"}) {
        const QString path = dir.filePath(QLatin1String(name));
        EXPECT_EQ(run({QStringLiteral("--template"), path}, &out), 0) << out.toStdString();
        QString err;
        const auto blank = readTableFile(path, &err);
        ASSERT_TRUE(blank) << err.toStdString();
        EXPECT_EQ(blank->header, templateHeader());
        const Mapping m = automaticMapping(blank->header);
        EXPECT_EQ(m.size(), templateHeader().size());
        EXPECT_EQ(m.value(0), kTargetRecordNumber);
    }
}

// An import of new assessments while two other workstations save new assessments of their own:
// everything succeeds, and the assessment numbers stay highest + 1, without a gap or a twin.
TEST_P(LabImport, ImportAndSavesOnOtherWorkstationsTakeDistinctNumbers)
{
    QString csv = QStringLiteral("编号,总胆固醇\n");
    for (int i = 1; i <= 30; ++i) {
        const QString bh = QStringLiteral("J%1").arg(i, 2, 10, QLatin1Char('0'));
        addPerson(bh);
        csv += bh + QStringLiteral(",5.%1\n").arg(i % 10);
    }
    addPerson(QStringLiteral("K01"));
    addPerson(QStringLiteral("K02"));
    const QString file = writeFile(QStringLiteral("批量.csv"), utf8Bom(csv));
    const int before = countOf(QStringLiteral("qavo_id"));
    std::vector<std::unique_ptr<QProcess>> workers;
    for (const char* bh : {"K01", "K02"}) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(OVANTIS_TESTS_DIR "/ovantis-save-worker"),
                 {database().iniPath(), QLatin1String(bh), QStringLiteral("15")});
        ASSERT_TRUE(p->waitForStarted());
        workers.push_back(std::move(p));
    }
    QProcess import;
    import.start(
        QStringLiteral(OVANTIS_PROGRAM_DIR "/ovantis-db"),
        {QStringLiteral("import"), file, QStringLiteral("--settings"), database().iniPath()});
    ASSERT_TRUE(import.waitForFinished(120000));
    EXPECT_EQ(import.exitCode(), 0) << import.readAll().toStdString();
    for (auto& w : workers) {
        ASSERT_TRUE(w->waitForFinished(120000));
        for (const QString& line :
             QString::fromUtf8(w->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            EXPECT_TRUE(line.startsWith(QStringLiteral("ok "))) << line.toStdString();
    }
    const int total = before + 30 + 2 * 15;
    EXPECT_EQ(countOf(QStringLiteral("qavo_id")), total);
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct qavo_id) from qavo_id")).toInt(), total);
    EXPECT_EQ(scalar(QStringLiteral("select max(qavo_id) from qavo_id")).toInt(), total);
    EXPECT_EQ(countOf(QStringLiteral("qavo_tgjc"), QStringLiteral("zongdgc is not null")), 30);
}

OVANTIS_ON_EVERY_ENGINE(LabImport);

} // namespace
