// The channel table: a tab per device, a floating editor over the division
// and offset cells that stores every keystroke, and the colour cells.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <cstdlib>

#include "app/form1.h"
#include "app/forms.h"
#include "common/flexgrid.h"
#include "common/tables.h"
#include "common/vbcolor.h"
#include "live_display/form2.h"
#include "support/program_fixture.h"
#include "support/record_helpers.h"

namespace {

class ChannelTable : public ProgramTest {
protected:
    // Slot 0: a 20-channel card "SN0"; slot 1: a 10-channel card "SN1". Shown,
    // so that the grids are laid out as the operator sees them.
    Form2& TwoDevices() {
        F();
        SetUpDevice(0, 0, 20);
        SetUpDevice(1, 1, 10);
        Form2& w = forms::get<Form2>();
        w.show();
        return w;
    }
    // Where the editor belongs over cell (r, k): on the cell's corner, one
    // column wide and one row high, grid lines included.
    static QRect CellRect(Form2& w, int tab, int r, int k) {
        FlexGrid* g = w.MSFlexGrid1[tab];
        const QRect cell = g->visualRect(g->model()->index(r, k));
        return QRect(g->viewport()->mapTo(w.Text1[tab]->parentWidget(), cell.topLeft()),
                     QSize(g->columnWidth(k), g->rowHeight(r)));
    }
    static void ClickCell(Form2& w, int tab, int r, int k) {
        w.SSTab1->setCurrentIndex(tab);
        FlexGrid* g = w.MSFlexGrid1[tab];
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(r, k)).center());
    }
};

TEST_F(ChannelTable, EachDeviceGetsATabWithARowPerChannel) {
    F();
    ChannelDivision[1][9] = "2.5";
    ChannelOffset[1][9] = "-1";
    ChannelColor[1][9] = 0x112233;
    Form2& w = TwoDevices();
    EXPECT_EQ(w.windowTitle(), "");
    struct Tab {
        int slot;
        const char* name;
        int rows;
    };
    for (const Tab& t : {Tab{0, "SN0", 21}, Tab{1, "SN1", 11}}) {
        SCOPED_TRACE(t.name);
        EXPECT_TRUE(w.SSTab1->isTabVisible(t.slot));
        EXPECT_EQ(w.SSTab1->tabText(t.slot), t.name);
        FlexGrid* g = w.MSFlexGrid1[t.slot];
        EXPECT_EQ(g->Rows(), t.rows);
        EXPECT_EQ(g->Cols(), 4);
        EXPECT_EQ(g->TextMatrix(0, 0), "channel");
        EXPECT_EQ(g->TextMatrix(0, 1), "color");
        EXPECT_EQ(g->TextMatrix(0, 2), "Division");
        EXPECT_EQ(g->TextMatrix(0, 3), "Offset");
        EXPECT_EQ(g->TextMatrix(t.rows - 1, 0), QStringLiteral("CH %1").arg(t.rows - 1));
        // A third each of what column 0 leaves, then column 0 100 twips narrower.
        EXPECT_EQ(g->ColWidth(1), (7455 - 960) / 3);
        EXPECT_EQ(g->ColWidth(2), g->ColWidth(1));
        EXPECT_EQ(g->ColWidth(3), g->ColWidth(1));
        EXPECT_EQ(g->ColWidth(0), 860);
        for (QLineEdit* e : w.Text1) EXPECT_FALSE(e->isVisible());
    }
    EXPECT_EQ(w.MSFlexGrid1[1]->TextMatrix(10, 1), "");
    EXPECT_EQ(w.MSFlexGrid1[1]->CellBackColor(10, 1), 0x112233u);
    EXPECT_EQ(w.MSFlexGrid1[1]->TextMatrix(10, 2), "2.5");
    EXPECT_EQ(w.MSFlexGrid1[1]->TextMatrix(10, 3), "-1");
    EXPECT_FALSE(w.SSTab1->isTabVisible(2));
    EXPECT_FALSE(w.SSTab1->isTabVisible(3));
    EXPECT_EQ(w.SSTab1->currentIndex(), 0);
}

TEST_F(ChannelTable, TheEditorSitsOverTheCellAndStoresEveryKeystroke) {
    Form2& w = TwoDevices();
    QLineEdit* e = w.Text1[1];
    w.MSFlexGrid1[1]->setTextMatrix(3, 2, "7");
    ClickCell(w, 1, 3, 2);  // division of CH 3
    ASSERT_TRUE(e->isVisible());
    EXPECT_EQ(e->text(), "7");
    EXPECT_EQ(e->geometry(), CellRect(w, 1, 3, 2));
    EXPECT_EQ(ChannelDivision[1][2], "7");  // showing the text writes it back

    e->selectAll();
    QTest::keyClicks(e, "1");
    QTest::keyClicks(e, "2");
    EXPECT_EQ(w.MSFlexGrid1[1]->TextMatrix(3, 2), "12");
    EXPECT_EQ(ChannelDivision[1][2], "12");

    ClickCell(w, 1, 5, 3);  // offset of CH 5
    EXPECT_EQ(e->geometry(), CellRect(w, 1, 5, 3));
    EXPECT_EQ(e->text(), "0");
    QTest::keyClicks(e, "abc");
    EXPECT_EQ(ChannelOffset[1][4], "0abc");
    EXPECT_EQ(w.MSFlexGrid1[1]->TextMatrix(3, 2), "12");  // the cell before keeps its text

    ClickCell(w, 1, 4, 2);  // moving the editor ends the edit of the offset
    EXPECT_EQ(ChannelOffset[1][4], "0");
    EXPECT_EQ(w.MSFlexGrid1[1]->TextMatrix(5, 3), "0");
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    EXPECT_EQ(ChannelDivision[1][3], "");  // stored at once, even empty

    ClickCell(w, 1, 0, 2);  // a heading: nothing moves
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(e->geometry(), CellRect(w, 1, 4, 2));
    EXPECT_TRUE(messages.isEmpty());
    ClickCell(w, 1, 6, 0);  // the channel column hides the editor, which ends the edit
    EXPECT_FALSE(e->isVisible());
    EXPECT_EQ(w.MSFlexGrid1[1]->TextMatrix(4, 2), "1");
    EXPECT_EQ(ChannelDivision[1][3], "1");
    EXPECT_EQ(messages, QStringList({"SN1 ,  Ch 4\r\n\r\nDivision : 1"}));
    EXPECT_EQ(ChannelDivision[1][2], "12");
}

// An edit still open when the window closes ends with it, whether or not
// the platform takes the focus from the editor first.
TEST_F(ChannelTable, ClosingTheWindowEndsAnOpenEdit) {
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "OK");
        ChannelDivision[0][2] = "1";
        messages.clear();
        Form2& w = TwoDevices();
        ClickCell(w, 0, 3, 2);
        QLineEdit* e = w.Text1[0];
        ASSERT_FALSE(e->hasFocus());
        e->selectAll();
        QTest::keyClicks(e, "0");
        ASSERT_EQ(ChannelDivision[0][2], "0");
        if (closeBox)
            w.close();
        else
            w.Command1->click();
        EXPECT_FALSE(forms::isLoaded<Form2>());
        EXPECT_EQ(messages, QStringList({"SN0 ,  Ch 3\r\n\r\nDivision : 1"}));
        EXPECT_EQ(ChannelDivision[0][2], "1");
    }
}

TEST_F(ChannelTable, AnEditorLeftOnOneTabStillWritesToItsOwnCell) {
    Form2& w = TwoDevices();
    ClickCell(w, 0, 2, 2);
    ClickCell(w, 1, 4, 3);
    QTest::keyClicks(w.Text1[0], "5");
    EXPECT_EQ(ChannelDivision[0][1], "15");
    EXPECT_EQ(w.MSFlexGrid1[0]->TextMatrix(2, 2), "15");
    EXPECT_EQ(ChannelOffset[1][3], "0");
}

TEST_F(ChannelTable, AColourCellOpensTheDialogAndCancelKeepsTheColour) {
    Form2& w = TwoDevices();
    ClickCell(w, 0, 2, 2);  // an editor left visible stays where it is
    const QRect editorAt = w.Text1[0]->geometry();
    const std::uint32_t before = ChannelColor[0][1];

    ClickCell(w, 0, 2, 1);  // cancelled
    ASSERT_EQ(colorDialogs.size(), 1u);
    EXPECT_EQ(colorDialogs[0], before);
    EXPECT_EQ(ChannelColor[0][1], before);
    EXPECT_EQ(w.MSFlexGrid1[0]->CellBackColor(2, 1), before);

    colorAnswer = [](std::uint32_t) { return std::optional<std::uint32_t>(0x00804020); };
    ClickCell(w, 0, 2, 1);
    EXPECT_EQ(ChannelColor[0][1], 0x00804020u);
    EXPECT_EQ(w.MSFlexGrid1[0]->CellBackColor(2, 1), 0x00804020u);
    EXPECT_EQ(ChannelColor[0][2], F().ColorTable[2]);
    EXPECT_TRUE(w.Text1[0]->isVisible());
    EXPECT_EQ(w.Text1[0]->geometry(), editorAt);
}

// Whether the middle of a cell of the tab's grid shows the colour. The style
// tints the current cell lightly; the selection colour would be far off.
::testing::AssertionResult Shows(Form2& w, int tab, int r, int k, std::uint32_t colour) {
    FlexGrid* g = w.MSFlexGrid1[tab];
    QApplication::processEvents();
    const QImage shot = g->viewport()->grab().toImage();
    const QColor seen = shot.pixelColor(g->visualRect(g->model()->index(r, k)).center());
    const QColor want = VbToQColor(colour);
    if (std::abs(seen.red() - want.red()) <= 32 && std::abs(seen.green() - want.green()) <= 32 &&
        std::abs(seen.blue() - want.blue()) <= 32)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "shows " << seen.name().toStdString() << ", not "
                                         << want.name().toStdString();
}

TEST_F(ChannelTable, AChosenColourShowsInItsCellAtOnce) {
    Form2& w = TwoDevices();
    colorAnswer = [](std::uint32_t) { return std::optional<std::uint32_t>(0x00804020); };
    ClickCell(w, 1, 4, 1);
    ASSERT_EQ(colorDialogs.size(), 1u);
    EXPECT_TRUE(w.MSFlexGrid1[1]->item(4, 1)->isSelected());  // still the operator's cell
    EXPECT_TRUE(Shows(w, 1, 4, 1, 0x00804020));
    EXPECT_TRUE(Shows(w, 1, 5, 1, ChannelColor[1][4]));
}

// Return, Space or F2 on a cell does what a click does; the editor then
// takes the keys, and Return or Escape in it goes back to the grid.
TEST_F(ChannelTable, TheKeyboardOpensTheEditorAndTheColourDialog) {
    Form2& w = TwoDevices();
    w.activateWindow();
    QApplication::processEvents();
    colorAnswer = [](std::uint32_t) { return std::optional<std::uint32_t>(0x00FF0000); };
    FlexGrid* g = w.MSFlexGrid1[0];
    QLineEdit* e = w.Text1[0];
    struct Keys {
        Qt::Key open, leave;  // on the grid's cell, in the editor
    };
    int row = 1;
    for (const auto& [key, leave] : {Keys{Qt::Key_Return, Qt::Key_Return}, Keys{Qt::Key_Enter, Qt::Key_Enter},
                                     Keys{Qt::Key_Space, Qt::Key_Escape}, Keys{Qt::Key_F2, Qt::Key_Return}}) {
        SCOPED_TRACE(key);
        ++row;
        g->setFocus();
        g->setCurrentCell(row, 2);
        QTest::keyClick(g, key);
        ASSERT_TRUE(e->isVisible());
        EXPECT_EQ(e->geometry(), CellRect(w, 0, row, 2));
        EXPECT_TRUE(e->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), "5");
        EXPECT_EQ(ChannelDivision[0][row - 1], "15");
        QTest::keyClick(e, leave);
        EXPECT_TRUE(g->hasFocus());

        const std::size_t dialogs = colorDialogs.size();
        g->setCurrentCell(row, 1);
        QTest::keyClick(g, key);
        EXPECT_EQ(colorDialogs.size(), dialogs + 1);
        EXPECT_EQ(ChannelColor[0][row - 1], 0x00FF0000u);
        EXPECT_TRUE(Shows(w, 0, row, 1, 0x00FF0000));

        g->setCurrentCell(row, 0);
        QTest::keyClick(g, key);
        EXPECT_FALSE(e->isVisible());
    }
    // Keys with a modifier keep their usual meaning.
    g->setCurrentCell(3, 1);
    QTest::keyClick(g, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(colorDialogs.size(), 4u);
}

TEST_F(ChannelTable, TheColourTableButtonShowsItModalAndRelabelsAfterwards) {
    F();
    SetUpDevice(0, 0, 10);
    F().EnableControls();
    F().MSFlexGrid1[0]->setTextMatrix(1, 2, "3.3");  // a live value, cleared by the relabelling
    colorAnswer = [](std::uint32_t) { return std::optional<std::uint32_t>(0x00FF0000); };
    bool shown = false;
    WhenModal([&](QWidget* modal) {
        auto* w = qobject_cast<Form2*>(modal);
        ASSERT_NE(w, nullptr);
        shown = true;
        ClickCell(*w, 0, 3, 1);
        w->Command1->click();
    });
    F().Command8->click();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(forms::isLoaded<Form2>());
    EXPECT_EQ(ChannelColor[0][2], 0x00FF0000u);
    EXPECT_EQ(F().MSFlexGrid1[0]->CellBackColor(1, 2), 0x00FF0000u);
    EXPECT_EQ(F().MSFlexGrid1[0]->TextMatrix(1, 2), "");
}

}  // namespace
