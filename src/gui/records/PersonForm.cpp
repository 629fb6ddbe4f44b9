#include "PersonForm.h"

#include "PersonChoices.h"

#include "questionnaire/TFrm_qavo.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"
#include "widgets/TMyspeedbutton.h"

#include "AppState.h"
#include "ColumnWidths.h"
#include "PhotoFiles.h"
#include "PlausibleRanges.h"

#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace ovantis::gui {

PersonForm::PersonForm(Kind kind, QWidget* parent) : QWidget(parent)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    outer->addLayout(left, 1);

    auto* basic = new QGroupBox(QStringLiteral("基本信息"), this);
    auto* bg = new QGridLayout(basic);
    addEdit(bg, 0, 0, QStringLiteral("档案编号"), QStringLiteral("bianh"), kRecordNumberLength);
    addEdit(bg, 0, 1, QStringLiteral("姓名"), QStringLiteral("xingm"), 10);
    addCombo(bg, 1, 0, QStringLiteral("性别"), QStringLiteral("xingb"), 2,
             {QStringLiteral("男"), QStringLiteral("女")});
    QLineEdit* age = addEdit(bg, 1, 1, QStringLiteral("年龄"), QStringLiteral("nianl"), 3);
    age->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), age));
    left->addWidget(basic);

    QStringList jobs = records::occupations();
    if (kind == Kind::Modify)
        jobs = jobs.mid(2);
    auto* optional = new QGroupBox(QStringLiteral("选填信息"), this);
    auto* og = new QGridLayout(optional);
    addEdit(og, 0, 0, QStringLiteral("身份证号"), QStringLiteral("shenfzh"), 18);
    addCombo(og, 0, 1, QStringLiteral("民族"), QStringLiteral("minz"), 10,
             {QStringLiteral("汉族"), QStringLiteral("回族"), QStringLiteral("蒙古族"),
              QStringLiteral("藏族"), QStringLiteral("维吾尔族"), QStringLiteral("壮族"),
              QStringLiteral("高山族")});
    addCombo(og, 1, 0, QStringLiteral("职业"), QStringLiteral("zhiy"), 30, jobs);
    addCombo(og, 1, 1, QStringLiteral("婚姻状况"), QStringLiteral("hunyzk"), 8,
             {QStringLiteral("未婚"), QStringLiteral("已婚"), QStringLiteral("离异"),
              QStringLiteral("丧偶"), QStringLiteral("其它")});
    addCombo(og, 2, 0, QStringLiteral("文化程度"), QStringLiteral("wenhcd"), 10,
             {QStringLiteral("文盲"), QStringLiteral("小学"), QStringLiteral("中学"),
              QStringLiteral("大专"), QStringLiteral("本科"), QStringLiteral("本科以上")});
    addEdit(og, 2, 1, QStringLiteral("联系方式"), QStringLiteral("lianxfs"), 20);
    addEdit(og, 3, 0, QStringLiteral("工作单位"), QStringLiteral("gongzdw"), 50);
    addEdit(og, 3, 1, QStringLiteral("通讯地址"), QStringLiteral("tongxdz"), 50);
    addEdit(og, 4, 0, QStringLiteral("电子邮件"), QStringLiteral("youj"), 50);
    QLineEdit* photo = addEdit(og, 4, 1, QStringLiteral("照片"), QStringLiteral("zhaop"),
                               records::kPhotoNameWidth);
    photo->setReadOnly(true);
    left->addWidget(optional);

    auto* right = new QVBoxLayout;
    m_frame = new QLabel(this);
    m_frame->setObjectName(QStringLiteral("Img_zp"));
    m_frame->setFixedSize(122, 112);
    m_frame->setFrameShape(QFrame::Box);
    m_frame->setAlignment(Qt::AlignCenter);
    right->addWidget(m_frame);
    auto* pb = new QHBoxLayout;
    m_browse = new TMyspeedbutton(QStringLiteral("浏览..."), this);
    m_browse->setObjectName(QStringLiteral("Myspb_ll"));
    m_clear = new TMyspeedbutton(QStringLiteral("清除"), this);
    m_clear->setObjectName(QStringLiteral("Myspb_qc"));
    pb->addWidget(m_browse);
    pb->addWidget(m_clear);
    right->addLayout(pb);
    right->addStretch();
    outer->addLayout(right);
}

QLineEdit* PersonForm::addEdit(QGridLayout* grid, int row, int col, const QString& caption,
                               const QString& column, int width)
{
    auto* label = new QLabel(caption, this);
    auto* e = new QLineEdit(this);
    e->setObjectName(QStringLiteral("LabEdt_") + column);
    e->setMaxLength(width);
    e->setMinimumWidth(140);
    label->setBuddy(e);
    grid->addWidget(label, row, col * 2, Qt::AlignRight);
    grid->addWidget(e, row, col * 2 + 1);
    m_fields[column] = e;
    return e;
}

QComboBox* PersonForm::addCombo(QGridLayout* grid, int row, int col, const QString& caption,
                                const QString& column, int width, const QStringList& items)
{
    auto* label = new QLabel(caption, this);
    auto* c = new QComboBox(this);
    c->setObjectName(QStringLiteral("DBCB_") + column);
    c->setEditable(true); // the list only suggests values
    c->addItems(items);
    c->setCurrentIndex(-1);
    c->lineEdit()->setMaxLength(width);
    c->setMinimumWidth(140);
    label->setBuddy(c);
    grid->addWidget(label, row, col * 2, Qt::AlignRight);
    grid->addWidget(c, row, col * 2 + 1);
    m_fields[column] = c;
    return c;
}

QWidget* PersonForm::field(const QString& column) const
{
    const auto it = m_fields.find(column);
    return it == m_fields.end() ? nullptr : it->second;
}

QString PersonForm::text(const QString& column) const
{
    QWidget* w = field(column);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text().trimmed();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText().trimmed();
    return {};
}

void PersonForm::setText(const QString& column, const QString& text)
{
    QWidget* w = field(column);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentText(text);
}

QSqlRecord PersonForm::toRecord(QSqlRecord base) const
{
    for (const auto& [column, w] : m_fields) {
        if (base.indexOf(column) < 0)
            continue;
        const QString t = text(column);
        if (t.isEmpty())
            base.setNull(column);
        else if (column == QLatin1String("nianl"))
            base.setValue(column, t.toInt());
        else
            base.setValue(column, t);
    }
    return base;
}

void PersonForm::load(const QSqlRecord& person)
{
    m_storedPhoto = person.value(QStringLiteral("zhaop")).toString().trimmed();
    for (const auto& [column, w] : m_fields) {
        const QVariant v = person.value(column);
        QString t = v.isNull() ? QString() : v.toString();
        if (column == QLatin1String("nianl") && !v.isNull())
            t = QString::number(v.toDouble(), 'g', 15);
        setText(column, t);
    }
}

void PersonForm::clearFields()
{
    m_storedPhoto.clear();
    for (const auto& [column, w] : m_fields)
        setText(column, QString());
}

bool PersonForm::valuesPlausible()
{
    for (const auto& [column, w] : m_fields) {
        const records::PlausibleRange* range =
            records::plausibleRange(QStringLiteral("qavo_jbxx"), column);
        if (!range)
            continue;
        const QString message = records::implausibleValueMessage(*range, text(column));
        if (message.isEmpty())
            continue;
        MessageBox::error(this, QStringLiteral("出错提示"), message);
        w->setFocus();
        return false;
    }
    return true;
}

bool PersonForm::choosePicture()
{
    const QString file = FileDialog::openPicture(this, QStringLiteral("选择照片"));
    if (file.isEmpty())
        return false;
    QImageReader reader(file);
    QImage image = reader.read();
    if (image.isNull()) {
        MessageBox::error(this, QStringLiteral("出错提示"),
                          QStringLiteral("无法读取该图片文件,请选择其他照片!"));
        return false;
    }
    const records::PhotoFormat stored =
        records::photoFormatFor(QFileInfo(file).suffix(), QImageWriter::supportedImageFormats());
    QImage toWrite = image;
    if (stored.format == "jpeg" && image.hasAlphaChannel()) {
        // JPEG has no transparency: transparent parts become white, not black.
        toWrite = QImage(image.size(), QImage::Format_RGB32);
        toWrite.fill(Qt::white);
        QPainter p(&toWrite);
        p.drawImage(0, 0, image);
    }
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, stored.format);
    if (!writer.write(toWrite) || encoded.isEmpty()) {
        MessageBox::error(this, QStringLiteral("出错提示"),
                          QStringLiteral("该图片无法保存为照片,请选择其他照片!"));
        return false;
    }
    m_encoded = encoded;
    m_format = stored.format;
    m_suffix = stored.suffix;
    showPicture(image);
    return true;
}

void PersonForm::clearPicture()
{
    m_encoded.clear();
    m_suffix.clear();
    m_format.clear();
    m_frame->clear();
}

void PersonForm::showPicture(const QImage& image)
{
    if (image.isNull()) {
        m_frame->clear();
        return;
    }
    m_frame->setPixmap(QPixmap::fromImage(
        image.scaled(m_frame->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

bool PersonForm::writePicture(const QString& name, QString* error) const
{
    return records::writePhotoFile(name, m_encoded, error);
}

QLabel* makeTitle(const QString& text, QWidget* parent)
{
    auto* title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("Lab_title"));
    QFont f(QStringLiteral("隶书"));
    f.setPointSize(22);
    title->setFont(f);
    QPalette p = title->palette();
    p.setColor(QPalette::WindowText, QColor(0x00, 0x33, 0x99));
    title->setPalette(p);
    title->setAlignment(Qt::AlignCenter);
    return title;
}

} // namespace ovantis::gui
