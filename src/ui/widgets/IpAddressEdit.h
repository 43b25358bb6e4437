#pragma once
#include <QFrame>
#include <QLineEdit>
#include <array>
#include <cstdint>

namespace kelvora {

// An IPv4 address box of four fields, each 0-255 and nothing else, that
// behaves as the address boxes users know:
// - a click into a field selects its digits, so typing replaces them;
//   Ctrl+A selects the whole box: what is typed next replaces all four
//   fields;
// - the third digit of a field moves on to the next one; a dot typed right
//   after that jump is taken as the separator it was meant to be, not as a
//   second jump;
// - a whole address typed (three dots) fills the box as typed, wherever the
//   typing began: a click into a middle field does not shift it;
// - a dot in a field with digits moves on; Right at the end and Left at the
//   start cross fields; Backspace at a field's start goes back;
// - pasting a dotted address fills all four fields;
// - leaving the box writes each field as the number the program reads from
//   it (no leading zeros; an empty field beside filled ones shows 0).
class IpAddressEdit : public QFrame {
    Q_OBJECT
public:
    explicit IpAddressEdit(QWidget* parent = nullptr);
    void SetAddress(uint32_t address);  // first octet in the most significant byte
    uint32_t Address() const;
    void Clear();
    bool IsBlank() const;
    void SetReadOnly(bool readOnly);
    // Fills the four fields from "a.b.c.d"; false (and nothing changes) for
    // any other text.
    bool SetText(const QString& text);
    // The four fields as shown, joined by dots.
    QString Text() const;
    QLineEdit* Field(int index) const { return fields_[static_cast<size_t>(index)]; }

signals:
    // A field was changed by the user.
    void FieldChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    // A click on a dot or the frame goes to the nearest field.
    void mousePressEvent(QMouseEvent* event) override;

private:
    int IndexOf(QObject* field) const;
    bool HandleKey(int index, QKeyEvent* key);
    void MoveTo(int index, bool selectAll, bool atEnd);
    bool Paste(const QString& text);
    void Normalise();

    std::array<QLineEdit*, 4> fields_{};
    // Starts a new run of typing: after a click, Ctrl+A, a paste or entering the box.
    void StartRun();
    // A dot typed: true when the run now holds a whole address's first three
    // fields, which then fill the box (the fourth follows as typed).
    bool RunReachedLastField();

    // The field the cursor jumped into after a third digit, until the next key.
    int advancedInto_ = -1;
    // The digits and dots typed since the run started, as typed.
    QString run_;
    // Ctrl+A selected the whole box: the next character replaces all of it.
    bool wholeSelected_ = false;
    // The focus is in one of the fields (moving between them is no entry).
    bool focusInside_ = false;
};

}  // namespace kelvora
