#pragma once
#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <memory>
#include <vector>

#include "pages/contract/Page.h"
#include "pages/main/COstrelDlg.h"
#include "ui/contract/DialogUnits.h"
#include "ui/contract/QtPageView.h"

class QLabel;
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
    QToolButton* CloseButton() const { return close_; }
    QToolButton* MenuButton() const { return menu_; }

signals:
    void MenuRequested(const QPoint& globalPos);
    void MinimiseRequested();
    void CloseRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QLabel* title_;
    QToolButton *menu_, *minimise_, *close_;
    QPoint dragOffset_;
    bool dragging_ = false;
};

// COstrelDlg on screen: a fixed-size frameless dialog with its own caption,
// the client area built from the presenter's layout in dialog units, and
// the hosted pages in the page area. It builds the views of hosted pages
// (PageHost); Escape never closes it.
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
    QtPageView* PageViewOf(const Page& page) const;

    PageView* CreatePageView(Page& page, Page* parent = nullptr, ControlId container = 0) override;

    // Opens the system menu at a global position (caption icon, right click, Alt+Space).
    void ShowSystemMenu(const QPoint& globalPos);
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void DefaultSysCommand(int command);

    PageContext& context_;
    DialogUnits units_;
    CaptionBar* caption_ = nullptr;
    QWidget* client_ = nullptr;
    QRect pageRect_;
    std::unique_ptr<COstrelDlg> presenter_;
    std::unique_ptr<QtPageView> view_;
    std::vector<std::unique_ptr<QtPageView>> pageViews_;
    QPoint dragOffset_;
    bool dragging_ = false;
    bool closing_ = false;
};

}  // namespace kelvora
