#include "PersonPanel.h"

#include <QHBoxLayout>
#include <QLabel>

namespace ovantis::gui {

PersonPanel::PersonPanel(const QString& panelName, const QStringList& labelNames, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(panelName);
    auto* panel = new QHBoxLayout(this);
    panel->setContentsMargins(16, 0, 0, 0);
    auto addField = [&](const QString& caption, const QString& name) {
        panel->addWidget(new QLabel(caption, this));
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setMinimumWidth(60);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        l->setPalette(p);
        panel->addWidget(l);
        return l;
    };
    m_name = addField(QStringLiteral("姓名："), labelNames.value(0));
    m_sex = addField(QStringLiteral("性别："), labelNames.value(1));
    m_age = addField(QStringLiteral("年龄："), labelNames.value(2));
    m_state = addField(QStringLiteral("状态："), labelNames.value(3));
    setVisible(false);
}

void PersonPanel::showPerson(const QString& name, const QString& sex, const QString& age,
                             const QString& state)
{
    m_name->setText(name);
    m_sex->setText(sex);
    m_age->setText(age);
    m_state->setText(state);
    setVisible(true);
}

void PersonPanel::setState(const QString& state)
{
    m_state->setText(state);
}

QString PersonPanel::state() const
{
    return m_state->text();
}

} // namespace ovantis::gui
