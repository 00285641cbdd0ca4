// The main window's menu items and picture buttons: which window each opens,
// modal or modeless.
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QToolButton>

#include "app/form1.h"
#include "app/forms.h"
#include "live_display/data_table.h"
#include "record_review/record_view_draw.h"
#include "record_review/record_view_form.h"
#include "scan_run/db_set.h"
#include "scan_run/form4.h"
#include "scanner_setup/set_dev.h"
#include "support/run_helpers.h"

namespace {

// Adds one helper to the shared run fixture, so a test can check that pressing a command again
// brings an open window forward instead of opening a second one.
class MainCommands : public RunTest {
protected:
    // Top-level windows shown now, the main window aside.
    static QWidgetList OtherVisibleWindows() {
        QWidgetList out;
        // Only shown windows count. A form that is loaded but hidden, such as Form4 after OK, is
        // left out, as is the main window, which the cast to Form1 filters away.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !qobject_cast<Form1*>(w)) out << w;
        return out;
    }
};

TEST_F(MainCommands, SetReadShowsTheRunSettingsModal) {
    InstallInstruments({10});
    ConnectAll();
    bool wasModal = false;
    // Form4 opens modal, so the trigger below returns only after this handler hides the window. A
    // wrong window type fails the assertion before wasModal is set.
    WhenModal([&](QWidget* w) {
        auto* settings = qobject_cast<Form4*>(w);
        ASSERT_NE(settings, nullptr);
        wasModal = true;
        settings->Command1->click();  // OK hides it
    });
    F().set_read->trigger();
    EXPECT_TRUE(wasModal);
    // OK hides the settings window but keeps it loaded, so its values stay for the next opening.
    EXPECT_TRUE(forms::isLoaded<Form4>());
    EXPECT_FALSE(forms::get<Form4>().isVisible());
}

TEST_F(MainCommands, DatabaseChoiceAndDataTableOpenModelessOnce) {
    InstallInstruments({20, 10});
    ConnectAll();
    Form1& f = F();
    f.Command10->click();
    f.Command6->click();
    // Both windows open modeless: the clicks return at once and no modal window is active.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_TRUE(forms::isLoaded<DB_SET>());
    ASSERT_TRUE(forms::isLoaded<DATA_Table>());
    DB_SET* choice = &forms::get<DB_SET>();
    DATA_Table* table = &forms::get<DATA_Table>();
    EXPECT_TRUE(choice->isVisible());
    EXPECT_TRUE(table->isVisible());
    // Pressed again: the open windows come to the front, no second one opens.
    f.Command10->click();
    f.Command6->click();
    // The same objects as before the second press: forms::get keeps one instance of each form.
    EXPECT_EQ(&forms::get<DB_SET>(), choice);
    EXPECT_EQ(&forms::get<DATA_Table>(), table);
    // Exactly the two windows already open, which shows that the second presses added none.
    EXPECT_EQ(OtherVisibleWindows().size(), 2);
}

TEST_F(MainCommands, SetScannerCardIsRefusedWhileARunIsInProgress) {
    InstallInstruments({10});
    ConnectAll();
    Form1& f = F();
    // The flag is set by hand instead of through a real run. It is cleared again at the end so the
    // fixture is left idle.
    f.run().RunInProgress = true;
    // The menu handler is called directly. While a run is in progress it shows no window and does
    // not load Set_Dev.
    f.set_sc_Click();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(forms::isLoaded<Set_Dev>());
    f.run().RunInProgress = false;
}

TEST_F(MainCommands, RecordWindowsOpenModalOrModelessAsTheirCommandsSay) {
    Form1& f = F();
    // "Open Record": beside the main window; "Record View" then brings it to
    // the front rather than opening a second one.
    f.Command7->click();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_TRUE(forms::isLoaded<Record_View_Form>());
    Record_View_Form* view = &forms::get<Record_View_Form>();
    EXPECT_TRUE(view->isVisible());
    f.Record_View->trigger();
    EXPECT_EQ(&forms::get<Record_View_Form>(), view);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Command4 unloads the view, not just hides it. That lets the modal cases below start from no
    // loaded form.
    view->Command4->click();
    EXPECT_FALSE(forms::isLoaded<Record_View_Form>());

    // The menu item alone, and both ways to the plot window: modal; Exit unloads.
    struct Case {
        const char* what;
        std::function<void()> command;
        bool view;
    };
    const std::vector<Case> cases = {
        {"Record View", [&] { f.Record_View->trigger(); }, true},
        {"plot button", [&] { f.Command9->click(); }, false},
        {"Record Draw", [&] { f.Record_Draw->trigger(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool modal = false;
        WhenModal([&](QWidget* w) {
            if (c.view) {
                auto* v = qobject_cast<Record_View_Form*>(w);
                ASSERT_NE(v, nullptr);
                modal = true;
                v->Command4->click();
            } else {
                auto* d = qobject_cast<Record_View_Draw*>(w);
                ASSERT_NE(d, nullptr);
                modal = true;
                d->Command3->click();
            }
        });
        c.command();
        EXPECT_TRUE(modal);
        // Whichever window opened, its close button unloads it, so neither form stays loaded after
        // any case.
        EXPECT_FALSE(forms::isLoaded<Record_View_Form>());
        EXPECT_FALSE(forms::isLoaded<Record_View_Draw>());
    }
}

}  // namespace
