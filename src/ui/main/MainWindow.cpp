#include "ui/main/MainWindow.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "ui/images/Images.h"
#include "ui/main/LinkHealthDialog.h"
#include "ui/monitor/MonitorView.h"
#include "ui/record/RecordActions.h"
#include "ui/widgets/ImageButton.h"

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

// Key presses and focus changes in the main window, seen before the
// control that has the focus.
class KeyRules : public QObject {
public:
    explicit KeyRules(MainWindow* window) : QObject(window), window_(window) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::FocusIn) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != window_) return false;
        if (type == QEvent::FocusIn) {
            // A control reached with Tab is scrolled into sight.
            for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(widget, 8, 8);
            return false;
        }
        return window_->HandleKey(widget, static_cast<QKeyEvent*>(event));
    }

private:
    MainWindow* window_;
};

namespace {

// Controls that take the focus as one, whatever their parts.
bool IsWholeControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QTabBar*>(w) ||
           (qobject_cast<const QAbstractScrollArea*>(w) && !qobject_cast<const QScrollArea*>(w));
}

// The widgets under `root` that Tab reaches, in the order they were made
// (a page's reading order: its columns and groups as laid out).
void CollectTabStops(QWidget* root, std::vector<QWidget*>& out) {
    if (auto* area = qobject_cast<QScrollArea*>(root)) {
        if (area->widget()) CollectTabStops(area->widget(), out);
        return;
    }
    for (QObject* child : root->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow()) continue;
        QWidget* target = w;
        while (target->focusProxy()) target = target->focusProxy();
        if ((target->focusPolicy() & Qt::TabFocus) && std::find(out.begin(), out.end(), target) == out.end())
            out.push_back(target);
        if (!IsWholeControl(w)) CollectTabStops(w, out);
    }
}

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
    // On a screen smaller than the least the client area shrinks to, the
    // client area scrolls rather than being cut off.
    clientScroll_ = new QScrollArea(this);
    clientScroll_->setObjectName(QStringLiteral("clientScroll"));
    clientScroll_->setFrameShape(QFrame::NoFrame);
    clientScroll_->setWidgetResizable(true);
    clientScroll_->setFocusPolicy(Qt::NoFocus);
    client_ = new QWidget;
    client_->setObjectName(QStringLiteral("clientArea"));
    client_->setAttribute(Qt::WA_StyledBackground);
    clientScroll_->setWidget(client_);
    layout->addWidget(caption_);
    layout->addWidget(clientScroll_);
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
    // Larger than designed, the data takes the room; smaller, the page area
    // scrolls, down to the least size; below it the client area scrolls.
    designedClient_ = client_->size();
    for (QObject* child : client_->children())
        if (auto* w = qobject_cast<QWidget*>(child)) designed_.emplace_back(w, w->geometry());
    MeasureLeastClient();
    client_->setMinimumSize(leastClient_);
    client_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QMargins margins = layout->contentsMargins();
    designedWindow_ = QSize(designedClient_.width() + margins.left() + margins.right(),
                            designedClient_.height() + kCaptionHeight + margins.top() + margins.bottom());
    setMinimumSize(designedWindow_.boundedTo(QSize(320, 240)));
    QRect available = screen() ? screen()->availableGeometry() : QRect(QPoint(0, 0), designedWindow_);
    // At a fractional scale the free area in logical pixels is rounded, up as
    // often as down (1366 / 1.5 gives 911): one pixel less never overshoots.
    if (screen() && std::fmod(screen()->devicePixelRatio(), 1.0) != 0.0) available.adjust(0, 0, -1, -1);
    const QSize opening = OpeningSize(designedWindow_, available.size());
    resize(opening);
    if (opening != designedWindow_)
        move(available.topLeft() +
             QPoint((available.width() - opening.width()) / 2, (available.height() - opening.height()) / 2));

    // Choosing a page takes the keyboard to it.
    for (const PageEntry* entry : NavigationPages())
        if (auto* button = qobject_cast<QAbstractButton*>(view_->Control(entry->navigationButton)))
            connect(button, &QAbstractButton::clicked, this, &MainWindow::FocusPageStart);
    new KeyRules(this);
    ready_ = true;
    UpdateTabOrder();
}

QSize MainWindow::OpeningSize(const QSize& designed, const QSize& available) {
    return available.isValid() && !available.isEmpty() ? designed.boundedTo(available) : designed;
}

void MainWindow::MeasureLeastClient() {
    // What must stay: a page area of a useful size, a few rows of the
    // inverter list, and the flags below the navigation buttons.
    constexpr int kLeastPageWidth = 260, kLeastPageHeight = 150, kLeastListHeight = 60;
    const auto designedRect = [this](const QWidget* w) {
        for (const auto& [widget, rect] : designed_)
            if (widget == w) return rect;
        return QRect();
    };
    const int shrinkX = std::max(0, pageRect_.width() - kLeastPageWidth);
    int shrinkY = pageRect_.height() - kLeastPageHeight;
    if (QWidget* list = view_->Control(mainwin::kInverterList))
        shrinkY = std::min(shrinkY, designedRect(list).height() - kLeastListHeight);
    int navigationBottom = 0;
    for (const PageEntry* entry : NavigationPages())
        if (QWidget* button = view_->Control(entry->navigationButton))
            navigationBottom = std::max(navigationBottom, designedRect(button).bottom());
    if (QWidget* flag = view_->Control(mainwin::kChineseFlag))
        shrinkY = std::min(shrinkY, designedRect(flag).top() - navigationBottom - 6);
    leastClient_ = designedClient_ - QSize(shrinkX, std::max(0, shrinkY));
}

bool MainWindow::IsNavigationButton(const QWidget* widget) const {
    for (const PageEntry* entry : NavigationPages())
        if (widget && view_->Control(entry->navigationButton) == widget) return true;
    return false;
}

std::vector<QWidget*> MainWindow::TabChain() const {
    std::vector<QWidget*> navigation, pages, panel, events, flags;
    for (const PageEntry* entry : NavigationPages())
        if (QWidget* w = view_->Control(entry->navigationButton)) navigation.push_back(w);
    for (QObject* child : client_->children())
        if (auto* area = qobject_cast<QScrollArea*>(child); area && area->objectName() == QStringLiteral("pageArea"))
            CollectTabStops(area, pages);
    // The layout is a value: it must outlive the pointers into it.
    const PageLayout layout = presenter_->Layout();
    for (const ControlSpec* control : layout.AllControls()) {
        QWidget* w = view_->Control(control->id);
        if (!w || !(w->focusPolicy() & Qt::TabFocus) || IsNavigationButton(w)) continue;
        if (control->id == mainwin::kChineseFlag || control->id == mainwin::kEnglishFlag)
            flags.push_back(w);
        else if (control->id == mainwin::kClearLog || control->id == mainwin::kEventList)
            events.push_back(w);
        else
            panel.push_back(w);
    }
    std::vector<QWidget*> chain;
    for (auto* part : {&navigation, &pages, &panel, &events, &flags})
        chain.insert(chain.end(), part->begin(), part->end());
    return chain;
}

void MainWindow::UpdateTabOrder() {
    const std::vector<QWidget*> chain = TabChain();
    for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void MainWindow::FocusPageStart() {
    for (QObject* child : client_->children()) {
        auto* area = qobject_cast<QScrollArea*>(child);
        if (!area || area->objectName() != QStringLiteral("pageArea") || area->isHidden()) continue;
        std::vector<QWidget*> stops;
        CollectTabStops(area, stops);
        for (QWidget* w : stops)
            if (w->isVisibleTo(area) && w->isEnabled()) {
                w->setFocus(Qt::TabFocusReason);
                return;
            }
    }
}

bool MainWindow::HandleKey(QWidget* target, QKeyEvent* event) {
    const bool press = event->type() == QEvent::KeyPress;
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Space && (modifiers & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))) {
        // A button takes Space with any modifier for a press of its own:
        // Alt+Space is the system menu's and nothing else's.
        if (press && !event->isAutoRepeat() && (modifiers & Qt::AltModifier))
            ShowSystemMenu(mapToGlobal(QPoint(1, kCaptionHeight)));
        return true;
    }
    auto* button = qobject_cast<QAbstractButton*>(target);
    const bool pushButton = button && !button->isCheckable() &&
                            (qobject_cast<QPushButton*>(button) || qobject_cast<ImageButtonWidget*>(button));
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // One press, one click: a held key repeats nothing.
        if (press && !event->isAutoRepeat() && pushButton && button->isEnabled() && modifiers == Qt::NoModifier)
            button->click();
        return pushButton || event->isAutoRepeat();
    }
    if (press && IsNavigationButton(target) && (key == Qt::Key_Up || key == Qt::Key_Down) &&
        modifiers == Qt::NoModifier) {
        std::vector<QWidget*> column;
        for (const PageEntry* entry : NavigationPages())
            if (QWidget* w = view_->Control(entry->navigationButton); w && w->isVisible() && w->isEnabled())
                column.push_back(w);
        const auto at = std::find(column.begin(), column.end(), target);
        if (at == column.end() || column.empty()) return true;
        const int count = static_cast<int>(column.size());
        const int index = static_cast<int>(at - column.begin()) + (key == Qt::Key_Down ? 1 : -1);
        column[(index + count) % count]->setFocus(key == Qt::Key_Down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

void MainWindow::BringToFront() {
    if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

MainWindow::~MainWindow() {
    // Views first: none may reach a presenter that is gone.
    pageViews_.clear();
    deferred_.clear();
    view_.reset();
    presenter_.reset();
    if (context_.host == this) context_.host = nullptr;
}

QtPageView* MainWindow::PageViewOf(const Page& page) const {
    for (const auto& v : pageViews_)
        if (&v->Presenter() == &page) return v.get();
    for (const auto& d : deferred_)
        if (&d->Presenter() == &page) return d->Build();
    return nullptr;
}

bool MainWindow::IsBuilt(const Page& page) const {
    for (const auto& v : pageViews_)
        if (&v->Presenter() == &page) return true;
    return false;
}

PageView* MainWindow::CreatePageView(Page& page, Page* parent, ControlId container) {
    if (parent && !IsBuilt(*parent)) {
        // A page on the tabs of a page not built yet: built with it.
        for (const auto& host : deferred_) {
            if (&host->Presenter() != parent) continue;
            auto view = std::make_unique<DeferredPageView>(page, nullptr, [this, &page, parent, container] {
                PageViewOf(*parent);  // builds the host, and this page with it
                return static_cast<QtPageView*>(MakePageView(page, parent, container));
            });
            host->AddDependent(view.get());
            deferred_.push_back(std::move(view));
            return deferred_.back().get();
        }
    }
    return MakePageView(page, parent, container);
}

PageView* MainWindow::MakePageView(Page& page, Page* parent, ControlId container) {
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
    // The widgets are made when the page is first needed (shown, or asked
    // for a control's state); a page on another page's tabs with its host.
    auto build = [this, &page, outer]() -> QtPageView* {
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
        if (ready_) UpdateTabOrder();
        return pageViews_.back().get();
    };
    if (parent) return build();
    deferred_.push_back(std::make_unique<DeferredPageView>(page, outer, build));
    return deferred_.back().get();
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
    // A frameless window is maximised by the window manager, where there is
    // one that does it; the window takes the screen's free area itself too.
    if (isMaximized()) {
        showNormal();
        if (restoreGeometry_.isValid()) setGeometry(restoreGeometry_);
        return;
    }
    restoreGeometry_ = geometry();
    showMaximized();
    if (screen()) setGeometry(screen()->availableGeometry());
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) caption_->SetMaximised(isMaximized());
    QDialog::changeEvent(event);
}

void MainWindow::PlaceForSize() {
    if (designedClient_.isEmpty()) return;
    // Negative when the window is smaller than designed (never below the least size).
    const int dx = client_->width() - designedClient_.width();
    const int dy = client_->height() - designedClient_.height();
    // Of the height gained, a third goes to the event log, the rest to the page area.
    const int eventDy = dy > 0 ? dy / 3 : 0;
    const int pageDy = dy - eventDy;
    QWidget* frame = view_->Control(kFrameId);
    QWidget* list = view_->Control(mainwin::kInverterList);
    QWidget* events = view_->Control(mainwin::kEventList);
    QWidget* eventGroup = view_->Control(mainwin::kEventGroup);
    QRect listRect;
    for (const auto& [widget, rect] : designed_)
        if (widget == list) listRect = rect;
    for (const auto& [widget, rect] : designed_) {
        if (!widget) continue;
        QRect r = rect;
        if (widget == frame) {
            r.adjust(0, 0, dx, dy);  // around everything
        } else if (widget->objectName().startsWith(QStringLiteral("pageArea"))) {
            r.adjust(0, 0, dx, pageDy);
        } else if (rect.top() > pageRect_.bottom()) {
            if (rect.right() < pageRect_.left()) {
                r.translate(0, dy);  // the flags keep to the bottom of the navigation column
            } else {
                // The event section keeps below the page area; the event list grows.
                r.translate(0, pageDy);
                if (rect.width() > pageRect_.width()) r.adjust(0, 0, dx, 0);
                if (widget == events || widget == eventGroup) r.adjust(0, 0, 0, eventDy);
            }
        } else if (rect.left() > pageRect_.center().x()) {
            // The logger panel and the inverter list keep to the right; the
            // list grows downwards, its counts and Get button stay below it.
            r.translate(dx, 0);
            if (widget == list || widget == view_->Control(mainwin::kInverterGroup))
                r.adjust(0, 0, 0, pageDy);
            else if (list && rect.top() >= listRect.bottom())
                r.translate(0, pageDy);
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
    // Alt+Space and Enter on a button are KeyRules' (HandleKey); Enter
    // elsewhere has no default button to press here; Escape goes to reject().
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
