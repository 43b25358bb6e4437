#include "ui/contract/QtPageView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>

#include "ui/images/Images.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/IpAddressEdit.h"
#include "ui/widgets/PictureEx.h"

namespace kelvora {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// A static picture drawn at the size of its control.
class PictureLabel : public QWidget {
public:
    explicit PictureLabel(QWidget* parent) : QWidget(parent) {}
    void SetImage(int id) {
        image_ = id;
        update();
    }
    int ImageId() const { return image_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!image_) return;
        QPainter p(this);
        p.drawPixmap(rect(), Images::Pixmap(image_, size()));
    }

private:
    int image_ = 0;
};

// The list header's text plus its padding: the width that shows the header.
int HeaderWidth(const QTreeWidget* list, const QString& text) {
    return list->header()->fontMetrics().horizontalAdvance(text) + 18;
}

// A static text in a fixed rectangle: rather than cutting it off, the font
// shrinks (down to 8 pixels) until the longest line fits.
void FitText(QLabel* label) {
    if (!label->property("fitText").toBool()) return;
    QFont font = label->font();
    font.setPixelSize(label->property("basePixelSize").toInt());
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    for (;;) {
        const QFontMetrics metrics(font);
        int widest = 0;
        for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
        if (widest <= label->width() - 1 || font.pixelSize() <= 8) break;
        font.setPixelSize(font.pixelSize() - 1);
    }
    label->setFont(font);
}

// A static text. In a flow layout it asks for the width of its text on one
// line and, where the layout cannot give that much, wraps at word
// boundaries rather than being cut; in a placed layout it keeps its rectangle.
class TextLabel : public QLabel {
public:
    using QLabel::QLabel;
    void SetFlow() {
        flow_ = true;
        setWordWrap(true);
    }
    QSize sizeHint() const override {
        if (!flow_) return QLabel::sizeHint();
        int widest = 0;
        for (const QString& line : text().split(QLatin1Char('\n')))
            widest = std::max(widest, fontMetrics().horizontalAdvance(line));
        return Wrapped(widest);
    }
    QSize minimumSizeHint() const override {
        if (!flow_) return QLabel::minimumSizeHint();
        // The longest piece that cannot be broken: a word, or a few
        // characters of a text that breaks between any two (Chinese).
        int widest = 0;
        for (const QString& piece : text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            const bool anywhere =
                std::any_of(piece.begin(), piece.end(), [](QChar c) { return c.unicode() >= 0x2E80; });
            widest = std::max(widest, fontMetrics().horizontalAdvance(anywhere ? piece.left(3) : piece));
        }
        // The height follows from the width the layout gives (height for
        // width); the least it can be is one line.
        return QSize(std::min(Wrapped(widest).width(), sizeHint().width()), sizeHint().height());
    }

private:
    QSize Wrapped(int textWidth) const {
        const QMargins m = contentsMargins();
        const int width = textWidth + m.left() + m.right() + 2 * margin() + 1;
        return QSize(width, heightForWidth(width));
    }

    bool flow_ = false;
};

// An edit box that asks for the room of a number rather than of a line of
// text, so that in a flow layout the labels beside it keep theirs; it
// grows when the page has room to spare.
class CompactEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    QSize sizeHint() const override {
        const QSize line = QLineEdit::sizeHint();
        const int digits = fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 8;
        return QSize(std::max(minimumWidth(), digits), line.height());
    }
};

// Digits 0-9 only, as an edit box with the number style takes them.
class DigitsValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        return std::all_of(input.begin(), input.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; })
                   ? Acceptable
                   : Invalid;
    }
};

// Styles a widget again, as moving it to another parent would: the skin
// styled it when it was made, before it got the name or property the skin
// knows it by.
void Restyle(QWidget* w) {
    w->style()->unpolish(w);
    w->style()->polish(w);
    QEvent change(QEvent::StyleChange);
    QApplication::sendEvent(w, &change);
}

class ProgrammaticChange {
public:
    explicit ProgrammaticChange(int& counter) : counter_(counter) { ++counter_; }
    ~ProgrammaticChange() { --counter_; }
    ProgrammaticChange(const ProgrammaticChange&) = delete;
    ProgrammaticChange& operator=(const ProgrammaticChange&) = delete;

private:
    int& counter_;
};

}  // namespace

QtPageView::QtPageView(Page& page, QWidget* window, QWidget* root, const DialogUnits& units)
    : page_(&page), window_(window), root_(root), units_(units) {
    root_->setFont(units_.Font());
    Build(page.Layout());
    page.AttachView(this);
}

QtPageView::~QtPageView() {
    for (auto& [id, timer] : timers_) timer->stop();
    if (page_->HasView() && &page_->View() == this) page_->AttachView(nullptr);
}

QWidget* QtPageView::Control(ControlId id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second.data();
}

// --- building

void QtPageView::Build(const PageLayout& layout) {
    if (!layout.caption.empty() && window_) window_->setWindowTitle(Q(layout.caption));
    if (!layout.absolute) {
        BuildFlow(layout);
        return;
    }
    if (layout.widthDlu > 0 && layout.heightDlu > 0)
        root_->setFixedSize(units_.ToPixels(layout.widthDlu, layout.heightDlu));
    for (const ControlSpec& control : layout.controls) {
        QWidget* w = Create(control, root_);
        if (control.at) w->setGeometry(units_.ToPixels(*control.at));
        if (auto* label = qobject_cast<QLabel*>(w); label && control.at) {
            // The platform's statics cut a line that is too long; ours shrink it.
            label->setWordWrap(label->text().contains(QLatin1Char('\n')));
            label->setProperty("fitText", true);
            label->setProperty("basePixelSize", label->font().pixelSize() > 0 ? label->font().pixelSize() : 11);
            FitText(label);
        }
    }
    for (const ControlSpec& control : layout.buttonRow) Create(control, root_);
}

void QtPageView::BuildFlow(const PageLayout& layout) {
    // Compact: a page shows all its controls in the page area beside the
    // logger panel, in either language, without scrolling.
    auto* outer = new QVBoxLayout(root_);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(5);
    QHBoxLayout* band = nullptr;  // columns side by side
    for (const LayoutColumn& column : layout.columns) {
        if (!band || column.wide) {
            band = new QHBoxLayout;
            band->setSpacing(6);
            outer->addLayout(band);
        }
        auto* columnLayout = new QVBoxLayout;
        columnLayout->setSpacing(5);
        band->addLayout(columnLayout, 1);
        for (const LayoutGroup& group : column.groups) columnLayout->addWidget(BuildGroup(group));
        columnLayout->addStretch(1);
        if (column.wide) band = nullptr;
    }
    outer->addStretch(1);
    if (!layout.buttonRow.empty()) {
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        for (const ControlSpec& control : layout.buttonRow) buttons->addWidget(Create(control, root_));
        outer->addLayout(buttons);
    }
}

QWidget* QtPageView::BuildGroup(const LayoutGroup& group) {
    auto* frame = static_cast<QGroupBox*>(Create(group.frame, root_));
    // A frame whose title is drawn on its title bar keeps no room for a caption.
    if (group.title && group.frame.caption.empty()) {
        frame->setProperty("titleBar", true);
        Restyle(frame);
    }
    auto* groupLayout = new QVBoxLayout(frame);
    groupLayout->setContentsMargins(6, group.title ? 3 : 6, 6, 5);
    groupLayout->setSpacing(4);
    if (group.title) {
        QWidget* title = Create(*group.title, frame);
        title->setObjectName(QStringLiteral("groupTitle"));
        Restyle(title);
        groupLayout->addWidget(title);
    }
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(3);
    int widest = 0;
    for (size_t r = 0; r < group.rows.size(); ++r) {
        const auto& controls = group.rows[r].controls;
        widest = std::max(widest, static_cast<int>(controls.size()));
        for (size_t c = 0; c < controls.size(); ++c) {
            QWidget* w = Create(controls[c], frame);
            if (auto* label = dynamic_cast<TextLabel*>(w); label && controls[c].kind == ControlKind::Label)
                label->SetFlow();
            if (controls[c].minWidthDlu > 0) w->setMinimumWidth(units_.X(controls[c].minWidthDlu));
            // A control on a row of its own spans the group, so that its
            // length does not widen the first column of every other row; a
            // note wraps across the whole group, anything else keeps its width.
            if (controls.size() == 1) {
                const bool note = controls[c].kind == ControlKind::Label;
                grid->addWidget(w, static_cast<int>(r), 0, 1, -1, note ? Qt::Alignment() : Qt::AlignLeft);
                continue;
            }
            grid->addWidget(w, static_cast<int>(r), static_cast<int>(c));
        }
    }
    grid->setColumnStretch(widest, 1);
    groupLayout->addLayout(grid);
    return frame;
}

QWidget* QtPageView::Create(const ControlSpec& control, QWidget* parent) {
    QWidget* w = nullptr;
    const QString caption = Q(control.caption);
    if (control.kind != ControlKind::Radio) radioGroup_ = nullptr;
    switch (control.kind) {
        case ControlKind::Label:
        case ControlKind::Title: {
            auto* label = new TextLabel(caption, parent);
            label->setWordWrap(true);
            label->setAlignment((control.centered     ? Qt::AlignHCenter
                                 : control.alignRight ? Qt::AlignRight
                                                      : Qt::AlignLeft) |
                                Qt::AlignVCenter);
            if (control.kind == ControlKind::Title) {
                label->setObjectName(QStringLiteral("sectionTitle"));
                label->setWordWrap(false);
                QPalette palette = label->palette();
                palette.setColor(QPalette::WindowText, Qt::white);
                label->setPalette(palette);
                QFont font = label->font();
                font.setBold(true);
                label->setFont(font);
            }
            w = label;
            break;
        }
        case ControlKind::Edit: {
            auto* edit = new CompactEdit(caption, parent);
            edit->setReadOnly(control.readOnly);
            if (control.masked) edit->setEchoMode(QLineEdit::Password);
            if (control.alignRight) edit->setAlignment(Qt::AlignRight);
            if (control.digitsOnly) edit->setValidator(new DigitsValidator(edit));
            w = edit;
            break;
        }
        case ControlKind::MultiLineEdit: {
            auto* edit = new QPlainTextEdit(caption, parent);
            edit->setReadOnly(control.readOnly);
            w = edit;
            break;
        }
        case ControlKind::Button: {
            auto* button = new QPushButton(caption, parent);
            button->setAutoDefault(qobject_cast<QDialog*>(window_.data()) != nullptr);
            button->setDefault(control.defaultButton);
            w = button;
            break;
        }
        case ControlKind::ImageButton: {
            auto* button = new ImageButtonWidget(parent);
            button->setText(caption);  // never shown: the image carries the label
            button->setAccessibleName(caption);
            button->SetImage(control.image);
            images_[control.id] = control.image;
            w = button;
            break;
        }
        case ControlKind::Check:
        case ControlKind::ThreeState: {
            auto* box = new QCheckBox(caption, parent);
            box->setTristate(control.kind == ControlKind::ThreeState);
            w = box;
            break;
        }
        case ControlKind::Radio: {
            auto* radio = new QRadioButton(caption, parent);
            if (control.groupStart || !radioGroup_) {
                radioGroup_ = new QButtonGroup(this);
                radioGroup_->setExclusive(true);
            }
            radioGroup_->addButton(radio);
            w = radio;
            break;
        }
        case ControlKind::Combo:
        case ControlKind::EditableCombo: {
            auto* combo = new QComboBox(parent);
            combo->setEditable(control.kind == ControlKind::EditableCombo);
            // Typing never adds an entry: only the entries the page gave are choices.
            combo->setInsertPolicy(QComboBox::NoInsert);
            for (const auto& e : control.entries) combo->addItem(Q(e));
            combo->setCurrentIndex(-1);
            w = combo;
            break;
        }
        case ControlKind::IpAddress:
            w = new IpAddressEdit(parent);
            break;
        case ControlKind::DateTime: {
            auto* picker = new QDateTimeEdit(parent);
            picker->setDateTime(QDateTime::currentDateTime());
            w = picker;
            break;
        }
        case ControlKind::List: {
            auto* list = new QTreeWidget(parent);
            list->setRootIsDecorated(false);
            list->setUniformRowHeights(true);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setSelectionBehavior(QAbstractItemView::SelectRows);
            list->setAlternatingRowColors(true);
            list->header()->setStretchLastSection(false);
            list->header()->setSectionsMovable(false);
            list->setColumnCount(0);
            list->setHeaderLabels({});
            w = list;
            break;
        }
        case ControlKind::GroupBox:
            w = new QGroupBox(caption, parent);
            break;
        case ControlKind::Picture: {
            auto* picture = new PictureLabel(parent);
            picture->SetImage(control.image);
            images_[control.id] = control.image;
            w = picture;
            break;
        }
        case ControlKind::AnimatedPicture:
            w = new CPictureEx(parent);
            break;
        case ControlKind::Tab:
            w = new QTabBar(parent);
            break;
        case ControlKind::Progress: {
            auto* bar = new QProgressBar(parent);
            bar->setTextVisible(false);
            w = bar;
            break;
        }
    }
    if (control.font.heightPx > 0 || !control.font.face.empty()) {
        QFont font = w->font();
        if (!control.font.face.empty()) font.setFamilies({Q(control.font.face), units_.Font().family()});
        if (control.font.heightPx > 0) font.setPixelSize(control.font.heightPx);
        if (control.font.weight > 0)
            font.setWeight(static_cast<QFont::Weight>(std::clamp(control.font.weight, 100, 900)));
        // A narrow width asks for a condensed face, as the platform's fonts do.
        if (control.font.widthPx > 0 && control.font.heightPx > 0)
            font.setStretch(std::clamp(control.font.widthPx * 200 / control.font.heightPx, 50, 200));
        w->setFont(font);
    }
    if (control.textColor) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgb(control.textColor & 0xFFFFFF));
        w->setPalette(palette);
    }
    if (control.transparent) w->setAttribute(Qt::WA_TranslucentBackground);
    w->setEnabled(!control.disabled);
    if (control.hidden)
        w->hide();
    else
        w->show();
    if (control.id != 0) {
        w->setObjectName(w->objectName().isEmpty() ? QStringLiteral("c%1").arg(control.id) : w->objectName());
        w->setProperty("controlId", control.id);
        controls_[control.id] = w;
        Connect(control, w);
    }
    return w;
}

void QtPageView::Connect(const ControlSpec& control, QWidget* w) {
    const ControlId id = control.id;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        connect(button, &QAbstractButton::clicked, this, [this, id] { Notify(id, Notify::Clicked); });
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        connect(edit, &QLineEdit::textEdited, this, [this, id] { Notify(id, Notify::Changed); });
        connect(edit, &QLineEdit::editingFinished, this, [this, id] { Notify(id, Notify::FocusLost); });
        return;
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
        connect(edit, &QPlainTextEdit::textChanged, this, [this, id] { Notify(id, Notify::Changed); });
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        connect(combo, &QComboBox::activated, this, [this, id] { Notify(id, Notify::SelectionChanged); });
        if (combo->lineEdit())
            connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this, id] { Notify(id, Notify::Changed); });
        return;
    }
    if (auto* ip = qobject_cast<IpAddressEdit*>(w)) {
        connect(ip, &IpAddressEdit::FieldChanged, this, [this, id] { Notify(id, Notify::Changed); });
        return;
    }
    if (auto* picker = qobject_cast<QDateTimeEdit*>(w)) {
        connect(picker, &QDateTimeEdit::dateTimeChanged, this, [this, id] { Notify(id, Notify::Changed); });
        return;
    }
    if (auto* list = qobject_cast<QTreeWidget*>(w)) {
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this, id] { Notify(id, Notify::SelectionChanged); });
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this, id] { Notify(id, Notify::DoubleClicked); });
        return;
    }
    if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        connect(tabs, &QTabBar::currentChanged, this, [this, id] { Notify(id, Notify::SelectionChanged); });
        return;
    }
}

void QtPageView::Notify(ControlId id, kelvora::Notify notify) {
    // Only the user's actions are notifications; the presenter's own changes are not.
    if (programmatic_ > 0) return;
    page_->OnCommand(id, notify);
}

// --- the window

void QtPageView::SetTitle(const std::string& title) {
    if (!window_) return;
    window_->setWindowTitle(Q(title));
    emit TitleChanged(Q(title));
}

std::string QtPageView::Title() const { return window_ ? S(window_->windowTitle()) : std::string(); }

void QtPageView::ShowWindow(bool show) {
    if (window_) window_->setVisible(show);
}

bool QtPageView::IsWindowVisible() const { return window_ && !window_->isHidden(); }

void QtPageView::SetFocus(ControlId id) {
    if (id == kWindowItself) {
        if (window_) window_->setFocus();
        return;
    }
    if (QWidget* w = Control(id)) w->setFocus();
}

void QtPageView::Repaint() {
    if (window_) window_->update();
}

void QtPageView::EndDialog(int result) {
    ended_ = true;
    result_ = result;
    for (auto& [timerId, timer] : timers_) timer->stop();
    if (auto* dialog = qobject_cast<QDialog*>(window_.data()))
        dialog->done(result);
    else if (endHandler_)
        endHandler_(result);
}

// --- any control

bool QtPageView::HasControl(ControlId id) const { return Control(id) != nullptr; }

void QtPageView::SetText(ControlId id, const std::string& text) {
    QWidget* w = Control(id);
    if (!w) return;
    ProgrammaticChange guard(programmatic_);
    const QString t = Q(text);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(t);
        FitText(label);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        if (edit->text() != t) edit->setText(t);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        if (plain->toPlainText() != t) plain->setPlainText(t);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(t);
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(t);
    else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->isEditable())
            combo->setEditText(t);
        else
            combo->setCurrentIndex(combo->findText(t));
    }
}

std::string QtPageView::GetText(ControlId id) const {
    QWidget* w = Control(id);
    if (!w) return {};
    if (auto* label = qobject_cast<QLabel*>(w)) return S(label->text());
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return S(edit->text());
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return S(plain->toPlainText());
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return S(button->text());
    if (auto* group = qobject_cast<QGroupBox*>(w)) return S(group->title());
    if (auto* combo = qobject_cast<QComboBox*>(w)) return S(combo->currentText());
    if (auto* picker = qobject_cast<QDateTimeEdit*>(w)) return S(picker->text());
    return {};
}

void QtPageView::Enable(ControlId id, bool enable) {
    if (QWidget* w = Control(id)) w->setEnabled(enable);
}

bool QtPageView::IsEnabled(ControlId id) const {
    QWidget* w = Control(id);
    return w && w->isEnabledTo(w->parentWidget() ? w->parentWidget() : w);
}

void QtPageView::Show(ControlId id, bool show) {
    if (QWidget* w = Control(id)) w->setVisible(show);
}

bool QtPageView::IsShown(ControlId id) const {
    QWidget* w = Control(id);
    return w && !w->isHidden();
}

void QtPageView::SetMasked(ControlId id, bool masked) {
    if (auto* edit = qobject_cast<QLineEdit*>(Control(id)))
        edit->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

bool QtPageView::IsMasked(ControlId id) const {
    auto* edit = qobject_cast<QLineEdit*>(Control(id));
    return edit && edit->echoMode() == QLineEdit::Password;
}

void QtPageView::SetReadOnly(ControlId id, bool readOnly) {
    QWidget* w = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setReadOnly(readOnly);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->setReadOnly(readOnly);
    else if (auto* ip = qobject_cast<IpAddressEdit*>(w))
        ip->SetReadOnly(readOnly);
}

// --- check boxes and radio buttons

void QtPageView::SetCheck(ControlId id, int state) {
    QWidget* w = Control(id);
    ProgrammaticChange guard(programmatic_);
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        box->setCheckState(state == kChecked         ? Qt::Checked
                           : state == kIndeterminate ? Qt::PartiallyChecked
                                                     : Qt::Unchecked);
    } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        // Unchecking one radio button of an exclusive group needs the group's leave.
        QButtonGroup* group = radio->group();
        const bool exclusive = group && group->exclusive();
        if (exclusive && state != kChecked) group->setExclusive(false);
        radio->setChecked(state == kChecked);
        if (exclusive && state != kChecked) group->setExclusive(true);
    }
}

int QtPageView::GetCheck(ControlId id) const {
    QWidget* w = Control(id);
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        switch (box->checkState()) {
            case Qt::Checked:
                return kChecked;
            case Qt::PartiallyChecked:
                return kIndeterminate;
            default:
                return kUnchecked;
        }
    }
    if (auto* radio = qobject_cast<QRadioButton*>(w)) return radio->isChecked() ? kChecked : kUnchecked;
    return kUnchecked;
}

// --- combo boxes

void QtPageView::ResetCombo(ControlId id) {
    if (auto* combo = qobject_cast<QComboBox*>(Control(id))) {
        ProgrammaticChange guard(programmatic_);
        combo->clear();
        combo->setCurrentIndex(-1);
    }
}

int QtPageView::AddComboEntry(ControlId id, const std::string& text) {
    auto* combo = qobject_cast<QComboBox*>(Control(id));
    if (!combo) return -1;
    ProgrammaticChange guard(programmatic_);
    const int selection = combo->currentIndex();
    combo->addItem(Q(text));
    combo->setCurrentIndex(selection);  // adding never selects
    return combo->count() - 1;
}

int QtPageView::ComboCount(ControlId id) const {
    auto* combo = qobject_cast<QComboBox*>(Control(id));
    return combo ? combo->count() : 0;
}

std::string QtPageView::ComboEntry(ControlId id, int index) const {
    auto* combo = qobject_cast<QComboBox*>(Control(id));
    if (!combo || index < 0 || index >= combo->count()) return {};
    return S(combo->itemText(index));
}

void QtPageView::SetComboSelection(ControlId id, int index) {
    if (auto* combo = qobject_cast<QComboBox*>(Control(id))) {
        ProgrammaticChange guard(programmatic_);
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    }
}

int QtPageView::ComboSelection(ControlId id) const {
    auto* combo = qobject_cast<QComboBox*>(Control(id));
    return combo ? combo->currentIndex() : -1;
}

// --- lists

void QtPageView::InsertListColumn(ControlId id, int column, const std::string& header, int width) {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    if (!list) return;
    const int count = list->columnCount();
    column = std::clamp(column, 0, count);
    QStringList headers;
    for (int c = 0; c < count; ++c) headers << list->headerItem()->text(c);
    headers.insert(column, Q(header));
    // Cells right of the new column move one to the right.
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = list->topLevelItem(r);
        for (int c = count; c > column; --c) item->setText(c, item->text(c - 1));
        item->setText(column, QString());
    }
    std::vector<int> widths;
    for (int c = 0; c < count; ++c) widths.push_back(list->columnWidth(c));
    list->setColumnCount(count + 1);
    list->setHeaderLabels(headers);
    for (int c = 0, w = 0; c <= count; ++c)
        if (c != column) list->setColumnWidth(c, widths[w++]);
    SetListColumnWidth(id, column, width);
}

int QtPageView::ListColumnCount(ControlId id) const {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    return list ? list->columnCount() : 0;
}

void QtPageView::SetListColumnText(ControlId id, int column, const std::string& header) {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    if (!list || column < 0 || column >= list->columnCount()) return;
    list->headerItem()->setText(column, Q(header));
}

std::string QtPageView::ListColumnText(ControlId id, int column) const {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    if (!list || column < 0 || column >= list->columnCount()) return {};
    return S(list->headerItem()->text(column));
}

void QtPageView::SetListColumnWidth(ControlId id, int column, int width) {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    if (!list || column < 0 || column >= list->columnCount()) return;
    if (width == kListAutoSizeUseHeader) {
        width = HeaderWidth(list, list->headerItem()->text(column));
        // The last column fills what is left of the list, as the platform's does.
        if (column == list->columnCount() - 1) {
            int others = 0;
            for (int c = 0; c < column; ++c) others += list->columnWidth(c);
            width = std::max(width, list->viewport()->width() - others);
        }
    }
    list->setColumnWidth(column, std::max(0, width));
}

int QtPageView::ListColumnWidth(ControlId id, int column) const {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    if (!list || column < 0 || column >= list->columnCount()) return 0;
    return list->columnWidth(column);
}

void QtPageView::DeleteAllListRows(ControlId id) {
    if (auto* list = qobject_cast<QTreeWidget*>(Control(id))) {
        ProgrammaticChange guard(programmatic_);
        list->clear();
    }
}

void QtPageView::DeleteListRow(ControlId id, int row) {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    if (!list || row < 0 || row >= list->topLevelItemCount()) return;
    ProgrammaticChange guard(programmatic_);
    delete list->takeTopLevelItem(row);
}

int QtPageView::InsertListRow(ControlId id, int row, const std::string& firstColumn) {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    if (!list) return -1;
    ProgrammaticChange guard(programmatic_);
    row = std::clamp(row, 0, list->topLevelItemCount());
    auto* item = new QTreeWidgetItem;
    item->setText(0, Q(firstColumn));
    list->insertTopLevelItem(row, item);
    return row;
}

void QtPageView::SetListItemText(ControlId id, int row, int column, const std::string& text) {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    if (!list || row < 0 || row >= list->topLevelItemCount() || column < 0) return;
    QTreeWidgetItem* item = list->topLevelItem(row);
    item->setText(column, Q(text));
    item->setToolTip(column, Q(text));
}

std::string QtPageView::ListItemText(ControlId id, int row, int column) const {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    if (!list || row < 0 || row >= list->topLevelItemCount()) return {};
    return S(list->topLevelItem(row)->text(column));
}

int QtPageView::ListRowCount(ControlId id) const {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    return list ? list->topLevelItemCount() : 0;
}

int QtPageView::ListSelection(ControlId id) const {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    if (!list) return -1;
    const auto selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
}

void QtPageView::SetListSelection(ControlId id, int row) {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    if (!list) return;
    ProgrammaticChange guard(programmatic_);
    list->clearSelection();
    if (QTreeWidgetItem* item = list->topLevelItem(row)) item->setSelected(true);
}

void QtPageView::ScrollListToEnd(ControlId id) {
    if (auto* list = qobject_cast<QTreeWidget*>(Control(id))) list->scrollToBottom();
}

// --- addresses, dates, pictures, tabs

void QtPageView::SetAddress(ControlId id, uint32_t address) {
    if (auto* ip = qobject_cast<IpAddressEdit*>(Control(id))) ip->SetAddress(address);
}

uint32_t QtPageView::Address(ControlId id) const {
    auto* ip = qobject_cast<IpAddressEdit*>(Control(id));
    return ip ? ip->Address() : 0;
}

void QtPageView::ClearAddress(ControlId id) {
    if (auto* ip = qobject_cast<IpAddressEdit*>(Control(id))) ip->Clear();
}

bool QtPageView::IsAddressBlank(ControlId id) const {
    auto* ip = qobject_cast<IpAddressEdit*>(Control(id));
    return !ip || ip->IsBlank();
}

void QtPageView::SetDateTime(ControlId id, const DateTime& v) {
    if (auto* picker = qobject_cast<QDateTimeEdit*>(Control(id))) {
        ProgrammaticChange guard(programmatic_);
        picker->setDateTime(QDateTime(QDate(v.year, v.month, v.day), QTime(v.hour, v.minute, v.second)));
    }
}

DateTime QtPageView::GetDateTime(ControlId id) const {
    auto* picker = qobject_cast<QDateTimeEdit*>(Control(id));
    if (!picker) return {};
    const QDateTime t = picker->dateTime();
    return DateTime{t.date().year(),   t.date().month(),  t.date().day(),          t.time().hour(),
                    t.time().minute(), t.time().second(), t.date().dayOfWeek() % 7};
}

void QtPageView::SetDateTimeFormat(ControlId id, const std::string& format) {
    if (auto* picker = qobject_cast<QDateTimeEdit*>(Control(id))) picker->setDisplayFormat(Q(format));
}

void QtPageView::SetProgress(ControlId id, int value, int maximum) {
    if (auto* bar = qobject_cast<QProgressBar*>(Control(id))) {
        bar->setMaximum(std::max(1, maximum));
        bar->setValue(std::clamp(value, 0, std::max(1, maximum)));
    }
}

int QtPageView::ProgressValue(ControlId id) const {
    auto* bar = qobject_cast<QProgressBar*>(Control(id));
    return bar ? bar->value() : 0;
}

void QtPageView::SetImage(ControlId id, int imageId) {
    QWidget* w = Control(id);
    if (!w) return;
    images_[id] = imageId;
    if (auto* button = qobject_cast<ImageButtonWidget*>(w))
        button->SetImage(imageId);
    else if (auto* picture = dynamic_cast<PictureLabel*>(w))
        picture->SetImage(imageId);
}

int QtPageView::Image(ControlId id) const {
    auto it = images_.find(id);
    return it == images_.end() ? 0 : it->second;
}

bool QtPageView::LoadPicture(ControlId id, const std::string& path) {
    auto* picture = qobject_cast<CPictureEx*>(Control(id));
    return picture && picture->Load(Q(path));
}

void QtPageView::DrawPicture(ControlId id) {
    if (auto* picture = qobject_cast<CPictureEx*>(Control(id))) picture->Draw();
}

void QtPageView::StopPicture(ControlId id) {
    if (auto* picture = qobject_cast<CPictureEx*>(Control(id))) picture->Stop();
}

int QtPageView::AddTab(ControlId id, const std::string& text) {
    auto* tabs = qobject_cast<QTabBar*>(Control(id));
    if (!tabs) return -1;
    ProgrammaticChange guard(programmatic_);
    const int index = tabs->addTab(Q(text));
    // A hidden tab bar does not tell its layout that it now has a height.
    tabs->updateGeometry();
    return index;
}

int QtPageView::TabSelection(ControlId id) const {
    auto* tabs = qobject_cast<QTabBar*>(Control(id));
    return tabs ? tabs->currentIndex() : -1;
}

void QtPageView::SetTabSelection(ControlId id, int index) {
    if (auto* tabs = qobject_cast<QTabBar*>(Control(id))) {
        ProgrammaticChange guard(programmatic_);
        tabs->setCurrentIndex(index);
    }
}

// --- timers, menu, message boxes

void QtPageView::SetTimer(int timerId, unsigned periodMs) {
    QTimer*& timer = timers_[timerId];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, timerId] { page_->OnTimer(timerId); });
    }
    timer->start(static_cast<int>(periodMs));
}

void QtPageView::KillTimer(int timerId) {
    auto it = timers_.find(timerId);
    if (it != timers_.end()) it->second->stop();
}

void QtPageView::SetSystemMenu(const std::vector<MenuEntry>& entries) {
    menuActions_.clear();
    menu_ = std::make_unique<QMenu>();
    menu_->setFont(units_.Font());
    AddMenuEntries(menu_.get(), entries);
}

void QtPageView::AddMenuEntries(QMenu* menu, const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& e : entries) {
        if (e.separator) {
            menu->addSeparator();
            continue;
        }
        if (!e.submenu.empty()) {
            QMenu* sub = menu->addMenu(Q(e.text));
            if (e.command) menuActions_[e.command] = sub->menuAction();
            AddMenuEntries(sub, e.submenu);
            continue;
        }
        QAction* action = menu->addAction(Q(e.text));
        action->setCheckable(e.checked);
        action->setChecked(e.checked);
        const int command = e.command;
        connect(action, &QAction::triggered, this, [this, command] { RunSysCommand(command); });
        menuActions_[command] = action;
    }
}

void QtPageView::SetMenuText(int command, const std::string& text) {
    auto it = menuActions_.find(command);
    if (it != menuActions_.end()) it->second->setText(Q(text));
}

void QtPageView::SetMenuCheck(int command, bool checked) {
    auto it = menuActions_.find(command);
    if (it == menuActions_.end()) return;
    it->second->setCheckable(true);  // an entry with a mark
    it->second->setChecked(checked);
}

void QtPageView::RunSysCommand(int command) {
    // A checkable action unchecks itself on a click; the presenter decides the marks.
    if (auto it = menuActions_.find(command); it != menuActions_.end() && it->second->isCheckable())
        it->second->setChecked(!it->second->isChecked());
    if (page_->OnSysCommand(command)) return;
    if (sysFallback_) sysFallback_(command);
}

int QtPageView::MessageBox(const std::string& text, const std::string& caption, MessageButtons buttons,
                           MessageIcon icon) {
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
        case MessageIcon::Information:
            qicon = QMessageBox::Information;
            break;
        case MessageIcon::Warning:
            qicon = QMessageBox::Warning;
            break;
        case MessageIcon::Error:
            qicon = QMessageBox::Critical;
            break;
        case MessageIcon::Question:
            qicon = QMessageBox::Question;
            break;
        case MessageIcon::None:
            break;
    }
    QMessageBox::StandardButtons standard = QMessageBox::Ok;
    switch (buttons) {
        case MessageButtons::Ok:
            standard = QMessageBox::Ok;
            break;
        case MessageButtons::OkCancel:
            standard = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case MessageButtons::YesNo:
            standard = QMessageBox::Yes | QMessageBox::No;
            break;
        case MessageButtons::YesNoCancel:
            standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
        case MessageButtons::RetryCancel:
            standard = QMessageBox::Retry | QMessageBox::Cancel;
            break;
    }
    QMessageBox box(qicon, Q(caption.empty() ? kApplicationTitle : caption), Q(text), standard,
                    window_ ? window_->window() : nullptr);
    box.setFont(units_.Font());
    switch (box.exec()) {
        case QMessageBox::Ok:
            return kIdOk;
        case QMessageBox::Yes:
            return kIdYes;
        case QMessageBox::No:
            return kIdNo;
        case QMessageBox::Retry:
            return kIdRetry;
        default:
            return kIdCancel;
    }
}

}  // namespace kelvora
