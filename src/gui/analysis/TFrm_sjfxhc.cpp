#include "TFrm_sjfxhc.h"

#include "TFrm_sjfx.h"
#include "widgets/DocumentWindow.h"
#include "widgets/MessageBox.h"
#include "widgets/TMyspeedbutton.h"

#include <QLabel>

namespace ovantis::gui {

TFrm_sjfxhc::TFrm_sjfxhc(TFrm_sjfx* analysis, const QString& moduleName, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_analysis(analysis)
{
    setObjectName(QStringLiteral("TFrm_sjfxhc"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xff, 0xfb, 0xf0)); // cream
    setPalette(pal);
    setFixedSize(288, 118);

    auto* heading = new QLabel(QStringLiteral("系统将对下面模块进行分析："), this);
    heading->setObjectName(QStringLiteral("Label1"));
    QFont hf = heading->font();
    hf.setBold(true);
    hf.setItalic(true);
    heading->setFont(hf);
    heading->setGeometry(16, 10, 260, 20);

    m_mkmc = new QLabel(moduleName, this);
    m_mkmc->setObjectName(QStringLiteral("Labl_mkmc"));
    QFont mf(QStringLiteral("宋体"));
    mf.setPixelSize(21);
    mf.setBold(true);
    mf.setUnderline(true);
    m_mkmc->setFont(mf);
    QPalette lp = m_mkmc->palette();
    lp.setColor(QPalette::WindowText, Qt::blue);
    m_mkmc->setPalette(lp);
    m_mkmc->setAlignment(Qt::AlignCenter);
    m_mkmc->setGeometry(16, 36, 256, 30);

    m_ok = new TMyspeedbutton(QStringLiteral("&Q 确定"), this);
    m_ok->setObjectName(QStringLiteral("Myspb_qd"));
    m_ok->setGeometry(40, 78, 92, 28);
    m_close = new TMyspeedbutton(QStringLiteral("&C 关闭"), this);
    m_close->setObjectName(QStringLiteral("Myspb_gb"));
    m_close->setGeometry(156, 78, 92, 28);

    connect(m_ok, &QPushButton::clicked, this, &TFrm_sjfxhc::Myspb_qdClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    installDialogKeys(this, m_ok);
}

QString TFrm_sjfxhc::moduleName() const
{
    return m_mkmc->text();
}

void TFrm_sjfxhc::setModuleName(const QString& name)
{
    m_mkmc->setText(name);
}

void TFrm_sjfxhc::Myspb_qdClick()
{
    QString error;
    if (m_analysis && !m_analysis->showSection(moduleName(), &error))
        MessageBox::error(this, QStringLiteral("出错提示"), error);
    accept();
}

} // namespace ovantis::gui
