#include "TFrm_ckwx.h"

#include "ReferenceList.h"
#include "widgets/DocumentWindow.h"
#include "widgets/TMyspeedbutton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace ovantis::gui {

namespace {
const QString kCaption = QStringLiteral("参考文献");
const QString kHeading = QStringLiteral("系统参考文献如下：");
const QColor kCream(0xFF, 0xFB, 0xF0);
} // namespace

TFrm_ckwx::TFrm_ckwx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrm_ckwx"));
    setWindowTitle(kCaption);
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kCream);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 10);

    auto* heading = new QLabel(kHeading, this);
    heading->setObjectName(QStringLiteral("Lab_bt"));
    QFont hf = heading->font();
    hf.setBold(true);
    hf.setItalic(true);
    hf.setPointSize(hf.pointSize() + 3);
    heading->setFont(hf);
    QPalette hp = heading->palette();
    hp.setColor(QPalette::WindowText, Qt::blue);
    heading->setPalette(hp);
    layout->addWidget(heading);

    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("Memo_ckwx"));
    QFont mf(QStringLiteral("宋体"));
    mf.setPixelSize(15);
    memo->setFont(mf);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setPlainText(referenceListText());
    layout->addWidget(memo);

    auto* buttons = new QHBoxLayout;
    auto* close = new TMyspeedbutton(QStringLiteral("&C 关闭"), this);
    close->setObjectName(QStringLiteral("Myspb_gb"));
    close->setMinimumWidth(80);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);

    installDialogKeys(this);
    setFixedSize(680, 480);
}

} // namespace ovantis::gui
