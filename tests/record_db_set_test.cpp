// The record database choice window: its grid of devices and combos, and the
// record choice rule for chosen, typed and refused names.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/form1.h"
#include "app/forms.h"
#include "common/flexgrid.h"
#include "common/tables.h"
#include "common/twips.h"
#include "common/vbcombo.h"
#include "scan_run/db_set.h"
#include "support/program_fixture.h"
#include "support/record_helpers.h"

namespace {

class DbSetTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // F() runs here, after the base fixture's setup, so every test starts with it done; the
        // last test clears F().Combo1 to check what choosing does with that list empty.
        F();
    }
    // Sets up slots 0 to n-1, passing the slot number as both first and second argument, so the
    // grid lists them as SN0, SN1 and so on in that order.
    void Devices(int n) {
        for (int i = 0; i < n; ++i) SetUpDevice(i, i, 20);
    }
    // forms::get loads the window if it is not loaded, so tests set DeviceDatabase before their
    // first W() when the load-time combo text matters.
    DB_SET& W() { return forms::get<DB_SET>(); }
    VbCombo* Combo(int i) { return W().Combo1[i]; }
    // Select-all plus Delete clears the edit by keystroke, and keyClicks then types one character
    // at a time, so every prefix of text passes through the combo's handling; with empty text only
    // the deletion happens.
    void Type(int i, const QString& text) {
        Combo(i)->lineEdit()->selectAll();
        QTest::keyClick(Combo(i)->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(Combo(i)->lineEdit(), text);
    }
};

TEST_F(DbSetTest, WithoutDevicesOnlyTheHeadingRowIsShown) {
    DB_SET& w = W();
    EXPECT_EQ(w.MSFlexGrid1->Rows(), 1);
    EXPECT_EQ(w.MSFlexGrid1->TextMatrix(0, 0), "Device");
    EXPECT_EQ(w.MSFlexGrid1->TextMatrix(0, 1), "DataBase");
    for (VbCombo* c : w.Combo1) EXPECT_TRUE(c->isHidden());
    EXPECT_TRUE(w.windowTitle().isEmpty());
}

TEST_F(DbSetTest, EachDeviceGetsARowAndAComboOverItsDataBaseCell) {
    Devices(2);
    DeviceDatabase[1] = "Record4";
    DB_SET& w = W();
    FlexGrid* g = w.MSFlexGrid1;
    ASSERT_EQ(g->Rows(), 3);
    EXPECT_EQ(g->ColWidth(0), 2588);
    EXPECT_EQ(g->ColWidth(1), 2588);
    EXPECT_EQ(g->TextMatrix(1, 0), "SN0");
    EXPECT_EQ(g->TextMatrix(2, 0), "SN1");
    // With 2 devices, combos 0 and 1 show and 2 and 3 stay hidden.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Combo(i)->isHidden(), i >= 2) << i;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Combo(i)->x(), g->x() + Tw(g->ColWidth(0)));
        EXPECT_EQ(Combo(i)->width(), Tw(g->ColWidth(1)));
        // For device 1 this is g->y() + Tw(RowHeight(0) + RowHeight(1)): one body row below the
        // heading.
        EXPECT_EQ(Combo(i)->y(), g->y() + Tw(g->RowHeight(0) + i * g->RowHeight(1)));
        EXPECT_EQ(g->RowHeight(i + 1), TwipsOf(Combo(i)->height()));
        // Eleven entries: Record1 to Record10 at indexes 0 to 9, then NONE at 10.
        EXPECT_EQ(Combo(i)->ListCount(), 11);
        EXPECT_EQ(Combo(i)->List(0), "Record1");
        EXPECT_EQ(Combo(i)->List(9), "Record10");
        EXPECT_EQ(Combo(i)->List(10), "NONE");
    }
    // A device with no stored name shows the prompt and reads back "0"; a stored name is shown as
    // it is.
    EXPECT_EQ(Combo(0)->Text(), "Please choice a datebase");
    EXPECT_EQ(Combo(1)->Text(), "Record4");
    EXPECT_EQ(DeviceDatabase[0], "0");
    EXPECT_EQ(DeviceDatabase[1], "Record4");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DbSetTest, ChoosingFromTheList) {
    Devices(2);
    DeviceDatabase[0] = "Record3";
    W();
    // Picking another device's name shows one message, stores "0" for the chooser and leaves the
    // picked text in the combo.
    Combo(1)->setListIndex(2);  // Record3, held by device 0
    EXPECT_EQ(messages, QStringList{"Please select other Record."});
    EXPECT_EQ(DeviceDatabase[1], "0");
    EXPECT_EQ(Combo(1)->Text(), "Record3");

    messages.clear();
    Combo(0)->setListIndex(2);  // the name it already holds
    EXPECT_EQ(DeviceDatabase[0], "Record3");
    // Device 1 takes Record1 first, so device 0 can then move to Record10 without a conflict.
    Combo(1)->setListIndex(0);
    Combo(0)->setListIndex(9);
    EXPECT_EQ(DeviceDatabase[1], "Record1");
    EXPECT_EQ(DeviceDatabase[0], "Record10");
    EXPECT_TRUE(messages.isEmpty());

    Combo(0)->setListIndex(10);  // NONE
    EXPECT_EQ(DeviceDatabase[0], "0");
    EXPECT_EQ(Combo(0)->Text(), "NONE");
    // OK unloads the window; the next W() rebuilds it from DeviceDatabase, so the "0" left by NONE
    // shows the prompt again.
    W().OK->click();
    EXPECT_FALSE(forms::isLoaded<DB_SET>());
    EXPECT_EQ(Combo(0)->Text(), "Please choice a datebase");
    EXPECT_EQ(Combo(1)->Text(), "Record1");
}

TEST_F(DbSetTest, TypedNamesAreStoredKeystrokeByKeystroke) {
    Devices(2);
    W();
    const struct {
        QString typed, stored;
    } cases[] = {
        {"TestRecord", "TestRecord"},
        {"record2", "0"},
        {"My Record 7", "My Record 7"},
        {"", "0"},
    };
    for (const auto& c : cases) {
        // Type clears the previous case's text first, so each case is judged on its own; "record2"
        // shows that a lowercase name is not stored.
        Type(1, c.typed);
        EXPECT_EQ(DeviceDatabase[1], c.stored) << c.typed.toStdString();
    }
    EXPECT_TRUE(messages.isEmpty());

    // Typing Record12 passes through Record1, which device 0 holds.
    Combo(0)->setListIndex(0);
    // The conflict message comes from the intermediate "Record1" keystroke, yet the last
    // keystroke's name is what is stored.
    Type(1, "Record12");
    EXPECT_EQ(messages, QStringList{"Please select other Record."});
    EXPECT_EQ(DeviceDatabase[1], "Record12");
}

TEST_F(DbSetTest, NamesThatAreNoPlainFileNameAreRefusedLikeNamesWithoutRecord) {
    Devices(2);
    W();
    Combo(0)->setListIndex(0);
    const QString names[] = {"../Record1", "..", "db/Record2", "C:\\Record3", "Record..4", ".Record5",
                             "Record\t6", "Record\n7", "/tmp/Record8", "Record1/"};
    for (const QString& n : names) {
        // Reset to a valid name each time, so a "0" afterwards proves the refusal cleared it.
        DeviceDatabase[1] = "Record9";
        Combo(1)->setText(n);
        EXPECT_EQ(DeviceDatabase[1], "0") << n.toStdString();
        EXPECT_EQ(Combo(1)->Text(), n);
    }
    Type(1, "../Record1");
    EXPECT_EQ(DeviceDatabase[1], "0");
    // No message: refusals are not announced while typing, and "../Record1" is not taken as device
    // 0's Record1.
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(DeviceDatabase[0], "Record1");
}

TEST_F(DbSetTest, ARefusedNameIsToldWhenTheEditEndsAndTheGridMarksTheDevice) {
    Devices(1);
    W();
    const struct {
        QString text;
        bool told;
    } cases[] = {
        {"../Record1", true},
        {".Record5", true},
        {"db/Record2", true},
        {"Record\t6", true},
        {"Record" + QString(300, 'x'), true},
        {"record2", false},  // no record meant: not recorded, as a name without "Record" always was
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        messages.clear();
        Combo(0)->setText(c.text);
        EXPECT_TRUE(messages.isEmpty());
        // Two Returns with one expected message show a refused text is told only once per edit.
        QTest::keyClick(Combo(0)->lineEdit(), Qt::Key_Return);
        QTest::keyClick(Combo(0)->lineEdit(), Qt::Key_Return);
        ASSERT_EQ(messages.size(), c.told ? 1 : 0);
        if (c.told) EXPECT_TRUE(messages[0].startsWith("\"" + c.text + "\" cannot be a record name"));
        EXPECT_EQ(DeviceDatabase[0], "0");
        EXPECT_EQ(W().MSFlexGrid1->TextMatrix(1, 0), "SN0 (not recorded)");
    }
    // NONE is a choice, not a refusal.
    Combo(0)->setListIndex(10);
    EXPECT_EQ(W().MSFlexGrid1->TextMatrix(1, 0), "SN0");
}

// With F().Combo1 cleared, picking index 4 (Record5) stores nothing, yet NONE still resets a
// stored name to "0".
TEST_F(DbSetTest, NothingIsStoredWhileTheMainDeviceListIsEmpty) {
    Devices(1);
    W();
    F().Combo1->Clear();
    DeviceDatabase[0] = "0";
    Combo(0)->setListIndex(4);
    EXPECT_EQ(DeviceDatabase[0], "0");
    // A name without "Record" still resets the entry.
    DeviceDatabase[0] = "Record2";
    Combo(0)->setListIndex(10);
    EXPECT_EQ(DeviceDatabase[0], "0");
}

}  // namespace
