#include "RecordNumberBar.h"

#include "TMyspeedbutton.h"

#include "ColumnWidths.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace ovantis::gui {

RecordNumberBar::RecordNumberBar(const QString& caption, const QString& boxName, int boxWidth,
                                 QWidget* parent)
    : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_caption = new QLabel(caption, this);
    m_box = new QLineEdit(this);
    m_box->setObjectName(boxName);
    m_box->setMaxLength(kRecordNumberLength);
    if (boxWidth > 0)
        m_box->setFixedWidth(boxWidth);
    m_caption->setBuddy(m_box);
    m_row->addWidget(m_caption);
    m_row->addWidget(m_box);
}

TMyspeedbutton* RecordNumberBar::addButton(const QString& objectName, const QString& caption)
{
    auto* button = new TMyspeedbutton(caption, this);
    button->setObjectName(objectName);
    m_row->addWidget(button);
    return button;
}

void RecordNumberBar::addStretch()
{
    m_row->addStretch();
}

} // namespace ovantis::gui
