#pragma once
// The answer controls of the questionnaire pages, each bound to one column: a choice group
// that a right-click clears, a tick box that stores its caption or "0", and a page tab bar
// that draws its own tabs.

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QVariant>

namespace ovantis::gui {

// Choice group (DBRG_<column>): stores the caption of the chosen answer, NULL when none.
class DBRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    DBRadioGroup(const QString& caption, const QStringList& answers, int perRow,
                 QWidget* parent = nullptr);

    QVariant value() const;
    void setValue(const QVariant& value); // no signal
    void clear();                         // no choice; emits changed
    QList<QAbstractButton*> buttons() const { return m_group.buttons(); }

signals:
    void changed(const QVariant& value);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QButtonGroup m_group;
};

// Tick box (DBChB_<column>): stores its caption when ticked and "0" when not.
class DBCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit DBCheckBox(const QString& caption, QWidget* parent = nullptr);
    QVariant value() const;
    void setValue(const QVariant& value); // no signal

signals:
    void changed(const QVariant& value);
};

// A label that reports a left click (the reference captions of the examination page).
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// Page tabs drawn by the window: filled, caption centred 3 pixels below the top, a 16 x 16
// icon 2 pixels in from the top-left corner (the active page's icon differs), highlighted
// under the mouse.
class QavoTabBar : public QTabBar
{
    Q_OBJECT
public:
    explicit QavoTabBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_hover = -1;
};

// The page control of the questionnaire, with the tab bar above.
class QavoPages : public QTabWidget
{
    Q_OBJECT
public:
    explicit QavoPages(QWidget* parent = nullptr) : QTabWidget(parent)
    {
        auto* bar = new QavoTabBar(this);
        bar->setObjectName(QStringLiteral("PageControl1_tabs"));
        setTabBar(bar);
    }
};

} // namespace ovantis::gui
