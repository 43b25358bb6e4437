#include "ui/contract/QtModalRunner.h"

#include <QApplication>

#include "pages/contract/Page.h"
#include "pages/dialogs/CWaitDlg.h"
#include "ui/contract/QtPageView.h"
#include "ui/images/Images.h"

namespace kelvora {

PageDialog::PageDialog(Page& page, const DialogUnits& units, QWidget* parent) : QDialog(parent), page_(page) {
    const PageLayout layout = page.Layout();
    Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
    if (layout.caption.empty())
        flags |= Qt::FramelessWindowHint;  // a bordered box without caption
    else
        flags |= Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint;
    setWindowFlags(flags);
    setWindowIcon(Images::ApplicationIcon());
    if (layout.caption.empty()) {
        setObjectName(QStringLiteral("captionless"));
        setAttribute(Qt::WA_StyledBackground);
    }
    view_ = new QtPageView(page, this, this, units);
    view_->setParent(this);
    if (!layout.absolute) adjustSize();
    setFixedSize(size());
}

PageDialog::~PageDialog() {
    delete view_;  // detaches the presenter before the widgets go
}

void PageDialog::reject() {
    // Escape or the close button: the presenter decides (a modal dialog's
    // default ends with Cancel through EndDialog).
    if (!page_.OnEscape()) done(kIdCancel);
}

int QtModalRunner::RunModal(Page& dialog) {
    QWidget* parent = parent_ ? parent_.data() : QApplication::activeWindow();
    if (!units_) units_.emplace();
    PageDialog window(dialog, *units_, parent);
    dialog.OnInitDialog();
    if (window.View().Ended()) return window.View().Result();
    // While the logger restarts the program waits, and the pointer says so.
    const bool waiting = dynamic_cast<CWaitDlg*>(&dialog) != nullptr;
    if (waiting) QApplication::setOverrideCursor(Qt::WaitCursor);
    const int result = window.exec();
    if (waiting) QApplication::restoreOverrideCursor();
    return result;
}

}  // namespace kelvora
