#pragma once
#include <QAbstractButton>
#include <QPixmap>

namespace kelvora {

// A button that shows an image instead of its caption (navigation and flag
// buttons). The image fills the button; hovering brightens it, a disabled
// button shows it greyed.
class ImageButtonWidget : public QAbstractButton {
    Q_OBJECT
public:
    explicit ImageButtonWidget(QWidget* parent = nullptr);
    void SetImage(int imageId);
    int ImageId() const { return imageId_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int imageId_ = 0;
    bool hover_ = false;
};

}  // namespace kelvora
