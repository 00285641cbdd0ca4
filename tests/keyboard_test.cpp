// Every window works by keyboard alone: Tab leaves every grid, Return
// presses the focused button, the count box lets Return reach OK, and a
// record reached by key in Record View is the one "Open" takes.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "app/form1.h"
#include "app/forms.h"
#include "common/flexgrid.h"
#include "common/vbform.h"
#include "instrument_link/connect_window.h"
#include "live_display/about_form.h"
#include "live_display/data_table.h"
#include "live_display/form2.h"
#include "live_display/form3.h"
#include "record_review/record_view_draw.h"
#include "record_review/record_view_form.h"
#include "scan_run/db_set.h"
#include "scan_run/form4.h"
#include "scanner_setup/dci_aci_set.h"
#include "scanner_setup/set_dev.h"
#include "support/link_helpers.h"
#include "support/record_helpers.h"

namespace {

void Activate(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w);
}

// A key as the keyboard sends it: to whatever has the focus.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "nothing has the focus";
    QTest::keyClick(focus, key, modifiers);
}

bool Inside(const QWidget* w, const QWidget* container) { return w && (w == container || container->isAncestorOf(w)); }

QString NameOf(const QWidget* w) {
    return w ? (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName())
             : QStringLiteral("nothing");
}

// The command and picture buttons a keyboard user can reach in a window.
QList<QAbstractButton*> ReachableButtons(QWidget* window) {
    QList<QAbstractButton*> buttons;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b)) continue;
        if (b->objectName().startsWith(QLatin1String("qt_"))) continue;
        if (b->isVisible() && b->isEnabled() && (b->focusPolicy() & Qt::TabFocus)) buttons << b;
    }
    return buttons;
}

// The entry of a list a screen reader speaks as focused, and whether it
// says it is selected.
struct Heard {
    QString name;
    bool selected = false;
};
Heard HeardInList(QWidget* list) {
    QAccessibleInterface* child = QAccessible::queryAccessibleInterface(list)->focusChild();
    if (!child) return {};
    return {child->text(QAccessible::Name), bool(child->state().selected)};
}

class Keyboard : public LinkTest {
protected:
    // Two instruments and a record of three rows.
    void Connected() {
        ConnectPositions({0, 1});
        WriteMultiplesRecord(DbFolder() + QStringLiteral("/Record1.mdb"), 3);
    }
};

// ---- grids ----

struct GridCase {
    const char* name;
    std::function<FlexGrid*()> open;  // shows its window with something in the grid
};

const std::vector<GridCase>& Grids() {
    static const std::vector<GridCase> grids = {
        {"live values", [] { return forms::main().MSFlexGrid1[0]; }},
        {"channel table", [] { return forms::get<Form2>().MSFlexGrid1[0]; }},
        {"data table", [] { return forms::get<DATA_Table>().MSFlexGrid1[0]; }},
        {"record database choice", [] { return forms::get<DB_SET>().MSFlexGrid1; }},
        {"record page",
         [] {
             Record_View_Form& v = forms::get<Record_View_Form>();
             v.List1->setCurrentRow(0);
             v.Command2->click();
             return v.MSFlexGrid1;
         }},
        {"instrument list", [] { return forms::get<Connect>().MSFlexGrid1; }},
    };
    return grids;
}

// From the last cell one Tab leaves the grid, from the first cell one
// Shift+Tab; Tab on from there reaches every button of the window and comes
// back round to the grid.
TEST_F(Keyboard, TabAndShiftTabLeaveEveryGridAtOnceAndTabReachesEveryButton) {
    Connected();
    for (const GridCase& c : Grids()) {
        SCOPED_TRACE(c.name);
        FlexGrid* g = c.open();
        QWidget* window = g->window();
        Activate(window);
        ASSERT_TRUE(g->isVisible());
        ASSERT_GT(g->Rows(), g->FixedRows());
        ASSERT_GT(g->Cols(), g->FixedCols());

        g->setFocus(Qt::TabFocusReason);
        g->setCurrentCell(g->Rows() - 1, g->Cols() - 1);
        ASSERT_EQ(QApplication::focusWidget(), g);
        Press(Qt::Key_Tab);
        EXPECT_FALSE(Inside(QApplication::focusWidget(), g)) << "Tab kept the focus in the grid";

        g->setFocus(Qt::TabFocusReason);
        g->setCurrentCell(g->FixedRows(), g->FixedCols());
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_FALSE(Inside(QApplication::focusWidget(), g)) << "Shift+Tab kept the focus in the grid";

        g->setFocus(Qt::TabFocusReason);
        QSet<QWidget*> visited;
        for (int n = 0; n < 100; ++n) {
            Press(Qt::Key_Tab);
            if (Inside(QApplication::focusWidget(), g)) break;
            visited << QApplication::focusWidget();
        }
        EXPECT_TRUE(Inside(QApplication::focusWidget(), g)) << "Tab never came back to the grid";
        for (QAbstractButton* b : ReachableButtons(window)) EXPECT_TRUE(visited.contains(b)) << NameOf(b).toStdString() << " not reached";
    }
}

// The arrow keys still walk the cells, and the focus stays in the grid.
TEST_F(Keyboard, ArrowKeysMoveBetweenTheCellsOfEveryGrid) {
    Connected();
    for (const GridCase& c : Grids()) {
        SCOPED_TRACE(c.name);
        FlexGrid* g = c.open();
        Activate(g->window());
        const int r0 = g->FixedRows(), c0 = g->FixedCols();
        g->setFocus(Qt::TabFocusReason);
        g->setCurrentCell(r0, c0);
        struct Move {
            Qt::Key key;
            int row, col;
        };
        std::vector<Move> moves;
        if (c0 + 1 < g->Cols()) moves.insert(moves.end(), {{Qt::Key_Right, r0, c0 + 1}, {Qt::Key_Left, r0, c0}});
        if (r0 + 1 < g->Rows()) moves.insert(moves.end(), {{Qt::Key_Down, r0 + 1, c0}, {Qt::Key_Up, r0, c0}});
        ASSERT_FALSE(moves.empty());
        for (const Move& m : moves) {
            Press(m.key);
            EXPECT_EQ(QApplication::focusWidget(), g);
            EXPECT_EQ(g->currentRow(), m.row) << QKeySequence(m.key).toString().toStdString();
            EXPECT_EQ(g->currentColumn(), m.col) << QKeySequence(m.key).toString().toStdString();
        }
    }
}

// ---- buttons ----

// What Return does depends on what has the focus: a command or picture
// button presses itself, a tick box or a text box leaves it to the default
// button, and a chord or a held-down key presses nothing.
TEST_F(Keyboard, ReturnPressesTheFocusedButtonAndElsewhereTheDefaultOne) {
    VbForm w;
    auto* push = new QPushButton(QStringLiteral("Push"), &w);
    push->setAutoDefault(false);
    auto* tool = new QToolButton(&w);
    auto* tick = new QCheckBox(QStringLiteral("Tick"), &w);
    auto* text = new QLineEdit(&w);
    auto* byDefault = new QPushButton(QStringLiteral("OK"), &w);
    byDefault->setDefault(true);
    QSignalSpy pushed(push, &QAbstractButton::clicked), tooled(tool, &QAbstractButton::clicked),
        defaulted(byDefault, &QAbstractButton::clicked);
    Activate(&w);

    struct Case {
        QWidget* focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QSignalSpy* pressed;  // nullptr: nothing pressed
    };
    for (const Case& c : {Case{push, Qt::Key_Return, Qt::NoModifier, &pushed},
                          Case{push, Qt::Key_Enter, Qt::KeypadModifier, &pushed},
                          Case{tool, Qt::Key_Return, Qt::NoModifier, &tooled},
                          Case{push, Qt::Key_Return, Qt::ControlModifier, nullptr},
                          Case{tick, Qt::Key_Return, Qt::NoModifier, &defaulted},
                          Case{text, Qt::Key_Return, Qt::NoModifier, &defaulted}}) {
        SCOPED_TRACE(NameOf(c.focus).toStdString() + " " +
                     QKeySequence(c.key | c.modifiers).toString().toStdString());
        for (QSignalSpy* s : {&pushed, &tooled, &defaulted}) s->clear();
        c.focus->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), c.focus);
        Press(c.key, c.modifiers);
        for (QSignalSpy* s : {&pushed, &tooled, &defaulted}) EXPECT_EQ(s->count(), s == c.pressed ? 1 : 0);
    }
    EXPECT_FALSE(tick->isChecked());

    // A held-down Return presses once, not once per repeat.
    pushed.clear();
    push->setFocus(Qt::TabFocusReason);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    QApplication::sendEvent(push, &repeat);
    EXPECT_EQ(pushed.count(), 0);
}

// Every button of every window, pressed by Return while it has the focus.
// The windows' own handlers are cut off: the keys are on trial, not what the
// buttons do.
TEST_F(Keyboard, ReturnPressesEveryFocusedButtonOfEveryWindow) {
    Connected();
    struct Window {
        const char* name;
        std::function<QWidget*()> open;
    };
    const std::vector<Window> windows = {
        {"Form1", [] { return static_cast<QWidget*>(&forms::main()); }},
        {"Form2", [] { return static_cast<QWidget*>(&forms::get<Form2>()); }},
        {"Form3", [] { return static_cast<QWidget*>(&forms::get<Form3>()); }},
        {"Form4", [] { return static_cast<QWidget*>(&forms::get<Form4>()); }},
        {"Set_Dev", [] { return static_cast<QWidget*>(&forms::get<Set_Dev>()); }},
        {"DCI_ACI_SET", [] { return static_cast<QWidget*>(&forms::get<DCI_ACI_SET>()); }},
        {"DB_SET", [] { return static_cast<QWidget*>(&forms::get<DB_SET>()); }},
        {"about_form", [] { return static_cast<QWidget*>(&forms::get<about_form>()); }},
        {"Record_View_Form",
         [] {
             Record_View_Form& v = forms::get<Record_View_Form>();
             v.List1->setCurrentRow(0);
             return static_cast<QWidget*>(&v);
         }},
        {"Record_View_Draw", [] { return static_cast<QWidget*>(&forms::get<Record_View_Draw>()); }},
        {"Connect", [] { return static_cast<QWidget*>(&forms::get<Connect>()); }},
    };
    for (const Window& entry : windows) {
        SCOPED_TRACE(entry.name);
        QWidget* w = entry.open();
        Activate(w);
        const QList<QAbstractButton*> buttons = ReachableButtons(w);
        EXPECT_FALSE(buttons.isEmpty());
        for (QAbstractButton* b : buttons) {
            SCOPED_TRACE(NameOf(b).toStdString());
            QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
            QSignalSpy clicked(b, &QAbstractButton::clicked);
            b->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), b);
            Press(Qt::Key_Return);
            Press(Qt::Key_Enter, Qt::KeypadModifier);
            EXPECT_EQ(clicked.count(), 2);
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

// With its own handler: Return on the About box's EXIT closes the box.
TEST_F(Keyboard, ReturnOnTheAboutBoxsExitClosesIt) {
    about_form& box = forms::get<about_form>();
    Activate(&box);
    box.Command1->setFocus(Qt::TabFocusReason);
    Press(Qt::Key_Return);
    EXPECT_FALSE(forms::isLoaded<about_form>());
}

// ---- the count box of Set Read ----

// The count box drops typed characters other than digits; keys that type
// nothing do their usual work, and Return or Enter reach OK, which checks the
// count and hides the window.
TEST_F(Keyboard, TheCountBoxDropsOnlyCharactersAndReturnPressesOk) {
    struct Case {
        const char* typed;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* kept;
        bool hidden;
        int messages;
    };
    for (const Case& c : {Case{"15", Qt::Key_Return, Qt::NoModifier, "15", true, 0},
                          Case{"2500", Qt::Key_Enter, Qt::KeypadModifier, "2000", true, 1},
                          Case{"0", Qt::Key_Return, Qt::NoModifier, "1", true, 1},
                          Case{"15", Qt::Key_Home, Qt::NoModifier, "15", false, 0},
                          Case{"15", Qt::Key_A, Qt::NoModifier, "15", false, 0}}) {
        SCOPED_TRACE(std::string(c.typed) + " " + QKeySequence(c.key | c.modifiers).toString().toStdString());
        messages.clear();
        Form4& w = forms::get<Form4>();
        Activate(&w);
        w.N_SCAN->setFocus(Qt::TabFocusReason);
        w.N_SCAN->clear();
        QTest::keyClicks(w.N_SCAN, QString::fromLatin1(c.typed));
        ASSERT_EQ(w.N_SCAN->text(), c.typed);
        Press(c.key, c.modifiers);
        EXPECT_EQ(w.N_SCAN->text(), c.kept);
        EXPECT_EQ(w.isVisible(), !c.hidden);
        EXPECT_EQ(messages.size(), c.messages);
        forms::unload<Form4>();
    }
}

// Delete, like Backspace, edits the count: it types no character, though
// the desktop hands it over with the control character DEL as its text.
TEST_F(Keyboard, DeleteEditsTheCount) {
    Form4& w = forms::get<Form4>();
    Activate(&w);
    w.N_SCAN->setFocus(Qt::TabFocusReason);
    w.N_SCAN->setText(QStringLiteral("150"));
    w.N_SCAN->home(false);
    QTest::sendKeyEvent(QTest::Click, w.N_SCAN, Qt::Key_Delete, QStringLiteral("\x7f"), Qt::NoModifier);
    EXPECT_EQ(w.N_SCAN->text(), "50");
}

// ---- the record list of Record View ----

// Tabbing into the list makes its first entry current (a screen reader
// announces it) without selecting it. A key that moves to an entry selects
// it, also when the move stays where it is, so "Open" opens what was heard.
TEST_F(Keyboard, ARecordReachedByKeyIsTheOneOpenOpens) {
    struct Case {
        int files;
        Qt::Key key;
        const char* opened;
    };
    for (const Case& c : {Case{1, Qt::Key_Down, "Record1.mdb"}, Case{1, Qt::Key_Up, "Record1.mdb"},
                          Case{1, Qt::Key_Home, "Record1.mdb"}, Case{1, Qt::Key_End, "Record1.mdb"},
                          Case{2, Qt::Key_Home, "Record1.mdb"}, Case{2, Qt::Key_Up, "Record1.mdb"},
                          Case{2, Qt::Key_Down, "Record2.mdb"}}) {
        SCOPED_TRACE(std::to_string(c.files) + " records, " + QKeySequence(c.key).toString().toStdString());
        messages.clear();
        for (int k = 1; k <= c.files; ++k) WriteRecordFile(DbFolder() + QStringLiteral("/Record%1.mdb").arg(k), NumberedRows(2));
        Record_View_Form& v = forms::get<Record_View_Form>();
        Activate(&v);
        v.List1->setFocus(Qt::TabFocusReason);
        ASSERT_NE(v.List1->currentItem(), nullptr);
        EXPECT_EQ(HeardInList(v.List1).name, "Record1.mdb");
        EXPECT_FALSE(HeardInList(v.List1).selected);
        auto selected = [&v] {
            QStringList texts;
            for (const QListWidgetItem* it : v.List1->selectedItems()) texts << it->text();
            return texts;
        };
        ASSERT_EQ(selected(), QStringList()) << "focus alone selected an entry";
        Press(c.key);
        EXPECT_EQ(HeardInList(v.List1).name, c.opened);
        EXPECT_TRUE(HeardInList(v.List1).selected);
        EXPECT_EQ(selected(), QStringList{c.opened});
        v.Command2->click();
        EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
        EXPECT_EQ(v.CurrentDbPath, DbFolder() + QStringLiteral("/") + c.opened);
        forms::unload<Record_View_Form>();
        for (int k = 1; k <= c.files; ++k) QFile::remove(DbFolder() + QStringLiteral("/Record%1.mdb").arg(k));
    }
}

}  // namespace
