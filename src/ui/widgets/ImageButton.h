#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

namespace kelvora {

// A button that shows an image instead of its caption (navigation and flag
// buttons). The image fills the button; hovering brightens it, a disabled
// button shows it greyed. With the keyboard's focus it shows a frame in
// the skin's focus colour (qproperty-focusColor).
class ImageButtonWidget : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QColor focusColor READ FocusColor WRITE SetFocusColor)
public:
    explicit ImageButtonWidget(QWidget* parent = nullptr);
    void SetImage(int imageId);
    int ImageId() const { return imageId_; }
    QSize sizeHint() const override;
    QColor FocusColor() const { return focusColor_; }
    void SetFocusColor(const QColor& color) {
        focusColor_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int imageId_ = 0;
    bool hover_ = false;
    QColor focusColor_{255, 176, 32};
};

}  // namespace kelvora
