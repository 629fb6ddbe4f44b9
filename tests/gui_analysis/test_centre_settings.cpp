// Centre name and address, and the report cover: the statements on both engines, then the two
// settings windows driven as the administrator uses them.

#include "AnalysisFixture.h"

#include "CentreSettings.h"
#include "Jpeg.h"
#include "admin/TFrm_bgfm.h"
#include "admin/TFrm_pgzx.h"
#include "widgets/FileDialog.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

using namespace ovantis;
using namespace ovantis::gui;
using namespace ovantis::test;

namespace {

// A solid colour at the default 60×80 size, so the middle pixel that looksLike samples is that
// colour before any compression.
QImage filled(QColor colour, QSize size = {60, 80})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Colour in the middle of a picture, compared loosely (JPEG is lossy).
bool looksLike(const QImage& image, QColor colour)
{
    // A picture that failed to decode comes back null and never matches.
    if (image.isNull())
        return false;
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    // Each channel may be off by at most 11. For instance, a stored (220, 30, 30) that decodes as
    // (214, 33, 28) still matches, while a channel off by 12 or more fails.
    return std::abs(c.red() - colour.red()) < 12 && std::abs(c.green() - colour.green()) < 12 &&
           std::abs(c.blue() - colour.blue()) < 12;
}

} // namespace

class CentreSettings : public GuiAnalysis
{
protected:
    void SetUp() override
    {
        GuiAnalysis::SetUp();
        // Every test in this suite runs as the administrator operator, the user the two settings
        // windows are driven as.
        appState().currentOperator = {QStringLiteral("adminis"), QStringLiteral("系统管理员")};
    }

    // Writes the picture into the fixture's photos folder in the given format. A failed save is
    // reported, but the path is still returned.
    QString pictureFile(const QString& name, const QImage& image, const char* format)
    {
        const QString path = QDir(photos.path()).filePath(name);
        EXPECT_TRUE(image.save(path, format)) << name.toStdString();
        return path;
    }

    int coverRows() { return scalar(QStringLiteral("select count(*) from sys_bgfm")).toInt(); }
};

TEST_P(CentreSettings, CentreRowIsStoredTrimmedAndAnEmptyTableGetsItsRow)
{
    QSqlDatabase conn = dm->ADOConn();
    QString err;
    // An empty name, spaces only, and a tab plus a space are all refused, and the stored name
    // stays null.
    for (const QString& name : {QString(), QStringLiteral("   "), QStringLiteral("\t ")}) {
        EXPECT_FALSE(composition::storeCentre(conn, name, QStringLiteral("地址"), &err));
        EXPECT_TRUE(scalar(QStringLiteral("select danwmc from qavo_pgzx")).isNull());
    }
    // Two rounds. The first updates the existing row; the second starts from an emptied table, and
    // storeCentre must insert a row. Either way exactly one row results.
    for (bool emptyTable : {false, true}) {
        if (emptyTable)
            exec(QStringLiteral("delete from qavo_pgzx"));
        auto before = composition::loadCentre(conn, &err);
        ASSERT_TRUE(before) << err.toStdString();
        EXPECT_EQ(before->rowExists, !emptyTable);
        EXPECT_TRUE(before->danwmc.isNull());
        ASSERT_TRUE(composition::storeCentre(conn, u"  健康中心 "_qs, u" 北京路1号  "_qs, &err))
            << err.toStdString();
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from qavo_pgzx")).toInt(), 1);
        const auto after = composition::loadCentre(conn, &err);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->danwmc.toString(), u"健康中心"_qs);
        EXPECT_EQ(after->dizl.toString(), u"北京路1号"_qs);
        // Resets both columns so the next round again starts from a null name.
        exec(QStringLiteral("update qavo_pgzx set danwmc=null, dizl=null"));
    }
}

TEST_P(CentreSettings, CoverIsReplacedInOneRowAndPicturesBecomeJpeg)
{
    QSqlDatabase conn = dm->ADOConn();
    QString err;
    // The load itself succeeds. With no cover stored, the picture it returns is null.
    auto none = composition::loadCover(conn, &err);
    ASSERT_TRUE(none) << err.toStdString();
    EXPECT_TRUE(none->isNull());

    // A JPEG file is stored as it is; other formats are compressed; non-pictures refused.
    const QString jpegFile = pictureFile("a.jpg", filled(Qt::red), "JPG");
    QFile f(jpegFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray jpegBytes = f.readAll();
    // A JPEG file comes back byte for byte, with no recompression.
    EXPECT_EQ(composition::coverJpegFromFile(jpegFile, &err), jpegBytes);
    for (const char* format : {"PNG", "BMP"}) {
        const QByteArray converted = composition::coverJpegFromFile(
            pictureFile(QStringLiteral("b.") + format, filled(Qt::green), format), &err);
        EXPECT_TRUE(report::looksLikeJpeg(converted)) << format;
        EXPECT_TRUE(looksLike(report::decodeJpeg(converted), Qt::green)) << format;
    }
    const QString text = QDir(photos.path()).filePath("not-a-picture.jpg");
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("just text");
    t.close();
    // A text file with a .jpg name gives empty bytes and an error message.
    EXPECT_TRUE(composition::coverJpegFromFile(text, &err).isEmpty());
    EXPECT_FALSE(err.isEmpty());

    ASSERT_TRUE(composition::storeCover(conn, jpegBytes, &err)) << err.toStdString();
    const QByteArray second = report::encodeJpeg(filled(Qt::blue));
    ASSERT_TRUE(composition::storeCover(conn, second, &err)) << err.toStdString();
    // The second store replaces the first. One row remains, and its tup_id is 1.
    EXPECT_EQ(coverRows(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select tup_id from sys_bgfm")).toInt(), 1);
    EXPECT_EQ(*composition::loadCover(conn, &err), second);

    // A failed insert keeps the previous picture: an empty picture is refused before anything
    // is deleted, and a statement failure rolls the delete back.
    EXPECT_FALSE(composition::storeCover(conn, QByteArray(), &err));
    EXPECT_EQ(*composition::loadCover(conn, &err), second);
    // The insert refused by the database (a table that takes no tup_id 1): the delete is
    // rolled back with it.
    exec(QStringLiteral("drop table sys_bgfm"));
    exec(QStringLiteral("create table sys_bgfm (tup_id integer check (tup_id <> 1), beijtp %1)")
             .arg(db->isPostgres() ? "bytea" : "blob"));
    QSqlQuery keep(conn);
    keep.prepare(QStringLiteral("insert into sys_bgfm(tup_id,beijtp) values(2,:pic)"));
    keep.bindValue(QStringLiteral(":pic"), second);
    ASSERT_TRUE(keep.exec());
    EXPECT_FALSE(composition::storeCover(conn, jpegBytes, &err));
    EXPECT_EQ(coverRows(), 1);
    EXPECT_EQ(*composition::loadCover(conn, &err), second);
}

TEST_P(CentreSettings, CentreWindowRefusesAnEmptyNameAndStoresTrimmedValues)
{
    // Starting with no row proves that the window's save inserts one instead of only updating.
    exec(QStringLiteral("delete from qavo_pgzx")); // an empty table is handled too
    struct Step
    {
        QString name;
        bool refused;
    };
    QStringList seen;
    QPointer<QWidget> opened;
    whenModal<TFrm_pgzx>([&](TFrm_pgzx* dlg) {
        EXPECT_EQ(dlg->objectName(), "TFrm_pgzx");
        EXPECT_EQ(dlg->windowTitle(), u"评估中心设置"_qs);
        EXPECT_EQ(dlg->size(), QSize(459, 216));
        opened = dlg;
        auto* name = control<QLineEdit>(dlg, "LabEdt_dwmc");
        auto* address = control<QLineEdit>(dlg, "LabEdt_dz");
        EXPECT_TRUE(name->text().isEmpty());
        // Both the empty name and the spaces-only name are refused. After each refusal the name
        // field is empty and the window stays open.
        for (const QString& empty : {QString(), QStringLiteral("    ")}) {
            type(name, empty);
            gui::MessageBox::clearShown();
            click(dlg, "Myspb_qd");
            ASSERT_EQ(gui::MessageBox::shown().size(), 1u);
            EXPECT_EQ(gui::MessageBox::shown()[0].text, u"单位名称不能为空！"_qs);
            EXPECT_EQ(gui::MessageBox::shown()[0].title, u"错误提示"_qs);
            EXPECT_EQ(gui::MessageBox::shown()[0].icon, gui::MessageBox::Icon::Error);
            EXPECT_TRUE(name->text().isEmpty());
            EXPECT_TRUE(dlg->isVisible()) << "the window stays open";
        }
        snap(dlg, "pgzx");
        type(name, u" 东城健康评估中心 "_qs);
        type(address, u"东城区健康路8号 "_qs);
        gui::MessageBox::clearShown();
        click(dlg, "Myspb_qd");
        // Only the last message is kept. Closing on success happens inside this callback, so the
        // test checks it after the trigger returns.
        seen = QStringList{gui::MessageBox::lastText()};
    });
    // N9 is the menu action that opens the centre window as a modal dialog, which the callback
    // above then drives.
    trigger(main.get(), "N9");
    settle();
    EXPECT_EQ(seen, QStringList{u"单位名称设置成功！"_qs});
    EXPECT_TRUE(opened.isNull()) << "destroyed when closed";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from qavo_pgzx")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select danwmc from qavo_pgzx")).toString(),
              u"东城健康评估中心"_qs);
    EXPECT_EQ(scalar(QStringLiteral("select dizl from qavo_pgzx")).toString(),
              u"东城区健康路8号"_qs);

    // Reopened: the stored values are shown; 关闭 stores nothing.
    whenModal([&](QWidget* dlg) {
        EXPECT_EQ(control<QLineEdit>(dlg, "LabEdt_dwmc")->text(), u"东城健康评估中心"_qs);
        type(dlg, "LabEdt_dwmc", u"别的名字"_qs);
        click(dlg, "Myspb_gb");
    });
    trigger(main.get(), "N9");
    settle();
    EXPECT_EQ(scalar(QStringLiteral("select danwmc from qavo_pgzx")).toString(),
              u"东城健康评估中心"_qs);
}

TEST_P(CentreSettings, CoverWindowPreviewsOnlyWhatIsStored)
{
    const QString red = pictureFile("red.png", filled(QColor(220, 30, 30)), "PNG");
    const QString blue = pictureFile("blue.jpg", filled(QColor(30, 30, 220)), "JPG");
    // A text file with a picture suffix, used to show that a file is refused by its contents and
    // not by its name.
    const QString text = QDir(photos.path()).filePath("notes.png");
    {
        QFile t(text);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("not a picture");
    }
    const QString noPreview = u"没有图片可预览,请先选择图片并保存后预览！"_qs;
    QPointer<QWidget> opened;
    whenModal<TFrm_bgfm>([&](TFrm_bgfm* w) {
        EXPECT_EQ(w->windowTitle(), u"报告设置"_qs);
        EXPECT_EQ(w->size(), QSize(561, 328));
        opened = w;
        // An empty sys_bgfm gives an empty chosen-picture box when the window opens.
        EXPECT_TRUE(w->chosenPicture().isNull()) << "nothing stored yet";

        // Saving without a picture does nothing; previewing shows the message.
        gui::MessageBox::clearShown();
        // Saving with nothing chosen neither stores a row nor shows a message.
        click(w, "Myspb_bc");
        EXPECT_TRUE(gui::MessageBox::shown().empty());
        click(w, "Myspb_yl");
        EXPECT_EQ(gui::MessageBox::lastText(), noPreview);
        EXPECT_EQ(gui::MessageBox::shown().back().title, u"错误提示"_qs);

        // A file that is no picture is refused and changes nothing.
        FileDialog::setNextFileName(text);
        click(w, "Myspb_xz");
        EXPECT_TRUE(w->chosenPicture().isNull());
        EXPECT_EQ(gui::MessageBox::shown().back().icon, gui::MessageBox::Icon::Error);

        // Chosen but not saved: still nothing to preview.
        FileDialog::setNextFileName(red);
        click(w, "Myspb_xz");
        EXPECT_TRUE(looksLike(w->chosenPicture(), QColor(220, 30, 30)));
        // The chosen picture is also shown in the Image_xz label.
        EXPECT_NE(control<QLabel>(w, "Image_xz")->pixmap().isNull(), true);
        gui::MessageBox::clearShown();
        click(w, "Myspb_yl");
        EXPECT_EQ(gui::MessageBox::lastText(), noPreview);
        // Choosing alone writes nothing; only 保存 stores.
        EXPECT_EQ(coverRows(), 0);

        // The chosen picture is a PNG, so saving compresses it to JPEG before storing it.
        click(w, "Myspb_bc");
        EXPECT_EQ(gui::MessageBox::lastText(), u"保存成功！"_qs);
        click(w, "Myspb_yl");
        EXPECT_TRUE(looksLike(w->previewPicture(), QColor(220, 30, 30)));

        // A second picture chosen: the preview keeps showing the stored one until it is saved.
        FileDialog::setNextFileName(blue);
        click(w, "Myspb_xz");
        click(w, "Myspb_yl");
        // The preview reads what is stored, so the unsaved blue choice does not show yet.
        EXPECT_TRUE(looksLike(w->previewPicture(), QColor(220, 30, 30)));
        snap(w, "bgfm");
        click(w, "Myspb_bc");
        EXPECT_EQ(gui::MessageBox::lastText(), u"保存成功！"_qs);
        click(w, "Myspb_yl");
        EXPECT_TRUE(looksLike(w->previewPicture(), QColor(30, 30, 220)));
        click(w, "Myspb_gb");
    });
    trigger(main.get(), "N3");
    settle();
    EXPECT_TRUE(opened.isNull()) << "destroyed when closed";
    EXPECT_EQ(coverRows(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select tup_id from sys_bgfm")).toInt(), 1);
    // The JPEG file was stored byte for byte.
    QFile f(blue);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The blue file was already JPEG, so it was stored unchanged.
    EXPECT_EQ(scalar(QStringLiteral("select beijtp from sys_bgfm")).toByteArray(), f.readAll());

    // Reopened: the stored picture is in the chosen-picture box.
    whenModal<TFrm_bgfm>([&](TFrm_bgfm* w) {
        // On opening, the window loads the stored cover into the chosen-picture box.
        EXPECT_TRUE(looksLike(w->chosenPicture(), QColor(30, 30, 220)));
        w->close();
    });
    trigger(main.get(), "N3");
    settle();
}

OVANTIS_ON_EVERY_ENGINE(CentreSettings);
