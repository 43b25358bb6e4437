/*
 * Paints the image found by its id through Images at the button's current size, then lays pressed,
 * hover and focus marks over it. The enter and leave events keep hover_ up to date, and every
 * change of state schedules a repaint.
 */
#include "ui/widgets/ImageButton.h"

#include <QPainter>

#include "ui/images/Images.h"

namespace kelvora {

ImageButtonWidget::ImageButtonWidget(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void ImageButtonWidget::SetImage(int imageId) {
    if (imageId_ == imageId) return;
    imageId_ = imageId;
    update();
}

QSize ImageButtonWidget::sizeHint() const { return QSize(135, 42); }

void ImageButtonWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (imageId_ == 0) return;  // an image that cannot be drawn leaves the button empty
    const QPixmap image = Images::Pixmap(imageId_, size());
    // A disabled button draws only the greyed image at reduced opacity, with no pressed, hover or
    // focus mark.
    if (!isEnabled()) {
        p.setOpacity(0.45);
        p.drawPixmap(rect(), Images::Greyed(image));
        return;
    }
    p.drawPixmap(rect(), image);
    if (isDown())
        p.fillRect(rect(), QColor(0, 0, 0, 40));
    else if (hover_)
        p.fillRect(rect(), QColor(255, 255, 255, 40));
    if (hasFocus()) {
        // Plain to see on the navigation's blue and on the flags.
        p.setPen(QPen(focusColor_, 2));
        // The frame is inset by one pixel so the two-pixel line, drawn centred on the rectangle's
        // edge, stays inside the widget.
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void ImageButtonWidget::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ImageButtonWidget::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace kelvora
