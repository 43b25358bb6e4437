#pragma once
#include <QFrame>
#include <QLineEdit>
#include <array>
#include <cstdint>

namespace kelvora {

// An IPv4 address box of four fields 0-255. Typing a dot or the third digit
// moves to the next field; a field left empty makes the box blank.
class IpAddressEdit : public QFrame {
    Q_OBJECT
public:
    explicit IpAddressEdit(QWidget* parent = nullptr);
    void SetAddress(uint32_t address);  // first octet in the most significant byte
    uint32_t Address() const;
    void Clear();
    bool IsBlank() const;
    void SetReadOnly(bool readOnly);

signals:
    // A field was changed by the user.
    void FieldChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::array<QLineEdit*, 4> fields_{};
};

}  // namespace kelvora
