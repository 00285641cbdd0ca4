// The combo box adapter: when Change and Click run, for the program's calls
// and for the operator's typing and choosing.
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <functional>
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

// A typed text that is exactly an entry's ends as one pick of it, on Return
// and when the focus leaves: Click once, no EditEnded.
TEST_F(Combo, ATypedEntryEndsAsOnePickOfIt) {
    fill();
    QSignalSpy ends(&combo, &VbCombo::EditEnded);
    combo.setFocus();
    QTest::keyClicks(&combo, "NONE");
    EXPECT_EQ(combo.ListIndex(), -1);
    combo.clearFocus();
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_EQ(ends.size(), 0);
    EXPECT_EQ(combo.ListIndex(), 2);
    EXPECT_EQ(combo.Text(), "NONE");

    combo.setFocus();
    combo.lineEdit()->selectAll();
    QTest::keyClicks(&combo, "Record2");
    QTest::keyClick(&combo, Qt::Key_Return);
    EXPECT_EQ(clicks.size(), 2);
    EXPECT_EQ(ends.size(), 0);
    EXPECT_EQ(combo.ListIndex(), 1);
    combo.clearFocus();
    EXPECT_EQ(clicks.size(), 2);

    // The entry QComboBox already holds, typed again: an edit like any other.
    combo.setFocus();
    combo.lineEdit()->selectAll();
    QTest::keyClicks(&combo, "Record2");
    combo.clearFocus();
    EXPECT_EQ(clicks.size(), 2);
    EXPECT_EQ(ends.size(), 1);

    // Another letter case is no entry's text.
    combo.setFocus();
    combo.lineEdit()->selectAll();
    QTest::keyClicks(&combo, "none");
    combo.clearFocus();
    EXPECT_EQ(clicks.size(), 2);
    EXPECT_EQ(ends.size(), 2);
    EXPECT_EQ(combo.ListIndex(), -1);
}

// In a box whose edit's end may open a window, a press on a button ends a
// typed edit only once the press is over, after the button's click; the
// click's handler may end it first, or drop it. The keyboard and a press on
// anything else end it at once, as a press on a button does in any other box.
class ComboAndButton : public ::testing::Test {
protected:
    void SetUp() override {
        combo = new VbCombo(&window);
        combo->setEditEndsAfterClick(true);
        button = new QPushButton(QStringLiteral("SET"), &window);
        other = new QLineEdit(&window);
        button->move(0, 40);
        other->move(0, 80);
        window.resize(200, 120);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        QObject::connect(combo, &VbCombo::EditEnded, [this] { ++ends; });
        QObject::connect(button, &QPushButton::clicked, [this] {
            endsAtClick = ends;
            if (onClick) onClick();
        });
    }
    void Type(const char* text) {
        combo->setFocus();
        ASSERT_TRUE(combo->hasFocus());
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo, text);
    }
    QWidget window;
    VbCombo* combo = nullptr;
    QPushButton* button = nullptr;
    QLineEdit* other = nullptr;
    int ends = 0;
    int endsAtClick = -1;
    std::function<void()> onClick;
};

TEST_F(ComboAndButton, APressOnAButtonEndsTheEditAfterItsClick) {
    Type("abc");
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_TRUE(button->hasFocus());
    EXPECT_EQ(ends, 0);
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(endsAtClick, 0);
    EXPECT_EQ(ends, 0);
    QApplication::processEvents();
    EXPECT_EQ(ends, 1);
    QApplication::processEvents();
    EXPECT_EQ(ends, 1);

    // The click's handler ends it first: once, inside the click.
    onClick = [this] { combo->EndEdit(); };
    Type("def");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(ends, 2);
    QApplication::processEvents();
    EXPECT_EQ(ends, 2);

    // Or drops it: it never ends.
    onClick = [this] { combo->DropEdit(); };
    Type("ghi");
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(ends, 2);
    onClick = nullptr;

    // A press released off the button clicks nothing, and still ends the edit.
    Type("jkl");
    endsAtClick = -1;
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
    QApplication::processEvents();
    EXPECT_EQ(endsAtClick, -1);
    EXPECT_EQ(ends, 3);

    // A typed entry's text ends as a pick of it, after the click as well.
    combo->AddItem(QStringLiteral("DCI"));
    int clicks = 0;
    QObject::connect(combo, &VbCombo::Click, [&clicks] { ++clicks; });
    Type("DCI");
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    QApplication::processEvents();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(combo->ListIndex(), 0);
    EXPECT_EQ(ends, 3);

    // Back in the box before the press is over: the edit goes on.
    Type("mno");
    QTest::mousePress(button, Qt::LeftButton);
    combo->setFocus();
    QTest::mouseRelease(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(ends, 3);
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(ends, 4);
}

TEST_F(ComboAndButton, TheKeyboardAndOtherPressesEndTheEditAtOnce) {
    Type("abc");
    QTest::keyClick(combo, Qt::Key_Tab);
    EXPECT_EQ(ends, 1);
    Type("def");
    QTest::mousePress(other, Qt::LeftButton);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(ends, 2);
    QTest::mouseRelease(other, Qt::LeftButton);

    combo->setEditEndsAfterClick(false);
    Type("ghi");
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_EQ(ends, 3);
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(endsAtClick, 3);
    QApplication::processEvents();
    EXPECT_EQ(ends, 3);
}

}  // namespace
