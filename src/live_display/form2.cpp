#include "live_display/form2.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

#include "common/color_dialog.h"
#include "common/connected_devices.h"
#include "common/flexgrid.h"
#include "common/numtext.h"
#include "common/tables.h"
#include "common/twips.h"
#include "common/vbcombo.h"
#include "common/window_registry.h"
#include "live_display/chart_scale.h"
#include "live_display/live_chart.h"

namespace {

// Twips the tab strip takes at the top of a tab: the grids' design tops count it in.
constexpr double kTabStrip = 360;

}  // namespace

Form2::Form2() {
    setWindowTitle(QString());
    // No caption, but a screen reader still says what the window is.
    setAccessibleName(QStringLiteral("Channel table"));
    setFixedSize(Tw(7935), Tw(6780));

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setAccessibleName(QStringLiteral("Devices"));
    Place(SSTab1, 120, 120, 7695, 6135);
    for (int i = 0; i < 4; ++i) {
        auto* page = new QWidget;
        SSTab1->addTab(page, QStringLiteral("Tab %1").arg(i));
        auto* g = new FlexGrid(page);
        g->setObjectName(QStringLiteral("MSFlexGrid1_%1").arg(i));
        g->setFixedRows(1);
        g->setFixedCols(1);
        g->setAccessibleName(QStringLiteral("Channel table"));
        Place(g, 120, 480 - kTabStrip, 7455, 5535);
        MSFlexGrid1[i] = g;
        connect(g, &FlexGrid::clicked, this,
                [this, i](const QModelIndex& cell) { MSFlexGrid1_Click(i, cell.row(), cell.column()); });
        g->installEventFilter(this);

        auto* e = new QLineEdit(page);
        e->setObjectName(QStringLiteral("Text1_%1").arg(i));
        e->setAccessibleName(QStringLiteral("Cell editor"));
        e->resize(Tw(1095), Tw(285));
        e->hide();
        e->installEventFilter(this);
        Text1[i] = e;
        connect(e, &QLineEdit::textChanged, this, [this, i] { Text1_Change(i); });
        connect(e, &QLineEdit::editingFinished, this, [this, i] { Text1_EditingFinished(i); });
    }

    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setAutoDefault(false);
    Place(Command1, 240, 6360, 7575, 375);
    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
}

void Form2::Form_Load() {
    const VbCombo* devices = &connectedDevices->Connected();
    const int n = std::min(devices->ListCount(), 4);
    for (int i = 0; i < n; ++i) {
        SSTab1->setTabVisible(i, true);
        SSTab1->setCurrentIndex(i);
        SSTab1->setTabText(i, devices->List(i));
        const int channels = ChannelsOf(i);
        FlexGrid* g = MSFlexGrid1[i];
        g->setRows(channels + 1);
        g->setCols(4);
        const int first = g->ColWidth(0);
        const int third = static_cast<int>(RoundHalfEven((g->WidthTwips() - first) / 3.0));
        for (int k = 1; k <= 3; ++k) g->setColWidth(k, third);
        g->setColWidth(0, first - 100);
        for (int k = 0; k < channels; ++k) {
            g->setTextMatrix(k + 1, 0, QStringLiteral("CH %1").arg(k + 1));
            g->setCellBackColor(k + 1, 1, ChannelColor[i][k]);
            g->setTextMatrix(k + 1, 1, QString());
            g->setTextMatrix(k + 1, 2, ChannelDivision[i][k]);
            g->setTextMatrix(k + 1, 3, ChannelOffset[i][k]);
        }
        g->setTextMatrix(0, 0, QStringLiteral("channel"));
        g->setTextMatrix(0, 1, QStringLiteral("color"));
        g->setTextMatrix(0, 2, QStringLiteral("Division"));
        g->setTextMatrix(0, 3, QStringLiteral("Offset"));
        for (QLineEdit* e : Text1) e->hide();
    }
    if (n > 0) SSTab1->setCurrentIndex(0);
    if (n < 4)
        for (int i = std::clamp<int>(DeviceCount, 0, 4); i < 4; ++i) SSTab1->setTabVisible(i, false);
}

void Form2::MSFlexGrid1_Click(int Index, int r, int k) {
    if (Index < 0 || Index >= 4) return;
    FlexGrid* g = MSFlexGrid1[Index];
    // The grid never makes a heading cell current, so a click acts on the cell
    // clicked: the heading row does nothing, the channel column hides the editor.
    if (r < 1 || r >= g->Rows()) return;
    if (k != 1) {
        // Moving or hiding the editor ends the edit of the cell it was over.
        QPointer<Form2> self(this);
        Text1_EditingFinished(Index);
        if (!self) return;
    }
    if (k > 1) {
        EditCol[Index] = static_cast<std::int16_t>(k);
        EditRow[Index] = static_cast<std::int16_t>(r);
        QLineEdit* e = Text1[Index];
        e->resize(g->columnWidth(1), g->rowHeight(1));
        e->setText(g->TextMatrix(r, k));
        e->setVisible(true);
        // Exactly over the cell, wherever the grid is scrolled to.
        const QRect cell = g->visualRect(g->model()->index(r, k));
        e->move(g->viewport()->mapTo(e->parentWidget(), cell.topLeft()));
        e->raise();
        QCoreApplication::processEvents();
        return;  // a handler inside the yield may have unloaded the window
    }
    if (k == 1) {
        const int c = r - 1;
        if (c >= ChannelsOf(Index)) return;
        QPointer<Form2> self(this);
        const std::optional<std::uint32_t> chosen = ColorDialog(ChannelColor[Index][c], this);
        // Cancel keeps the channel's colour.
        if (!self || !chosen) return;
        g->setCellBackColor(r, 1, *chosen);
        ChannelColor[Index][c] = g->CellBackColor(r, 1);
        return;
    }
    Text1[Index]->hide();
}

void Form2::Text1_Change(int Index) {
    if (Index < 0 || Index >= 4) return;
    const int r = EditRow[Index], k = EditCol[Index];
    // Not placed yet: there is no cell to write to.
    if (r < 1 || k < 2) return;
    FlexGrid* g = MSFlexGrid1[Index];
    g->setCurrentCell(r, k);
    g->setTextMatrix(r, k, Text1[Index]->text());
    if (r - 1 >= ChannelsOf(Index)) return;
    if (k == 2) ChannelDivision[Index][r - 1] = g->TextMatrix(r, k);
    if (k == 3) ChannelOffset[Index][r - 1] = g->TextMatrix(r, k);
}

void Form2::Text1_EditingFinished(int Index) {
    if (Index < 0 || Index >= 4) return;
    const int r = EditRow[Index];
    const int c = r - 1;
    if (r < 1 || EditCol[Index] < 2 || c >= ChannelsOf(Index)) return;
    QPointer<Form2> self(this);
    NormaliseChannelScale(Index, c, connectedDevices->Connected().List(Index), liveChart->RowHeight());
    if (!self) return;  // a message was shown: a yield
    FlexGrid* g = MSFlexGrid1[Index];
    g->setTextMatrix(r, 2, ChannelDivision[Index][c]);
    g->setTextMatrix(r, 3, ChannelOffset[Index][c]);
    const QString shown = g->TextMatrix(EditRow[Index], EditCol[Index]);
    if (Text1[Index]->text() != shown) Text1[Index]->setText(shown);
}

void Form2::Text1_Click(int Index) { Text1_Change(Index); }

void Form2::OpenCurrentCell(int Index) {
    FlexGrid* g = MSFlexGrid1[Index];
    const QModelIndex cell = g->currentIndex();
    if (!cell.isValid()) return;
    QPointer<Form2> self(this);
    MSFlexGrid1_Click(Index, cell.row(), cell.column());
    // From the keyboard there is no clicking into the editor: it takes the keys.
    if (self && cell.column() > 1 && Text1[Index]->isVisible()) Text1[Index]->setFocus(Qt::OtherFocusReason);
}

void Form2::Command1_Click() { forms::unload<Form2>(); }

void Form2::Form_Unload() {
    // An edit still open ends with the window.
    QPointer<Form2> self(this);
    for (int i = 0; i < 4 && self; ++i) Text1_EditingFinished(i);
}

bool Form2::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 4; ++i)
            if (watched == Text1[i]) Text1_Click(i);
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool open = enter || key->key() == Qt::Key_Space || key->key() == Qt::Key_F2;
        for (int i = 0; i < 4; ++i) {
            // Return, Space or F2 on a cell does what a click on it does.
            if (watched == MSFlexGrid1[i] && plain && open) {
                OpenCurrentCell(i);
                return true;
            }
            // Every keystroke is stored already; Return or Escape goes back to the grid.
            if (watched == Text1[i] && plain && (enter || key->key() == Qt::Key_Escape)) {
                MSFlexGrid1[i]->setFocus(Qt::OtherFocusReason);
                return true;
            }
        }
    }
    return VbForm::eventFilter(watched, event);
}
