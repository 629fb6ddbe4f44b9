#include "AnswerWidgets.h"

#include "widgets/Pictures.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>

namespace ovantis::gui {

DBRadioGroup::DBRadioGroup(const QString& caption, const QStringList& answers, int perRow,
                           QWidget* parent)
    : QGroupBox(caption, parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setVerticalSpacing(2);
    const int columns = perRow > 0 ? perRow : static_cast<int>(answers.size());
    for (int i = 0; i < answers.size(); ++i) {
        auto* b = new QRadioButton(answers.at(i), this);
        m_group.addButton(b, i);
        grid->addWidget(b, i / columns, i % columns);
    }
    grid->setColumnStretch(columns, 1);
    connect(&m_group, &QButtonGroup::idClicked, this, [this] { emit changed(value()); });
}

QVariant DBRadioGroup::value() const
{
    QAbstractButton* b = m_group.checkedButton();
    return b ? QVariant(b->text()) : QVariant();
}

void DBRadioGroup::setValue(const QVariant& value)
{
    const QString text = value.isNull() ? QString() : value.toString();
    m_group.setExclusive(false);
    for (QAbstractButton* b : m_group.buttons())
        b->setChecked(!value.isNull() && b->text() == text);
    m_group.setExclusive(true);
}

void DBRadioGroup::clear()
{
    setValue(QVariant());
    emit changed(QVariant());
}

void DBRadioGroup::mousePressEvent(QMouseEvent* event)
{
    // A right-click anywhere on the group (its buttons pass it on) clears the answer.
    if (event->button() == Qt::RightButton && isEnabled()) {
        clear();
        event->accept();
        return;
    }
    QGroupBox::mousePressEvent(event);
}

DBCheckBox::DBCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent)
{
    connect(this, &QCheckBox::clicked, this, [this] { emit changed(value()); });
}

QVariant DBCheckBox::value() const
{
    return isChecked() ? text() : QStringLiteral("0");
}

void DBCheckBox::setValue(const QVariant& value)
{
    setChecked(!value.isNull() && value.toString() == text());
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

QavoTabBar::QavoTabBar(QWidget* parent) : QTabBar(parent)
{
    setMouseTracking(true);
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(false);
    connect(this, &QTabBar::currentChanged, this, [this] { update(); });
}

QSize QavoTabBar::tabSizeHint(int index) const
{
    const int w = fontMetrics().horizontalAdvance(tabText(index)) + 44;
    return {w, fontMetrics().height() + 12};
}

void QavoTabBar::mouseMoveEvent(QMouseEvent* event)
{
    const int hover = tabAt(event->position().toPoint());
    if (hover != m_hover) {
        m_hover = hover;
        update();
    }
    QTabBar::mouseMoveEvent(event);
}

void QavoTabBar::leaveEvent(QEvent* event)
{
    m_hover = -1;
    update();
    QTabBar::leaveEvent(event);
}

void QavoTabBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (int i = 0; i < count(); ++i) {
        const QRect r = tabRect(i).adjusted(0, 0, -1, 0);
        const bool active = i == currentIndex();
        QColor fill = active ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xD8, 0xE4, 0xF0);
        if (i == m_hover && !active)
            fill = QColor(0xEE, 0xF4, 0xFF);
        p.fillRect(r, fill);
        p.setPen(QColor(0x80, 0x90, 0xA8));
        p.drawRect(r.adjusted(0, 0, 0, -1));
        ImageL_pg(active ? 1 : 0).paint(&p, QRect(r.left() + 2, r.top() + 2, 16, 16));
        QFont f = font();
        f.setBold(active);
        p.setFont(f);
        p.setPen(active ? QColor(Qt::blue) : QColor(Qt::black));
        const QRect textRect(r.left(), r.top() + 3, r.width(), r.height() - 3);
        p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, tabText(i));
    }
}

} // namespace ovantis::gui
