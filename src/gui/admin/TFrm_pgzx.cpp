#include "TFrm_pgzx.h"

#include "CentreSettings.h"
#include "TDM.h"
#include "widgets/DocumentWindow.h"
#include "widgets/MessageBox.h"
#include "widgets/TMyspeedbutton.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace ovantis::gui {

namespace {

const QString kTitleError = QStringLiteral("错误提示");

QFont groupFont(QFont f)
{
    f.setBold(true);
    f.setItalic(true);
    return f;
}

} // namespace

TFrm_pgzx::TFrm_pgzx(TDM& dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_dm(dm)
{
    setObjectName(QStringLiteral("TFrm_pgzx"));
    setWindowTitle(QStringLiteral("评估中心设置"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xcc, 0xe8, 0xcf)); // green
    setPalette(pal);
    setFixedSize(459, 216);

    auto* group = new QGroupBox(QStringLiteral("单位信息设置"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    group->setFont(groupFont(group->font()));
    QPalette gp = group->palette();
    gp.setColor(QPalette::WindowText, Qt::blue);
    group->setPalette(gp);
    group->setGeometry(12, 8, 435, 140);

    QFont editFont(QStringLiteral("宋体"));
    editFont.setPixelSize(15);
    auto row = [&](const QString& caption, const char* name, int y) {
        auto* label = new QLabel(caption, this);
        QFont lf = font();
        lf.setBold(true);
        label->setFont(lf);
        label->setGeometry(28, y + 8, 80, 26);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setFont(editFont);
        edit->setGeometry(112, y + 8, 315, 26);
        label->setBuddy(edit);
        return edit;
    };
    m_name = row(QStringLiteral("单位名称:"), "LabEdt_dwmc", 36);
    m_address = row(QStringLiteral("单位地址:"), "LabEdt_dz", 84);

    m_ok = new TMyspeedbutton(QStringLiteral("&Q 确定"), this);
    m_ok->setObjectName(QStringLiteral("Myspb_qd"));
    m_ok->setGeometry(120, 164, 96, 32);
    m_close = new TMyspeedbutton(QStringLiteral("&C 关闭"), this);
    m_close->setObjectName(QStringLiteral("Myspb_gb"));
    m_close->setGeometry(244, 164, 96, 32);

    connect(m_ok, &QPushButton::clicked, this, &TFrm_pgzx::Myspb_qdClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    installDialogKeys(this, m_ok);
}

void TFrm_pgzx::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        load();
    }
}

void TFrm_pgzx::load()
{
    if (!m_dm.isOpen())
        return;
    QString error;
    const auto centre = composition::loadCentre(m_dm.ADOConn(), &error);
    if (!centre) {
        MessageBox::error(this, kTitleError, error);
        return;
    }
    if (!centre->danwmc.isNull())
        m_name->setText(centre->danwmc.toString());
    if (!centre->dizl.isNull())
        m_address->setText(centre->dizl.toString());
}

void TFrm_pgzx::Myspb_qdClick()
{
    if (m_name->text().trimmed().isEmpty()) {
        m_name->clear();
        MessageBox::error(this, kTitleError, QStringLiteral("单位名称不能为空！"));
        m_name->setFocus();
        return;
    }
    QString error;
    if (composition::storeCentre(m_dm.ADOConn(), m_name->text(), m_address->text(), &error))
        MessageBox::information(this, QStringLiteral("信息提示"),
                                QStringLiteral("单位名称设置成功！"));
    else
        MessageBox::error(this, kTitleError, QStringLiteral("单位名称设置不成功！"));
    accept();
}

} // namespace ovantis::gui
