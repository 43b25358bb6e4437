// The IPv4 box under real key sequences: what the installer types is what
// the box shows and what the program reads, field by field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <string>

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

// Where the click lands decides nothing about a whole address typed after
// it; a part typed replaces the digits of the field clicked.
TEST_F(IpAddressUiTest, TypingAfterAClickKeepsWhatIsTyped) {
    enum Where { kFieldStart, kFieldMiddle, kFieldEnd, kDotAfter };
    struct Case {
        int field;
        Where where;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        // A whole address, wherever the click was.
        {0, kFieldEnd, "10.0.0.5", "10.0.0.5"},
        {0, kFieldMiddle, "192.168.1.201", "192.168.1.201"},
        {1, kFieldMiddle, "192.168.1.201", "192.168.1.201"},
        {1, kFieldStart, "10.0.0.5", "10.0.0.5"},
        {2, kFieldEnd, "172.16.5.20", "172.16.5.20"},
        {3, kFieldMiddle, "10.0.0.7", "10.0.0.7"},
        {1, kDotAfter, "192.168.1.201", "192.168.1.201"},
        {0, kDotAfter, "255.255.255.0", "255.255.255.0"},
        // Three digits per field with no dots: the jumps carry on from the field clicked.
        {0, kFieldMiddle, "100200254001", "100.200.254.001"},
        // One field: the clicked field's digits are replaced, the others stay.
        {0, kFieldEnd, "10", "10.0.0.1"},
        {2, kFieldMiddle, "7", "127.0.7.1"},
        {3, kFieldStart, "254", "127.0.0.254"},
        {1, kDotAfter, "9", "127.9.0.1"},  // the nearer field: the one before the dot
        // A dot moves on and selects the next field: its digits are replaced.
        {1, kFieldEnd, "5.6", "127.5.6.1"},
        {2, kFieldStart, "5.6", "127.0.5.6"},
        // A digit beyond 255 is refused, field by field as always.
        {0, kFieldMiddle, "300.1.2.3", "30.1.2.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " after a click into field " + std::to_string(c.field) + " at " +
                     std::to_string(c.where));
        box->SetAddress(Value("127.0.0.1"));
        elsewhere->setFocus();
        QLineEdit* field = box->Field(c.field);
        const QRect r = field->geometry();
        if (c.where == kDotAfter) {
            // The dot between this field and the next: the box's own area.
            const QRect next = box->Field(c.field + 1)->geometry();
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint((r.right() + next.left()) / 2, r.center().y()));
        } else {
            const int x = c.where == kFieldStart ? 1 : c.where == kFieldMiddle ? r.width() / 2 : r.width() - 2;
            QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(x, r.height() / 2));
        }
        QTest::keyClicks(Focused(), QString::fromLatin1(c.typed));
        EXPECT_EQ(box->Text().toStdString(), c.shown);
        EXPECT_EQ(box->Address(), Value(c.shown));
    }
}

// Ctrl+A and Tab start a new address too: typing replaces the whole box.
TEST_F(IpAddressUiTest, SelectAllOrTabThenTypingReplacesTheAddress) {
    for (int clicked : {0, 2, 3}) {
        SCOPED_TRACE(clicked);
        box->SetAddress(Value("127.0.0.1"));
        QTest::mouseClick(box->Field(clicked), Qt::LeftButton);
        QTest::keyClick(Focused(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(Focused(), QStringLiteral("10.0.0.5"));
        EXPECT_EQ(box->Text().toStdString(), "10.0.0.5");
    }
    // Ctrl+A then Delete empties the box; typing starts in the first field.
    QTest::keyClick(Focused(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Focused(), Qt::Key_Delete);
    EXPECT_TRUE(box->IsBlank());
    QTest::keyClicks(Focused(), QStringLiteral("8.8"));
    EXPECT_EQ(box->Text().toStdString(), "8.8..");
    // Tab into the box from the control before it.
    auto* before = new QPushButton(QStringLiteral("Before"), &window);
    QWidget::setTabOrder(before, box->Field(0));
    before->show();
    box->SetAddress(Value("127.0.0.1"));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(FocusedField(), 0);
    QTest::keyClicks(Focused(), QStringLiteral("192.168.1.201"));
    EXPECT_EQ(box->Text().toStdString(), "192.168.1.201");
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
