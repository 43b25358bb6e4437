/*
 * Each typed test builds a KitchenSink page and has the maker build a view of it. It drives that
 * view through PageView calls and the maker's simulated user actions, then compares what the view
 * reads back. KitchenSink records every notification and timer tick the view delivers, so tests
 * check both what the presenter changed and what reached it. Members are destroyed in reverse
 * order, so the maker, and with it the view, goes before the page and the context.
 */
#pragma once
// One suite of the page contract (PageView.h) for every view: the test fake,
// the Qt view and the Win32 view run the same checks, so a behaviour the
// presenters rely on cannot differ between them.
//
// Each test program instantiates it with a view maker of its toolkit:
//
//     struct Maker {
//         explicit Maker(Page& page);   // sets the toolkit up (once) and makes a view of the page
//         PageView& View();
//         // Runs the toolkit's events until `condition` holds; false when it
//         // still does not after `limit`.
//         bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);
//         // The user's actions, delivered as the toolkit delivers them.
//         void Click(ControlId id);                // a button, check box or radio button
//         void TypeKey(ControlId id, char key);    // one key typed into an edit box
//         void ChooseNextEntry(ControlId id);      // the entry below the selected one of a combo box
//     };
//     INSTANTIATE_TYPED_TEST_SUITE_P(Qt, PageViewConformance, QtMaker);
//
// Destroying the maker destroys the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pages/contract/Page.h"
#include "pages/contract/PageContext.h"
#include "pages/contract/PageLayout.h"
#include "pages/contract/PageView.h"

namespace kelvora::test {

// One control of each kind, counting what reaches the presenter.
class KitchenSink : public Page {
public:
    // The constructor subscribes every id from kFrame to kButton, so all ids up to 30 report
    // notifications. kUnknown lies outside the layout.
    static constexpr ControlId kFrame = 1;
    static constexpr ControlId kTitle = 2;
    static constexpr ControlId kLabel = 3;
    static constexpr ControlId kBetween = 5;
    static constexpr ControlId kEdit = 10;
    static constexpr ControlId kCheck = 11;
    static constexpr ControlId kCombo = 12;
    static constexpr ControlId kAddress = 13;
    static constexpr ControlId kList = 14;
    static constexpr ControlId kPicker = 15;
    static constexpr ControlId kThreeState = 16;
    static constexpr ControlId kHiddenButton = 17;
    static constexpr ControlId kMasked = 18;
    static constexpr ControlId kEditableCombo = 19;
    static constexpr ControlId kRadioA = 20;  // first group: A, B
    static constexpr ControlId kRadioB = 21;
    static constexpr ControlId kRadioC = 22;  // second group: C, D
    static constexpr ControlId kRadioD = 23;
    static constexpr ControlId kProgress = 24;
    static constexpr ControlId kTabs = 25;
    static constexpr ControlId kPicture = 26;
    static constexpr ControlId kImageButton = 27;
    static constexpr ControlId kDisabledButton = 28;
    static constexpr ControlId kMultiLine = 29;
    static constexpr ControlId kButton = 30;
    // The picture and the image button start with these image ids; tests compare Image() against
    // them.
    static constexpr int kPictureImage = 200, kButtonImage = 201;
    static constexpr ControlId kUnknown = 999;

    // 800 matches the layout's templateId. Each id in 1..30 gets handlers for four notification
    // kinds, 120 in all. Each handler appends (id, kind) to heard, so a test also sees
    // notifications it did not expect.
    explicit KitchenSink(PageContext& c) : Page(c, 800) {
        for (ControlId id = kFrame; id <= kButton; ++id)
            for (Notify n : {Notify::Clicked, Notify::Changed, Notify::SelectionChanged, Notify::DoubleClicked})
                On(id, n, [this, id, n] { heard.push_back({id, n}); });
    }
    PageLayout Layout() const override {
        PageLayout l;
        l.templateId = 800;
        // Radio C starts a second group, and D sits after a label in the next row. This lets the
        // radio tests check that group membership carries across a non-radio control.
        l.Group(GroupBox(kFrame, "Frame"), TitleLabel(kTitle, "Title"))
            .Row({Label(kLabel, "Name"), Edit(kEdit), Edit(kMasked).Masked()})
            .Row({Check(kCheck, "Switch"), ThreeStateCheck(kThreeState, "Three")})
            .Row({Radio(kRadioA, "A").GroupStart(), Radio(kRadioB, "B"), Radio(kRadioC, "C").GroupStart()})
            .Row({Label(kBetween, "between"), Radio(kRadioD, "D")})  // D is in C's group
            .Row({Combo(kCombo, {"one", "two"}), EditableCombo(kEditableCombo, {"alpha", "beta"})})
            .Row({IpAddress(kAddress), MultiLineEdit(kMultiLine)});
        // A second column holds the group with the unnamed box 4 and the list, picker, tab, image
        // and button controls.
        l.Column();
        l.Group(GroupBox(4))
            .Row({ListControl(kList)})
            .Row({DateTimePicker(kPicker), ProgressBar(kProgress)})
            .Row({TabControl(kTabs)})
            .Row({Picture(kPicture, kPictureImage), ImageButton(kImageButton, kButtonImage)})
            .Row({Button(kButton, "Go"), Button(kHiddenButton, "Hidden").Hidden(),
                  Button(kDisabledButton, "Off").Disabled()});
        return l;
    }
    // Tick ids are appended in the order they arrive; the timer test counts them per id.
    void OnTimer(int id) override { ticks.push_back(id); }

    std::vector<std::pair<ControlId, Notify>> heard;
    std::vector<int> ticks;
};

template <class Maker>
class PageViewConformance : public ::testing::Test {
protected:
    // Runs after the page member is built, because members are initialised in declaration order.
    // The maker therefore makes its view of a finished page.
    PageViewConformance() : maker(std::make_unique<Maker>(page)) {}

    PageView& view() { return maker->View(); }
    // Lets the toolkit deliver what is queued (bounded).
    void Settle() {
        // The condition never holds, so every call pumps for the full 30 ms; the false result is
        // ignored.
        maker->PumpUntil([] { return false; }, std::chrono::milliseconds(30));
    }

    PageContext context;
    KitchenSink page{context};
    std::unique_ptr<Maker> maker;
};

TYPED_TEST_SUITE_P(PageViewConformance);

using K = KitchenSink;

// Round-trips non-ASCII UTF-8 and the empty string through every control that has its own text. It
// also checks that the layout's captions show from the start.
TYPED_TEST_P(PageViewConformance, EveryKindOfTextIsSetAndReadBack) {
    PageView& v = this->view();
    EXPECT_EQ(v.GetText(K::kLabel), "Name");  // the layout's captions
    EXPECT_EQ(v.GetText(K::kCheck), "Switch");
    EXPECT_EQ(v.GetText(K::kButton), "Go");
    const std::string chinese = "逆变器 Inverter 1";
    for (ControlId id : {K::kFrame, K::kTitle, K::kLabel, K::kEdit, K::kMasked, K::kCheck, K::kThreeState, K::kRadioA,
                         K::kEditableCombo, K::kButton, K::kImageButton, K::kMultiLine}) {
        EXPECT_TRUE(v.HasControl(id)) << id;
        v.SetText(id, chinese);
        EXPECT_EQ(v.GetText(id), chinese) << "control " << id;
        v.SetText(id, "");
        EXPECT_EQ(v.GetText(id), "") << "control " << id;
    }
    v.SetText(K::kMultiLine, "first line\nsecond line");
    EXPECT_EQ(v.GetText(K::kMultiLine), "first line\nsecond line");
    // A drop-down list shows one of its entries: setting a text selects it.
    v.SetText(K::kCombo, "two");
    EXPECT_EQ(v.ComboSelection(K::kCombo), 1);
    EXPECT_EQ(v.GetText(K::kCombo), "two");
    // A text that matches no entry clears the selection, and the combo box then reads an empty
    // text.
    v.SetText(K::kCombo, "none of them");
    EXPECT_EQ(v.ComboSelection(K::kCombo), -1);
    EXPECT_EQ(v.GetText(K::kCombo), "");
    // Controls without a text of their own keep none.
    for (ControlId id : {K::kAddress, K::kList, K::kProgress, K::kTabs}) {
        v.SetText(id, "x");
        EXPECT_EQ(v.GetText(id), "") << "control " << id;
    }
    v.SetTitle("标题 Title");
    EXPECT_EQ(v.Title(), "标题 Title");
}

// An id with no control takes every setter without effect, and every getter returns its neutral
// value: empty, false, -1 or 0. The exception is IsAddressBlank, which reads true.
TYPED_TEST_P(PageViewConformance, UnknownIdsAndOtherKindsAreIgnored) {
    PageView& v = this->view();
    constexpr ControlId u = K::kUnknown;
    EXPECT_FALSE(v.HasControl(u));
    v.SetText(u, "x");
    v.Enable(u, true);
    v.Show(u, true);
    v.SetCheck(u, kChecked);
    v.SetComboSelection(u, 0);
    v.SetAddress(u, 1);
    v.SetProgress(u, 1, 2);
    v.SetImage(u, 5);
    v.SetListSelection(u, 0);
    EXPECT_EQ(v.GetText(u), "");
    EXPECT_FALSE(v.IsEnabled(u));
    EXPECT_FALSE(v.IsShown(u));
    EXPECT_FALSE(v.IsMasked(u));
    EXPECT_EQ(v.GetCheck(u), kUnchecked);
    EXPECT_EQ(v.ComboSelection(u), -1);
    EXPECT_EQ(v.ListSelection(u), -1);
    EXPECT_EQ(v.Address(u), 0u);
    EXPECT_TRUE(v.IsAddressBlank(u));
    EXPECT_EQ(v.ProgressValue(u), 0);
    EXPECT_EQ(v.Image(u), 0);
    EXPECT_EQ(v.TabSelection(u), -1);
    // A call meant for another kind of control does nothing to this one.
    for (ControlId id : {u, K::kEdit, K::kList}) {
        EXPECT_EQ(v.AddComboEntry(id, "x"), -1) << id;
        EXPECT_EQ(v.ComboCount(id), 0) << id;
        EXPECT_EQ(v.ComboEntry(id, 0), "") << id;
    }
    for (ControlId id : {u, K::kEdit, K::kCombo}) {
        v.InsertListColumn(id, 0, "A", 20);
        EXPECT_EQ(v.ListColumnCount(id), 0) << id;
        EXPECT_EQ(v.InsertListRow(id, 0, "r"), -1) << id;
        EXPECT_EQ(v.ListRowCount(id), 0) << id;
        EXPECT_EQ(v.ListItemText(id, 0, 0), "") << id;
    }
    for (ControlId id : {u, K::kEdit}) {
        EXPECT_EQ(v.AddTab(id, "t"), -1) << id;
        v.SetCheck(id, kChecked);
        EXPECT_EQ(v.GetCheck(id), kUnchecked) << id;
        // A label stands in for kEdit here because an edit box can be masked; a label may not be.
        v.SetMasked(id == u ? u : K::kLabel, true);
        EXPECT_FALSE(v.IsMasked(id == u ? u : K::kLabel)) << id;
    }
    // The address and image calls leave the edit box alone, and its text stays empty.
    v.SetAddress(K::kEdit, 0x01020304);
    EXPECT_EQ(v.Address(K::kEdit), 0u);
    v.SetImage(K::kEdit, 7);
    EXPECT_EQ(v.Image(K::kEdit), 0);
    EXPECT_EQ(v.GetText(K::kEdit), "");
}

// The hidden and disabled buttons start that way because of the Hidden() and Disabled() flags in
// the layout.
TYPED_TEST_P(PageViewConformance, ControlsAreEnabledAndShownAsTold) {
    PageView& v = this->view();
    EXPECT_TRUE(v.IsShown(K::kButton));
    EXPECT_TRUE(v.IsEnabled(K::kButton));
    EXPECT_FALSE(v.IsShown(K::kHiddenButton));
    EXPECT_FALSE(v.IsEnabled(K::kDisabledButton));
    v.Show(K::kHiddenButton, true);
    v.Enable(K::kDisabledButton, true);
    EXPECT_TRUE(v.IsShown(K::kHiddenButton));
    EXPECT_TRUE(v.IsEnabled(K::kDisabledButton));
    for (ControlId id : {K::kEdit, K::kCombo, K::kList, K::kAddress, K::kPicker, K::kCheck}) {
        v.Enable(id, false);
        v.Show(id, false);
        EXPECT_FALSE(v.IsEnabled(id)) << id;
        EXPECT_FALSE(v.IsShown(id)) << id;
        v.Enable(id, true);
        v.Show(id, true);
        EXPECT_TRUE(v.IsEnabled(id)) << id;
        EXPECT_TRUE(v.IsShown(id)) << id;
    }
}

TYPED_TEST_P(PageViewConformance, CheckBoxesAndRadioButtonsKeepTheirStates) {
    PageView& v = this->view();
    // Indeterminate is set both after checked and after unchecked, so the three-state box must
    // reach it from either state.
    for (int state : {kChecked, kIndeterminate, kUnchecked, kIndeterminate}) {
        v.SetCheck(K::kThreeState, state);
        EXPECT_EQ(v.GetCheck(K::kThreeState), state);
    }
    v.SetCheck(K::kCheck, kChecked);
    EXPECT_EQ(v.GetCheck(K::kCheck), kChecked);
    v.SetCheck(K::kCheck, kUnchecked);
    EXPECT_EQ(v.GetCheck(K::kCheck), kUnchecked);
    // A two-state box has no third state: the presenter's "indeterminate" shows checked.
    v.SetCheck(K::kCheck, kIndeterminate);
    EXPECT_EQ(v.GetCheck(K::kCheck), kChecked);

    // Radio buttons: one checked per group, the other group untouched; a
    // group runs from a radio button that starts one to the next, whatever
    // lies between them.
    v.SetCheck(K::kRadioC, kChecked);
    v.SetCheck(K::kRadioD, kChecked);
    EXPECT_EQ(v.GetCheck(K::kRadioC), kUnchecked);
    v.SetCheck(K::kRadioC, kChecked);
    EXPECT_EQ(v.GetCheck(K::kRadioD), kUnchecked);
    v.SetCheck(K::kRadioA, kChecked);
    v.SetCheck(K::kRadioB, kChecked);
    EXPECT_EQ(v.GetCheck(K::kRadioA), kUnchecked);
    EXPECT_EQ(v.GetCheck(K::kRadioB), kChecked);
    EXPECT_EQ(v.GetCheck(K::kRadioC), kChecked);
    EXPECT_EQ(v.GetCheck(K::kRadioD), kUnchecked);
    // Unchecking B does not check A, so a group can end with no button checked.
    v.SetCheck(K::kRadioB, kUnchecked);  // a group may have none checked
    EXPECT_EQ(v.GetCheck(K::kRadioA), kUnchecked);
    EXPECT_EQ(v.GetCheck(K::kRadioB), kUnchecked);
    // Indeterminate reads as unchecked on a radio button, and it leaves C with the group's check.
    v.SetCheck(K::kRadioD, kIndeterminate);  // no third state either
    EXPECT_EQ(v.GetCheck(K::kRadioD), kUnchecked);
    EXPECT_EQ(v.GetCheck(K::kRadioC), kChecked);
}

TYPED_TEST_P(PageViewConformance, ComboBoxesAddCountAndSelect) {
    PageView& v = this->view();
    // The combo box starts with the layout's two entries and no selection. Indexes outside
    // 0..count-1 read as empty.
    EXPECT_EQ(v.ComboCount(K::kCombo), 2);  // the layout's entries
    EXPECT_EQ(v.ComboEntry(K::kCombo, 1), "two");
    EXPECT_EQ(v.ComboEntry(K::kCombo, 2), "");
    EXPECT_EQ(v.ComboEntry(K::kCombo, -1), "");
    EXPECT_EQ(v.ComboSelection(K::kCombo), -1);
    // The return value is the new entry's index, which is the count before the add: two entries
    // give index 2.
    EXPECT_EQ(v.AddComboEntry(K::kCombo, "三 three"), 2);
    EXPECT_EQ(v.ComboSelection(K::kCombo), -1);  // adding never selects
    EXPECT_EQ(v.ComboEntry(K::kCombo, 2), "三 three");
    v.SetComboSelection(K::kCombo, 2);
    EXPECT_EQ(v.ComboSelection(K::kCombo), 2);
    EXPECT_EQ(v.GetText(K::kCombo), "三 three");
    EXPECT_EQ(v.AddComboEntry(K::kCombo, "four"), 3);
    EXPECT_EQ(v.ComboSelection(K::kCombo), 2);  // nor moves the selection
    // Each case first selects index 1, so it tests moving from a real selection. Any index outside
    // 0..3, negative ones included, leaves no selection and an empty text.
    for (int outside : {4, 9, -1, -5}) {
        v.SetComboSelection(K::kCombo, 1);
        v.SetComboSelection(K::kCombo, outside);
        EXPECT_EQ(v.ComboSelection(K::kCombo), -1) << outside;
        EXPECT_EQ(v.GetText(K::kCombo), "") << outside;
    }
    // Reset removes the layout's entries as well, so the next added entry gets index 0.
    v.ResetCombo(K::kCombo);
    EXPECT_EQ(v.ComboCount(K::kCombo), 0);
    EXPECT_EQ(v.ComboSelection(K::kCombo), -1);
    EXPECT_EQ(v.AddComboEntry(K::kCombo, "again"), 0);
    EXPECT_EQ(v.ComboSelection(K::kCombo), -1);

    // An editable combo box: its text is typed or chosen.
    EXPECT_EQ(v.ComboCount(K::kEditableCombo), 2);
    // A typed text in an editable combo box is not added as an entry. Reset also clears that typed
    // text.
    v.SetText(K::kEditableCombo, "gamma");
    EXPECT_EQ(v.GetText(K::kEditableCombo), "gamma");
    EXPECT_EQ(v.ComboCount(K::kEditableCombo), 2);  // a typed text is no entry
    v.SetComboSelection(K::kEditableCombo, 1);
    EXPECT_EQ(v.ComboSelection(K::kEditableCombo), 1);
    EXPECT_EQ(v.GetText(K::kEditableCombo), "beta");
    v.ResetCombo(K::kEditableCombo);
    EXPECT_EQ(v.GetText(K::kEditableCombo), "");
    EXPECT_EQ(v.ComboCount(K::kEditableCombo), 0);
    EXPECT_EQ(v.ComboSelection(K::kEditableCombo), -1);
}

TYPED_TEST_P(PageViewConformance, ListsKeepColumnsRowsAndSelection) {
    PageView& v = this->view();
    constexpr ControlId l = K::kList;
    EXPECT_EQ(v.ListColumnCount(l), 0);
    v.InsertListColumn(l, 0, "A", 40);
    // An insert position past the end appends the column. After B goes in at 1, this column sits
    // at index 2. An auto-sized width is only required to be positive.
    v.InsertListColumn(l, 9, "Column C 列", kListAutoSizeUseHeader);  // past the end: appended
    v.InsertListColumn(l, 1, "B", 30);
    ASSERT_EQ(v.ListColumnCount(l), 3);
    EXPECT_EQ(v.ListColumnText(l, 0), "A");
    EXPECT_EQ(v.ListColumnText(l, 1), "B");
    EXPECT_EQ(v.ListColumnText(l, 2), "Column C 列");
    EXPECT_EQ(v.ListColumnText(l, 3), "");
    EXPECT_EQ(v.ListColumnWidth(l, 0), 40);
    EXPECT_EQ(v.ListColumnWidth(l, 1), 30);
    EXPECT_GT(v.ListColumnWidth(l, 2), 0);
    v.SetListColumnText(l, 1, "Bee");
    EXPECT_EQ(v.ListColumnText(l, 1), "Bee");
    v.SetListColumnWidth(l, 1, 55);
    EXPECT_EQ(v.ListColumnWidth(l, 1), 55);
    v.SetListColumnWidth(l, 0, kListAutoSizeUseHeader);
    EXPECT_GT(v.ListColumnWidth(l, 0), 0);

    // Trace: r0 at 0 gives [r0] and returns 0. r2 at 99 appends and returns 1, giving [r0, r2]. r1
    // at 1 gives [r0, r1, r2] and returns 1.
    EXPECT_EQ(v.InsertListRow(l, 0, "r0"), 0);
    EXPECT_EQ(v.InsertListRow(l, 99, "r2"), 1);  // row >= count: at the end
    EXPECT_EQ(v.InsertListRow(l, 1, "r1"), 1);   // before row 1
    ASSERT_EQ(v.ListRowCount(l), 3);
    EXPECT_EQ(v.ListItemText(l, 0, 0), "r0");
    EXPECT_EQ(v.ListItemText(l, 1, 0), "r1");
    EXPECT_EQ(v.ListItemText(l, 2, 0), "r2");
    // Cells never set and rows past the end both read as empty.
    EXPECT_EQ(v.ListItemText(l, 1, 1), "");
    EXPECT_EQ(v.ListItemText(l, 3, 0), "");
    v.SetListItemText(l, 1, 2, "格 cell");
    EXPECT_EQ(v.ListItemText(l, 1, 2), "格 cell");
    // Setting a cell in a row that does not exist adds no row.
    v.SetListItemText(l, 7, 0, "nowhere");
    EXPECT_EQ(v.ListRowCount(l), 3);

    // The selection stays on its row while rows come and go before it.
    EXPECT_EQ(v.ListSelection(l), -1);
    // Trace: r1 is selected at 1. Inserting at 0 pushes it to 2, and deleting row 0 brings it back
    // to 1. Appending after it leaves it at 1. Deleting the selected row leaves [r0, r2, last]
    // with no selection.
    v.SetListSelection(l, 1);
    EXPECT_EQ(v.ListSelection(l), 1);
    v.InsertListRow(l, 0, "new first");
    EXPECT_EQ(v.ListSelection(l), 2);
    EXPECT_EQ(v.ListItemText(l, 2, 0), "r1");
    v.DeleteListRow(l, 0);
    EXPECT_EQ(v.ListSelection(l), 1);
    v.InsertListRow(l, 99, "last");  // after it: no move
    EXPECT_EQ(v.ListSelection(l), 1);
    v.DeleteListRow(l, 1);  // the selected row itself
    EXPECT_EQ(v.ListSelection(l), -1);
    EXPECT_EQ(v.ListItemText(l, 1, 0), "r2");
    // Deleting an index past the end is ignored, and the count stays at 3.
    v.DeleteListRow(l, 17);
    EXPECT_EQ(v.ListRowCount(l), 3);
    v.SetListSelection(l, 2);
    // Selecting a missing row, or -1, clears the selection instead of keeping the old one.
    v.SetListSelection(l, 3);  // no such row: none
    EXPECT_EQ(v.ListSelection(l), -1);
    v.SetListSelection(l, 2);
    v.SetListSelection(l, -1);
    EXPECT_EQ(v.ListSelection(l), -1);
    v.SetListSelection(l, 0);
    // Scrolling does not move the selection.
    v.ScrollListToEnd(l);
    EXPECT_EQ(v.ListSelection(l), 0);
    // Deleting all rows also clears the selection, while the three columns remain.
    v.DeleteAllListRows(l);
    EXPECT_EQ(v.ListRowCount(l), 0);
    EXPECT_EQ(v.ListSelection(l), -1);
    EXPECT_EQ(v.ListColumnCount(l), 3);  // the columns stay
}

TYPED_TEST_P(PageViewConformance, AddressesDatesProgressTabsAndImages) {
    PageView& v = this->view();
    EXPECT_TRUE(v.IsAddressBlank(K::kAddress));
    EXPECT_EQ(v.Address(K::kAddress), 0u);
    // The address is one 32-bit value with the first octet in the high byte. Blank is a state of
    // its own, so an address of 0 is not blank and only ClearAddress makes it blank again.
    v.SetAddress(K::kAddress, 0xC0A801C8);  // 192.168.1.200
    EXPECT_EQ(v.Address(K::kAddress), 0xC0A801C8u);
    EXPECT_FALSE(v.IsAddressBlank(K::kAddress));
    v.SetAddress(K::kAddress, 0);  // 0.0.0.0 is an address, not a blank
    EXPECT_FALSE(v.IsAddressBlank(K::kAddress));
    EXPECT_EQ(v.Address(K::kAddress), 0u);
    v.SetAddress(K::kAddress, 0x0A0000FF);
    v.ClearAddress(K::kAddress);
    EXPECT_TRUE(v.IsAddressBlank(K::kAddress));
    EXPECT_EQ(v.Address(K::kAddress), 0u);

    v.SetDateTimeFormat(K::kPicker, "yyyy-MM-dd HH:mm:ss ");
    // The weekday is the last field, and the view recomputes it from the date instead of keeping
    // what was passed in. The format's trailing space appears in the text.
    v.SetDateTime(K::kPicker, DateTime{2024, 3, 31, 13, 5, 9, 4});               // a wrong weekday is not kept
    EXPECT_EQ(v.GetDateTime(K::kPicker), (DateTime{2024, 3, 31, 13, 5, 9, 0}));  // a Sunday
    EXPECT_EQ(v.GetText(K::kPicker), "2024-03-31 13:05:09 ");
    // Changing the format re-renders the shown date at once.
    v.SetDateTimeFormat(K::kPicker, "dd/MM/yyyy HH:mm");
    EXPECT_EQ(v.GetText(K::kPicker), "31/03/2024 13:05");
    // The seconds stay in the value even though this format hides them, and 2023-12-01 gets
    // weekday 5.
    v.SetDateTime(K::kPicker, DateTime{2023, 12, 1, 0, 0, 59, 5});
    EXPECT_EQ(v.GetText(K::kPicker), "01/12/2023 00:00");
    EXPECT_EQ(v.GetDateTime(K::kPicker), (DateTime{2023, 12, 1, 0, 0, 59, 5}));  // a Friday

    // The value is clamped to the range 0 through the maximum: 75 with a maximum of 60 reads 60,
    // and -3 reads 0.
    v.SetProgress(K::kProgress, 30, 60);
    EXPECT_EQ(v.ProgressValue(K::kProgress), 30);
    v.SetProgress(K::kProgress, 75, 60);  // never past the end
    EXPECT_EQ(v.ProgressValue(K::kProgress), 60);
    v.SetProgress(K::kProgress, -3, 60);
    EXPECT_EQ(v.ProgressValue(K::kProgress), 0);

    EXPECT_EQ(v.TabSelection(K::kTabs), -1);
    // The first tab added becomes selected, and later adds do not move the selection. An index out
    // of range keeps the current tab, unlike combo boxes and lists, which clear theirs.
    EXPECT_EQ(v.AddTab(K::kTabs, "第一 First"), 0);
    EXPECT_EQ(v.TabSelection(K::kTabs), 0);  // the first tab is the selected one
    EXPECT_EQ(v.AddTab(K::kTabs, "Second"), 1);
    EXPECT_EQ(v.TabSelection(K::kTabs), 0);
    v.SetTabSelection(K::kTabs, 1);
    EXPECT_EQ(v.TabSelection(K::kTabs), 1);
    v.SetTabSelection(K::kTabs, 5);  // no such tab: the selection stays
    EXPECT_EQ(v.TabSelection(K::kTabs), 1);

    EXPECT_EQ(v.Image(K::kPicture), K::kPictureImage);
    EXPECT_EQ(v.Image(K::kImageButton), K::kButtonImage);
    v.SetImage(K::kImageButton, K::kPictureImage);
    // Setting image 0 is kept as 0.
    v.SetImage(K::kPicture, 0);
    EXPECT_EQ(v.Image(K::kImageButton), K::kPictureImage);
    EXPECT_EQ(v.Image(K::kPicture), 0);
}

// Masking changes only how the text is shown. The text reads back the same after the mask is
// turned on or off.
TYPED_TEST_P(PageViewConformance, MaskedEditsKeepTheirText) {
    PageView& v = this->view();
    EXPECT_TRUE(v.IsMasked(K::kMasked));
    EXPECT_FALSE(v.IsMasked(K::kEdit));
    v.SetText(K::kMasked, "密码 secret");
    EXPECT_EQ(v.GetText(K::kMasked), "密码 secret");
    v.SetMasked(K::kMasked, false);
    EXPECT_FALSE(v.IsMasked(K::kMasked));
    EXPECT_EQ(v.GetText(K::kMasked), "密码 secret");
    v.SetText(K::kEdit, "plain");
    v.SetMasked(K::kEdit, true);
    EXPECT_TRUE(v.IsMasked(K::kEdit));
    EXPECT_EQ(v.GetText(K::kEdit), "plain");
}

// Every change the presenter makes itself must stay silent; Settle lets queued toolkit events
// arrive before the check. The failure message reads heard.front(), and gtest builds that message
// only when the check fails, which is when heard has an entry.
TYPED_TEST_P(PageViewConformance, OnlyTheUsersActionsAreNotifications) {
    PageView& v = this->view();
    auto& heard = this->page.heard;
    // The presenter's own changes: no notification.
    v.SetText(K::kEdit, "set by the page");
    v.SetText(K::kMultiLine, "set\nby the page");
    v.SetText(K::kEditableCombo, "typed by the page");
    v.SetText(K::kCombo, "two");
    v.SetCheck(K::kCheck, kChecked);
    v.SetCheck(K::kThreeState, kIndeterminate);
    v.SetCheck(K::kRadioB, kChecked);
    v.SetCheck(K::kRadioA, kChecked);
    v.AddComboEntry(K::kCombo, "three");
    v.SetComboSelection(K::kCombo, 0);
    v.SetComboSelection(K::kEditableCombo, 1);
    v.ResetCombo(K::kEditableCombo);
    v.InsertListColumn(K::kList, 0, "A", 40);
    v.InsertListRow(K::kList, 0, "r0");
    v.InsertListRow(K::kList, 1, "r1");
    v.SetListSelection(K::kList, 1);
    v.InsertListRow(K::kList, 0, "before");
    v.DeleteListRow(K::kList, 2);
    v.SetListSelection(K::kList, 0);
    v.DeleteAllListRows(K::kList);
    v.SetAddress(K::kAddress, 0x7F000001);
    v.ClearAddress(K::kAddress);
    v.SetDateTime(K::kPicker, DateTime{2020, 1, 1, 0, 0, 0, 3});
    v.AddTab(K::kTabs, "one");
    v.AddTab(K::kTabs, "two");
    v.SetTabSelection(K::kTabs, 1);
    v.SetProgress(K::kProgress, 1, 2);
    this->Settle();
    EXPECT_TRUE(heard.empty()) << heard.size() << " notifications, the first from control " << heard.front().first;
    heard.clear();

    // The user's: each one notification.
    v.SetCheck(K::kCheck, kUnchecked);
    // The check box is first set to unchecked, so a click must turn it checked.
    this->maker->Click(K::kCheck);
    EXPECT_EQ(v.GetCheck(K::kCheck), kChecked);
    // The typed key is appended to the end of the text set earlier.
    this->maker->TypeKey(K::kEdit, 'a');
    EXPECT_EQ(v.GetText(K::kEdit), "set by the pagea");
    // The presenter selects 0 without a notification, so the user's move to the next entry is the
    // only combo notification.
    v.SetComboSelection(K::kCombo, 0);
    this->maker->ChooseNextEntry(K::kCombo);
    EXPECT_EQ(v.ComboSelection(K::kCombo), 1);
    this->maker->Click(K::kRadioB);
    EXPECT_EQ(v.GetCheck(K::kRadioB), kChecked);
    EXPECT_EQ(v.GetCheck(K::kRadioA), kUnchecked);
    v.SetCheck(K::kRadioC, kChecked);
    // Only the button clicked reports. A and C, which lose their check, produce no notification,
    // as the expected list shows.
    this->maker->Click(K::kRadioD);  // across the label between them
    EXPECT_EQ(v.GetCheck(K::kRadioD), kChecked);
    EXPECT_EQ(v.GetCheck(K::kRadioC), kUnchecked);
    EXPECT_EQ(v.GetCheck(K::kRadioB), kChecked);
    this->maker->Click(K::kButton);
    // A disabled button reports nothing, so the expected list ends with kButton.
    this->maker->Click(K::kDisabledButton);  // takes no click
    this->Settle();
    const std::vector<std::pair<ControlId, Notify>> expected = {
        {K::kCheck, Notify::Clicked},  {K::kEdit, Notify::Changed},   {K::kCombo, Notify::SelectionChanged},
        {K::kRadioB, Notify::Clicked}, {K::kRadioD, Notify::Clicked}, {K::kButton, Notify::Clicked}};
    EXPECT_EQ(heard, expected);

    // A three-state box goes round checked, indeterminate, unchecked, as the platform's does.
    v.SetCheck(K::kThreeState, kUnchecked);
    heard.clear();
    for (int state : {kChecked, kIndeterminate, kUnchecked}) {
        this->maker->Click(K::kThreeState);
        EXPECT_EQ(v.GetCheck(K::kThreeState), state);
    }
    this->Settle();
    EXPECT_EQ(heard, (std::vector<std::pair<ControlId, Notify>>(3, {K::kThreeState, Notify::Clicked})));
}

TYPED_TEST_P(PageViewConformance, TimersTickIntoThePresenterUntilKilled) {
    PageView& v = this->view();
    auto& ticks = this->page.ticks;
    v.SetTimer(5, 5);
    v.SetTimer(6, 5);
    // Two ticks per id are required, so each timer must repeat and not fire only once.
    const auto ticked = [&ticks](int id) { return std::count(ticks.begin(), ticks.end(), id) >= 2; };
    ASSERT_TRUE(this->maker->PumpUntil([&] { return ticked(5) && ticked(6); }, std::chrono::seconds(10)));
    v.KillTimer(6);
    // Killing an id that was never set is ignored.
    v.KillTimer(77);  // never set: nothing happens
    // A tick queued before the kill may still arrive, so the ticks are cleared after Settle and
    // before counting.
    this->Settle();   // a tick already queued may still come
    ticks.clear();
    ASSERT_TRUE(this->maker->PumpUntil([&] { return ticked(5); }, std::chrono::seconds(10)));
    EXPECT_EQ(std::count(ticks.begin(), ticks.end(), 6), 0);
    v.KillTimer(5);
    this->Settle();
    ticks.clear();
    // Pumps for 50 ms while expecting no tick at all, so the condition should stay false and the
    // result is ignored.
    this->maker->PumpUntil([&] { return !ticks.empty(); }, std::chrono::milliseconds(50));
    EXPECT_TRUE(ticks.empty());
}

TYPED_TEST_P(PageViewConformance, TheViewDetachesFromThePageWhenDestroyed) {
    EXPECT_TRUE(this->page.HasView());
    EXPECT_EQ(&this->page.View(), &this->view());
    // Resetting the maker destroys the view, and the page must then report that it has none.
    this->maker.reset();
    EXPECT_FALSE(this->page.HasView());
}

// Every TYPED_TEST_P above is named here. A test program runs the suite with
// INSTANTIATE_TYPED_TEST_SUITE_P and its own maker.
REGISTER_TYPED_TEST_SUITE_P(PageViewConformance, EveryKindOfTextIsSetAndReadBack, UnknownIdsAndOtherKindsAreIgnored,
                            ControlsAreEnabledAndShownAsTold, CheckBoxesAndRadioButtonsKeepTheirStates,
                            ComboBoxesAddCountAndSelect, ListsKeepColumnsRowsAndSelection,
                            AddressesDatesProgressTabsAndImages, MaskedEditsKeepTheirText,
                            OnlyTheUsersActionsAreNotifications, TimersTickIntoThePresenterUntilKilled,
                            TheViewDetachesFromThePageWhenDestroyed);

}  // namespace kelvora::test
