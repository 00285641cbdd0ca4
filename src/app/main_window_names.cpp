#include "app/main_window_names.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolButton>

#include "app/form1.h"
#include "common/flexgrid.h"
#include "common/vbcombo.h"
#include "live_display/chart_picture.h"

void NameMainWindowControls(Form1& f) {
    f.menuBar()->setAccessibleName(QStringLiteral("Menu bar"));
    // An open menu is heard by its title, without the Alt letter's marker.
    for (QMenu* m : {f.configuration, f.view, f.help}) m->setAccessibleName(m->menuAction()->iconText());
    // Buttons with a hint are called by it; the others by what they do.
    for (QToolButton* b : {f.Command3, f.Command4, f.Command6, f.Command7, f.Command5}) b->setAccessibleName(b->toolTip());
    f.Command8->setAccessibleName(QStringLiteral("Channel table"));
    f.Command10->setAccessibleName(QStringLiteral("Record database choice"));
    f.Command9->setAccessibleName(QStringLiteral("Record plot"));
    f.Command1->setAccessibleName(QStringLiteral("Zero line up"));
    f.Command2->setAccessibleName(QStringLiteral("Zero line down"));

    f.draw_pic->setAccessibleName(QStringLiteral("Live chart"));
    f.row_stat->setAccessibleName(QStringLiteral("Zero line marker"));
    // The axis labels are heard as the numbers they show; no caption says what those are.
    f.pic_start->setAccessibleDescription(QStringLiteral("Left end of the chart's scan axis"));
    f.pic_end->setAccessibleDescription(QStringLiteral("Right end of the chart's scan axis"));
    f.SSTab1->setAccessibleName(QStringLiteral("Devices"));
    for (FlexGrid* g : f.MSFlexGrid1) g->setAccessibleName(QStringLiteral("Live values"));

    f.Combo1->setAccessibleName(QStringLiteral("Device list"));
    for (FlexGrid* g : f.MSFlexGrid2) g->setAccessibleName(QStringLiteral("Scan log"));
    for (QListWidget* l : f.ListFetchTime) l->setAccessibleName(QStringLiteral("Sweep times"));
}
