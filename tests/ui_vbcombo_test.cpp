// The combo box adapter: when Change and Click run, for the program's calls
// and for the operator's typing and choosing.
#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "common/vbcombo.h"

namespace {

class Combo : public ::testing::Test {
protected:
    void SetUp() override {
        combo.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    }
    void fill() {
        for (const char* s : {"Record1", "Record2", "NONE"}) combo.AddItem(QString::fromLatin1(s));
        changes.clear();
        clicks.clear();
    }
    VbCombo combo;
    QSignalSpy changes{&combo, &VbCombo::Change};
    QSignalSpy clicks{&combo, &VbCombo::Click};
};

TEST_F(Combo, AddingItemsSelectsNothingAndRunsNothing) {
    combo.AddItem("Record1");
    combo.AddItem("Record2");
    EXPECT_EQ(combo.ListCount(), 2);
    EXPECT_EQ(combo.List(0), "Record1");
    EXPECT_EQ(combo.List(1), "Record2");
    EXPECT_EQ(combo.List(2), "");
    EXPECT_EQ(combo.List(-1), "");
    EXPECT_EQ(combo.ListIndex(), -1);
    EXPECT_EQ(combo.Text(), "");
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(clicks.size(), 0);
}

TEST_F(Combo, AddingItemsKeepsTheText) {
    combo.setText("typed");
    changes.clear();
    combo.AddItem("Record1");  // the first entry of an empty list
    combo.AddItem("NONE");
    EXPECT_EQ(combo.Text(), "typed");
    EXPECT_EQ(combo.ListIndex(), -1);
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(clicks.size(), 0);
}

TEST_F(Combo, ProgramTextRunsChangeOnceUnlessAlreadyHeld) {
    fill();
    combo.setText("Rec");
    EXPECT_EQ(combo.Text(), "Rec");
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(combo.ListIndex(), -1);
    combo.setText("Rec");
    EXPECT_EQ(changes.size(), 1);
    combo.setText("Record2");
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(combo.ListIndex(), 1);
    combo.setText("record2");  // other letter case is another text
    EXPECT_EQ(combo.ListIndex(), -1);
    combo.setText("");
    EXPECT_EQ(changes.size(), 4);
    EXPECT_EQ(clicks.size(), 0);
}

TEST_F(Combo, ChangeSeesTheNewText) {
    QString seen;
    QObject::connect(&combo, &VbCombo::Change, [&] { seen = combo.Text(); });
    combo.setText("PT100");
    EXPECT_EQ(seen, "PT100");
    QTest::keyClicks(combo.lineEdit(), "x");
    EXPECT_EQ(seen, "PT100x");
}

TEST_F(Combo, ClearRunsNothing) {
    fill();
    combo.setListIndex(1);
    combo.setText("abc");
    changes.clear();
    clicks.clear();
    combo.Clear();
    EXPECT_EQ(combo.ListCount(), 0);
    EXPECT_EQ(combo.Text(), "");
    EXPECT_EQ(combo.ListIndex(), -1);
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(clicks.size(), 0);
    combo.Clear();  // an empty combo too
    EXPECT_EQ(changes.size(), 0);
}

TEST_F(Combo, SettingTheListIndexRunsClickNotChange) {
    fill();
    combo.setListIndex(1);
    EXPECT_EQ(combo.ListIndex(), 1);
    EXPECT_EQ(combo.Text(), "Record2");
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_EQ(changes.size(), 0);
    combo.setListIndex(3);  // no such entry
    combo.setListIndex(-2);
    EXPECT_EQ(combo.ListIndex(), 1);
    EXPECT_EQ(combo.Text(), "Record2");
    EXPECT_EQ(clicks.size(), 1);
    combo.setListIndex(-1);
    EXPECT_EQ(combo.ListIndex(), -1);
    EXPECT_EQ(combo.Text(), "");
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_EQ(changes.size(), 0);
    combo.setListIndex(0);
    EXPECT_EQ(combo.Text(), "Record1");
    EXPECT_EQ(clicks.size(), 2);
}

TEST_F(Combo, EachTypedKeyRunsChangeAndChoosesNoEntry) {
    fill();
    combo.setListIndex(0);
    combo.lineEdit()->clear();
    changes.clear();
    clicks.clear();
    combo.setFocus();
    QTest::keyClicks(combo.lineEdit(), "NONE");
    EXPECT_EQ(changes.size(), 4);
    EXPECT_EQ(combo.Text(), "NONE");
    EXPECT_EQ(combo.ListIndex(), -1);  // even though it matches an entry
    QTest::keyClick(combo.lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(changes.size(), 5);
    EXPECT_EQ(combo.Text(), "NON");
    EXPECT_EQ(clicks.size(), 0);
}

TEST_F(Combo, TypingIsNeitherCompletedNorTurnedIntoAnEntry) {
    fill();
    combo.setFocus();
    QTest::keyClicks(combo.lineEdit(), "R");
    EXPECT_EQ(combo.Text(), "R");
    QTest::keyClicks(combo.lineEdit(), "ecord3");
    QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(combo.ListCount(), 3);
    EXPECT_EQ(combo.Text(), "Record3");
    combo.setText("");
    QTest::keyClicks(combo.lineEdit(), "none");
    QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(combo.Text(), "none");
    EXPECT_EQ(combo.ListIndex(), -1);
    EXPECT_EQ(clicks.size(), 0);
}

TEST_F(Combo, ChoosingFromTheDropDownRunsClickNotChange) {
    fill();
    combo.setText("typed");
    changes.clear();
    combo.showPopup();
    QAbstractItemView* view = combo.view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    const QRect r = view->visualRect(view->model()->index(2, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    EXPECT_EQ(combo.Text(), "NONE");
    EXPECT_EQ(combo.ListIndex(), 2);
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_EQ(changes.size(), 0);
}

TEST_F(Combo, ArrowKeysChooseEntriesWithClick) {
    fill();
    combo.setListIndex(0);
    clicks.clear();
    combo.setFocus();
    QTest::keyClick(combo.lineEdit(), Qt::Key_Down);
    EXPECT_EQ(combo.ListIndex(), 1);
    EXPECT_EQ(combo.Text(), "Record2");
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_EQ(changes.size(), 0);
}

// The window reading a typed text asks whether a key ran the Change; a text
// the program sets from inside that Change is no keystroke.
TEST_F(Combo, ChangeTellsWhetherAKeyRanIt) {
    fill();
    QList<bool> typing;
    QObject::connect(&combo, &VbCombo::Change, [&] {
        typing << combo.Typing();
        if (combo.Text() == "NO") combo.setText("NONE");
    });
    combo.setFocus();
    QTest::keyClicks(&combo, "NO");
    combo.setText("Record1");
    EXPECT_EQ(typing, (QList<bool>{true, true, false, false}));
    EXPECT_FALSE(combo.Typing());
}

// A typed edit ends once: on Return, or when the focus leaves the box for
// anything but its own list. A pick or a text the program sets ends it
// without EditEnded, as they run Click or Change themselves.
TEST_F(Combo, ATypedEditEndsOnceOnReturnOrWhenTheFocusLeaves) {
    fill();
    QSignalSpy ends(&combo, &VbCombo::EditEnded);
    combo.setFocus();
    QTest::keyClicks(&combo, "Rec");
    EXPECT_EQ(ends.size(), 0);
    QTest::keyClick(&combo, Qt::Key_Return);
    EXPECT_EQ(ends.size(), 1);
    combo.clearFocus();  // nothing typed since
    EXPECT_EQ(ends.size(), 1);

    combo.setFocus();
    QTest::keyClicks(&combo, "o");
    combo.clearFocus();
    EXPECT_EQ(ends.size(), 2);

    // The list opened and closed again: the edit goes on until the focus leaves.
    combo.setFocus();
    QTest::keyClicks(&combo, "r");
    combo.showPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(combo.view()->window()));
    EXPECT_EQ(ends.size(), 2);
    combo.hidePopup();
    combo.setFocus();
    combo.clearFocus();
    EXPECT_EQ(ends.size(), 3);

    // A pick from the list.
    combo.setFocus();
    QTest::keyClicks(&combo, "x");
    combo.showPopup();
    QAbstractItemView* view = combo.view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    const QRect r = view->visualRect(view->model()->index(2, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    EXPECT_EQ(clicks.size(), 1);
    combo.setFocus();
    combo.clearFocus();
    EXPECT_EQ(ends.size(), 3);

    // A text set by the program.
    combo.setFocus();
    QTest::keyClicks(&combo, "y");
    combo.setText("NONE");
    combo.clearFocus();
    EXPECT_EQ(ends.size(), 3);
}

}  // namespace
