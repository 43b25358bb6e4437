#pragma once
#include <QLabel>
#include <QWidget>
#include <functional>

#include "pages/contract/PageLayout.h"
#include "ui/contract/DialogUnits.h"

class QButtonGroup;

namespace kelvora {

// A static picture drawn at the size of its control.
class PictureLabel : public QWidget {
public:
    explicit PictureLabel(QWidget* parent) : QWidget(parent) {}
    void SetImage(int id);
    int ImageId() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int image_ = 0;
};

// A static text in a fixed rectangle: rather than cutting it off, the font
// shrinks (down to 8 pixels) until the longest line fits. Only labels of a
// placed layout take part; any other label is left as it is.
void FitText(QLabel* label);

// Makes the widgets of a page's layout in its root widget: a placed layout
// at its rectangles in dialog units, a flow layout with Qt layouts (bands of
// columns of groups, each group a grid of rows). Every control with an id
// is handed to `created` as it is made, so that the view can keep it and
// forward its notifications.
class WidgetBuilder {
public:
    using Created = std::function<void(const ControlSpec& control, QWidget* widget)>;
    // `owner` becomes the parent of the radio buttons' groups.
    WidgetBuilder(const DialogUnits& units, QObject* owner, Created created);

    // `window` takes the layout's caption; the buttons of a dialog press on Enter.
    void Build(const PageLayout& layout, QWidget* window, QWidget* root);

private:
    void BuildFlow(const PageLayout& layout);
    QWidget* BuildGroup(const LayoutGroup& group);
    // Makes one control, gives it its look and state and hands it on.
    QWidget* Create(const ControlSpec& control, QWidget* parent);
    QWidget* Make(const ControlSpec& control, QWidget* parent);
    QWidget* MakeLabel(const ControlSpec& control, QWidget* parent);
    QWidget* MakeEdit(const ControlSpec& control, QWidget* parent);
    QWidget* MakeRadio(const ControlSpec& control, QWidget* parent);
    static QWidget* MakeList(QWidget* parent);
    void ApplyLook(const ControlSpec& control, QWidget* widget) const;

    const DialogUnits& units_;
    QObject* owner_;
    Created created_;
    QWidget* root_ = nullptr;
    bool inDialog_ = false;
    QButtonGroup* radioGroup_ = nullptr;  // the group the next radio button joins
};

}  // namespace kelvora
