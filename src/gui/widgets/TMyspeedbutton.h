#pragma once
// The flat push button of every window of both programs: no focus, no hover frame; the caption
// turns red while the mouse is over it and black again when it leaves. A disabled button shows
// a grey caption and picture and does not react to the mouse.

#include <QPushButton>

namespace ovantis::gui {

class TMyspeedbutton : public QPushButton
{
    Q_OBJECT
public:
    explicit TMyspeedbutton(QWidget* parent = nullptr);
    TMyspeedbutton(const QString& caption, QWidget* parent = nullptr);
    TMyspeedbutton(const QIcon& glyph, const QString& caption, QWidget* parent = nullptr);

    QColor captionColor() const;

signals:
    void OnMouseEnter(ovantis::gui::TMyspeedbutton* sender);
    void OnMouselevel(ovantis::gui::TMyspeedbutton* sender); // the mouse left the button

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setCaptionColor(const QColor& color);
};

} // namespace ovantis::gui
