#pragma once
// The strip beside a record-number box that shows who the number belongs to: name, sex, age
// and the state of the assessment in hand, in blue, hidden while no person is loaded.

#include <QWidget>

class QLabel;

namespace ovantis::gui {

class PersonPanel : public QWidget
{
    Q_OBJECT
public:
    // objectNames: the panel's own name, then the names of the name, sex, age and state labels.
    PersonPanel(const QString& panelName, const QStringList& labelNames, QWidget* parent = nullptr);

    void showPerson(const QString& name, const QString& sex, const QString& age,
                    const QString& state);
    void setState(const QString& state);
    QString state() const;

private:
    QLabel* m_name = nullptr;
    QLabel* m_sex = nullptr;
    QLabel* m_age = nullptr;
    QLabel* m_state = nullptr;
};

} // namespace ovantis::gui
