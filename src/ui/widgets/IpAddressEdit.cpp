/*
 * An IPv4 editor built from four line edits with dot labels between them, inside one frame that
 * filters every field's events. eventFilter hands key presses to HandleKey, which either consumes
 * a key by returning true or leaves it to the field and its validator. Mouse and focus events
 * start a new run of typing or end it. The shared state is run_, the digits and dots typed since
 * StartRun, plus advancedInto_ and wholeSelected_, each honoured for the next key only. Paste and
 * SetText fill the fields through ParseAddress, and Normalise rewrites the fields when the focus
 * leaves the box.
 */
#include "ui/widgets/IpAddressEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QValidator>
#include <climits>
#include <functional>
#include <memory>

namespace kelvora {

namespace {

// Digits only, at most three, at most 255. An empty field is allowed while typing.
class OctetValidator : public QValidator {
public:
    using QValidator::QValidator;
    // The cursor position is not used. Empty is Intermediate, so a field can be cleared while
    // typing. Otherwise one to three digits up to 255 are accepted: "007" is Acceptable, while
    // "256" and "1a" are Invalid.
    State validate(QString& input, int&) const override {
        if (input.isEmpty()) return Intermediate;
        if (input.size() > 3) return Invalid;
        for (QChar c : input)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return Invalid;
        return input.toInt() <= 255 ? Acceptable : Invalid;
    }
};

// One field; its context menu's Paste goes through the box, so that a
// whole address pasted there fills all four fields.
class OctetField : public QLineEdit {
public:
    // paste receives the clipboard text and returns true when the box has dealt with it; false
    // leaves the paste to this field.
    OctetField(QWidget* parent, std::function<bool(const QString&)> paste)
        : QLineEdit(parent), paste_(std::move(paste)) {}

    // Three digits, not a line of text: the box stays compact.
    QSize sizeHint() const override { return QSize(minimumWidth(), QLineEdit::sizeHint().height()); }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        std::unique_ptr<QMenu> menu(createStandardContextMenu());
        for (QAction* action : menu->actions()) {
            if (action->objectName() != QStringLiteral("edit-paste")) continue;
            // Dropping the action's own connection keeps a single click from pasting twice.
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, [this] {
                if (!paste_(QApplication::clipboard()->text())) paste();
            });
        }
        menu->exec(event->globalPos());
    }

private:
    std::function<bool(const QString&)> paste_;
};

// "a.b.c.d" with four numbers 0..255 (surrounding blanks allowed).
bool ParseAddress(const QString& text, std::array<int, 4>& octets) {
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    OctetValidator validator;
    for (int i = 0; i < 4; ++i) {
        QString part = parts[i];
        int position = 0;
        if (validator.validate(part, position) != QValidator::Acceptable) return false;
        octets[static_cast<size_t>(i)] = part.toInt();
    }
    return true;
}

}  // namespace

IpAddressEdit::IpAddressEdit(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ipAddress"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);
    for (size_t i = 0; i < fields_.size(); ++i) {
        auto* field = new OctetField(this, [this](const QString& text) { return Paste(text); });
        field->setObjectName(QStringLiteral("octet%1").arg(i));
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        field->setMaxLength(3);
        field->setValidator(new OctetValidator(field));
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
        field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 6);
        field->installEventFilter(this);
        // textEdited fires for the user's edits but not for setText, so only typing jumps on and
        // reports FieldChanged. Three digits with the cursor at the end move to the next field
        // with its digits selected; the last field never jumps.
        connect(field, &QLineEdit::textEdited, this, [this, i](const QString& text) {
            if (text.size() == 3 && fields_[i]->cursorPosition() == 3 && i + 1 < fields_.size()) {
                MoveTo(static_cast<int>(i) + 1, true, false);
                advancedInto_ = static_cast<int>(i) + 1;
            }
            emit FieldChanged();
        });
        fields_[i] = field;
        layout->addWidget(field, 1);
        if (i + 1 < fields_.size()) {
            auto* dot = new QLabel(QStringLiteral("."), this);
            dot->setBackgroundRole(QPalette::Base);
            dot->setAlignment(Qt::AlignCenter);
            layout->addWidget(dot);
        }
    }
    setFocusProxy(fields_[0]);
}

void IpAddressEdit::SetAddress(uint32_t address) {
    // 0xC0A80001 shows as 192, 168, 0, 1, because field i takes the byte at shift 24 - 8i. setText
    // emits no textEdited, so no FieldChanged follows.
    for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->setText(QString::number((address >> (24 - 8 * i)) & 0xFF));
}

uint32_t IpAddressEdit::Address() const {
    // Fields "10", "", "3" and "4" give 0x0A000304: each field shifts the earlier ones up by one
    // byte.
    uint32_t address = 0;
    // The validator keeps every field within 0..255; an empty field reads 0.
    for (auto* field : fields_) address = (address << 8) | static_cast<uint32_t>(field->text().toUInt());
    return address;
}

void IpAddressEdit::Clear() {
    for (auto* field : fields_) field->clear();
}

bool IpAddressEdit::IsBlank() const {
    for (auto* field : fields_)
        if (!field->text().isEmpty()) return false;
    return true;
}

void IpAddressEdit::SetReadOnly(bool readOnly) {
    for (auto* field : fields_) field->setReadOnly(readOnly);
}

bool IpAddressEdit::SetText(const QString& text) {
    std::array<int, 4> octets{};
    if (!ParseAddress(text, octets)) return false;
    for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->setText(QString::number(octets[i]));
    return true;
}

QString IpAddressEdit::Text() const {
    QStringList parts;
    for (auto* field : fields_) parts << field->text();
    return parts.join(QLatin1Char('.'));
}

int IpAddressEdit::IndexOf(QObject* field) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i] == field) return static_cast<int>(i);
    return -1;
}

void IpAddressEdit::MoveTo(int index, bool selectAll, bool atEnd) {
    QLineEdit* field = fields_[static_cast<size_t>(index)];
    field->setFocus(Qt::OtherFocusReason);
    if (selectAll)
        field->selectAll();
    else
        field->setCursorPosition(atEnd ? static_cast<int>(field->text().size()) : 0);
}

// A whole address fills the four fields; any other text with a dot is not
// an address and changes nothing. Text without a dot is the field's own.
bool IpAddressEdit::Paste(const QString& text) {
    if (!text.contains(QLatin1Char('.'))) return false;
    // A read-only box swallows the paste. The first field's state stands for all four, because
    // SetReadOnly sets them together.
    if (fields_[0]->isReadOnly()) return true;
    if (SetText(text)) {
        MoveTo(3, false, true);
        emit FieldChanged();
    }
    return true;
}

void IpAddressEdit::StartRun() {
    run_.clear();
    wholeSelected_ = false;
    advancedInto_ = -1;
}

bool IpAddressEdit::RunReachedLastField() {
    if (run_.count(QLatin1Char('.')) != 3 || !run_.endsWith(QLatin1Char('.'))) return false;
    std::array<int, 4> octets{};
    if (!ParseAddress(run_ + QLatin1Char('0'), octets)) return false;
    // As typed (leading zeros and all): leaving the box writes the numbers.
    const QStringList parts = run_.split(QLatin1Char('.'));
    for (size_t i = 0; i < 3; ++i) fields_[i]->setText(parts[static_cast<int>(i)]);
    fields_[3]->clear();
    MoveTo(3, false, true);
    emit FieldChanged();
    return true;
}

bool IpAddressEdit::HandleKey(int index, QKeyEvent* key) {
    // This is read and cleared at once, so only the very first key after a jump counts as
    // following it.
    const bool afterAdvance = advancedInto_ == index;
    advancedInto_ = -1;
    QLineEdit* field = fields_[static_cast<size_t>(index)];
    const bool last = index + 1 == static_cast<int>(fields_.size());
    if (key->matches(QKeySequence::Paste)) {
        StartRun();
        return Paste(QApplication::clipboard()->text());
    }
    if (key->matches(QKeySequence::SelectAll)) {
        StartRun();
        for (auto* each : fields_) each->selectAll();
        MoveTo(0, true, false);
        wholeSelected_ = !field->isReadOnly();
        return true;
    }
    const QString typed = key->text();
    // A digit counts only without Ctrl, Alt or Meta. Period and comma are recognised by key code,
    // whatever the modifiers.
    const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool digit = plain && typed.size() == 1 && typed[0] >= QLatin1Char('0') && typed[0] <= QLatin1Char('9');
    const bool separator = key->key() == Qt::Key_Period || key->key() == Qt::Key_Comma;
    if (wholeSelected_) {
        // Any key ends the whole-box state, but only digits, Backspace and Delete act on it.
        wholeSelected_ = false;
        if (digit || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
            // What was selected goes: the new address starts in the first field.
            for (auto* each : fields_) each->clear();
            MoveTo(0, true, false);
            emit FieldChanged();
            // Backspace and Delete stop here. A digit carries on as if it had been typed into the
            // first field.
            if (!digit) return true;
            index = 0;
            field = fields_[0];
        }
    }
    if (digit) {
        if (!field->isReadOnly()) run_ += typed;
        return false;  // the field takes it, within its range
    }
    // Printable characters without modifiers are swallowed, while Tab, arrows and shortcuts go on.
    if (plain && !separator && !typed.isEmpty() && typed[0].isPrint()) return true;  // never part of an address
    if (!separator) StartRun();  // moving about or deleting ends a run of typing
    switch (key->key()) {
        case Qt::Key_Period:
        case Qt::Key_Comma:
            if (!field->isReadOnly()) {
                run_ += QLatin1Char('.');
                if (RunReachedLastField()) return true;
            }
            // The separator the user typed after three digits: the jump already made it.
            if (afterAdvance) return true;
            // Otherwise a dot in a field with digits moves on and selects the next field. In an
            // empty field or in the last one it does nothing.
            if (!field->text().isEmpty() && !last) MoveTo(index + 1, true, false);
            return true;  // never a character of a field
        case Qt::Key_Right:
            // This applies only with no modifiers, so Shift+Right still extends a selection inside
            // the field.
            if (!last && field->cursorPosition() == field->text().size() && !field->hasSelectedText() &&
                key->modifiers() == Qt::NoModifier) {
                MoveTo(index + 1, false, false);
                return true;
            }
            return false;
        case Qt::Key_Left:
            if (index > 0 && field->cursorPosition() == 0 && !field->hasSelectedText() &&
                key->modifiers() == Qt::NoModifier) {
                MoveTo(index - 1, false, true);
                return true;
            }
            return false;
        case Qt::Key_Backspace:
            // Goes back without deleting the previous field's last digit. Modifiers are not
            // checked here.
            if (index > 0 && field->cursorPosition() == 0 && !field->hasSelectedText()) {
                MoveTo(index - 1, false, true);
                return true;
            }
            return false;
        default:
            return false;
    }
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event) {
    const int index = IndexOf(watched);
    if (index < 0) return QFrame::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress:
            if (HandleKey(index, static_cast<QKeyEvent*>(event))) return true;
            break;
        case QEvent::ShortcutOverride:
            // Paste belongs to the box, not to a window shortcut.
            if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) event->accept();
            break;
        case QEvent::MouseButtonPress:
            StartRun();
            break;
        case QEvent::MouseButtonRelease: {
            // A click selects the field's digits (a drag keeps its own selection).
            auto* field = fields_[static_cast<size_t>(index)];
            if (!field->hasSelectedText()) field->selectAll();
            break;
        }
        case QEvent::FocusIn:
            if (!focusInside_) StartRun();
            focusInside_ = true;
            break;
        case QEvent::FocusOut:
            // Leaving the box, not moving between its fields.
            if (IndexOf(QApplication::focusWidget()) < 0) {
                focusInside_ = false;
                Normalise();
            }
            break;
        default:
            break;
    }
    return QFrame::eventFilter(watched, event);
}

void IpAddressEdit::Normalise() {
    advancedInto_ = -1;
    // A blank box stays blank instead of becoming 0.0.0.0.
    if (IsBlank()) return;
    bool changed = false;
    for (auto* field : fields_) {
        // "007" becomes "7", and an empty field beside filled ones becomes "0". FieldChanged is
        // emitted once, and only when some field changed.
        const QString shown = QString::number(field->text().toUInt());
        if (field->text() != shown) {
            field->setText(shown);
            changed = true;
        }
    }
    if (changed) emit FieldChanged();
}

void IpAddressEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) return QFrame::mousePressEvent(event);
    const int x = event->position().toPoint().x();
    int nearest = 0, distance = INT_MAX;
    for (int i = 0; i < static_cast<int>(fields_.size()); ++i) {
        const QRect r = fields_[static_cast<size_t>(i)]->geometry();
        // This is the horizontal distance to each field, 0 when x lies inside it. The strict
        // comparison below gives ties to the lower index, so a click exactly midway between two
        // fields goes to the left one.
        const int d = x < r.left() ? r.left() - x : x > r.right() ? x - r.right() : 0;
        if (d < distance) {
            distance = d;
            nearest = i;
        }
    }
    StartRun();
    MoveTo(nearest, true, false);
    event->accept();
}

void IpAddressEdit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) update();
    QFrame::changeEvent(event);
}

}  // namespace kelvora
