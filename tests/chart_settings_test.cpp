// The chart settings window: one channel's colour, division and offset at a
// time, stored as typed, and put in normal form whenever the window closes.
#include <QAction>
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/form1.h"
#include "app/forms.h"
#include "common/flexgrid.h"
#include "common/tables.h"
#include "common/twips.h"
#include "common/vbcombo.h"
#include "instrument_link/connect_window.h"
#include "live_display/form3.h"
#include "support/link_helpers.h"
#include "support/record_helpers.h"

namespace {

// Builds the message expected when closing replaces a division with 1. The channel is the 1-based
// number shown to the user, so DivisionMessage("SN0", 6) stands for index 5 of slot 0.
QString DivisionMessage(const QString& device, int channel) {
    return device + " ,  Ch " + QString::number(channel) + "\r\n\r\nDivision : 1";
}

// Gives "Ch 1" through "Ch n", the entries the channel list holds for a device of n channels; n of
// 0 gives an empty list.
QStringList ChannelEntries(int n) {
    QStringList out;
    for (int i = 1; i <= n; ++i) out << QStringLiteral("Ch %1").arg(i);
    return out;
}

// Clears the box with one Delete key, then types each character as its own key event, so a handler
// that stores on every change sees each intermediate text. With an empty text only the clearing
// happens.
void Retype(QLineEdit* box, const QString& text) {
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

class ChartSettings : public LinkTest {
protected:
    // Slot 0: a 20-channel card "SN0"; slot 1: a 10-channel card "SN1".
    Form3& TwoDevices() {
        F();
        SetUpDevice(0, 0, 20);
        SetUpDevice(1, 1, 10);
        // The window is fetched only after both devices are set up, which is why its device list
        // holds SN0 and SN1.
        return forms::get<Form3>();
    }
};

TEST_F(ChartSettings, TheWindowCarriesItsDesignTextsInTheirPlaces) {
    F();
    Form3& w = forms::get<Form3>();  // no device connected: the design as it stands
    EXPECT_EQ(w.size(), QSize(Tw(4785), Tw(3360)));
    struct Control {
        QWidget* widget;
        QString text;
        QRect twips;  // left, top, width, height
        bool sized;   // captions may grow to fit our font
    };
    // Positions and sizes are in twips and are turned into pixels by Tw. Combo_db sits at a top of
    // 4200, below the window's 3360-twip height, and is checked to be hidden.
    const std::vector<Control> controls = {
        {w.Label1, "Device", {120, 120, 855, 255}, false},
        {w.Combo_dev, "", {1080, 120, 3615, 315}, true},
        {w.Label2, "Channal", {120, 600, 735, 255}, false},
        {w.Combo_chan, "Combo1", {1080, 600, 3615, 315}, true},
        {w.Label3, "Color", {120, 1080, 855, 255}, false},
        {w.color_text, "", {1080, 1080, 3015, 375}, true},
        {w.Command3, "", {4200, 1080, 510, 450}, true},
        {w.Label4, "Division", {120, 1560, 855, 255}, false},
        {w.division_text, "1", {1080, 1560, 3615, 405}, true},
        {w.Label5, "offset", {120, 2040, 855, 255}, false},
        {w.offset_text, "0", {1080, 2040, 3615, 375}, true},
        {w.Command1, "OK", {120, 2760, 4575, 375}, true},
        {w.Combo_db, "1Please choice a datebase", {720, 4200, 3615, 315}, true},
    };
    // The text is read through the first widget type that matches: label, button, line edit, then
    // VbCombo. A widget of none of these types reads as empty.
    for (const Control& c : controls) {
        SCOPED_TRACE(c.widget->objectName().toStdString() + " " + c.text.toStdString());
        QString text;
        if (auto* l = qobject_cast<QLabel*>(c.widget)) text = l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(c.widget)) text = b->text();
        else if (auto* e = qobject_cast<QLineEdit*>(c.widget)) text = e->text();
        else if (auto* v = qobject_cast<VbCombo*>(c.widget)) text = v->Text();
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(c.widget->pos(), QPoint(Tw(c.twips.x()), Tw(c.twips.y())));
        if (c.sized) EXPECT_EQ(c.widget->size(), QSize(Tw(c.twips.width()), Tw(c.twips.height())));
    }
    EXPECT_TRUE(w.Combo_db->isHidden());
    EXPECT_EQ(w.Command3->icon().availableSizes().value(0), QSize(32, 32));
}

TEST_F(ChartSettings, ChoosingADeviceListsItsChannelsAndShowsChannelOne) {
    F();
    // These tables are filled before the window opens, so whatever it shows for device 1 comes
    // from the tables and not from typing.
    ChannelDivision[1][0] = "5";
    ChannelOffset[1][0] = "-3";
    ChannelColor[1][0] = 0x123456;
    DeviceDatabase[1] = "Record3";
    Form3& w = TwoDevices();
    EXPECT_EQ(w.windowTitle(), "Set Draw");
    EXPECT_EQ(Entries(w.Combo_dev), QStringList({"SN0", "SN1"}));
    EXPECT_EQ(w.CurrentDevice, 0);
    EXPECT_EQ(Entries(w.Combo_chan), ChannelEntries(20));
    EXPECT_EQ(w.Combo_chan->Text(), "Ch 1");
    EXPECT_EQ(w.division_text->text(), "1");
    EXPECT_EQ(w.offset_text->text(), "0");
    EXPECT_EQ(w.ColorBoxColor(), ChannelColor[0][0]);
    // Device 0's record is still the default "0", which the list shows as its prompt text.
    EXPECT_EQ(w.Combo_db->Text(), "Please choice a datebase");

    // Changing the device index switches CurrentDevice, rebuilds the channel list for 10 channels
    // and reselects the first channel.
    w.Combo_dev->setListIndex(1);
    EXPECT_EQ(w.CurrentDevice, 1);
    EXPECT_EQ(Entries(w.Combo_chan), ChannelEntries(10));
    EXPECT_EQ(w.Combo_chan->ListIndex(), 0);
    EXPECT_EQ(w.division_text->text(), "5");
    EXPECT_EQ(w.offset_text->text(), "-3");
    EXPECT_EQ(w.ColorBoxColor(), 0x123456u);
    EXPECT_EQ(w.Combo_db->Text(), "Record3");
    // Showing a channel writes nothing new.
    EXPECT_EQ(ChannelDivision[1][0], "5");
    EXPECT_EQ(ChannelOffset[1][0], "-3");
}

TEST_F(ChartSettings, TypingStoresTheTextAtOnceUnchecked) {
    Form3& w = TwoDevices();
    w.Combo_dev->setListIndex(1);
    // List index 2 is "Ch 3", so every store below lands in ChannelDivision[1][2] or
    // ChannelOffset[1][2].
    w.Combo_chan->setListIndex(2);
    Retype(w.division_text, "1");
    EXPECT_EQ(ChannelDivision[1][2], "1");
    // There is no clearing here: the key appends to the "1" already in the box, and the table
    // follows to "12".
    QTest::keyClicks(w.division_text, "2");
    EXPECT_EQ(ChannelDivision[1][2], "12");
    Retype(w.offset_text, "abc");
    EXPECT_EQ(ChannelOffset[1][2], "abc");
    Retype(w.division_text, "");
    EXPECT_EQ(ChannelDivision[1][2], "");
    // No other channel or device moved.
    EXPECT_EQ(ChannelDivision[1][1], "1");
    EXPECT_EQ(ChannelDivision[0][2], "1");
    EXPECT_EQ(ChannelOffset[1][3], "0");
}

TEST_F(ChartSettings, ClosingPutsEveryDivisionAndOffsetInNormalForm) {
    struct Case {
        const char* division;
        const char* divisionAfter;
        const char* offset;
        const char* offsetAfter;
    };
    // Divisions that are not a positive finite number become "1", and offsets that cannot be read
    // become "0". Readable numbers are rewritten: " 3x" keeps its leading 3, "&H10" reads as hex
    // 16, and "1e-5" becomes "1E-05".
    const std::vector<Case> cases = {
        {"0", "1", "abc", "0"},          {"-2", "1", "1.0", "1"},    {"abc", "1", "", "0"},
        {"", "1", " -2.50V", "-2.5"},    {"2.50", "2.5", "0", "0"},  {" 3x", "3", "1e-5", "1E-05"},
        {"1e3", "1000", "&H10", "16"},   {"1e999", "1", "-1e999", "0"},
    };
    Form3& w = TwoDevices();
    QStringList expected;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ChannelDivision[0][i] = cases[i].division;
        ChannelOffset[0][i] = cases[i].offset;
        // Only a replaced division raises a message, and every case ending at "1" here started as
        // something else. Indexes 0, 1, 2, 3 and 7 therefore give messages for Ch 1, 2, 3, 4 and
        // 8.
        if (QString(cases[i].divisionAfter) == "1") expected << DivisionMessage("SN0", static_cast<int>(i) + 1);
    }
    w.Command1->click();
    EXPECT_FALSE(forms::isLoaded<Form3>());
    // One message per replaced division, in channel order; the second pass
    // from the unload finds nothing more.
    EXPECT_EQ(messages, expected);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(ChannelDivision[0][i], cases[i].divisionAfter) << i;
        EXPECT_EQ(ChannelOffset[0][i], cases[i].offsetAfter) << i;
    }
    // Channels left out of the table were already "1", so they raise no message on either device.
    EXPECT_EQ(ChannelDivision[0][19], "1");
    EXPECT_EQ(ChannelDivision[1][9], "1");
}

TEST_F(ChartSettings, OneBadDivisionOnEachOfTwoDevicesGivesTwoMessagesInDeviceOrder) {
    Form3& w = TwoDevices();
    // Device 1's bad value is set first, yet its message comes second, because messages follow
    // device order and then channel order. Index 2 is Ch 3 and index 5 is Ch 6.
    ChannelDivision[1][2] = "0";
    ChannelDivision[0][5] = "-1";
    w.close();  // the close box
    EXPECT_FALSE(forms::isLoaded<Form3>());
    EXPECT_EQ(messages, QStringList({DivisionMessage("SN0", 6), DivisionMessage("SN1", 3)}));
    EXPECT_EQ(ChannelDivision[0][5], "1");
    EXPECT_EQ(ChannelDivision[1][2], "1");
}

TEST_F(ChartSettings, ConnectToInstrumentReportsABadDivisionWhenItUnloadsTheWindow) {
    ConnectPositions({0, 1});
    ASSERT_TRUE(forms::isLoaded<Form3>());
    ASSERT_TRUE(messages.isEmpty());
    const QString second = QString::fromStdString(instruments[1]->serial());
    ChannelDivision[1][3] = "abc";  // as the channel table stores it
    // Connecting again while the window is loaded unloads it first. That turns "abc" at index 3
    // into "1", and the message names the second instrument's serial with Ch 4.
    ConnectPositions({0, 1});
    EXPECT_EQ(messages, QStringList({DivisionMessage(second, 4)}));
    EXPECT_EQ(ChannelDivision[1][3], "1");
    // Loaded again for the new device list, device 0 chosen.
    ASSERT_TRUE(forms::isLoaded<Form3>());
    EXPECT_EQ(forms::get<Form3>().CurrentDevice, 0);
}

TEST_F(ChartSettings, TheColourDialogStartsOnTheChannelsColourAndCancelKeepsIt) {
    Form3& w = TwoDevices();
    w.Combo_dev->setListIndex(1);
    w.Combo_chan->setListIndex(4);
    const std::uint32_t before = ChannelColor[1][4];

    w.Command3->click();  // cancelled
    // colorDialogs records the colour each dialog started on, one entry per opening.
    ASSERT_EQ(colorDialogs.size(), 1u);
    EXPECT_EQ(colorDialogs[0], before);
    EXPECT_EQ(ChannelColor[1][4], before);
    EXPECT_EQ(w.ColorBoxColor(), before);

    colorAnswer = [](std::uint32_t) { return std::optional<std::uint32_t>(0x00FF8040); };
    w.Command3->click();
    EXPECT_EQ(ChannelColor[1][4], 0x00FF8040u);
    EXPECT_EQ(w.ColorBoxColor(), 0x00FF8040u);
    // Channel index 3 of device 1 still holds its default, the same colour device 0 has at that
    // index.
    EXPECT_EQ(ChannelColor[1][3], ChannelColor[0][3]);  // neighbours untouched
}

TEST_F(ChartSettings, WithNoDeviceOrNoChannelChosenNothingIsStored) {
    Form3& w = TwoDevices();
    w.Combo_chan->setListIndex(2);
    // Text that matches no list entry leaves no channel chosen. The division typed below and the
    // colour button then reach no table, and no colour dialog opens.
    w.Combo_chan->setText("Ch 99");  // typed: no channel chosen
    Retype(w.division_text, "7");
    w.Command3->click();
    EXPECT_TRUE(colorDialogs.empty());

    w.Combo_chan->setListIndex(2);
    w.Combo_dev->setText("SN7");  // typed: no device chosen
    EXPECT_EQ(w.CurrentDevice, -1);
    Retype(w.division_text, "8");
    Retype(w.offset_text, "9");
    w.Command3->click();
    EXPECT_TRUE(colorDialogs.empty());
    // Only the first 10 channels are checked, because device 1 has only 10.
    for (int d = 0; d < 2; ++d)
        for (int c = 0; c < 10; ++c) {
            EXPECT_EQ(ChannelDivision[d][c], "1");
            EXPECT_EQ(ChannelOffset[d][c], "0");
        }
}

TEST_F(ChartSettings, TheHiddenRecordListKeepsTheRecordRule) {
    Form3& w = TwoDevices();
    EXPECT_FALSE(w.Combo_db->isVisible());
    QStringList records;
    // The list holds Record1 to Record10 and then NONE, so index 10 is NONE.
    for (int k = 1; k <= 10; ++k) records << QStringLiteral("Record%1").arg(k);
    records << "NONE";
    EXPECT_EQ(Entries(w.Combo_db), records);

    w.Combo_db->setListIndex(2);
    EXPECT_EQ(DeviceDatabase[0], "Record3");
    w.Combo_dev->setListIndex(1);
    EXPECT_EQ(w.Combo_db->Text(), "Please choice a datebase");
    EXPECT_TRUE(messages.isEmpty());
    // Record3 already belongs to device 0, so device 1 is refused it with a message and keeps "0".
    w.Combo_db->setListIndex(2);
    EXPECT_EQ(messages, QStringList({"Please select other Record."}));
    EXPECT_EQ(DeviceDatabase[1], "0");
    w.Combo_db->setListIndex(10);  // NONE
    EXPECT_EQ(DeviceDatabase[1], "0");
}

TEST_F(ChartSettings, SetDrawShowsTheWindowModalAndRelabelsAfterwards) {
    TwoDevices();
    // Start-up leaves set_draw disabled, so the controls are enabled before it is triggered.
    F().EnableControls();
    F().MSFlexGrid1[1]->setTextMatrix(1, 0, "9.5");  // a live value, cleared by the relabelling
    colorAnswer = [](std::uint32_t) { return std::optional<std::uint32_t>(0x0000FF00); };
    bool shown = false;
    // The callback runs while the window is open as a modal. It picks device 1, takes the colour
    // answer and presses OK, and trigger() returns only after that.
    WhenModal([&](QWidget* modal) {
        auto* w = qobject_cast<Form3*>(modal);
        ASSERT_NE(w, nullptr);
        shown = true;
        w->Combo_dev->setListIndex(1);
        w->Command3->click();
        w->Command1->click();
    });
    F().set_draw->trigger();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(forms::isLoaded<Form3>());
    EXPECT_EQ(ChannelColor[1][0], 0x0000FF00u);
    // Grid 1 belongs to device 1. Once the window has closed, its first-channel cell takes the new
    // colour and its live value is cleared.
    EXPECT_EQ(F().MSFlexGrid1[1]->CellBackColor(1, 0), 0x0000FF00u);
    EXPECT_EQ(F().MSFlexGrid1[1]->TextMatrix(1, 0), "");
    EXPECT_EQ(F().MSFlexGrid1[1]->TextMatrix(0, 0), "CH 1(DCV)");
}

}  // namespace
