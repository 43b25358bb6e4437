#pragma once
#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pages/contract/Page.h"
#include "pages/main/COstrelDlg.h"
#include "ui/contract/DeferredPageView.h"
#include "ui/contract/DialogUnits.h"
#include "ui/contract/QtPageView.h"

class QLabel;
class QScrollArea;
class QToolButton;

namespace kelvora {

// The window's own caption: icon (opens the system menu), title, minimise
// and close. Dragging it moves the window.
class CaptionBar : public QWidget {
    Q_OBJECT
public:
    explicit CaptionBar(QWidget* window);
    void SetTitle(const QString& title);
    QToolButton* MinimiseButton() const { return minimise_; }
    QToolButton* MaximiseButton() const { return maximise_; }
    // Shows the maximise or the restore symbol.
    void SetMaximised(bool maximised);
    QToolButton* CloseButton() const { return close_; }
    QToolButton* MenuButton() const { return menu_; }

signals:
    void MenuRequested(const QPoint& globalPos);
    void MinimiseRequested();
    void MaximiseRequested();
    void CloseRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QLabel* title_;
    QToolButton *menu_, *minimise_, *maximise_, *close_;
    QPoint dragOffset_;
    bool dragging_ = false;
};

// COstrelDlg on screen: a frameless dialog with its own caption, the client
// area built from the presenter's layout in dialog units, and the hosted
// pages in the page area. It opens at its designed size, or at the largest
// size the screen's free area holds; larger (resized or maximised) the page
// area, the inverter list and the event list take the room, smaller the page
// area scrolls (and below the least it can shrink to, the whole client
// area). It builds the views of hosted pages (PageHost); Escape never
// closes it. The keyboard: Tab goes navigation, page, logger panel, event
// log; the arrow keys move along the navigation column; Enter and Space press
// the focused button once; Alt+Space opens the system menu and nothing else.
class MainWindow : public QDialog, public PageHost {
    Q_OBJECT
public:
    // Sets itself as the context's page host, builds the presenter and its
    // view and runs the presenter's initialisation.
    explicit MainWindow(PageContext& context, QWidget* parent = nullptr);
    ~MainWindow() override;

    COstrelDlg& Presenter() const { return *presenter_; }
    QtPageView& View() const { return *view_; }
    QWidget* ClientArea() const { return client_; }
    CaptionBar* Caption() const { return caption_; }
    QRect PageRect() const { return pageRect_; }
    // Builds the page's widgets when they are not built yet.
    QtPageView* PageViewOf(const Page& page) const;
    // Whether the page's widgets exist (a page is built when first shown).
    bool IsBuilt(const Page& page) const;

    PageView* CreatePageView(Page& page, Page* parent = nullptr, ControlId container = 0) override;

    // Opens the system menu at a global position (caption icon, right click, Alt+Space).
    void ShowSystemMenu(const QPoint& globalPos);
    void reject() override;

    // Maximises the window, or restores a maximised one.
    void ToggleMaximised();

    // Shows the window in front, restored when minimised (another start of
    // the program asked for it).
    void BringToFront();

    // The size the window opens at: the designed size, bounded by the
    // screen's free area.
    static QSize OpeningSize(const QSize& designed, const QSize& available);
    QSize DesignedSize() const { return designedWindow_; }
    // The least client size before the client area itself scrolls.
    QSize LeastClientSize() const { return leastClient_; }

    // The Tab chain as it is now: navigation, the pages' controls, the
    // logger panel, the event section, the flags.
    std::vector<QWidget*> TabChain() const;
    // Moves the focus to the first control of the page shown now.
    void FocusPageStart();

    // The logger panel's link health dialog (modal); the provider gives the
    // support bundle its snapshot.
    void OpenLinkHealth();
    void SetSnapshotProvider(std::function<std::optional<std::string>()> provider) {
        snapshotProvider_ = std::move(provider);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void DefaultSysCommand(int command);
    // CreatePageView once a host page (if any) is built.
    PageView* MakePageView(Page& page, Page* parent, ControlId container);
    friend class KeyRules;
    // Key presses anywhere in the window, before the focused control sees them.
    bool HandleKey(QWidget* target, QKeyEvent* event);
    void UpdateTabOrder();
    bool IsNavigationButton(const QWidget* widget) const;
    // How far the client area may shrink below its designed size.
    void MeasureLeastClient();
    // Places the client area's controls for its present size: the page area
    // and the event list grow, the logger panel keeps to the right edge and
    // the event section to the bottom.
    void PlaceForSize();

    PageContext& context_;
    DialogUnits units_;
    CaptionBar* caption_ = nullptr;
    QWidget* client_ = nullptr;
    QScrollArea* clientScroll_ = nullptr;
    QRect pageRect_;
    QSize designedClient_, designedWindow_, leastClient_;
    QRect restoreGeometry_;                                      // the window's place before it was maximised
    std::vector<std::pair<QPointer<QWidget>, QRect>> designed_;  // the client area's controls at the designed size
    std::unique_ptr<COstrelDlg> presenter_;
    std::unique_ptr<QtPageView> view_;
    std::vector<std::unique_ptr<QtPageView>> pageViews_;
    // The pages' views until their widgets are built (when first shown).
    std::vector<std::unique_ptr<DeferredPageView>> deferred_;
    bool ready_ = false;  // constructed: a page built later joins the Tab chain
    QPoint dragOffset_;
    bool dragging_ = false;
    bool closing_ = false;
    std::function<std::optional<std::string>()> snapshotProvider_;
};

}  // namespace kelvora
