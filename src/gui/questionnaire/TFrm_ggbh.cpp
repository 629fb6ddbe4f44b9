#include "TFrm_ggbh.h"

#include "widgets/DocumentWindow.h"
#include "widgets/MessageBox.h"
#include "widgets/RecordNumberBar.h"
#include "widgets/TMyspeedbutton.h"

#include "RecordNumberChange.h"
#include "TDM.h"

#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ovantis::gui {

TFrm_ggbh::TFrm_ggbh(TDM& dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_dm(dm)
{
    setObjectName(QStringLiteral("TFrm_ggbh"));
    setWindowTitle(QStringLiteral("更改编号"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    // Without a window border the dialog draws its own frame.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QFrame(this);
    box->setFrameStyle(QFrame::Box | QFrame::Plain);
    box->setLineWidth(2);
    outer->addWidget(box);
    auto* frame = new QVBoxLayout(box);

    auto* title = new QLabel(QStringLiteral("更改编号"), box);
    QFont tf = title->font();
    tf.setPointSize(14);
    tf.setBold(true);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);
    frame->addWidget(title);

    auto* old = new QGroupBox(QStringLiteral("原编号信息："), box);
    auto* of = new QFormLayout(old);
    m_oldNumber = new QLabel(old);
    m_oldNumber->setObjectName(QStringLiteral("Lab_bh"));
    m_name = new QLabel(old);
    m_name->setObjectName(QStringLiteral("Lab_xm"));
    m_age = new QLabel(old);
    m_age->setObjectName(QStringLiteral("Lab_nl"));
    m_sex = new QLabel(old);
    m_sex->setObjectName(QStringLiteral("Lab_xb"));
    of->addRow(QStringLiteral("编号:"), m_oldNumber);
    of->addRow(QStringLiteral("姓名:"), m_name);
    of->addRow(QStringLiteral("年龄:"), m_age);
    of->addRow(QStringLiteral("性别:"), m_sex);
    frame->addWidget(old);

    auto* change = new QGroupBox(QStringLiteral("更改编号为："), box);
    auto* cf = new QFormLayout(change);
    auto* number =
        new RecordNumberBar(QStringLiteral("新编号为:"), QStringLiteral("Edt_xbh"), 0, change);
    m_new = number->numberBox();
    cf->addRow(number);
    frame->addWidget(change);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new TMyspeedbutton(QStringLiteral("&Q 确定"), box);
    ok->setObjectName(QStringLiteral("Myspb_qd"));
    auto* close = new TMyspeedbutton(QStringLiteral("&C 关闭"), box);
    close->setObjectName(QStringLiteral("Myspb_gb"));
    buttons->addWidget(ok);
    buttons->addWidget(close);
    frame->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TFrm_ggbh::Myspb_qdClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the number box (the last control; the buttons take no focus) confirms.
    installDialogKeys(this, ok);
    resize(320, 300);
}

void TFrm_ggbh::setCurrentRow(const QSqlRecord& row)
{
    m_row = row;
    m_oldNumber->setText(row.value(QStringLiteral("bianh")).toString());
    m_name->setText(row.value(QStringLiteral("xingm")).toString());
    const QVariant age = row.value(QStringLiteral("nianl"));
    m_age->setText(age.isNull() ? QString() : QString::number(age.toDouble(), 'g', 15));
    m_sex->setText(row.value(QStringLiteral("xingb")).toString());
}

QWidget* TFrm_ggbh::messageParent()
{
    // A message box over this borderless dialog comes up at the screen's top-left corner; the
    // framed window below (the query window, over the program) centres it.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        w = w->window();
        if (!(w->windowFlags() & Qt::FramelessWindowHint) && w->isVisible())
            return w;
    }
    return this;
}

void TFrm_ggbh::Myspb_qdClick()
{
    const QString newBh = m_new->text().trimmed();
    const QString oldBh = m_row.value(QStringLiteral("bianh")).toString();
    if (newBh.isEmpty() || m_row.isEmpty() || oldBh.isEmpty())
        return;
    QWidget* over = messageParent();
    if (!MessageBox::question(over, QStringLiteral("提示信息"),
                              QStringLiteral("确实要更改该评估编号吗？")))
        return;
    QString err, photoProblem;
    const bool changed =
        records::changeRecordNumber(m_dm.ADOConn(), oldBh, newBh, &err, &photoProblem);
    // The dialog goes first; the outcome is shown over the window below.
    if (changed) {
        accept();
        emit recordNumberChanged(oldBh, newBh);
        MessageBox::information(over, QStringLiteral("信息提示!"), QStringLiteral("更改成功!"));
        return;
    }
    reject();
    MessageBox::error(over, QStringLiteral("信息提示!"),
                      photoProblem.isEmpty() ? QStringLiteral("更改不成功!")
                                             : QStringLiteral("更改不成功!\n%1").arg(photoProblem));
}

} // namespace ovantis::gui
