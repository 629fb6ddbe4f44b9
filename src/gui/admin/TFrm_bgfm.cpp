#include "TFrm_bgfm.h"

#include "CentreSettings.h"
#include "Jpeg.h"
#include "TDM.h"
#include "widgets/DocumentWindow.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"
#include "widgets/TMyspeedbutton.h"

#include <QGroupBox>
#include <QLabel>

namespace ovantis::gui {

namespace {

const QString kTitleError = QStringLiteral("错误提示");

QLabel* pictureBox(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* box = new QLabel(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFrameShape(QFrame::Box);
    box->setAlignment(Qt::AlignCenter);
    box->setGeometry(geometry);
    box->setAutoFillBackground(true);
    QPalette p = box->palette();
    p.setColor(QPalette::Window, Qt::white);
    box->setPalette(p);
    return box;
}

} // namespace

TFrm_bgfm::TFrm_bgfm(TDM& dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_dm(dm)
{
    setObjectName(QStringLiteral("TFrm_bgfm"));
    setWindowTitle(QStringLiteral("报告设置"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xcc, 0xe8, 0xcf)); // green
    setPalette(pal);
    setFixedSize(561, 328);

    auto* group = new QGroupBox(QStringLiteral("报告封面设置"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    QFont gf = group->font();
    gf.setBold(true);
    gf.setItalic(true);
    group->setFont(gf);
    QPalette gp = group->palette();
    gp.setColor(QPalette::WindowText, Qt::blue);
    group->setPalette(gp);
    group->setGeometry(12, 8, 537, 262);

    m_chosenBox = pictureBox(this, "Image_xz", QRect(32, 40, 123, 107));
    auto* choose = new TMyspeedbutton(QStringLiteral("&S 选择图片..."), this);
    choose->setObjectName(QStringLiteral("Myspb_xz"));
    choose->setGeometry(182, 48, 130, 30);
    auto* hint = new QLabel(QStringLiteral("注：封面图片大小为：　21×29cm左右为佳"), this);
    hint->setObjectName(QStringLiteral("Lab_ts"));
    QFont hf(QStringLiteral("宋体"));
    hf.setPixelSize(14);
    hint->setFont(hf);
    hint->setWordWrap(true);
    QPalette hp = hint->palette();
    hp.setColor(QPalette::WindowText, Qt::blue);
    hint->setPalette(hp);
    hint->setGeometry(182, 88, 160, 50);
    auto* save = new TMyspeedbutton(QStringLiteral("&Q 保存"), this);
    save->setObjectName(QStringLiteral("Myspb_bc"));
    save->setGeometry(43, 158, 100, 30);

    m_previewBox = pictureBox(this, "Image_yl", QRect(392, 40, 123, 157));
    auto* preview = new TMyspeedbutton(QStringLiteral("&L 预览封面"), this);
    preview->setObjectName(QStringLiteral("Myspb_yl"));
    preview->setGeometry(403, 210, 100, 30);

    auto* close = new TMyspeedbutton(QStringLiteral("&C 关闭"), this);
    close->setObjectName(QStringLiteral("Myspb_gb"));
    close->setGeometry(449, 282, 100, 32);

    connect(choose, &QPushButton::clicked, this, &TFrm_bgfm::Myspb_xzClick);
    connect(save, &QPushButton::clicked, this, &TFrm_bgfm::Myspb_bcClick);
    connect(preview, &QPushButton::clicked, this, &TFrm_bgfm::Myspb_ylClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    installDialogKeys(this);
}

void TFrm_bgfm::showIn(QLabel* box, const QImage& image)
{
    if (image.isNull()) {
        box->clear();
        return;
    }
    // Stretched to the box, inside its frame.
    const QSize inner = box->contentsRect().size();
    box->setPixmap(
        QPixmap::fromImage(image.scaled(inner, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void TFrm_bgfm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        loadStored();
    }
}

void TFrm_bgfm::loadStored()
{
    if (!m_dm.isOpen())
        return;
    QString error;
    const auto stored = composition::loadCover(m_dm.ADOConn(), &error);
    if (!stored) {
        MessageBox::error(this, kTitleError, error);
        return;
    }
    if (stored->isNull())
        return;
    const QImage image = report::decodeJpeg(*stored);
    if (image.isNull())
        return;
    m_chosen = image;
    m_chosenJpeg = *stored;
    showIn(m_chosenBox, m_chosen);
}

void TFrm_bgfm::Myspb_xzClick()
{
    const QString path = FileDialog::openPicture(this, QStringLiteral("选择图片"));
    if (path.isEmpty())
        return;
    QString error;
    const QByteArray jpeg = composition::coverJpegFromFile(path, &error);
    const QImage image = jpeg.isEmpty() ? QImage() : report::decodeJpeg(jpeg);
    if (image.isNull()) {
        // A file that is no picture (or cannot become a JPEG) is refused at once.
        MessageBox::error(this, kTitleError, QStringLiteral("不能读取该图片文件！"));
        return;
    }
    m_chosen = image;
    m_chosenJpeg = jpeg;
    showIn(m_chosenBox, m_chosen);
}

void TFrm_bgfm::Myspb_bcClick()
{
    if (m_chosenJpeg.isEmpty())
        return;
    QString error;
    if (composition::storeCover(m_dm.ADOConn(), m_chosenJpeg, &error))
        MessageBox::information(this, QStringLiteral("信息提示"), QStringLiteral("保存成功！"));
    else
        MessageBox::error(this, kTitleError, QStringLiteral("保存失败！"));
}

void TFrm_bgfm::Myspb_ylClick()
{
    if (!m_dm.isOpen())
        return;
    QString error;
    const auto stored = composition::loadCover(m_dm.ADOConn(), &error);
    const QImage image = stored && !stored->isNull() ? report::decodeJpeg(*stored) : QImage();
    if (image.isNull()) {
        MessageBox::error(this, kTitleError,
                          QStringLiteral("没有图片可预览,请先选择图片并保存后预览！"));
        return;
    }
    m_previewImage = image;
    showIn(m_previewBox, image);
}

} // namespace ovantis::gui
