// Every control a screen reader can reach has a name it can speak: picture
// buttons by their purpose, tick boxes by what they tick, boxes and grids by
// their caption or role; hidden tabs are not reported as showing.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>

#include "app/form1.h"
#include "app/forms.h"
#include "instrument_link/connect_window.h"
#include "live_display/about_form.h"
#include "live_display/data_table.h"
#include "live_display/form2.h"
#include "live_display/form3.h"
#include "scan_run/db_set.h"
#include "scan_run/form4.h"
#include "support/link_helpers.h"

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
        return true;
    default:
        return false;
    }
}

// "What it is: why it fails" for every showing control without a speakable name.
void CollectUnnamed(QAccessibleInterface* node, QStringList& out) {
    if (!node || node->state().invisible) return;
    const QWidget* w = qobject_cast<const QWidget*>(node->object());
    const QString objectName = w ? w->objectName() : QString();
    const bool ours = !objectName.isEmpty() && !objectName.startsWith(QLatin1String("qt_"));
    if (IsControlRole(node->role()) || ours) {
        const QString name = node->text(QAccessible::Name).trimmed();
        const QString what = QStringLiteral("%1 (role %2)").arg(objectName).arg(int(node->role()));
        if (name.isEmpty()) out << what + QStringLiteral(": no name");
        else if (ours && name == objectName && name.contains(QRegularExpression(QStringLiteral("[0-9_]"))))
            out << what + QStringLiteral(": internal name");
    }
    // The parts of a combo box, a grid or a list speak for themselves.
    const QAccessible::Role r = node->role();
    if (r == QAccessible::ComboBox || r == QAccessible::Table || r == QAccessible::List) return;
    for (int i = 0; i < node->childCount(); ++i) CollectUnnamed(node->child(i), out);
}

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

TEST_F(Accessibility, EveryShowingControlOfEveryWindowHasASpeakableName) {
    ConnectPositions({0, 1});
    F().show();
    std::vector<QWidget*> windows = {&F()};
    windows.push_back(&forms::get<Connect>());
    windows.push_back(&forms::get<Form3>());
    windows.push_back(&forms::get<Form2>());
    windows.push_back(&forms::get<Form4>());
    windows.push_back(&forms::get<DB_SET>());
    windows.push_back(&forms::get<DATA_Table>());
    windows.push_back(&forms::get<about_form>());
    for (QWidget* w : windows) {
        SCOPED_TRACE(w->metaObject()->className());
        w->show();
        QStringList unnamed;
        CollectUnnamed(QAccessible::queryAccessibleInterface(w), unnamed);
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join("; ").toStdString();
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).isEmpty());
    }
}

TEST_F(Accessibility, TheConnectWindowsTickBoxesAreNamedByTheirInstrumentsSerial) {
    Connect& c = forms::get<Connect>();
    for (int p = 0; p < 2; ++p)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(c.Check1[p])->text(QAccessible::Name),
                  QString::fromStdString(instruments[p]->serial()));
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

}  // namespace
