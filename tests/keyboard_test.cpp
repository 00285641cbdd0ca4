// Every window works by keyboard alone: F10 and the Alt letters open the
// menus, Tab leaves every grid, Return runs a highlighted menu entry before
// it presses the focused button, the count box lets Return reach OK, and a
// record reached by key in Record View is the one "Open" takes.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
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

// ---- menus ----

// A key as the desktop delivers it: to the window, which hands it to an open
// menu or else to the focused control.
void Type(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// The main window with its commands cut off, so that only the keys are on
// trial: every menu command and the buttons "Start" and "Open Record" just
// note that they ran.
class MenuKeys : public Keyboard {
protected:
    void SetUp() override {
        Keyboard::SetUp();
        Form1& f = F();
        Activate(&f);
        for (QAction* a : {f.set_sc, f.set_read, f.set_draw, f.Connected_to_Instrument, f.Record_View, f.Record_Draw,
                           f.About, f.exit_item}) {
            QObject::disconnect(a, &QAction::triggered, &f, nullptr);
            QObject::connect(a, &QAction::triggered, [this, a] { ran << QString(a->text()).remove('&'); });
        }
        for (QToolButton* b : {f.Command3, f.Command7}) {
            QObject::disconnect(b, &QAbstractButton::clicked, &f, nullptr);
            QObject::connect(b, &QAbstractButton::clicked, [this, b] { ran << b->toolTip(); });
        }
    }

    // No menu open, nothing highlighted, the pointer off the menu bar.
    void LetGoOfTheMenus() {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        QTest::mouseMove(F().windowHandle(), F().draw_pic->geometry().center());
        if (F().menuBar()->activeAction()) QTest::keyClick(F().menuBar(), Qt::Key_Escape);
        ASSERT_EQ(F().menuBar()->activeAction(), nullptr);
        Activate(&F());
    }

    // The menu open now and its highlighted entry.
    static std::pair<QMenu*, QAction*> OpenMenu() {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return {menu, menu ? menu->activeAction() : nullptr};
    }

    QStringList ran;
};

// F10 opens the first menu as the Linux desktop does, and Alt with a
// title's letter opens that menu; either highlights the first entry that can
// be used, so Return runs it at once.
TEST_F(MenuKeys, F10AndTheAltLettersOpenTheirMenusOnTheFirstUsableEntry) {
    Form1& f = F();
    struct Case {
        const char* keys;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QMenu* menu;
        QAction* highlighted;
    };
    auto check = [&](const Case& c) {
        SCOPED_TRACE(c.keys);
        LetGoOfTheMenus();
        f.Command7->setFocus(Qt::TabFocusReason);
        Type(&f, c.key, c.modifiers);
        EXPECT_EQ(OpenMenu(), std::make_pair(c.menu, c.highlighted));
        EXPECT_EQ(f.menuBar()->activeAction(), c.menu->menuAction());
    };
    // Before any instrument is connected only "Connect to Instrument" can be used.
    check({"F10, nothing connected", Qt::Key_F10, Qt::NoModifier, f.configuration, f.Connected_to_Instrument});
    Connected();
    Activate(&f);
    for (const Case& c : {Case{"F10", Qt::Key_F10, Qt::NoModifier, f.configuration, f.set_sc},
                          Case{"Alt+C", Qt::Key_C, Qt::AltModifier, f.configuration, f.set_sc},
                          Case{"Alt+V", Qt::Key_V, Qt::AltModifier, f.view, f.Record_View},
                          Case{"Alt+H", Qt::Key_H, Qt::AltModifier, f.help, f.About}})
        check(c);
    EXPECT_TRUE(ran.isEmpty()) << ran.join("|").toStdString();
}

// Every title and every entry has a letter of its own, none shared on the
// bar or within a menu: Alt and a title's letter runs the top-level "Exit" or
// opens the title's menu, where the entry's letter runs that entry and
// nothing else.
TEST_F(MenuKeys, EveryMenuEntryRunsByItsLetters) {
    Connected();
    Form1& f = F();
    Activate(&f);
    auto letter = [](const QAction* a) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(a->text());
        return mnemonic.isEmpty() ? Qt::Key_unknown : mnemonic[0].key();
    };
    int entries = 0;
    QSet<Qt::Key> titleLetters;
    for (QAction* title : f.menuBar()->actions()) {
        SCOPED_TRACE(title->text().toStdString());
        ASSERT_NE(letter(title), Qt::Key_unknown) << "no Alt letter";
        EXPECT_FALSE(titleLetters.contains(letter(title))) << "letter of another title";
        titleLetters << letter(title);
        const QList<QAction*> items = title->menu() ? title->menu()->actions() : QList<QAction*>{title};
        QSet<Qt::Key> entryLetters;
        for (QAction* entry : items) {
            if (entry->isSeparator()) continue;
            SCOPED_TRACE(entry->text().toStdString());
            ++entries;
            EXPECT_FALSE(title->menu() && entryLetters.contains(letter(entry))) << "letter of another entry";
            entryLetters << letter(entry);
            LetGoOfTheMenus();
            ran.clear();
            f.Command7->setFocus(Qt::TabFocusReason);
            Type(&f, letter(title), Qt::AltModifier);
            if (title->menu()) {
                ASSERT_EQ(OpenMenu().first, title->menu());
                ASSERT_NE(letter(entry), Qt::Key_unknown) << "no letter";
                Type(&f, letter(entry));
            }
            EXPECT_EQ(ran, QStringList{QString(entry->text()).remove('&')});
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        }
    }
    EXPECT_EQ(entries, 8);
}

// Return runs the menu entry or the menu-bar entry that is highlighted,
// however it was reached, and never the button that kept the focus meanwhile;
// the arrows, too, move through the menus whatever holds the focus. Once the
// menus let go, or where the pointer merely rests on a title, Return presses
// the button again.
TEST_F(MenuKeys, ReturnRunsTheHighlightedMenuEntryNeverTheFocusedButton) {
    Connected();
    Form1& f = F();
    Activate(&f);
    // One step of the operator: a key, a click on a title, or the pointer
    // coming to rest on one.
    struct Step {
        Qt::Key key = Qt::Key_unknown;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        QAction* clicked = nullptr;
        QAction* rested = nullptr;
    };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { return Step{k, m}; };
    const auto click = [](QAction* title) { return Step{Qt::Key_unknown, Qt::NoModifier, title}; };
    const auto rest = [](QAction* title) { return Step{Qt::Key_unknown, Qt::NoModifier, nullptr, title}; };
    struct Case {
        const char* steps;
        QWidget* focus;
        std::vector<Step> before;  // Return follows
        const char* runs;
    };
    QAction* help = f.help->menuAction();
    const std::vector<Case> cases = {
        {"click Help, Right", f.Command7, {click(help), key(Qt::Key_Right)}, "Exit"},
        {"click Help, Right", f.Command3, {click(help), key(Qt::Key_Right)}, "Exit"},
        {"F10, Left", f.Command3, {key(Qt::Key_F10), key(Qt::Key_Left)}, "Exit"},
        {"Alt+H, Right", f.Command3, {key(Qt::Key_H, Qt::AltModifier), key(Qt::Key_Right)}, "Exit"},
        {"F10, Down", f.Command3, {key(Qt::Key_F10), key(Qt::Key_Down)}, "Set read"},
        {"click Help, Down", f.Command7, {click(help), key(Qt::Key_Down)}, "About"},
        {"click Help, Right, Left", f.Command7,
         {click(help), key(Qt::Key_Right), key(Qt::Key_Left)}, "About"},
        {"click Help, Right, Left", f.MSFlexGrid1[0],
         {click(help), key(Qt::Key_Right), key(Qt::Key_Left)}, "About"},
        {"click Help, Right, Escape", f.Command7,
         {click(help), key(Qt::Key_Right), key(Qt::Key_Escape)}, "Open Record"},
        {"pointer resting on Exit", f.Command3, {rest(f.exit_item)}, "Start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.steps) + ", Return with " + NameOf(c.focus).toStdString() + " focused");
        LetGoOfTheMenus();
        ran.clear();
        c.focus->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), c.focus);
        for (const Step& s : c.before) {
            if (s.clicked)
                QTest::mouseClick(f.menuBar(), Qt::LeftButton, {}, f.menuBar()->actionGeometry(s.clicked).center());
            else if (s.rested)
                QTest::mouseMove(f.windowHandle(), f.menuBar()->mapTo(&f, f.menuBar()->actionGeometry(s.rested).center()));
            else
                Type(&f, s.key, s.modifiers);
        }
        if (c.before.back().rested) ASSERT_EQ(f.menuBar()->activeAction(), c.before.back().rested) << "not highlighted";
        ASSERT_TRUE(ran.isEmpty()) << ran.join("|").toStdString();
        Type(&f, Qt::Key_Return);
        EXPECT_EQ(ran, QStringList{c.runs});
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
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
