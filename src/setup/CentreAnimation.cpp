/*
 * Animates a window's visible area as a centred rectangle that scales with a fraction from 0 to 1,
 * by setting the widget's mask again on each animation step. Expanding clears the mask at the end
 * so the whole window shows normally; collapsing hands over to a callback instead.
 */
#include "CentreAnimation.h"

#include <QPointer>
#include <QRegion>
#include <QVariantAnimation>
#include <QWidget>

namespace ovantis::setup {

// The fraction scales both sides. For example, a 400x300 window at 0.5 shows a 200x150 rectangle
// offset by (100, 75).
static void showPart(QWidget* w, double part)
{
    const QSize full = w->size();
    const int width = std::max(1, int(full.width() * part));
    const int height = std::max(1, int(full.height() * part));
    // An empty region would clear the mask and show everything: one pixel is the least.
    w->setMask(QRegion((full.width() - width) / 2, (full.height() - height) / 2, width, height));
}

static QVariantAnimation* animate(QWidget* w, double from, double to, int milliseconds)
{
    auto* a = new QVariantAnimation(w);
    a->setStartValue(from);
    a->setEndValue(to);
    a->setDuration(milliseconds);
    QPointer<QWidget> guard(w);
    QObject::connect(a, &QVariantAnimation::valueChanged, w, [guard](const QVariant& v) {
        if (guard)
            showPart(guard, v.toDouble());
    });
    // The start mask is applied at once, before the animation runs, so the window already has its
    // starting shape.
    showPart(w, from);
    return a;
}

void expandFromCentre(QWidget* window, int milliseconds)
{
    QVariantAnimation* a = animate(window, 0.0, 1.0, milliseconds);
    QObject::connect(a, &QVariantAnimation::finished, window, [window] { window->clearMask(); });
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

void collapseToCentre(QWidget* window, int milliseconds, std::function<void()> done)
{
    QVariantAnimation* a = animate(window, 1.0, 0.0, milliseconds);
    // done runs when the animation finishes. The mask is left at its one-pixel size here, not
    // cleared.
    QObject::connect(a, &QVariantAnimation::finished, window, [done] { done(); });
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace ovantis::setup
