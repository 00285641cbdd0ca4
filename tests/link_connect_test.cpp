// The Connect window: its layout, Find, the commit and closing by the close box.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "app/form1.h"
#include "app/forms.h"
#include "common/flexgrid.h"
#include "common/tables.h"
#include "common/twips.h"
#include "common/vbcombo.h"
#include "instrument_link/connect_window.h"
#include "live_display/form3.h"
#include "scanner_setup/set_dev.h"
#include "support/link_helpers.h"

namespace {

TEST_F(LinkTest, TheWindowHasItsDesignLayoutAndCaptions) {
    InstallInstruments({20, 10, 10});
    Connect& c = forms::get<Connect>();
    EXPECT_EQ(c.windowTitle(), QStringLiteral("Connect to instrument"));
    // The window and its controls are compared against the design values given in twips.
    EXPECT_EQ(c.size(), QSize(Tw(8760), Tw(5385)));
    EXPECT_EQ(c.Label1->text(), QStringLiteral("Find Connected Instruments"));
    EXPECT_EQ(c.Command1->text(), QStringLiteral("Find"));
    EXPECT_EQ(c.Label2->text(), QStringLiteral("Select Instrument"));
    EXPECT_TRUE(c.Label2->font().bold());
    EXPECT_EQ(c.Command2->text(), QStringLiteral("EXIT"));
    EXPECT_EQ(c.Command2->geometry(), QRect(Tw(6720), Tw(4800), Tw(1695), Tw(375)));
    EXPECT_EQ(c.MSFlexGrid1->geometry(), QRect(Tw(120), Tw(1800), Tw(8535), Tw(2775)));

    FlexGrid* g = c.MSFlexGrid1;
    // One fixed header row and three columns. The widths 700 + 2000 + 5835 add up to 8535, the
    // same figure the grid's geometry uses.
    EXPECT_EQ(g->FixedRows(), 1);
    EXPECT_EQ(g->FixedCols(), 0);
    EXPECT_EQ(g->Cols(), 3);
    EXPECT_EQ(g->TextMatrix(0, 0), QStringLiteral(" "));
    EXPECT_EQ(g->TextMatrix(0, 1), QStringLiteral("Model"));
    EXPECT_EQ(g->TextMatrix(0, 2), QStringLiteral("Information"));
    EXPECT_EQ(g->ColWidth(0), 700);
    EXPECT_EQ(g->ColWidth(1), 2000);
    EXPECT_EQ(g->ColWidth(2), 5835);

    // Three instruments give one header row plus three device rows, each 325 high.
    ASSERT_EQ(g->Rows(), 4);
    for (int r = 0; r <= 3; ++r) EXPECT_EQ(g->RowHeight(r), 325) << r;
    for (int p = 0; p < 3; ++p) {
        QCheckBox* box = c.Check1[p];
        EXPECT_FALSE(box->isHidden());
        // Box p sits in the row of device p: 1800 + (p + 1) * 325 + 40. For p = 0 that is 2165.
        EXPECT_EQ(box->geometry(), QRect(Tw(375), Tw(1800 + (p + 1) * 325 + 40), Tw(255), Tw(255))) << p;
        EXPECT_TRUE(box->text().isEmpty());
        EXPECT_FALSE(box->isChecked());
    }
    // Boxes beyond the listed instruments stay hidden.
    for (int p = 3; p < 7; ++p) EXPECT_TRUE(c.Check1[p]->isHidden()) << p;
}

TEST_F(LinkTest, TheCommitTakesTheTickedInstrumentsInListOrder) {
    InstallInstruments({10, 20, 10});
    Connect& c = forms::get<Connect>();
    c.Check1[1]->setChecked(true);
    c.Check1[2]->setChecked(true);
    // EXIT commits the ticked rows and hides the window, which stays loaded.
    c.Command2_Click();

    EXPECT_TRUE(c.isHidden());
    EXPECT_TRUE(forms::isLoaded<Connect>());
    EXPECT_EQ(DeviceCount, 2);
    // DeviceIndex holds the ticked list positions in list order.
    EXPECT_EQ(DeviceIndex[0], 1);
    EXPECT_EQ(DeviceIndex[1], 2);
    const QStringList serials{QStringLiteral("TB240002"), QStringLiteral("TB240003")};
    EXPECT_EQ(Entries(F().Combo1), serials);
    ASSERT_TRUE(forms::isLoaded<Form3>());
    ASSERT_TRUE(forms::isLoaded<Set_Dev>());
    EXPECT_EQ(Entries(forms::get<Form3>().Combo_dev), serials);
    EXPECT_EQ(Entries(forms::get<Set_Dev>().Combo1_dev), serials);
    // Loaded while the main list was empty: nothing selected, nothing read back.
    EXPECT_EQ(forms::get<Form3>().Combo_dev->ListIndex(), -1);
    EXPECT_EQ(forms::get<Set_Dev>().Combo1_dev->ListIndex(), -1);
    // Each log still holds only the search's three commands, so this commit sent no readback.
    for (auto* in : instruments) EXPECT_EQ(in->commands().size(), 3u);
}

TEST_F(LinkTest, ACommitWithNothingTickedResetsTheTabs) {
    ConnectPositions({0, 1});
    ConnectPositions({});

    EXPECT_EQ(DeviceCount, 0);
    EXPECT_EQ(F().Combo1->ListCount(), 0);
    EXPECT_EQ(forms::get<Form3>().Combo_dev->ListCount(), 0);
    // All four tabs come back visible with their default captions and empty 4 by 10 grids.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(F().SSTab1->isTabVisible(i));
        EXPECT_EQ(F().SSTab1->tabText(i), QStringLiteral("Deviec %1").arg(i));
        FlexGrid* g = F().MSFlexGrid1[i];
        EXPECT_EQ(g->Rows(), 4);
        EXPECT_EQ(g->Cols(), 10);
        EXPECT_TRUE(g->TextMatrix(0, 0).isEmpty());
    }
    EXPECT_EQ(F().SSTab1->currentIndex(), 0);
    EXPECT_FALSE(F().Command3->isEnabled());
    EXPECT_FALSE(F().set_sc->isEnabled());
}

TEST_F(LinkTest, FindAgainListsOnlyTheInstrumentsThatStillAnswer) {
    InstallInstruments({10, 10, 10});
    Connect& c = forms::get<Connect>();
    ASSERT_EQ(DeviceCount, 3);
    instruments[0]->faults().silent = true;
    instruments[2]->faults().silent = true;
    // Find searches again, so DeviceCount and SerialNo now hold only the instrument that answered,
    // at list position 0.
    c.Command1_Click();
    ASSERT_EQ(DeviceCount, 1);
    EXPECT_EQ(SerialNo[0], QStringLiteral("TB240002"));
    EXPECT_EQ(c.MSFlexGrid1->Rows(), 2);
    EXPECT_FALSE(c.Check1[0]->isHidden());
    for (int p = 1; p < 4; ++p) EXPECT_TRUE(c.Check1[p]->isHidden()) << p;
    c.Check1[0]->setChecked(true);
    c.Command2_Click();
    EXPECT_EQ(DeviceCount, 1);
    EXPECT_EQ(Entries(F().Combo1), QStringList{QStringLiteral("TB240002")});
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LinkTest, ReopeningTicksTheConnectedDevicesOnly) {
    InstallInstruments({10, 20, 10});
    ConnectPositions({0, 2});
    bool ticks[3] = {};
    // The lambda reads the boxes while the reopened window is showing, before it closes.
    RunConnect([&](Connect& c) {
        for (int p = 0; p < 3; ++p) ticks[p] = c.Check1[p]->isChecked();
    });
    EXPECT_TRUE(ticks[0]);
    EXPECT_FALSE(ticks[1]);
    EXPECT_TRUE(ticks[2]);
    EXPECT_EQ(DeviceCount, 2);
}

// Closing by the close box keeps the devices of the last commit that the new
// search found again.
TEST_F(LinkTest, TheCloseBoxKeepsThePreviousConnection) {
    InstallInstruments({20, 10, 10});
    ConnectPositions({1, 2});
    ASSERT_EQ(DeviceCount, 2);

    RunConnect([](Connect& c) {
        for (QCheckBox* box : c.Check1) box->setChecked(false);  // changes of mind are dropped
        c.close();
    });

    // Closing by the close box unloads the window, whereas EXIT only hides it.
    EXPECT_FALSE(forms::isLoaded<Connect>());
    EXPECT_EQ(DeviceCount, 2);
    EXPECT_EQ(DeviceIndex[0], 1);
    EXPECT_EQ(DeviceIndex[1], 2);
    const QStringList serials{QStringLiteral("TB240002"), QStringLiteral("TB240003")};
    EXPECT_EQ(Entries(F().Combo1), serials);
    EXPECT_EQ(Entries(forms::get<Form3>().Combo_dev), serials);
    EXPECT_EQ(F().SSTab1->tabText(1), QStringLiteral("TB240003"));
    EXPECT_FALSE(F().SSTab1->isTabVisible(2));
    EXPECT_TRUE(F().Command3->isEnabled());
    EXPECT_FALSE(forms::isLoaded<Set_Dev>());
}

TEST_F(LinkTest, TheCloseBoxDropsPreviousDevicesTheSearchDidNotFindAgain) {
    InstallInstruments({20, 10, 10});
    ConnectPositions({0, 2});
    // Silencing the first instrument makes the new search skip it, so only one of the two earlier
    // devices is found again.
    instruments[0]->faults().silent = true;

    RunConnect([](Connect& c) { c.close(); });

    // The new search lists TB240002 and TB240003 at list positions 0 and 1.
    ASSERT_EQ(DeviceCount, 1);
    EXPECT_EQ(DeviceIndex[0], 1);
    // SessionIndex maps a list position to its session. TB240003 is now at list position 1 but is
    // still the third session, index 2.
    EXPECT_EQ(SessionIndex[DeviceIndex[0]], 2);
    EXPECT_EQ(Entries(F().Combo1), QStringList{QStringLiteral("TB240003")});
    EXPECT_EQ(Entries(forms::get<Form3>().Combo_dev), QStringList{QStringLiteral("TB240003")});
    EXPECT_EQ(F().SSTab1->tabText(0), QStringLiteral("TB240003"));
    // The 10-channel card with channel 8 NONE gives 9 active channels.
    EXPECT_EQ(F().run().ActiveCount[0], 9);
    // The binding reaches the device through the new session.
    EXPECT_EQ(instruments[2]->commands().back(), "rout:scan:func? 10");
}

TEST_F(LinkTest, TheCloseBoxWithNoPreviousDeviceFoundConnectsNothing) {
    // With no earlier device, a tick that is closed away instead of committed connects nothing.
    RunConnect([](Connect& c) {
        c.Check1[0]->setChecked(true);
        c.close();
    });
    EXPECT_EQ(DeviceCount, 0);
    EXPECT_EQ(F().Combo1->ListCount(), 0);
    EXPECT_FALSE(F().Command3->isEnabled());
}

TEST_F(LinkTest, ConnectIsRefusedWhileARunIsInProgress) {
    ConnectPositions({0});
    for (auto* in : instruments) in->clearReceived();
    F().run().RunInProgress = true;
    const bool startEnabled = F().Command3->isEnabled();
    // Should a window open after all, close it so the test ends.
    bool modalOpened = false;
    // The single-shot timer fires inside a modal event loop if one starts, and modalOpened records
    // that it did.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            modalOpened = true;
            w->close();
        }
    });
    guard.start(20);

    F().Connected_to_Instrument_Click();

    EXPECT_FALSE(modalOpened);
    EXPECT_FALSE(forms::isLoaded<Connect>() && forms::get<Connect>().isVisible());
    // Empty logs show that not even the search was run.
    for (auto* in : instruments) EXPECT_TRUE(in->received().empty());
    EXPECT_EQ(DeviceCount, 1);
    EXPECT_EQ(F().Combo1->ListCount(), 1);
    EXPECT_EQ(F().Command3->isEnabled(), startEnabled);
}

}  // namespace
