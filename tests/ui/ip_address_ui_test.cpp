// The IPv4 box under real key sequences: what the installer types is what
// the box shows and what the program reads, field by field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "ui/widgets/IpAddressEdit.h"
#include "ui_support.h"

namespace kelvora {
namespace {

// The keyboard's target: the widget with the focus, looked up key by key.
QWidget* Focused() { return static_cast<QWidget*>(nullptr); }

struct IpAddressUiTest : ::testing::Test {
    QApplication& qapp = test::App();
    QWidget window;
    IpAddressEdit* box = nullptr;
    QPushButton* elsewhere = nullptr;  // somewhere to move the focus to
    int changes = 0;

    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        box = new IpAddressEdit(&window);
        elsewhere = new QPushButton(QStringLiteral("Set"), &window);
        layout->addWidget(box);
        layout->addWidget(elsewhere);
        QObject::connect(box, &IpAddressEdit::FieldChanged, [this] { ++changes; });
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        box->SetAddress(0xC0A801C8);  // 192.168.1.200, what the box holds at start
    }

    // Clicks into the first field, selects all of it and types `keys` into
    // whichever field has the focus, as a keyboard does.
    void TypeAfterSelectAll(const char* keys) {
        QTest::mouseClick(box->Field(0), Qt::LeftButton);
        QTest::keyClick(box->Field(0), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(Focused(), QString::fromLatin1(keys));
    }
    int FocusedField() const {
        for (int i = 0; i < 4; ++i)
            if (box->Field(i)->hasFocus()) return i;
        return -1;
    }
    static uint32_t Value(const char* dotted) {
        uint32_t v = 0;
        for (const QString& part : QString::fromLatin1(dotted).split(QLatin1Char('.'))) v = (v << 8) | part.toUInt();
        return v;
    }
};

// The box shows what was typed, and the program reads the same.
TEST_F(IpAddressUiTest, TypedAddressesAreKeptExactly) {
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        // Third digit, then a dot: one move, not two.
        {"192.168.1.201", "192.168.1.201"},
        {"172.16.5.20", "172.16.5.20"},
        {"127.0.0.1", "127.0.0.1"},
        {"255.255.255.0", "255.255.255.0"},
        {"10.0.0.5", "10.0.0.5"},
        // No separator typed: the third digit moves on by itself.
        {"1002002541", "100.200.254.1"},
        // A digit that would make a field exceed 255 is refused.
        {"300.1.2.3", "30.1.2.3"},
        {"256.999.1.2", "25.99.1.2"},
        // Letters and signs are not part of any field.
        {"1a.-2.3.4", "1.2.3.4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TypeAfterSelectAll(c.typed);
        EXPECT_EQ(box->Text().toStdString(), c.shown);
        EXPECT_EQ(box->Address(), Value(c.shown));
    }
}

TEST_F(IpAddressUiTest, LeavingTheBoxShowsTheNumbersTheProgramReads) {
    QTest::mouseClick(box->Field(0), Qt::LeftButton);
    QTest::keyClick(box->Field(0), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(Focused(), QStringLiteral("010.0.09."));
    QTest::keyClick(Focused(), Qt::Key_Backspace);  // the last field is left empty
    EXPECT_EQ(box->Text().toStdString(), "010.0.09.");
    EXPECT_EQ(box->Address(), Value("10.0.9.0"));
    elsewhere->setFocus();
    EXPECT_EQ(box->Text().toStdString(), "10.0.9.0");
    EXPECT_EQ(box->Address(), Value("10.0.9.0"));
    // An empty box stays empty.
    box->Clear();
    QTest::mouseClick(box->Field(2), Qt::LeftButton);
    elsewhere->setFocus();
    EXPECT_TRUE(box->IsBlank());
}

TEST_F(IpAddressUiTest, BackspaceAtAFieldsStartGoesBack) {
    TypeAfterSelectAll("192.168.1.201");
    ASSERT_EQ(FocusedField(), 3);
    for (int i = 0; i < 3; ++i) QTest::keyClick(Focused(), Qt::Key_Backspace);
    EXPECT_EQ(box->Field(3)->text(), QString());
    EXPECT_EQ(FocusedField(), 3);
    QTest::keyClick(Focused(), Qt::Key_Backspace);  // at the start: back to the third field's end
    EXPECT_EQ(FocusedField(), 2);
    EXPECT_EQ(box->Field(2)->cursorPosition(), 1);
    QTest::keyClick(Focused(), Qt::Key_Backspace);
    QTest::keyClicks(Focused(), QStringLiteral("7.9"));
    EXPECT_EQ(box->Text().toStdString(), "192.168.7.9");
    // Left at a start and Right at an end cross fields too.
    QTest::keyClick(Focused(), Qt::Key_Home);
    QTest::keyClick(Focused(), Qt::Key_Left);
    EXPECT_EQ(FocusedField(), 2);
    QTest::keyClick(Focused(), Qt::Key_Right);
    EXPECT_EQ(FocusedField(), 3);
}

TEST_F(IpAddressUiTest, PastingAWholeAddressFillsAllFourFields) {
    QTest::mouseClick(box->Field(1), Qt::LeftButton);
    QApplication::clipboard()->setText(QStringLiteral(" 10.20.30.40\n"));
    QTest::keyClick(Focused(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->Text().toStdString(), "10.20.30.40");
    EXPECT_EQ(box->Address(), Value("10.20.30.40"));
    EXPECT_EQ(FocusedField(), 3);
    // Text that is not an address changes nothing.
    const int before = changes;
    for (const char* junk : {"10.20.30", "1.2.3.4.5", "300.1.1.1", "a.b.c.d"}) {
        QApplication::clipboard()->setText(QString::fromLatin1(junk));
        QTest::keyClick(Focused(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->Text().toStdString(), "10.20.30.40") << junk;
    }
    EXPECT_EQ(changes, before);
    // A number alone goes into the field, within its range.
    QTest::mouseClick(box->Field(0), Qt::LeftButton);
    QTest::keyClick(Focused(), Qt::Key_A, Qt::ControlModifier);
    QApplication::clipboard()->setText(QStringLiteral("99"));
    QTest::keyClick(Focused(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->Text().toStdString(), "99.20.30.40");
    QTest::keyClick(Focused(), Qt::Key_A, Qt::ControlModifier);
    QApplication::clipboard()->setText(QStringLiteral("999"));
    QTest::keyClick(Focused(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->Text().toStdString(), "99.20.30.40");
}

TEST_F(IpAddressUiTest, ReadOnlyBoxTakesNoTyping) {
    box->SetReadOnly(true);
    TypeAfterSelectAll("10.1.1.1");
    QApplication::clipboard()->setText(QStringLiteral("10.1.1.1"));
    QTest::keyClick(Focused(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->Text().toStdString(), "192.168.1.200");
}

}  // namespace
}  // namespace kelvora
