#include "ui/widgets/IpAddressEdit.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>

namespace kelvora {

IpAddressEdit::IpAddressEdit(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("ipAddress"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);
    for (size_t i = 0; i < fields_.size(); ++i) {
        auto* field = new QLineEdit(this);
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        field->setMaxLength(3);
        field->setValidator(new QIntValidator(0, 255, field));
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
        field->installEventFilter(this);
        connect(field, &QLineEdit::textEdited, this, [this, i](const QString& text) {
            if (text.size() == 3 && i + 1 < fields_.size()) {
                fields_[i + 1]->setFocus();
                fields_[i + 1]->selectAll();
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
    for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->setText(QString::number((address >> (24 - 8 * i)) & 0xFF));
}

uint32_t IpAddressEdit::Address() const {
    uint32_t address = 0;
    for (auto* field : fields_) address = (address << 8) | (static_cast<uint32_t>(field->text().toUInt()) & 0xFF);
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

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QFrame::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (watched != fields_[i]) continue;
        const bool atEnd = fields_[i]->cursorPosition() == fields_[i]->text().size();
        if ((key->key() == Qt::Key_Period || (key->key() == Qt::Key_Right && atEnd)) && i + 1 < fields_.size()) {
            fields_[i + 1]->setFocus();
            fields_[i + 1]->selectAll();
            return true;
        }
        if ((key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Left) && fields_[i]->cursorPosition() == 0 &&
            i > 0) {
            fields_[i - 1]->setFocus();
            fields_[i - 1]->end(false);
            return key->key() == Qt::Key_Left;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void IpAddressEdit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) update();
    QFrame::changeEvent(event);
}

}  // namespace kelvora
