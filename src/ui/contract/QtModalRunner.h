#pragma once
#include <QDialog>
#include <QPointer>
#include <optional>

#include "pages/contract/ModalRunner.h"
#include "ui/contract/DialogUnits.h"

namespace kelvora {

class Page;
class QtPageView;

// The Qt dialog of a modal presenter: Escape and the window's close button
// ask the presenter (OnEscape), which may refuse to close.
class PageDialog : public QDialog {
    Q_OBJECT
public:
    PageDialog(Page& page, const DialogUnits& units, QWidget* parent);
    ~PageDialog() override;
    QtPageView& View() const { return *view_; }
    void reject() override;

private:
    Page& page_;
    QtPageView* view_;
};

// Runs modal dialogs as PageDialogs over the active window.
class QtModalRunner : public ModalRunner {
public:
    explicit QtModalRunner(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    int RunModal(Page& dialog) override;

private:
    QPointer<QWidget> parent_;
    std::optional<DialogUnits> units_;  // measured once the application exists
};

}  // namespace kelvora
