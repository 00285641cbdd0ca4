// Every control a screen reader can reach has a name it can speak: picture
// buttons by their purpose, tick boxes by what they tick, boxes and grids by
// their caption or role; hidden tabs are not reported as showing. Through a
// run the focus moves once to Stop and once back to Start.
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTime>
#include <QToolButton>

#include "app/form1.h"
#include "app/forms.h"
#include "common/flexgrid.h"
#include "common/tables.h"
#include "common/vbcolor.h"
#include "common/vbcombo.h"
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
#include "support/run_helpers.h"
#include "support/screen_reader.h"

namespace {

bool IsControlRole(QAccessible::Role r) {
    switch (r) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::PageTabList:
    case QAccessible::PageTab:
    case QAccessible::Graphic:
    case QAccessible::MenuItem:
    case QAccessible::Grouping:
        return true;
    default:
        return false;
    }
}

// One window's accessibility tree, walked as a screen reader walks it.
class TreeCheck {
public:
    explicit TreeCheck(QWidget* window) : window_(window) {
        for (const QObject* o : window->findChildren<QObject*>())
            if (!o->objectName().isEmpty() && !o->objectName().startsWith(QLatin1String("qt_")))
                objectNames_ << o->objectName();
    }

    // "What it is: why it fails" for every fault found.
    QStringList Faults() {
        QAccessibleInterface* top = QAccessible::queryAccessibleInterface(window_);
        if (top->text(QAccessible::Name).trimmed().isEmpty()) faults_ << QStringLiteral("the window: no name");
        Walk(top);
        // Every showing control must also be found from the window down.
        for (QWidget* w : window_->findChildren<QWidget*>()) {
            if (!w->isVisible() || reached_.contains(w)) continue;
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w);
            if (node && IsControlRole(node->role()) && !InsideReachedItemView(w))
                faults_ << Describe(node) + QStringLiteral(": not in the tree");
        }
        return faults_;
    }

private:
    // The parts of a combo box, a grid or a list speak for themselves.
    bool InsideReachedItemView(const QWidget* w) const {
        for (const QWidget* p = w->parentWidget(); p && p != window_; p = p->parentWidget())
            if (reached_.contains(p) && (qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QComboBox*>(p)))
                return true;
        return false;
    }

    QString Describe(QAccessibleInterface* node) const {
        const QObject* o = node->object();
        const QString what = o && !o->objectName().isEmpty() ? o->objectName()
                             : o ? QString::fromLatin1(o->metaObject()->className())
                                 : QStringLiteral("\"%1\"").arg(node->text(QAccessible::Name));
        return QStringLiteral("%1 (role %2)").arg(what).arg(int(node->role()));
    }

    // A name a screen reader should never speak: the program's own names of its controls.
    bool Internal(const QString& name) const {
        static const QRegularExpression controlName(QStringLiteral(
            "^(Command|Combo|Text|Label|Check|Option|List|Picture|Frame|Image|MSFlexGrid|SSTab|Slider|Grid|Form)[_0-9]*[0-9]$"));
        static const QRegularExpression identifier(QStringLiteral("[0-9_]"));
        return (objectNames_.contains(name) && name.contains(identifier)) || controlName.match(name).hasMatch();
    }

    // What a screen reader says a control is. A combo box's own name here is
    // its text, so what it is for comes only from a label naming it.
    static QString SpokenName(QAccessibleInterface* node) {
        if (node->role() != QAccessible::ComboBox) return node->text(QAccessible::Name).trimmed();
        QStringList labels;
        for (const auto& [label, relation] : node->relations(QAccessible::Label))
            if (qobject_cast<QLabel*>(label->object())) labels << label->text(QAccessible::Name).trimmed();
        return labels.join(QLatin1Char(' ')).trimmed();
    }

    void CheckName(QAccessibleInterface* node, const QString& name, const QString& what) {
        if (name.isEmpty()) faults_ << what + QStringLiteral(": no name");
        else if (Internal(name)) faults_ << what + QStringLiteral(": internal name ") + name;
    }

    void Walk(QAccessibleInterface* node) {
        if (!node || node->state().invisible) return;
        auto* w = qobject_cast<QWidget*>(node->object());
        if (w) reached_.insert(w);
        const bool ours = w && !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"));
        const QAccessible::Role r = node->role();
        if (IsControlRole(r) || ours) CheckName(node, SpokenName(node), Describe(node));
        // A label is heard as what it shows: a value is never hidden behind a caption.
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
            const QString shown = label->buddy() ? QString(label->text()).remove(QLatin1Char('&')) : label->text();
            if (node->text(QAccessible::Name) != shown)
                faults_ << Describe(node) + QStringLiteral(": heard as \"%1\", shows \"%2\"")
                                                .arg(node->text(QAccessible::Name), shown);
        }
        // The text field of an editable combo box says what the box is for.
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->isEditable()) {
            QAccessibleInterface* field = QAccessible::queryAccessibleInterface(combo->lineEdit());
            if (node->indexOfChild(field) < 0) faults_ << Describe(node) + QStringLiteral(": text field not in the tree");
            else CheckName(field, field->text(QAccessible::Name).trimmed(), Describe(node) + QStringLiteral(" text field"));
        }
        if (r == QAccessible::PageTabList) {
            // Hidden tabs are not reported as showing.
            if (auto* bar = qobject_cast<QTabBar*>(node->object()))
                for (int i = 0; i < node->childCount() && i < bar->count(); ++i)
                    if (node->child(i)->state().invisible != !bar->isTabVisible(i))
                        faults_ << QStringLiteral("tab %1 of %2: shown as %3").arg(i).arg(Describe(node),
                                       bar->isTabVisible(i) ? QStringLiteral("hidden") : QStringLiteral("showing"));
        }
        if (r == QAccessible::ComboBox || r == QAccessible::Table || r == QAccessible::List) return;
        for (int i = 0; i < node->childCount(); ++i) Walk(node->child(i));
    }

    QWidget* window_;
    QSet<QString> objectNames_;
    QSet<const QWidget*> reached_;
    QStringList faults_;
};

QAccessibleInterface* TabsOf(QTabWidget* tabs) {
    QAccessibleInterface* widget = QAccessible::queryAccessibleInterface(tabs);
    for (int i = 0; i < widget->childCount(); ++i)
        if (widget->child(i)->role() == QAccessible::PageTabList) return widget->child(i);
    return nullptr;
}

class Accessibility : public LinkTest {};

TEST_F(Accessibility, PictureButtonsAreNamedByTheirPurposeAndKeepOnlyTheirOwnHints) {
    Form1& f = F();
    struct Button {
        QToolButton* button;
        const char* name;
        const char* hint;
    };
    const std::vector<Button> buttons = {
        {f.Command3, "Start", "Start"},
        {f.Command4, "Stop", "Stop"},
        {f.Command6, "See Value .", "See Value ."},
        {f.Command8, "Channel table", ""},
        {f.Command10, "Record database choice", ""},
        {f.Command7, "Open Record", "Open Record"},
        {f.Command9, "Record plot", ""},
        {f.Command5, "Printer", "Printer"},
        {f.Command1, "Zero line up", ""},
        {f.Command2, "Zero line down", ""},
    };
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(b.button)->text(QAccessible::Name), b.name);
        EXPECT_EQ(b.button->toolTip(), b.hint);
    }
    Form3& settings = forms::get<Form3>();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(settings.Command3)->text(QAccessible::Name), "Choose color");
    EXPECT_TRUE(settings.Command3->toolTip().isEmpty());
}

// A caption as a menu shows it: "&" marks the letter underlined, "&&" is a "&".
QString Shown(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i)
        if (caption[i] != '&' || ++i < caption.size()) shown += caption[i];
    return shown;
}

// The menus keep their captions, with a letter marked in each, and a screen
// reader hears the caption without the marker: as a title or entry and, once
// open, as a menu.
TEST_F(Accessibility, MenusAreHeardByTheirCaptionsWithoutTheLetterMarker) {
    Form1& f = F();
    struct Caption {
        QWidget* holder;  // the menu bar or the menu
        QAction* action;
        const char* caption;
    };
    for (const Caption& c : {Caption{f.menuBar(), f.configuration->menuAction(), "Configuration"},
                             Caption{f.configuration, f.set_sc, "Set Scanner Card "},
                             Caption{f.configuration, f.set_read, "Set read"},
                             Caption{f.configuration, f.set_draw, "Set draw"},
                             Caption{f.configuration, f.Connected_to_Instrument, "Connect to Instrument"},
                             Caption{f.menuBar(), f.view->menuAction(), "View"},
                             Caption{f.view, f.Record_View, "Record View"},
                             Caption{f.view, f.Record_Draw, "Record Draw"},
                             Caption{f.menuBar(), f.help->menuAction(), "Help"},
                             Caption{f.help, f.About, "About"},
                             Caption{f.menuBar(), f.exit_item, "Exit"}}) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(Shown(c.action->text()), c.caption);
        EXPECT_FALSE(QKeySequence::mnemonic(c.action->text()).isEmpty()) << "no letter marked";
        QAccessibleInterface* holder = QAccessible::queryAccessibleInterface(c.holder);
        QStringList heard;
        for (int i = 0; i < holder->childCount(); ++i)
            if (holder->child(i)->object() == c.action) heard << holder->child(i)->text(QAccessible::Name);
        EXPECT_EQ(heard, QStringList{c.caption});
        if (QMenu* menu = c.action->menu())
            EXPECT_EQ(QAccessible::queryAccessibleInterface(menu)->text(QAccessible::Name), c.caption);
    }
}

// Every window of the program, each with something in it once instruments
// are connected and a record exists.
struct Window {
    const char* name;
    std::function<QWidget*(bool connected)> open;
    std::function<void()> unload;
};

template <class W> Window Entry(const char* name, std::function<void(W&)> fill = {}) {
    return {name,
            [fill](bool connected) {
                W& w = forms::get<W>();
                if (connected && fill) fill(w);
                return static_cast<QWidget*>(&w);
            },
            [] { forms::unload<W>(); }};
}

TEST_F(Accessibility, EveryShowingControlOfEveryWindowHasASpeakableName) {
    const std::vector<Window> windows = {
        {"Form1", [this](bool) { return static_cast<QWidget*>(&F()); }, [] {}},
        Entry<Form2>("Form2"),
        Entry<Form3>("Form3"),
        Entry<Form4>("Form4"),
        Entry<Set_Dev>("Set_Dev", [](Set_Dev& s) { s.ch[0]->setText("TEMP"); }),  // with its sensor box
        Entry<DCI_ACI_SET>("DCI_ACI_SET"),
        Entry<DB_SET>("DB_SET", [](DB_SET& d) { d.ShowRunInProgress(true); }),
        Entry<DATA_Table>("DATA_Table"),
        Entry<about_form>("about_form"),
        Entry<Record_View_Form>("Record_View_Form",
                                [](Record_View_Form& v) {
                                    v.List1->setCurrentRow(0);
                                    v.Command2->click();  // Open: a page in the grid
                                }),
        Entry<Record_View_Draw>("Record_View_Draw",
                                [](Record_View_Draw& d) {
                                    d.Combo_record->setListIndex(0);
                                    d.Combo_chan->setListIndex(0);
                                    d.Command1->click();  // Draw: the plot and its slider
                                }),
        // Last: its load searches the buses, which the other windows would see.
        Entry<Connect>("Connect"),
    };
    // The only hints the program gives: the main window's five named buttons.
    const QStringList hinted = {"Command3", "Command4", "Command6", "Command7", "Command5"};

    F().show();
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "two instruments and a record" : "no instrument");
        if (connected) {
            for (const Window& entry : windows) entry.unload();
            ConnectPositions({0, 1});
            WriteMultiplesRecord(DbFolder() + QStringLiteral("/Record1.mdb"), 3);
        }
        for (const Window& entry : windows) {
            SCOPED_TRACE(entry.name);
            QWidget* w = entry.open(connected);
            ASSERT_NE(w, nullptr);
            w->show();
            const QStringList faults = TreeCheck(w).Faults();
            EXPECT_TRUE(faults.isEmpty()) << faults.join("; ").toStdString();
            for (const QWidget* c : w->findChildren<QWidget*>())
                if (!c->toolTip().isEmpty())
                    EXPECT_TRUE(w == &F() && hinted.contains(c->objectName()))
                        << c->objectName().toStdString() << " hints " << c->toolTip().toStdString();
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

TEST_F(Accessibility, TheConnectWindowsTickBoxesAreNamedByTheirInstrumentsSerial) {
    Connect& c = forms::get<Connect>();
    for (int p = 0; p < 2; ++p)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(c.Check1[p])->text(QAccessible::Name),
                  QString::fromStdString(instruments[p]->serial()));
}

// ---- grids ----

QAccessibleTableInterface* TableOf(QAbstractItemView* grid) {
    return QAccessible::queryAccessibleInterface(grid)->tableInterface();
}

// A cell's header cells come unowned from Qt; registering them hands them to
// its cache, which frees them at exit, as it does every interface it keeps.
QStringList HeaderNames(const QList<QAccessibleInterface*>& nodes) {
    QStringList names;
    for (QAccessibleInterface* n : nodes) {
        names << n->text(QAccessible::Name);
        QAccessible::uniqueId(n);
    }
    return names;
}

// The headings a screen reader gives cell (r, c), asked of the table and of the cell.
struct Heading {
    int r, c;
    const char* column;
    const char* row;
};

void ExpectHeadings(QAbstractItemView* grid, std::initializer_list<Heading> cases) {
    QAccessibleTableInterface* table = TableOf(grid);
    for (const Heading& h : cases) {
        SCOPED_TRACE(QStringLiteral("%1: cell %2, %3").arg(grid->objectName()).arg(h.r).arg(h.c).toStdString());
        EXPECT_EQ(table->columnDescription(h.c), h.column);
        EXPECT_EQ(table->rowDescription(h.r), h.row);
        QAccessibleTableCellInterface* cell = table->cellAt(h.r, h.c)->tableCellInterface();
        EXPECT_EQ(HeaderNames(cell->columnHeaderCells()), QStringList{h.column});
        EXPECT_EQ(HeaderNames(cell->rowHeaderCells()), QStringList{h.row});
    }
}

TEST_F(Accessibility, GridsGiveTheHeadingsTheyShowAsHeaders) {
    ConnectPositions({0, 1});
    WriteRecordFile(DbFolder() + QStringLiteral("/Record1.mdb"), NumberedRows(1001));

    Form2& table = forms::get<Form2>();
    ExpectHeadings(table.MSFlexGrid1[0], {{1, 1, "color", "CH 1"},
                                          {20, 3, "Offset", "CH 20"},
                                          {5, 0, "channel", "CH 5"},
                                          {0, 2, "Division", "channel"}});
    DATA_Table& data = forms::get<DATA_Table>();
    ExpectHeadings(data.MSFlexGrid1[1], {{2, 0, "Scan Cycle", ""},
                                         {2, 1, "Time", ""},
                                         {2, 11, "CH 10", ""},
                                         {1, 5, "CH 4", "Scan Cycle"}});
    Record_View_Form& view = forms::get<Record_View_Form>();
    view.List1->setCurrentRow(0);
    view.Command2->click();
    ExpectHeadings(view.MSFlexGrid1, {{2, 0, "Scan Cycle", "1"}, {1001, 21, "CH 20", "1000"}});
    view.next_DB->click();
    ExpectHeadings(view.MSFlexGrid1, {{2, 3, "CH 2", "1001"}});
    QList<QTableView*> views = view.MSFlexGrid1->findChildren<QTableView*>(Qt::FindDirectChildrenOnly);
    views << view.MSFlexGrid1;
    for (QTableView* v : views) EXPECT_EQ(v->columnSpan(0, 2), 20);  // the cut to the headings kept them merged
    // Without heading cells there is nothing to give, not Qt's numbers.
    ExpectHeadings(F().MSFlexGrid1[0], {{0, 0, "", ""}, {3, 9, "", ""}});
}

// The channel table's colour cells tell their colour as the colour boxes do.
TEST_F(Accessibility, ColourCellsTellTheirColour) {
    ConnectPositions({0, 1});
    ChannelColor[0][1] = 4227327u;
    Form2& w = forms::get<Form2>();
    w.show();
    QAccessibleTableInterface* table = TableOf(w.MSFlexGrid1[0]);
    auto name = [&](int r, int c) { return table->cellAt(r, c)->text(QAccessible::Name); };
    auto description = [&](int r, int c) { return table->cellAt(r, c)->text(QAccessible::Description); };
    EXPECT_EQ(name(1, 1), "#008000");
    EXPECT_EQ(description(1, 1), "#008000");
    EXPECT_EQ(name(2, 1), "#FF8040");
    EXPECT_EQ(name(1, 2), "1");  // a division cell: its text, no colour
    EXPECT_EQ(description(1, 2), "");
    EXPECT_EQ(name(0, 1), "color");

    colorAnswer = [](std::uint32_t) { return std::optional<std::uint32_t>(VbRGB(0, 0, 128)); };
    w.MSFlexGrid1_Click(0, 3, 1);
    EXPECT_EQ(name(3, 1), "#000080");

    // A value on a colour is spoken, the colour told beside it; the button
    // face of heading-like cells is no colour worth telling.
    FlexGrid g;
    g.setRows(3);
    g.setCols(3);
    g.setCellBackColor(1, 1, VbRGB(0, 128, 128));
    g.setTextMatrix(1, 1, "1.5");
    g.setCellBackColor(2, 1, VbButtonFace);
    g.setTextMatrix(2, 1, "CH 2(DCV)");
    QAccessibleTableInterface* values = TableOf(&g);
    EXPECT_EQ(values->cellAt(1, 1)->text(QAccessible::Name), "1.5");
    EXPECT_EQ(values->cellAt(1, 1)->text(QAccessible::Description), "#008080");
    EXPECT_EQ(values->cellAt(2, 1)->text(QAccessible::Name), "CH 2(DCV)");
    EXPECT_EQ(values->cellAt(2, 1)->text(QAccessible::Description), "");
}

// After EXIT the window stays loaded, hidden, and a screen reader still walks
// it: every tick box has a name then, shown before or not.
TEST_F(Accessibility, TheConnectWindowsTickBoxesKeepTheirNamesWhileTheWindowIsHidden) {
    ConnectPositions({1});
    Connect& c = forms::get<Connect>();
    ASSERT_FALSE(c.isVisible());
    for (int p = 0; p < static_cast<int>(c.Check1.size()); ++p) {
        SCOPED_TRACE(p);
        const QString name = QAccessible::queryAccessibleInterface(c.Check1[p])->text(QAccessible::Name);
        if (p < 2) EXPECT_EQ(name, QString::fromStdString(instruments[p]->serial()));
        else EXPECT_EQ(name, QStringLiteral("Row %1: no instrument").arg(p + 1));
    }
}

// What each combo box's text field is called: the combo's purpose, not its text.
TEST_F(Accessibility, TheTextFieldOfEachEditableComboSaysWhatTheComboIsFor) {
    ConnectPositions({0, 1});
    const QString serial0 = QString::fromStdString(instruments[0]->serial());
    const QString serial1 = QString::fromStdString(instruments[1]->serial());
    Set_Dev& setDev = forms::get<Set_Dev>();
    setDev.ch[0]->setText("TEMP");  // shows the sensor box of Ch 1
    Form3& settings = forms::get<Form3>();
    DB_SET& choice = forms::get<DB_SET>();
    Record_View_Draw& draw = forms::get<Record_View_Draw>();
    for (QWidget* w : std::initializer_list<QWidget*>{&setDev, &settings, &choice, &draw}) w->show();
    struct Field {
        VbCombo* combo;
        QString name;
    };
    const std::vector<Field> fields = {
        {setDev.Combo1_dev, "Device"},       {setDev.ch[0], "Ch 1 function"},       {setDev.ch[19], "Ch 20 function"},
        {setDev.temp[0], "Ch 1 sensor"},     {setDev.Combo_Scan_model, "Scan Mode"}, {settings.Combo_dev, "Device"},
        {settings.Combo_chan, "Channel"},    {choice.Combo1[0], serial0 + " DataBase"},
        {choice.Combo1[1], serial1 + " DataBase"}, {draw.Combo_record, "Record"}, {draw.Combo_chan, "Channel"},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name.toStdString());
        QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(f.combo);
        QAccessibleInterface* field = combo->child(1);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->role(), QAccessible::EditableText);
        EXPECT_EQ(field->object(), f.combo->lineEdit());
        EXPECT_EQ(field->text(QAccessible::Name), f.name);
    }
    // The box named "<serial> DataBase" is also labelled so for the screen reader.
    QStringList labels;
    for (const auto& [label, relation] : QAccessible::queryAccessibleInterface(choice.Combo1[1])->relations(QAccessible::Label))
        labels << label->text(QAccessible::Name);
    EXPECT_EQ(labels, QStringList{serial1 + " DataBase"});
}

// A label showing a value is heard as the value; its caption, or where none
// shows its description, says what the value is.
TEST_F(Accessibility, ValueLabelsAreHeardAsTheirValueAndToldWhatItIs) {
    std::vector<std::vector<std::optional<std::string>>> rows;
    for (int n = 1; n <= 37; ++n) rows.push_back({std::to_string(n), std::string("2026/01/02 03:04:05"), std::string("1")});
    WriteRecordRows(DbFolder() + QStringLiteral("/Record1.mdb"), rows);
    Record_View_Draw& d = forms::get<Record_View_Draw>();
    d.Combo_record->setListIndex(0);
    struct Value {
        QLabel* label;
        const char* shown;
        const char* what;
    };
    for (const Value& v : {Value{d.Data_RecordCount, "37", "Data Quantity :"},
                           Value{F().pic_start, "1", "Left end of the chart's scan axis"},
                           Value{F().pic_end, "160", "Right end of the chart's scan axis"}}) {
        SCOPED_TRACE(v.what);
        ASSERT_EQ(v.label->text(), v.shown);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(v.label);
        EXPECT_EQ(node->text(QAccessible::Name), v.shown);
        QStringList captions;
        for (const auto& [caption, relation] : node->relations(QAccessible::Label))
            if (qobject_cast<QLabel*>(caption->object())) captions << caption->text(QAccessible::Name);
        EXPECT_EQ(captions.isEmpty() ? node->text(QAccessible::Description) : captions.join(' '), v.what);
    }
}

// The colour boxes tell their colour as its hex value.
TEST_F(Accessibility, ColourBoxesTellTheirColour) {
    ConnectPositions({0});
    Form3& settings = forms::get<Form3>();
    auto told = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Description); };
    EXPECT_EQ(told(settings.color_text), "#008000");  // Ch 1's default colour, green
    settings.Combo_chan->setListIndex(9);
    EXPECT_EQ(told(settings.color_text), "#FF0000");  // Ch 10's, red
    colorAnswer = [](std::uint32_t) { return std::optional<std::uint32_t>(VbRGB(0x12, 0x34, 0xAB)); };
    settings.Command3->click();
    EXPECT_EQ(told(settings.color_text), "#1234AB");

    Record_View_Draw& draw = forms::get<Record_View_Draw>();
    EXPECT_EQ(told(draw.color_box), "#FF0000");
    colorAnswer = [](std::uint32_t) { return std::optional<std::uint32_t>(VbRGB(0, 0xC0, 0xFF)); };
    draw.color_box->click();
    EXPECT_EQ(told(draw.color_box), "#00C0FF");
}

TEST_F(Accessibility, HiddenTabsAreNotReportedAsShowing) {
    ConnectPositions({0, 1});
    F().show();
    Form2& table = forms::get<Form2>();
    table.show();
    for (QTabWidget* tabs : {F().SSTab1, table.SSTab1}) {
        QAccessibleInterface* bar = TabsOf(tabs);
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(bar->childCount(), 4);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            QAccessibleInterface* tab = bar->child(i);
            EXPECT_EQ(tab->role(), QAccessible::PageTab);
            EXPECT_EQ(tab->state().invisible, i >= 2);
            if (i < 2) EXPECT_EQ(tab->text(QAccessible::Name), QString::fromStdString(instruments[i]->serial()));
            EXPECT_EQ(bar->indexOfChild(tab), i);
        }
        // Pressed through the screen reader: a showing tab opens, a hidden one does not.
        bar->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(tabs->currentIndex(), 1);
        bar->child(3)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(tabs->currentIndex(), 1);
    }
}

// The focus through a run, as a screen reader hears it.
class RunFocus : public RunTest {
protected:
    // The controls a screen reader heard the focus move to, in order.
    static QStringList FocusMoves() {
        QStringList moves;
        const QString focus = QStringLiteral("0x%1 of ").arg(int(QAccessible::Focus), 0, 16);
        for (const QString& e : ListeningReader::Heard())
            if (e.startsWith(focus)) moves << e.mid(focus.size());
        return moves;
    }
    // The control holding the focus, named as the screen reader names it.
    static QString Focused() {
        const QWidget* w = QApplication::focusWidget();
        if (!w) return QStringLiteral("nothing");
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    }
};

// Start pressed from the keyboard: the focus moves once, to Stop, and rests
// there during the run, so that the next Space stops the run; when the run
// ends it returns to Start, once. Start clicked while the focus is on a
// control the run turns off, or on another one: the same single move.
struct StartCase {
    const char* focus;  // the control holding the focus before Start
    bool keyboard;      // Space on Start, else a click
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.focus << (c.keyboard ? ", Space" : ", click"); }

class StartFocus : public RunFocus, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartFocus, MovesOnceToStopForTheRunAndOnceBackToStartAtItsEnd) {
    const StartCase& c = GetParam();
    InstallInstruments({20, 10});
    ConnectAll();
    SetInterval(true, QTime(0, 0, 1));
    Form1& f = F();
    f.show();
    QApplication::setActiveWindow(&f);
    auto* focus = f.findChild<QWidget*>(QString::fromLatin1(c.focus));
    ASSERT_NE(focus, nullptr);
    focus->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(Focused(), c.focus);
    ListeningReader reader;
    ListeningReader::Heard();

    QStringList movesAtStart;
    QString focusedInRun;
    bool ran = false;
    script.At(3000, [&] {
        ran = true;
        movesAtStart = FocusMoves();
        focusedInRun = Focused();
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr);
        QTest::keyClick(at, Qt::Key_Space);
    });
    // A run the Space did not stop ends here; the focus is read before this Stop.
    QString focusedUnstopped;
    script.At(10000, [&] {
        focusedUnstopped = Focused();
        f.Command4_Click();
    });
    if (c.keyboard)
        QTest::keyClick(f.Command3, Qt::Key_Space);
    else
        QTest::mouseClick(f.Command3, Qt::LeftButton);
    ASSERT_TRUE(ran);
    EXPECT_EQ(movesAtStart, QStringList{"Command4"});
    EXPECT_EQ(focusedInRun, "Command4");
    EXPECT_EQ(messages, QStringList{"End of Job."});
    EXPECT_FALSE(forms::isLoaded<Record_View_Form>());
    EXPECT_EQ(focusedUnstopped, "");
    EXPECT_LT(script.elapsedMs(), 10000);
    EXPECT_EQ(FocusMoves(), QStringList{"Command3"});
    EXPECT_EQ(Focused(), "Command3");
}

INSTANTIATE_TEST_SUITE_P(Starts, StartFocus,
                         ::testing::Values(StartCase{"Command3", true},
                                           StartCase{"Command10", false},  // the record choice, off in a run
                                           StartCase{"Command5", false},   // Printer, off in a run
                                           StartCase{"Command7", false}),  // Open Record, on in a run
                         [](const auto& info) {
                             return std::string(info.param.focus) + (info.param.keyboard ? "_Space" : "_click");
                         });

// Each enable procedure moves a focus on a control it turns off once, to a
// control that stays on, not through each control it turns off after it.
TEST_F(RunFocus, EachEnableProcedureMovesTheFocusAtMostOnce) {
    Form1& f = F();
    f.show();
    QApplication::setActiveWindow(&f);
    const struct {
        QWidget* focus;
        void (Form1::*procedure)();
        const char* name;
    } cases[] = {
        {f.Command3, &Form1::DisableControls, "DisableControls"},
        {f.Command4, &Form1::DisableControls, "DisableControls"},
        {f.Command6, &Form1::DisableControls, "DisableControls"},
        {f.Command8, &Form1::DisableControls, "DisableControls"},
        {f.Command7, &Form1::DisableControls, "DisableControls"},  // stays on
        {f.Command3, &Form1::EnableViewOnly, "EnableViewOnly"},
        {f.Command4, &Form1::EnableViewOnly, "EnableViewOnly"},
        {f.Command6, &Form1::EnableViewOnly, "EnableViewOnly"},  // stays on
    };
    ListeningReader reader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus->objectName().toStdString() + ", " + c.name);
        f.EnableControls();
        c.focus->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(Focused(), c.focus->objectName());
        ListeningReader::Heard();
        (f.*c.procedure)();
        const QStringList moves = FocusMoves();
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        EXPECT_TRUE(now->isEnabled());
        if (c.focus->isEnabled()) {
            EXPECT_EQ(moves, QStringList());
            EXPECT_EQ(now, c.focus);
        } else {
            EXPECT_EQ(moves, QStringList{Focused()});
        }
    }
}

// A run that ends by itself gives the focus back to Start as well.
TEST_F(RunFocus, ARunThatEndsByItselfGivesTheFocusBackToStart) {
    InstallInstruments({10});
    ConnectAll();
    SetCount(true, "3");
    Form1& f = F();
    f.show();
    QApplication::setActiveWindow(&f);
    f.Command3->setFocus(Qt::TabFocusReason);
    ListeningReader reader;
    ListeningReader::Heard();
    // The box is modal: the focus it gives back when it closes is the one
    // the window held as it opened.
    QString focusedAtEnd;
    answer = [&](const QString&, MsgButtons) {
        focusedAtEnd = Focused();
        return MsgResult::Ok;
    };
    QTest::keyClick(f.Command3, Qt::Key_Space);
    EXPECT_EQ(messages, QStringList{"End of Job."});
    EXPECT_EQ(focusedAtEnd, "Command3");
    EXPECT_EQ(FocusMoves(), (QStringList{"Command4", "Command3"}));
    EXPECT_EQ(Focused(), "Command3");
}

}  // namespace
