#pragma once
// The record-number row of the windows that look a person up or take a new number: a caption,
// the number box, which takes no more characters than the column bianh holds, and after them
// whatever the window adds (its buttons). Enter in the box is left to the window.

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace ovantis::gui {

class TMyspeedbutton;

class RecordNumberBar : public QWidget
{
    Q_OBJECT
public:
    // caption: the text before the box ("编号", "档案编号", ...), the box's buddy; boxName: the
    // box's object name; boxWidth: its fixed width in pixels, 0 for the width the style gives.
    RecordNumberBar(const QString& caption, const QString& boxName, int boxWidth,
                    QWidget* parent = nullptr);

    QLineEdit* numberBox() const { return m_box; }
    QLabel* caption() const { return m_caption; }

    // A flat button after the box and the buttons added before it.
    TMyspeedbutton* addButton(const QString& objectName, const QString& caption);
    // Keeps the row at the left, with the free room after it.
    void addStretch();

private:
    QHBoxLayout* m_row = nullptr;
    QLabel* m_caption = nullptr;
    QLineEdit* m_box = nullptr;
};

} // namespace ovantis::gui
