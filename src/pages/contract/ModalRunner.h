#pragma once

namespace kelvora {

class Page;

// Runs modal dialogs. ui/ builds a Qt dialog from the presenter's layout;
// tests answer from a script.
class ModalRunner {
public:
    virtual ~ModalRunner() = default;
    // Builds the dialog's view, attaches it, runs OnInitDialog and returns
    // once the dialog ends: the result given to EndDialog (kIdCancel when the
    // window was closed any other way). The view is gone when this returns.
    virtual int RunModal(Page& dialog) = 0;
};

}  // namespace kelvora
