// The main window's menu items and picture buttons: which window each opens,
// modal or modeless.
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QToolButton>

#include "app/form1.h"
#include "app/forms.h"
#include "live_display/data_table.h"
#include "scan_run/db_set.h"
#include "scan_run/form4.h"
#include "support/run_helpers.h"

namespace {

class MainCommands : public RunTest {
protected:
    // Top-level windows shown now, the main window aside.
    static QWidgetList OtherVisibleWindows() {
        QWidgetList out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !qobject_cast<Form1*>(w)) out << w;
        return out;
    }
};

TEST_F(MainCommands, SetReadShowsTheRunSettingsModal) {
    InstallInstruments({10});
    ConnectAll();
    bool wasModal = false;
    WhenModal([&](QWidget* w) {
        auto* settings = qobject_cast<Form4*>(w);
        ASSERT_NE(settings, nullptr);
        wasModal = true;
        settings->Command1->click();  // OK hides it
    });
    F().set_read->trigger();
    EXPECT_TRUE(wasModal);
    EXPECT_TRUE(forms::isLoaded<Form4>());
    EXPECT_FALSE(forms::get<Form4>().isVisible());
}

TEST_F(MainCommands, DatabaseChoiceAndDataTableOpenModelessOnce) {
    InstallInstruments({20, 10});
    ConnectAll();
    Form1& f = F();
    f.Command10->click();
    f.Command6->click();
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
    EXPECT_EQ(&forms::get<DB_SET>(), choice);
    EXPECT_EQ(&forms::get<DATA_Table>(), table);
    EXPECT_EQ(OtherVisibleWindows().size(), 2);
}

TEST_F(MainCommands, CommandsOfWindowsStillToComeShowNothing) {
    InstallInstruments({10});
    ConnectAll();
    Form1& f = F();
    const std::vector<std::function<void()>> commands = {
        [&] { f.Command7->click(); },    [&] { f.Record_View->trigger(); },
        [&] { f.Command9->click(); },      [&] { f.Record_Draw->trigger(); },
        [&] { f.set_sc->trigger(); },
    };
    for (std::size_t i = 0; i < commands.size(); ++i) {
        commands[i]();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << i;
        EXPECT_TRUE(OtherVisibleWindows().isEmpty()) << i;
    }
}

}  // namespace
