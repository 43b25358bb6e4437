#include "ui/main/MainWindow.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "ui/images/Images.h"
#include "ui/main/LinkHealthDialog.h"
#include "ui/monitor/MonitorView.h"
#include "ui/record/RecordActions.h"

namespace kelvora {

namespace {
constexpr int kCaptionHeight = 28;
constexpr ControlId kFrameId = mainwin::kFrame;

// Starts moving the window with the window system; false where it cannot
// (then the widget moves the window itself).
bool StartSystemMove(QWidget* window) {
    QWindow* handle = window->windowHandle();
    return handle && handle->startSystemMove();
}

// Keeps a page hosted on a tab control below its tabs, over the rest of the
// host page: the control's place is known only once the host page is laid
// out, and follows the host page's size.
class BelowTabs : public QObject {
public:
    BelowTabs(QWidget* tabs, QWidget* page) : QObject(page), tabs_(tabs), page_(page) {
        for (QWidget* w = tabs; w && w != page->parentWidget(); w = w->parentWidget()) w->installEventFilter(this);
        if (page->parentWidget()) page->parentWidget()->installEventFilter(this);
        Place();
    }
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) Place();
        return false;
    }

private:
    void Place() {
        QWidget* area = page_->parentWidget();
        if (!area) return;
        const QPoint topLeft = tabs_->mapTo(area, QPoint(0, tabs_->height()));
        const int width = std::max(tabs_->width(), area->width() - topLeft.x() - 8);
        page_->setGeometry(topLeft.x(), topLeft.y(), width, std::max(0, area->height() - topLeft.y() - 8));
    }
    QWidget* tabs_;
    QWidget* page_;
};
}  // namespace

// --- caption

CaptionBar::CaptionBar(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("caption"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kCaptionHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 2, 0);
    layout->setSpacing(4);
    menu_ = new QToolButton(this);
    menu_->setObjectName(QStringLiteral("captionMenu"));
    menu_->setIcon(Images::ApplicationIcon());
    menu_->setIconSize(QSize(18, 18));
    menu_->setAutoRaise(true);
    menu_->setFocusPolicy(Qt::NoFocus);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("captionTitle"));
    minimise_ = new QToolButton(this);
    minimise_->setObjectName(QStringLiteral("captionMinimise"));
    minimise_->setText(QStringLiteral("\u2013"));
    maximise_ = new QToolButton(this);
    maximise_->setObjectName(QStringLiteral("captionMaximise"));
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("captionClose"));
    close_->setText(QStringLiteral("\u2715"));
    SetMaximised(false);
    for (QToolButton* b : {minimise_, maximise_, close_}) {
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(34, kCaptionHeight - 4);
    }
    layout->addWidget(menu_);
    layout->addWidget(title_, 1);
    layout->addWidget(minimise_);
    layout->addWidget(maximise_);
    layout->addWidget(close_);
    connect(menu_, &QToolButton::clicked, this,
            [this] { emit MenuRequested(menu_->mapToGlobal(QPoint(0, menu_->height()))); });
    connect(minimise_, &QToolButton::clicked, this, &CaptionBar::MinimiseRequested);
    connect(maximise_, &QToolButton::clicked, this, &CaptionBar::MaximiseRequested);
    connect(close_, &QToolButton::clicked, this, &CaptionBar::CloseRequested);
}

void CaptionBar::SetTitle(const QString& title) { title_->setText(title); }

void CaptionBar::SetMaximised(bool maximised) {
    maximise_->setText(maximised ? QStringLiteral("\u2750") : QStringLiteral("\u2610"));
}

void CaptionBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (StartSystemMove(window())) return;
    dragging_ = true;
    dragOffset_ = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void CaptionBar::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) window()->move(event->globalPosition().toPoint() - dragOffset_);
}

void CaptionBar::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void CaptionBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit MaximiseRequested();
}

void CaptionBar::contextMenuEvent(QContextMenuEvent* event) { emit MenuRequested(event->globalPos()); }

// --- window

MainWindow::MainWindow(PageContext& context, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint), context_(context) {
    setObjectName(QStringLiteral("mainWindow"));
    setAttribute(Qt::WA_StyledBackground);
    setWindowIcon(Images::ApplicationIcon());
    context_.host = this;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    caption_ = new CaptionBar(this);
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("clientArea"));
    client_->setAttribute(Qt::WA_StyledBackground);
    layout->addWidget(caption_);
    layout->addWidget(client_);
    client_->installEventFilter(this);

    connect(caption_, &CaptionBar::MenuRequested, this, &MainWindow::ShowSystemMenu);
    connect(caption_, &CaptionBar::MinimiseRequested, this, [this] { view_->RunSysCommand(kScMinimize); });
    connect(caption_, &CaptionBar::MaximiseRequested, this, [this] { view_->RunSysCommand(kScMaximize); });
    connect(caption_, &CaptionBar::CloseRequested, this, [this] { view_->RunSysCommand(kScClose); });
    connect(this, &QWidget::windowTitleChanged, caption_, &CaptionBar::SetTitle);

    presenter_ = std::make_unique<COstrelDlg>(context_);
    view_ = std::make_unique<QtPageView>(*presenter_, this, client_, units_);
    view_->SetSysCommandFallback([this](int command) { DefaultSysCommand(command); });
    view_->SetEndDialogHandler([this](int result) { done(result); });
    caption_->SetTitle(windowTitle());

    // The page area: the client rectangle less 150 pixels on the left and
    // at the bottom and 10 at the top, 610 pixels wide.
    const QRect client(QPoint(0, 0), client_->size());
    pageRect_ = QRect(QPoint(client.left() + 150, client.top() + 10),
                      QPoint(client.left() + 150 + 610 - 1, client.bottom() - 150));

    presenter_->OnInitDialog();
    // Snapshot, Compare, Restore and Report after the presenter's own entries.
    auto* record = new RecordActions(this, context_);
    record->AddTo(view_->SystemMenu());
    // The support bundle holds the last snapshot saved, unless told otherwise.
    snapshotProvider_ = [record] { return record->LastSnapshotText(); };
    if (auto* linkHealth = qobject_cast<QAbstractButton*>(view_->Control(mainwin::kLinkHealth)))
        connect(linkHealth, &QAbstractButton::clicked, this, &MainWindow::OpenLinkHealth);
    // The designed size is the least; maximised, the page area grows.
    designedClient_ = client_->size();
    for (QObject* child : client_->children())
        if (auto* w = qobject_cast<QWidget*>(child)) designed_.emplace_back(w, w->geometry());
    client_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setMinimumSize(sizeHint());
    resize(sizeHint());
}

MainWindow::~MainWindow() {
    // Views first: none may reach a presenter that is gone.
    pageViews_.clear();
    view_.reset();
    presenter_.reset();
    if (context_.host == this) context_.host = nullptr;
}

QtPageView* MainWindow::PageViewOf(const Page& page) const {
    for (const auto& v : pageViews_)
        if (&v->Presenter() == &page) return v.get();
    return nullptr;
}

PageView* MainWindow::CreatePageView(Page& page, Page* parent, ControlId container) {
    QWidget* holder = client_;
    QRect area = pageRect_;
    if (parent) {
        // A page inside a control of another page (a tab control): below its tabs.
        QtPageView* parentView = PageViewOf(*parent);
        QWidget* control = parentView ? parentView->Control(container) : nullptr;
        if (control) {
            holder = parentView->Root();
            area = QRect(control->mapTo(holder, QPoint(0, control->height())), control->size());
        }
    }
    if (!parent) {
        // The logger panel reaches into the page area from the right: the page
        // ends where the panel begins, so nothing of it hides behind the panel.
        for (QObject* child : client_->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w || w == view_->Control(kFrameId) || w->objectName().startsWith(QStringLiteral("pageArea"))) continue;
            const QRect g = w->geometry();
            if (g.intersects(area) && g.left() > area.center().x()) area.setRight(std::min(area.right(), g.left() - 4));
        }
    }
    // Pages larger than the area scroll rather than being cut off.
    auto* outer = new QScrollArea(holder);
    outer->setObjectName(QStringLiteral("pageArea"));
    outer->setFrameShape(QFrame::NoFrame);
    outer->setWidgetResizable(true);
    outer->setGeometry(area);
    outer->hide();
    if (parent && holder != client_) new BelowTabs(PageViewOf(*parent)->Control(container), outer);
    if (!parent) {
        // Above the frame around everything, below the window's other
        // controls: the logger panel stays whole where the page area reaches it.
        const QObjectList& siblings = client_->children();
        const int frame = static_cast<int>(siblings.indexOf(view_->Control(kFrameId)));
        for (int i = frame + 1; frame >= 0 && i < siblings.size(); ++i) {
            auto* w = qobject_cast<QWidget*>(siblings[i]);
            if (w && w != outer && !w->objectName().startsWith(QStringLiteral("pageArea"))) {
                outer->stackUnder(w);
                break;
            }
        }
    }
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("page%1").arg(page.TemplateId()));
    root->setAttribute(Qt::WA_StyledBackground);
    // In place before its controls: moving a built page under another parent
    // works out the style of every control again.
    outer->setWidget(root);
    auto view = std::make_unique<QtPageView>(page, outer, root, units_);
    // The monitor page's frame holds the chart.
    if (auto* monitor = dynamic_cast<MonitorPage*>(&page); monitor && view->Control(MonitorPage::kFrame))
        new MonitorView(*monitor, view->Control(MonitorPage::kFrame));
    pageViews_.push_back(std::move(view));
    return pageViews_.back().get();
}

void MainWindow::OpenLinkHealth() {
    LinkHealthDialog dialog(context_, snapshotProvider_, this);
    dialog.exec();
}

void MainWindow::ShowSystemMenu(const QPoint& globalPos) {
    if (QMenu* menu = view_->SystemMenu()) menu->popup(globalPos);
}

void MainWindow::DefaultSysCommand(int command) {
    switch (command & 0xFFF0) {
        case kScClose:
            closing_ = true;
            done(kIdCancel);
            break;
        case kScMinimize:
            showMinimized();
            break;
        case kScMaximize:
            ToggleMaximised();
            break;
        default:
            break;
    }
}

void MainWindow::ToggleMaximised() {
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) caption_->SetMaximised(isMaximized());
    QDialog::changeEvent(event);
}

void MainWindow::PlaceForSize() {
    if (designedClient_.isEmpty()) return;
    const int dx = std::max(0, client_->width() - designedClient_.width());
    const int dy = std::max(0, client_->height() - designedClient_.height());
    QWidget* frame = view_->Control(kFrameId);
    QWidget* list = view_->Control(mainwin::kInverterList);
    QRect listRect;
    for (const auto& [widget, rect] : designed_)
        if (widget == list) listRect = rect;
    for (const auto& [widget, rect] : designed_) {
        if (!widget) continue;
        QRect r = rect;
        if (widget == frame || widget->objectName().startsWith(QStringLiteral("pageArea"))) {
            r.adjust(0, 0, dx, dy);  // grows with the window
        } else if (rect.top() > pageRect_.bottom()) {
            // The event section and the flags keep to the bottom; the event list widens.
            r.translate(0, dy);
            if (rect.width() > pageRect_.width()) r.adjust(0, 0, dx, 0);
        } else if (rect.left() > pageRect_.center().x()) {
            // The logger panel and the inverter list keep to the right; the
            // list grows downwards, its counts and Get button stay below it.
            r.translate(dx, 0);
            if (widget == list || widget == view_->Control(mainwin::kInverterGroup))
                r.adjust(0, 0, 0, dy);
            else if (list && rect.top() >= listRect.bottom())
                r.translate(0, dy);
        } else if (rect.right() < pageRect_.left() && rect.height() > pageRect_.height()) {
            r.adjust(0, 0, 0, dy);  // the navigation column's background
        }
        widget->setGeometry(r);
    }
}

void MainWindow::reject() {
    // Escape: the presenter swallows it.
    if (!presenter_->OnEscape()) done(kIdCancel);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing from outside (the window system) is the system menu's Close.
    event->accept();
    if (!closing_) {
        closing_ = true;
        done(kIdCancel);
    }
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && (event->modifiers() & Qt::AltModifier)) {
        ShowSystemMenu(mapToGlobal(QPoint(1, kCaptionHeight)));
        return;
    }
    // Enter has no default button to press here; Escape goes to reject().
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != client_) return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::Resize) PlaceForSize();
    // Presses that no control took: an empty part of the client area moves the window.
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) break;
            setFocus();
            if (StartSystemMove(this)) return true;
            dragging_ = true;
            dragOffset_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
        case QEvent::MouseMove:
            if (dragging_) {
                move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - dragOffset_);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            dragging_ = false;
            break;
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kelvora
