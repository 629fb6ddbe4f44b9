// The person windows and the record-number change driven offscreen.

#include "MainWindowFixture.h"
#include "PreviewChecks.h"

#include "questionnaire/TFrm_ggbh.h"
#include "questionnaire/TFrm_qavo.h"
#include "records/PersonForm.h"
#include "records/TFrm_jbxx.h"
#include "records/TFrm_llda.h"
#include "records/TFrm_scda.h"
#include "records/TFrm_xgda.h"
#include "widgets/FileDialog.h"
#include "widgets/ReportPreview.h"

#include "DataSource.h"
#include "RecordNumberChange.h"

#include "widgets/RecordGrid.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>

using namespace ovantis;
using namespace ovantis::gui;
using namespace ovantis::test;

namespace {

QString picture(const QTemporaryDir& dir, const QString& name, QColor color)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    const QString path = QDir(dir.path()).filePath(name);
    image.save(path, name.endsWith("BMP", Qt::CaseInsensitive) ? "BMP" : "JPG");
    return path;
}

void fillRequired(QWidget* w, const QString& bh, const QString& sex = u"男"_qs)
{
    type(w, "LabEdt_bianh", bh);
    type(w, "LabEdt_xingm", u"赵六"_qs);
    choose(w, "DBCB_xingb", sex);
    type(w, "LabEdt_nianl", "52");
}

} // namespace

TEST_P(GuiRecords, CreateWindowChecksAndPhotoNames)
{
    auto* w = new TFrm_jbxx(*dm);
    main->showDocument(w);
    // No number: nothing at all, even with everything else empty.
    click(w, "Myspb_bc");
    EXPECT_TRUE(gui::MessageBox::shown().empty());

    type(w, "LabEdt_bianh", "H1");
    struct Step
    {
        const char* field;
        const char16_t* value;
        const char16_t* message;
    } steps[] = {{"LabEdt_xingm", u"赵六", u"姓名不能为空!"},
                 {"DBCB_xingb", u"男", u"性别不能为空!"},
                 {"LabEdt_nianl", u"52", u"年龄不能为空!"}};
    for (const Step& s : steps) {
        gui::MessageBox::clearShown();
        click(w, "Myspb_bc");
        ASSERT_EQ(gui::MessageBox::shown().size(), 1u);
        EXPECT_EQ(gui::MessageBox::shown()[0].text, QString::fromUtf16(s.message));
        EXPECT_EQ(gui::MessageBox::shown()[0].title, u"出错提示"_qs);
        QWidget* field = control<QWidget>(w, s.field);
        EXPECT_TRUE(field == QApplication::focusWidget() ||
                    field->isAncestorOf(QApplication::focusWidget()))
            << s.field;
        if (QString(s.field).startsWith("DBCB_"))
            choose(w, s.field, QString::fromUtf16(s.value));
        else
            type(w, s.field, QString::fromUtf16(s.value));
    }
    EXPECT_EQ(scalar("select count(*) from qavo_jbxx").toInt(), 0);

    // A number that cannot name a file: the operator is told when the photo is chosen, and
    // the save stops before anything is written.
    QTemporaryDir pics;
    fillRequired(w, "../H2");
    gui::MessageBox::clearShown();
    FileDialog::setNextFileName(picture(pics, "face.jpg", Qt::red));
    click(w, "Myspb_ll");
    ASSERT_EQ(gui::MessageBox::shown().size(), 1u);
    EXPECT_TRUE(gui::MessageBox::shown()[0].text.contains(u"不能保存照片"_qs));
    gui::MessageBox::clearShown();
    click(w, "Myspb_bc");
    ASSERT_EQ(gui::MessageBox::shown().size(), 1u);
    EXPECT_TRUE(gui::MessageBox::shown()[0].text.contains(u"不能保存照片"_qs));
    EXPECT_EQ(scalar("select count(*) from qavo_jbxx").toInt(), 0);
    EXPECT_FALSE(QFile::exists(QDir(records::photoFolder()).filePath("../H2.jpg")));
    // Clearing the photo lets the person be saved.
    click(w, "Myspb_qc");
    // Saved; the question that follows is answered "stay for the next person".
    auto saveAndStay = [&] {
        gui::MessageBox::clearShown();
        MessageBox::setNextAnswer(false);
        click(w, "Myspb_bc");
        EXPECT_EQ(shownTexts().value(0), u"保存成功!"_qs);
    };
    QSignalSpy saved(w, &TFrm_jbxx::personSaved);
    saveAndStay();
    EXPECT_TRUE(scalar("select zhaop from qavo_jbxx where bianh=:bh", "../H2").isNull());
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0][0].toString(), "../H2");

    // The next person without a photo leaves the first person's photo alone.
    fillRequired(w, "H3");
    FileDialog::setNextFileName(picture(pics, "f.jpg", Qt::blue));
    click(w, "Myspb_ll");
    saveAndStay();
    ASSERT_TRUE(QFile::exists(records::photoPath("H3.jpg")));
    fillRequired(w, "H4");
    saveAndStay();
    EXPECT_TRUE(QFile::exists(records::photoPath("H3.jpg")));
    EXPECT_TRUE(scalar("select zhaop from qavo_jbxx where bianh=:bh", "H4").isNull());

    // A duplicate number (any letter case) is refused; the entry stays.
    fillRequired(w, "h3");
    gui::MessageBox::clearShown();
    click(w, "Myspb_bc");
    EXPECT_EQ(gui::MessageBox::shown().back().text, u"保存不成功,编号重复或非法!"_qs);
    EXPECT_EQ(control<QLineEdit>(w, "LabEdt_bianh")->text(), "h3");
    snap(main.get(), "jbxx_refused");

    // The question was cancelled: the questionnaire opened from the menu takes the number.
    main->N_xxdcClick();
    settle();
    ASSERT_NE(main->questionnaireWindow(), nullptr);
    EXPECT_EQ(main->questionnaireWindow()->number(), "H4");
    // Offered once: the next questionnaire starts empty.
    main->N_xxdcClick();
    settle();
    ASSERT_NE(main->questionnaireWindow(), nullptr);
    EXPECT_EQ(main->questionnaireWindow()->number(), "");
}

namespace {
QString pictureAs(const QTemporaryDir& dir, const QString& name, const char* format)
{
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(QColor(0, 128, 0, 128));
    const QString path = QDir(dir.path()).filePath(name);
    EXPECT_TRUE(image.save(path, format)) << name.toStdString();
    return path;
}

QByteArray formatOf(const QString& path)
{
    return QImageReader(path, nullptr).format();
}
} // namespace

// A photo's name is stored only once its file is written; the file's extension and content
// agree; long record numbers keep their photos.
TEST_P(GuiRecords, PhotosAreStoredWithTheirNameOnlyWhenWritten)
{
    auto* w = new TFrm_jbxx(*dm);
    main->showDocument(w);
    QTemporaryDir pics;
    const struct
    {
        const char* what;
        QString bh, file;
        const char* content;
        QString stored;
        QByteArray storedFormat;
    } cases[] = {
        {"GIF chosen through all files", "G1", "face.gif", "GIF", "G1.jpg", "jpeg"},
        {"extension kept, content follows it", "G2", "face.png", "JPEG", "G2.png", "png"},
        {"no extension", "G3", "face", "PNG", "G3.jpg", "jpeg"},
        {"seven characters", "ABCDEFG", "face.jpeg", "JPEG", "ABCDEFG.jpeg", "jpeg"},
        {"ten characters", "ABCDEFGHIJ", "face.jpeg", "JPEG", "ABCDEFGHIJ.jpeg", "jpeg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (QImageWriter::supportedImageFormats().contains("gif") && QByteArray(c.content) == "GIF")
            continue; // a writer that knows GIF keeps it
        QString source;
        if (QByteArray(c.content) == "GIF") {
            // Qt cannot write GIF: a tiny one by hand (1 x 1, one colour).
            source = QDir(pics.path()).filePath(c.file);
            QFile gif(source);
            ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
            gif.write(QByteArray::fromHex("47494638396101000100800000000000ffffff21f904010000"
                                          "00002c000000000100010000020144003b"));
        } else {
            source = pictureAs(pics, c.file, c.content);
        }
        gui::MessageBox::clearShown();
        fillRequired(w, c.bh);
        FileDialog::setNextFileName(source);
        click(w, "Myspb_ll");
        EXPECT_EQ(control<QLineEdit>(w, "LabEdt_zhaop")->text(), c.stored);
        MessageBox::setNextAnswer(false);
        click(w, "Myspb_bc");
        EXPECT_EQ(shownTexts(),
                  QStringList({u"保存成功!"_qs, u"下面要进入信息调查录入界面,确定要进入吗?"_qs}));
        EXPECT_EQ(scalar("select zhaop from qavo_jbxx where bianh=:bh", c.bh).toString(), c.stored);
        EXPECT_EQ(formatOf(records::photoPath(c.stored)), c.storedFormat);
    }

    // The file cannot be written (its place is taken by a folder): the person is saved, the
    // operator is told, and no name points at a photo that does not exist.
    ASSERT_TRUE(QDir().mkpath(QDir(records::photoFolder()).filePath("G9.jpg")));
    gui::MessageBox::clearShown();
    fillRequired(w, "G9");
    FileDialog::setNextFileName(picture(pics, "g9.jpg", Qt::red));
    click(w, "Myspb_ll");
    MessageBox::setNextAnswer(false);
    click(w, "Myspb_bc");
    ASSERT_GE(shownTexts().size(), 2);
    EXPECT_EQ(shownTexts()[0], u"保存成功!"_qs);
    EXPECT_TRUE(shownTexts()[1].startsWith(u"照片保存不成功!"_qs));
    EXPECT_EQ(scalar("select count(*) from qavo_jbxx where bianh=:bh", "G9").toInt(), 1);
    EXPECT_TRUE(scalar("select zhaop from qavo_jbxx where bianh=:bh", "G9").isNull());

    // The same in the modify window: the person keeps the photo name it had.
    auto* m = new TFrm_xgda(*dm);
    main->showDocument(m);
    auto* search = control<QLineEdit>(m, "Edt_bianh");
    for (const char* bh : {"G9", "G1"}) {
        SCOPED_TRACE(bh);
        const QVariant before = scalar("select zhaop from qavo_jbxx where bianh=:bh", bh);
        ASSERT_TRUE(QDir().mkpath(QDir(records::photoFolder()).filePath(QString(bh) + ".BMP")));
        type(search, bh);
        QTest::keyClick(search, Qt::Key_Return);
        gui::MessageBox::clearShown();
        FileDialog::setNextFileName(picture(pics, "n.BMP", Qt::green));
        click(m, "Myspb_ll");
        click(m, "Myspb_xg");
        EXPECT_EQ(shownTexts().value(0), u"修改成功!"_qs);
        EXPECT_TRUE(shownTexts().value(1).startsWith(u"照片保存不成功!"_qs));
        EXPECT_EQ(scalar("select zhaop from qavo_jbxx where bianh=:bh", bh), before);
    }
}

// "清除" in the modify window takes the photo away from the form only: the file goes when the
// change is saved, and stays when the operator leaves without saving.
TEST_P(GuiRecords, ClearedPhotoIsRemovedOnlyWithTheSavedChange)
{
    addPerson("C7", u"孙八"_qs, u"女"_qs);
    QTemporaryDir pics;
    auto* m = new TFrm_xgda(*dm);
    main->showDocument(m);
    auto* search = control<QLineEdit>(m, "Edt_bianh");
    type(search, "C7");
    QTest::keyClick(search, Qt::Key_Return);
    FileDialog::setNextFileName(picture(pics, "c.BMP", Qt::green));
    click(m, "Myspb_ll");
    click(m, "Myspb_xg");
    EXPECT_EQ(shownTexts(), QStringList{u"修改成功!"_qs});
    const QString file = records::photoPath("C7.BMP");
    ASSERT_TRUE(QFile::exists(file));

    // Cleared, then another person is loaded instead of saving: nothing is lost.
    type(search, "C7");
    QTest::keyClick(search, Qt::Key_Return);
    click(m, "Myspb_qc");
    EXPECT_TRUE(QFile::exists(file));
    type(search, "C7");
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(scalar("select zhaop from qavo_jbxx where bianh=:bh", "C7").toString(), "C7.BMP");

    // Cleared and saved: the name and the file go together.
    click(m, "Myspb_qc");
    gui::MessageBox::clearShown();
    click(m, "Myspb_xg");
    EXPECT_EQ(shownTexts(), QStringList{u"修改成功!"_qs});
    EXPECT_TRUE(scalar("select zhaop from qavo_jbxx where bianh=:bh", "C7").isNull());
    EXPECT_FALSE(QFile::exists(file));
}

// A renumbered person takes the photo along (the number change confirmed with Enter), so the
// person registered afterwards under the old number gets a file of their own. A photo file that
// another person's row names (an older version left such rows behind) is written over by
// neither the create nor the modify window, nor taken by a number change.
TEST_P(GuiRecords, RenumberedPersonKeepsTheirPhoto)
{
    QTemporaryDir pics;
    auto* w = new TFrm_jbxx(*dm);
    main->showDocument(w);
    auto registerWithPhoto = [&](const QString& bh, QColor color) {
        fillRequired(w, bh);
        FileDialog::setNextFileName(picture(pics, "p.jpg", color));
        click(w, "Myspb_ll");
        gui::MessageBox::clearShown();
        MessageBox::setNextAnswer(false); // stay for the next person
        click(w, "Myspb_bc");
        return shownTexts().value(0);
    };
    auto bytes = [](const QString& name) {
        QFile f(records::photoPath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    auto renumber = [&](const QString& from, const QString& to) {
        const auto row = records::findPerson(dm->ADOConn(), from);
        EXPECT_TRUE(row.has_value());
        auto* g = new TFrm_ggbh(*dm, main.get());
        g->setCurrentRow(row.value_or(QSqlRecord()));
        g->show();
        type(g->newNumberBox(), to);
        gui::MessageBox::clearShown();
        MessageBox::setNextAnswer(true);
        QTest::keyClick(g->newNumberBox(), Qt::Key_Return);
        settle();
        for (const auto& m : gui::MessageBox::shown())
            EXPECT_EQ(m.parent, main.get()) << "centred over the program: " << m.text.toStdString();
        return shownTexts();
    };

    ASSERT_EQ(registerWithPhoto("2026121501", Qt::red), u"保存成功!"_qs);
    const QByteArray first = bytes("2026121501.jpg");
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(renumber("2026121501", "2026121599"),
              QStringList({u"确实要更改该评估编号吗？"_qs, u"更改成功!"_qs}));
    EXPECT_EQ(scalar("select zhaop from qavo_jbxx where bianh=:bh", "2026121599").toString(),
              "2026121599.jpg");
    EXPECT_EQ(bytes("2026121599.jpg"), first);
    EXPECT_FALSE(QFile::exists(records::photoPath("2026121501.jpg")));

    ASSERT_EQ(registerWithPhoto("2026121501", Qt::blue), u"保存成功!"_qs);
    EXPECT_EQ(bytes("2026121599.jpg"), first) << "the first person's photo is untouched";
    EXPECT_NE(bytes("2026121501.jpg"), first);

    // A file under the new number that no row names: the change is refused, and said why.
    QFile stray(records::photoPath("2026121566.jpg"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.write("stray");
    stray.close();
    const QStringList refused = renumber("2026121599", "2026121566");
    ASSERT_EQ(refused.size(), 2);
    EXPECT_TRUE(refused[1].startsWith(u"更改不成功!\n照片文件2026121599.jpg"_qs))
        << refused[1].toStdString();
    EXPECT_TRUE(refused[1].contains(u"2026121566.jpg已存在"_qs)) << refused[1].toStdString();
    EXPECT_EQ(rowsOf("2026121599"), 1);
    EXPECT_EQ(bytes("2026121599.jpg"), first);
    EXPECT_EQ(bytes("2026121566.jpg"), "stray");

    // An older version's renumbering left 2026121588 naming 2026121577.jpg.
    addPerson("2026121588");
    exec("update qavo_jbxx set zhaop='2026121577.jpg' where bianh='2026121588'");
    QFile old(records::photoPath("2026121577.jpg"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older");
    old.close();
    const QString taken = u"照片文件2026121577.jpg是档案2026121588的照片,不能覆盖!"_qs;
    fillRequired(w, "2026121577");
    FileDialog::setNextFileName(picture(pics, "p.jpg", Qt::green));
    click(w, "Myspb_ll");
    gui::MessageBox::clearShown();
    click(w, "Myspb_bc");
    EXPECT_EQ(shownTexts(), QStringList{taken + u"请修改档案编号或清除照片。"_qs});
    EXPECT_EQ(scalar("select count(*) from qavo_jbxx where bianh=:bh", "2026121577").toInt(), 0);
    EXPECT_EQ(bytes("2026121577.jpg"), "older");
    // Without the photo the person is saved; the modify window refuses that photo too.
    click(w, "Myspb_qc");
    gui::MessageBox::clearShown();
    MessageBox::setNextAnswer(false);
    click(w, "Myspb_bc");
    EXPECT_EQ(shownTexts().value(0), u"保存成功!"_qs);
    auto* m = new TFrm_xgda(*dm);
    main->showDocument(m);
    auto* search = control<QLineEdit>(m, "Edt_bianh");
    type(search, "2026121577");
    QTest::keyClick(search, Qt::Key_Return);
    FileDialog::setNextFileName(picture(pics, "m.jpg", Qt::yellow));
    click(m, "Myspb_ll");
    gui::MessageBox::clearShown();
    click(m, "Myspb_xg");
    EXPECT_EQ(shownTexts(), QStringList{taken + u"请清除照片。"_qs});
    EXPECT_EQ(bytes("2026121577.jpg"), "older");
    EXPECT_TRUE(scalar("select zhaop from qavo_jbxx where bianh=:bh", "2026121577").isNull());
    // Renumbering the person whose row names the file takes it along; then the photo can be
    // given.
    EXPECT_EQ(renumber("2026121588", "2026121544").value(1), u"更改成功!"_qs);
    EXPECT_EQ(bytes("2026121544.jpg"), "older");
    type(search, "2026121577");
    QTest::keyClick(search, Qt::Key_Return);
    FileDialog::setNextFileName(picture(pics, "m.jpg", Qt::yellow));
    click(m, "Myspb_ll");
    gui::MessageBox::clearShown();
    click(m, "Myspb_xg");
    EXPECT_EQ(shownTexts(), QStringList{u"修改成功!"_qs});
    EXPECT_EQ(scalar("select zhaop from qavo_jbxx where bianh=:bh", "2026121577").toString(),
              "2026121577.jpg");
    EXPECT_EQ(bytes("2026121544.jpg"), "older");
}

// The modify window writes only a person loaded with Enter, and only while the search box
// still names that person.
TEST_P(GuiRecords, ModifyWritesOnlyTheLoadedPerson)
{
    addPerson("M1", u"吴一"_qs);
    addPerson("M2", u"郑二"_qs);
    auto* w = new TFrm_xgda(*dm);
    main->showDocument(w);
    auto* search = control<QLineEdit>(w, "Edt_bianh");
    auto unchanged = [&] {
        EXPECT_EQ(scalar("select xingm from qavo_jbxx where bianh=:bh", "M1").toString(),
                  u"吴一"_qs);
        EXPECT_EQ(scalar("select xingm from qavo_jbxx where bianh=:bh", "M2").toString(),
                  u"郑二"_qs);
        EXPECT_EQ(scalar("select nianl from qavo_jbxx where bianh=:bh", "M2").toInt(), 40);
    };

    // Typed without Enter: nothing loaded, nothing written.
    type(search, "M2");
    click(w, "Myspb_xg");
    EXPECT_EQ(shownTexts(), QStringList{u"修改不成功!"_qs});
    unchanged();

    // Loaded M1, then another number typed without Enter.
    type(search, "M1");
    QTest::keyClick(search, Qt::Key_Return);
    type(w, "LabEdt_xingm", u"改名"_qs);
    type(search, "M2");
    gui::MessageBox::clearShown();
    click(w, "Myspb_xg");
    EXPECT_EQ(shownTexts(), QStringList{u"修改不成功!"_qs});
    unchanged();

    // Back to the loaded number (any letter case): written.
    type(search, "m1");
    gui::MessageBox::clearShown();
    click(w, "Myspb_xg");
    EXPECT_EQ(shownTexts(), QStringList{u"修改成功!"_qs});
    EXPECT_EQ(scalar("select xingm from qavo_jbxx where bianh=:bh", "M1").toString(), u"改名"_qs);
}

// An age outside 0-120 years is refused in both windows, and nothing is written.
TEST_P(GuiRecords, AgeOutsideItsRangeIsRefused)
{
    const QString message = u"年龄300超出合理范围(0-120 岁),请核对单位和数值!"_qs;
    auto* w = new TFrm_jbxx(*dm);
    main->showDocument(w);
    fillRequired(w, "P1");
    type(w, "LabEdt_nianl", "300");
    click(w, "Myspb_bc");
    EXPECT_EQ(shownTexts(), QStringList{message});
    EXPECT_EQ(QApplication::focusWidget(), control<QWidget>(w, "LabEdt_nianl"));
    EXPECT_EQ(scalar("select count(*) from qavo_jbxx").toInt(), 0);

    addPerson("P2", u"老人"_qs, u"女"_qs, 99);
    auto* m = new TFrm_xgda(*dm);
    main->showDocument(m);
    auto* search = control<QLineEdit>(m, "Edt_bianh");
    type(search, "P2");
    QTest::keyClick(search, Qt::Key_Return);
    type(m, "LabEdt_nianl", "300");
    gui::MessageBox::clearShown();
    click(m, "Myspb_xg");
    EXPECT_EQ(shownTexts(), QStringList{message});
    EXPECT_EQ(scalar("select nianl from qavo_jbxx where bianh=:bh", "P2").toInt(), 99);
    type(m, "LabEdt_nianl", "100");
    gui::MessageBox::clearShown();
    click(m, "Myspb_xg");
    EXPECT_EQ(shownTexts(), QStringList{u"修改成功!"_qs});
    EXPECT_EQ(scalar("select nianl from qavo_jbxx where bianh=:bh", "P2").toInt(), 100);
}

TEST_P(GuiRecords, ModifyWindowLoadsPhotoAndKeepsTheHonorific)
{
    addPerson("K1", u"钱七"_qs, u"女"_qs);
    auto* w = new TFrm_xgda(*dm);
    main->showDocument(w);
    QTemporaryDir pics;
    auto* search = control<QLineEdit>(w, "Edt_bianh");
    type(search, "k1");
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(control<QLineEdit>(w, "LabEdt_xingm")->text(), u"钱七"_qs);
    EXPECT_FALSE(control<QLineEdit>(w, "LabEdt_bianh")->isEnabled());

    choose(w, "DBCB_xingb", u"男"_qs);
    choose(w, "DBCB_zhiy", u"医疗人员"_qs);
    FileDialog::setNextFileName(picture(pics, "new.BMP", Qt::green));
    click(w, "Myspb_ll");
    snap(main.get(), "xgda_modify");
    click(w, "Myspb_xg");
    EXPECT_EQ(gui::MessageBox::shown().back().text, u"修改成功!"_qs);
    EXPECT_EQ(scalar("select xingb from qavo_jbxx where bianh=:bh", "K1").toString(), u"男"_qs);
    EXPECT_EQ(scalar("select zunc from qavo_jbxx where bianh=:bh", "K1").toString(), u"女士"_qs);
    EXPECT_EQ(scalar("select zhaop from qavo_jbxx where bianh=:bh", "K1").toString(), "K1.BMP");
    EXPECT_TRUE(QFile::exists(records::photoPath("K1.BMP")));
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_TRUE(control<QLineEdit>(w, "LabEdt_xingm")->text().isEmpty());

    // Loading shows the photo; a stored name pointing outside the folder is never read.
    type(search, "K1");
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_FALSE(control<QLabel>(w, "Img_zp")->pixmap().isNull());
    ASSERT_TRUE(exec("update qavo_jbxx set zhaop='../x.jpg' where bianh='K1'"));
    gui::MessageBox::clearShown();
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(gui::MessageBox::shown().back().text, u"加载照片出错!"_qs);
    EXPECT_EQ(control<QLineEdit>(w, "LabEdt_xingm")->text(), u"钱七"_qs) << "the record stays";

    // An unknown number: fields empty, the modify fails and creates nothing.
    type(search, "NOBODY");
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_TRUE(control<QLineEdit>(w, "LabEdt_xingm")->text().isEmpty());
    click(w, "Myspb_xg");
    EXPECT_EQ(gui::MessageBox::shown().back().text, u"修改不成功!"_qs);
    EXPECT_EQ(scalar("select count(*) from qavo_jbxx").toInt(), 1);
}

TEST_P(GuiRecords, DeleteAndBrowseWindows)
{
    addPerson("L1", u"孙八"_qs);
    addPerson("L2", u"周九"_qs);
    data().createNew("L1");
    ASSERT_TRUE(data().save(appState().currentOperator, "L1"));
    data().closeSections();

    auto* del = new TFrm_scda(*dm);
    main->showDocument(del);
    click(del, "Myspb_sc"); // nothing listed: nothing happens
    EXPECT_TRUE(gui::MessageBox::shown().empty());
    click(del, "Myspb_cz");
    auto* grid = control<QTableView>(del, "DBGrid1");
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->model()->headerData(9, Qt::Horizontal).toString(), u"录入日期"_qs);
    const auto storedDate = QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)");
    EXPECT_TRUE(
        storedDate.match(qobject_cast<RecordGrid*>(grid)->shownText(0, "lurrq")).hasMatch());
    snap(main.get(), "scda_delete");
    grid->selectRow(0); // L1
    MessageBox::setNextAnswer(true);
    click(del, "Myspb_sc");
    EXPECT_EQ(gui::MessageBox::shown().front().text, u"确实要删除这条记录吗?"_qs);
    EXPECT_EQ(gui::MessageBox::shown().back().text, u"删除成功!"_qs);
    EXPECT_EQ(scalar("select count(*) from qavo_jbxx where bianh='L1'").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from qavo_id where bianh='L1'").toInt(), 1)
        << "assessments stay";
    del->closeDocument();
    settle();

    auto* browse = new TFrm_llda();
    main->showDocument(browse);
    click(browse, "Myspb_cz");
    auto* list = control<QTableView>(browse, "DBGrid1");
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), u"编号"_qs);
    EXPECT_TRUE(
        storedDate.match(qobject_cast<RecordGrid*>(list)->shownText(0, "lurrq")).hasMatch());
    snap(main.get(), "llda_browse");
    // The person list report over the listed rows, in the preview.
    const auto source = browse->personListSource();
    EXPECT_EQ(source->rowCount(), 1);
    EXPECT_EQ(source->fields().size(), 16);
    EXPECT_EQ(source->value(0, "xingm").toString(), u"周九"_qs);
    EXPECT_TRUE(source->value(0, "lurrq").toDateTime().isValid());
    TFrm_llda::setReportsFolder(QStringLiteral(OVANTIS_SOURCE_DIR "/reports"));
    gui::MessageBox::clearShown();
    bool previewed = false;
    whenModal([&](QWidget* dialog) {
        auto* preview = control<ReportPreview>(dialog, "frxPreview");
        EXPECT_GE(preview->pageCount(), 1);
        expectPageWidth(dialog, QStringLiteral("frxPreview"));
        EXPECT_TRUE(preview->report()->warnings().isEmpty())
            << preview->report()->warnings().join(", ").toStdString();
        previewed = true;
        snap(dialog, "llda_print_preview");
        dialog->close();
    });
    click(browse, "Myspb_dy");
    EXPECT_TRUE(previewed);
    EXPECT_TRUE(gui::MessageBox::shown().empty()) << shownTexts().join(", ").toStdString();
    TFrm_llda::setReportsFolder({});
    browse->DBGrid1DblClick(0);
    settle();
    TFrm_qavo* q = main->questionnaireWindow();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->number(), "L2");
    EXPECT_EQ(data().entryMode(), records::EntryMode::New);
    EXPECT_EQ(main->recordsWindow(), nullptr);
}

// A person deleted (or renumbered) on another workstation after the list was read: the delete
// finds nothing, says it failed and leaves no audit entry.
TEST_P(GuiRecords, DeletingAPersonThatIsGoneIsNotReportedAsDone)
{
    addPerson("L1", u"孙八"_qs);
    auto* del = new TFrm_scda(*dm);
    main->showDocument(del);
    click(del, "Myspb_cz");
    control<QTableView>(del, "DBGrid1")->selectRow(0);
    QString err;
    ASSERT_TRUE(records::changeRecordNumber(dm->ADOConn(), "L1", "L9", &err)) << err.toStdString();
    const int audited = scalar("select count(*) from sys_czrz").toInt();
    MessageBox::setNextAnswer(true);
    click(del, "Myspb_sc");
    EXPECT_EQ(shownTexts(), QStringList({u"确实要删除这条记录吗?"_qs, u"删除不成功!"_qs}));
    EXPECT_EQ(rowsOf("L9"), 1);
    EXPECT_EQ(scalar("select count(*) from sys_czrz").toInt(), audited);
}

TEST_P(GuiRecords, RecordNumberChangeWindow)
{
    addPerson("A01", u"吴十"_qs, u"女"_qs, 33);
    addPerson("C03");
    for (int i = 0; i < 3; ++i) {
        data().createNew("A01");
        ASSERT_TRUE(data().save(appState().currentOperator, "A01"));
        ASSERT_TRUE(data().finish(appState().currentOperator));
    }
    data().closeSections();
    ASSERT_EQ(rowsOf("A01"), 19);
    const auto row = records::findPerson(dm->ADOConn(), "A01");
    ASSERT_TRUE(row);

    auto change = [&](const QString& to, bool answer) {
        auto* w = new TFrm_ggbh(*dm, main.get());
        w->setCurrentRow(*row);
        w->show();
        EXPECT_EQ(control<QLabel>(w, "Lab_xm")->text(), u"吴十"_qs);
        EXPECT_EQ(control<QLabel>(w, "Lab_nl")->text(), "33");
        type(w->newNumberBox(), to);
        snap(w, "ggbh_change");
        gui::MessageBox::clearShown();
        if (!to.trimmed().isEmpty())
            MessageBox::setNextAnswer(answer); // only a real number is asked about
        click(w, "Myspb_qd");
        settle();
        return shownTexts();
    };
    EXPECT_TRUE(change("   ", true).isEmpty()) << "blank number: nothing";
    EXPECT_EQ(change("B02", false), QStringList({u"确实要更改该评估编号吗？"_qs}));
    EXPECT_EQ(rowsOf("A01"), 19);
    EXPECT_EQ(change("c03", true),
              QStringList({u"确实要更改该评估编号吗？"_qs, u"更改不成功!"_qs}));
    EXPECT_EQ(rowsOf("A01"), 19);
    EXPECT_EQ(rowsOf("C03"), 1);
    EXPECT_EQ(change(" B02 ", true),
              QStringList({u"确实要更改该评估编号吗？"_qs, u"更改成功!"_qs}));
    EXPECT_EQ(rowsOf("A01"), 0);
    EXPECT_EQ(rowsOf("B02"), 19);
    EXPECT_EQ(scalar("select count(*) from qavo_id where id='A01'").toInt(), 3);
}
