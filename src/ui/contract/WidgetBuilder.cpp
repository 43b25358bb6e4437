#include "ui/contract/WidgetBuilder.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTabBar>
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

// A control that holds data (a table, a long text) takes the room a larger
// window gives; the fixed groups of controls around it keep their size.
bool HoldsData(const ControlSpec& control) {
    return control.kind == ControlKind::List || control.kind == ControlKind::MultiLineEdit;
}

bool HoldsData(const LayoutGroup& group) {
    for (const LayoutRow& row : group.rows)
        for (const ControlSpec& control : row.controls)
            if (HoldsData(control)) return true;
    return false;
}

}  // namespace

void PictureLabel::SetImage(int id) {
    image_ = id;
    update();
}

void PictureLabel::paintEvent(QPaintEvent*) {
    if (!image_) return;
    QPainter p(this);
    p.drawPixmap(rect(), Images::Pixmap(image_, size()));
}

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

WidgetBuilder::WidgetBuilder(const DialogUnits& units, QObject* owner, Created created)
    : units_(units), owner_(owner), created_(std::move(created)) {}

void WidgetBuilder::Build(const PageLayout& layout, QWidget* window, QWidget* root) {
    inDialog_ = qobject_cast<QDialog*>(window) != nullptr;
    if (!layout.caption.empty() && window) window->setWindowTitle(Q(layout.caption));
    root_ = root;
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

void WidgetBuilder::BuildFlow(const PageLayout& layout) {
    // Compact: a page shows all its controls in the page area beside the
    // logger panel, in either language, without scrolling.
    auto* outer = new QVBoxLayout(root_);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(5);
    QHBoxLayout* band = nullptr;  // columns side by side
    bool anyGrows = false;        // a band with a table takes the height a larger page has
    for (const LayoutColumn& column : layout.columns) {
        if (!band || column.wide) {
            band = new QHBoxLayout;
            band->setSpacing(6);
            outer->addLayout(band);
        }
        auto* columnLayout = new QVBoxLayout;
        columnLayout->setSpacing(5);
        band->addLayout(columnLayout, 1);
        bool grows = false;
        for (const LayoutGroup& group : column.groups) {
            const bool data = HoldsData(group);
            columnLayout->addWidget(BuildGroup(group), data ? 1 : 0);
            grows = grows || data;
        }
        if (grows) {
            outer->setStretchFactor(band, 1);
            anyGrows = true;
        } else {
            columnLayout->addStretch(1);
        }
        if (column.wide) band = nullptr;
    }
    if (!anyGrows) outer->addStretch(1);
    if (!layout.buttonRow.empty()) {
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        for (const ControlSpec& control : layout.buttonRow) buttons->addWidget(Create(control, root_));
        outer->addLayout(buttons);
    }
}

QWidget* WidgetBuilder::BuildGroup(const LayoutGroup& group) {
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
                const bool data = HoldsData(controls[c]);
                grid->addWidget(w, static_cast<int>(r), 0, 1, -1, note || data ? Qt::Alignment() : Qt::AlignLeft);
                if (data) grid->setRowStretch(static_cast<int>(r), 1);
                continue;
            }
            grid->addWidget(w, static_cast<int>(r), static_cast<int>(c));
        }
    }
    grid->setColumnStretch(widest, 1);
    groupLayout->addLayout(grid);
    return frame;
}

QWidget* WidgetBuilder::Create(const ControlSpec& control, QWidget* parent) {
    QWidget* w = Make(control, parent);
    ApplyLook(control, w);
    w->setEnabled(!control.disabled);
    w->setVisible(!control.hidden);
    if (control.id != 0) {
        w->setObjectName(w->objectName().isEmpty() ? QStringLiteral("c%1").arg(control.id) : w->objectName());
        w->setProperty("controlId", control.id);
        if (created_) created_(control, w);
    }
    return w;
}

QWidget* WidgetBuilder::Make(const ControlSpec& control, QWidget* parent) {
    const QString caption = Q(control.caption);
    switch (control.kind) {
        case ControlKind::Label:
        case ControlKind::Title:
            return MakeLabel(control, parent);
        case ControlKind::Edit:
            return MakeEdit(control, parent);
        case ControlKind::MultiLineEdit: {
            auto* edit = new QPlainTextEdit(caption, parent);
            edit->setReadOnly(control.readOnly);
            return edit;
        }
        case ControlKind::Button: {
            auto* button = new QPushButton(caption, parent);
            button->setAutoDefault(inDialog_);
            button->setDefault(control.defaultButton);
            return button;
        }
        case ControlKind::ImageButton: {
            auto* button = new ImageButtonWidget(parent);
            button->setText(caption);  // never shown: the image carries the label
            button->setAccessibleName(caption);
            button->SetImage(control.image);
            return button;
        }
        case ControlKind::Check:
        case ControlKind::ThreeState: {
            auto* box = new QCheckBox(caption, parent);
            box->setTristate(control.kind == ControlKind::ThreeState);
            return box;
        }
        case ControlKind::Radio:
            return MakeRadio(control, parent);
        case ControlKind::Combo:
        case ControlKind::EditableCombo: {
            auto* combo = new QComboBox(parent);
            combo->setEditable(control.kind == ControlKind::EditableCombo);
            // Typing never adds an entry: only the entries the page gave are choices.
            combo->setInsertPolicy(QComboBox::NoInsert);
            for (const auto& e : control.entries) combo->addItem(Q(e));
            combo->setCurrentIndex(-1);
            return combo;
        }
        case ControlKind::IpAddress:
            return new IpAddressEdit(parent);
        case ControlKind::DateTime: {
            auto* picker = new QDateTimeEdit(parent);
            picker->setDateTime(QDateTime::currentDateTime());
            return picker;
        }
        case ControlKind::List:
            return MakeList(parent);
        case ControlKind::GroupBox:
            return new QGroupBox(caption, parent);
        case ControlKind::Picture: {
            auto* picture = new PictureLabel(parent);
            picture->SetImage(control.image);
            return picture;
        }
        case ControlKind::AnimatedPicture:
            return new CPictureEx(parent);
        case ControlKind::Tab:
            return new QTabBar(parent);
        case ControlKind::Progress: {
            auto* bar = new QProgressBar(parent);
            bar->setTextVisible(false);
            return bar;
        }
    }
    return new QWidget(parent);  // a kind this builder does not know yet: an empty place
}

QWidget* WidgetBuilder::MakeLabel(const ControlSpec& control, QWidget* parent) {
    auto* label = new TextLabel(Q(control.caption), parent);
    label->setWordWrap(true);
    label->setAlignment((control.centered     ? Qt::AlignHCenter
                         : control.alignRight ? Qt::AlignRight
                                              : Qt::AlignLeft) |
                        Qt::AlignVCenter);
    if (control.kind == ControlKind::Title) {
        // White and bold on the section's title bar.
        label->setObjectName(QStringLiteral("sectionTitle"));
        label->setWordWrap(false);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(palette);
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

QWidget* WidgetBuilder::MakeEdit(const ControlSpec& control, QWidget* parent) {
    auto* edit = new CompactEdit(Q(control.caption), parent);
    edit->setReadOnly(control.readOnly);
    if (control.masked) edit->setEchoMode(QLineEdit::Password);
    if (control.alignRight) edit->setAlignment(Qt::AlignRight);
    if (control.digitsOnly) edit->setValidator(new DigitsValidator(edit));
    return edit;
}

// Radio buttons form one exclusive group from a button that starts a group
// (or the first) to the next that does, whatever controls lie between (the
// labels of a column of choices): the presenters read the group as one choice.
QWidget* WidgetBuilder::MakeRadio(const ControlSpec& control, QWidget* parent) {
    auto* radio = new QRadioButton(Q(control.caption), parent);
    if (control.groupStart || !radioGroup_) {
        radioGroup_ = new QButtonGroup(owner_);
        radioGroup_->setExclusive(true);
    }
    radioGroup_->addButton(radio);
    return radio;
}

QWidget* WidgetBuilder::MakeList(QWidget* parent) {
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
    return list;
}

// A static text's own font and colour, and a control drawn without a background.
void WidgetBuilder::ApplyLook(const ControlSpec& control, QWidget* w) const {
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
}

}  // namespace kelvora
