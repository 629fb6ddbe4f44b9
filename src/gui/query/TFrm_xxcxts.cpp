#include "TFrm_xxcxts.h"

#include "TFrm_xxcx.h"
#include "widgets/TMyspeedbutton.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ovantis::gui {

TFrm_xxcxts::TFrm_xxcxts(TFrm_xxcx* query)
    : QDialog(query, Qt::Dialog | Qt::FramelessWindowHint), m_query(query)
{
    setObjectName(QStringLiteral("TFrm_xxcxts"));
    setWindowTitle(QStringLiteral("信息查询提示"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);

    // Without a border the prompt draws its own frame.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QFrame(this);
    box->setFrameStyle(QFrame::Box | QFrame::Plain);
    box->setLineWidth(1);
    outer->addWidget(box);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(8, 4, 8, 6);

    auto* group = new QGroupBox(QStringLiteral("查询内容选择"), box);
    group->setObjectName(QStringLiteral("RadioGroup1"));
    QFont f = group->font();
    f.setBold(true);
    f.setItalic(true);
    group->setFont(f);
    QPalette p = group->palette();
    p.setColor(QPalette::WindowText, QColor(Qt::blue));
    group->setPalette(p);
    auto* choices = new QHBoxLayout(group);
    m_entry = new QRadioButton(QStringLiteral("查看录入数据信息"), group);
    m_entry->setObjectName(QStringLiteral("RB_lrsj"));
    m_report = new QRadioButton(QStringLiteral("查看数据分析报告"), group);
    m_report->setObjectName(QStringLiteral("RB_fxbg"));
    m_entry->setChecked(true);
    choices->addWidget(m_entry);
    choices->addWidget(m_report);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new TMyspeedbutton(QStringLiteral("&Q 确定"), box);
    ok->setObjectName(QStringLiteral("Myspb_qd"));
    auto* close = new TMyspeedbutton(QStringLiteral("&C 关闭"), box);
    close->setObjectName(QStringLiteral("Myspb_gb"));
    for (auto* b : {ok, close}) {
        b->setMinimumSize(90, 26);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TFrm_xxcxts::Myspb_qdClick);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    setFixedSize(384, 111);
}

void TFrm_xxcxts::Myspb_qdClick()
{
    const bool entry = m_entry->isChecked();
    close();
    if (entry)
        m_query->viewEntry();
    else
        m_query->viewReport();
}

void TFrm_xxcxts::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // The buttons take no focus, so none is the default: Enter confirms the choice here. A
    // repeat of the Enter held down on the query's list does not choose for the operator.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!event->isAutoRepeat())
            Myspb_qdClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace ovantis::gui
