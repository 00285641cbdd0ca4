#include "common/flexgrid.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QTextLayout>
#include <QPainter>
#include <QApplication>
#include <QWheelEvent>
#include <algorithm>

#include "common/numtext.h"
#include "common/twips.h"
#include "common/vbcolor.h"

namespace {

// The colour a cell was given, as the program's integer.
constexpr int kVbColorRole = Qt::UserRole + 1;

constexpr int kDefaultColTwips = 960;
constexpr int kDefaultRowTwips = 240;

// A size given in twips, or -1 for the default; safe if Qt's own row or
// column calls changed the shape behind our back.
int ownTwips(const std::vector<int>& sizes, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < sizes.size() ? sizes[static_cast<std::size_t>(i)] : -1;
}

void setOwnTwips(std::vector<int>& sizes, int i, int twips) {
    if (static_cast<std::size_t>(i) >= sizes.size()) sizes.resize(static_cast<std::size_t>(i) + 1, -1);
    sizes[static_cast<std::size_t>(i)] = twips >= 0 ? twips : -1;
}

// Only a model may move its persistent indexes (the current cell, the cells a
// screen reader holds); the grid's rows turn under its cells, so the grid
// moves the ones that must follow a row.
struct PersistentIndexes : QAbstractItemModel {
    static void swap(QAbstractItemModel& m, const QModelIndex& a, const QModelIndex& b) {
        (m.*&PersistentIndexes::changePersistentIndexList)({a, b}, {b, a});
    }
};

}  // namespace

// A cell's place in the grid. What it shows (text and colour) lives in the
// grid's rows, which turn without moving the cells (see moveRowToEnd); the
// place itself knows whether it is fixed. A colour of its own (other than the
// button face) is told to a screen reader: always as the cell's description,
// and as its name while the cell shows no text, so a name never hides a value.
class FlexCell : public QTableWidgetItem {
public:
    FlexCell(FlexGrid* grid, int r, int c) : m_grid(grid), m_row(r), m_col(c) { setFlags(grid->cellFlags(r, c)); }
    QTableWidgetItem* clone() const override { return new FlexCell(*this); }

    QVariant data(int role) const override {
        const FlexGrid::CellContent* own = m_grid->contentAt(m_row, m_col);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return own && !own->text.isNull() ? QVariant(own->text) : QVariant();
        case kVbColorRole:
            return own && own->color ? QVariant::fromValue<uint>(*own->color) : QVariant();
        case Qt::BackgroundRole:
            if (own && own->color) return QBrush(VbToQColor(*own->color));
            if (m_grid->isFixedCell(m_row, m_col)) return QBrush(VbToQColor(VbButtonFace));
            return QVariant();
        case Qt::AccessibleDescriptionRole:
        case Qt::AccessibleTextRole:
            if (own && own->color && *own->color != VbButtonFace &&
                (role == Qt::AccessibleDescriptionRole || own->text.isEmpty()))
                return VbColorText(*own->color);
            break;
        default:
            break;
        }
        return QTableWidgetItem::data(role);
    }

    void setData(int role, const QVariant& value) override {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            m_grid->setTextMatrix(m_row, m_col, value.toString());
        else
            QTableWidgetItem::setData(role, value);
    }

private:
    FlexGrid* m_grid;
    int m_row;
    int m_col;
};

// A section of the hidden headers. Screen readers ask a table for its column
// and row headers; these answer with what the heading cells show instead of
// Qt's section numbers. Rows and columns only come and go at the end, so a
// section keeps its number.
class FlexHeading : public QTableWidgetItem {
public:
    FlexHeading(const FlexGrid* grid, Qt::Orientation o, int section) : m_grid(grid), m_o(o), m_section(section) {}
    QTableWidgetItem* clone() const override { return new FlexHeading(m_grid, m_o, m_section); }
    QVariant data(int role) const override {
        if (role == Qt::DisplayRole) return m_grid->headingText(m_o, m_section);
        return QTableWidgetItem::data(role);
    }

private:
    const FlexGrid* m_grid;
    Qt::Orientation m_o;
    int m_section;
};

// Left for columns marked so; otherwise numbers right and other texts left.
class FlexDelegate : public QStyledItemDelegate {
public:
    FlexDelegate(const QSet<int>* leftCols, QObject* parent)
        : QStyledItemDelegate(parent), m_leftCols(leftCols) {}

protected:
    void initStyleOption(QStyleOptionViewItem* opt, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(opt, index);
        const bool right = !m_leftCols->contains(index.column()) && StrictNumber(opt->text).has_value();
        opt->displayAlignment = (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }

    // The style draws the cell's panel and focus frame; the text is laid out
    // once, here, and drawn from that layout: the style's own item drawing
    // lays a text out several times, and a full log redraws every cell it
    // shows after each scan.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // A cell's own colour stays in sight when the cell is selected; a frame
        // in the selection colour marks it instead.
        const bool framed = (opt.state & QStyle::State_Selected) && index.data(kVbColorRole).isValid();
        if (framed) opt.state &= ~QStyle::State_Selected;
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        painter->save();
        painter->setClipRect(opt.rect);
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, w);
        if (!opt.text.isEmpty()) drawText(painter, opt, style);
        if (opt.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(opt);
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            focus.backgroundColor = opt.palette.color(colorGroup(opt), (opt.state & QStyle::State_Selected)
                                                                           ? QPalette::Highlight
                                                                           : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, w);
        }
        if (framed) {
            painter->setPen(QPen(opt.palette.brush(QPalette::Highlight), 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(opt.rect).adjusted(1, 1, -1, -1));
        }
        painter->restore();
    }

private:
    static QPalette::ColorGroup colorGroup(const QStyleOptionViewItem& opt) {
        if (!(opt.state & QStyle::State_Enabled)) return QPalette::Disabled;
        return (opt.state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
    }

    static void drawText(QPainter* painter, const QStyleOptionViewItem& opt, const QStyle* style) {
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
        const QRect room = opt.rect.adjusted(margin, 0, -margin, 0);
        QTextOption how(Qt::AlignLeft);
        how.setWrapMode(QTextOption::NoWrap);
        QTextLayout layout(opt.text, opt.font);
        layout.setTextOption(how);
        auto lay = [&layout] {
            layout.beginLayout();
            QTextLine line = layout.createLine();
            layout.endLayout();
            return line;
        };
        QTextLine line = lay();
        // A reading is worth more whole and a little smaller than cut off.
        const double need = line.naturalTextWidth();
        if (room.width() > 0 && need > room.width() && opt.font.pointSizeF() > 0) {
            QFont smaller = opt.font;
            const double base = smaller.pointSizeF();
            smaller.setPointSizeF(std::max(base * room.width() / need, base * 0.6));
            layout.setFont(smaller);
            line = lay();
        }
        const double width = line.naturalTextWidth();
        const double x = (opt.displayAlignment & Qt::AlignRight) ? room.right() + 1 - width : room.left();
        const double y = room.top() + (room.height() - line.height()) / 2;
        painter->setPen(opt.palette.color(colorGroup(opt), (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                               : QPalette::Text));
        layout.draw(painter, QPointF(x, y));
    }

private:
    const QSet<int>* m_leftCols;
};

// A view laid over the grid's viewport that shows fixed cells only, so that
// they stay in place while the grid scrolls underneath. Clicks and wheel turns
// go to the grid.
class FlexFrozenView : public QTableView {
public:
    explicit FlexFrozenView(FlexGrid* grid) : QTableView(grid), m_grid(grid) { setAutoScroll(false); }

    // Only the grid moves a frozen view, never the current cell.
    void scrollTo(const QModelIndex&, ScrollHint = EnsureVisible) override {}

protected:
    // A frozen view shows fixed cells only; changes below and beside them
    // are the grid's to draw.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override {
        if (topLeft.row() >= m_grid->m_fixedRows && topLeft.column() >= m_grid->m_fixedCols) return;
        QTableView::dataChanged(topLeft, bottomRight, roles);
    }

    // The grid's current cell and selection are shared with it, and the grid
    // tells them to a screen reader; a frozen view telling them again would
    // say it three more times and leave the reader's focus on a cell it hides.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        QAbstractItemView::currentChanged(current, previous);
    }
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override {
        QAbstractItemView::selectionChanged(selected, deselected);
    }

    void mousePressEvent(QMouseEvent* e) override {
        m_grid->fixedCellPressed(indexAt(e->position().toPoint()));
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        m_grid->fixedCellReleased(indexAt(e->position().toPoint()));
        e->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        m_grid->fixedCellDoubleClicked(indexAt(e->position().toPoint()));
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
    void wheelEvent(QWheelEvent* e) override { QCoreApplication::sendEvent(m_grid->viewport(), e); }

private:
    FlexGrid* m_grid;
};

FlexGrid::FlexGrid(QWidget* parent) : QTableWidget(parent) {
    // Headings are ordinary cells here, so Qt's own headers only hold sizes.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultSectionSize(Tw(kDefaultColTwips));
    verticalHeader()->setDefaultSectionSize(Tw(kDefaultRowTwips));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab and Shift+Tab pass on to the next control; the arrow keys move
    // between cells. Walking the cells by Tab would keep the keyboard in here.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    // Pixel scrolling lets the frozen views follow the grid exactly.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new FlexDelegate(&m_leftCols, this));

    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c, int, int size) {
        for (QTableView* v : {m_frozenTop, m_frozenLeft, m_frozenCorner})
            if (v) v->setColumnWidth(c, size);
        if (c < m_fixedCols) updateFrozenGeometry();
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int r, int, int size) {
        for (QTableView* v : {m_frozenTop, m_frozenLeft, m_frozenCorner})
            if (v) v->setRowHeight(r, size);
        if (r < m_fixedRows) updateFrozenGeometry();
    });
    for (QScrollBar* sb : {horizontalScrollBar(), verticalScrollBar()}) {
        connect(sb, &QScrollBar::valueChanged, this, &FlexGrid::syncFrozenScroll);
        connect(sb, &QScrollBar::rangeChanged, this, &FlexGrid::syncFrozenScroll);
    }

    setRows(2);
    setCols(2);
    setFixedRows(1);
    setFixedCols(1);
}

FlexGrid::~FlexGrid() {
    // The frozen views share this grid's model and selection; let them go first.
    delete m_frozenCorner;
    delete m_frozenLeft;
    delete m_frozenTop;
    // The cells read this grid's rows; they go while those still exist.
    clearContents();
}

// ---- size ----

int FlexGrid::Rows() const { return rowCount(); }
int FlexGrid::Cols() const { return columnCount(); }
int FlexGrid::FixedRows() const { return m_fixedRows; }
int FlexGrid::FixedCols() const { return m_fixedCols; }

void FlexGrid::setRows(int n) {
    n = std::max(n, 0);
    const int old = rowCount();
    if (n == old) return;
    if (n < old - 1) cutRowsByReset(n);
    else setRowCount(n);
    m_rows.resize(static_cast<std::size_t>(n));
    m_rowTwips.resize(static_cast<std::size_t>(n), -1);
    if (m_fixedRows > n) m_fixedRows = n;
    if (n > old) {
        addHeadings(Qt::Vertical, old, n);
        addCells(old, n, 0, columnCount());
    } else {
        for (auto it = m_mergeRows.begin(); it != m_mergeRows.end();)
            it = *it >= n ? m_mergeRows.erase(it) : std::next(it);
        updateAllSpans();
    }
    updateFrozenViews();
}

void FlexGrid::setCols(int n) {
    n = std::max(n, 0);
    const int old = columnCount();
    if (n == old) return;
    setColumnCount(n);
    if (n < old)
        for (std::vector<CellContent>& row : m_rows)
            if (row.size() > static_cast<std::size_t>(n)) row.resize(static_cast<std::size_t>(n));
    m_colTwips.resize(static_cast<std::size_t>(n), -1);
    if (m_fixedCols > n) m_fixedCols = n;
    for (auto it = m_leftCols.begin(); it != m_leftCols.end();)
        it = *it >= n ? m_leftCols.erase(it) : std::next(it);
    if (n > old) {
        addHeadings(Qt::Horizontal, old, n);
        addCells(0, rowCount(), old, n);
    }
    updateAllSpans();
    updateFrozenViews();
}

// Qt lets go of the persistent indexes of removed rows one at a time, at a
// cost that grows with all the others, and an accessibility client holds one
// for every cell it has read: cutting a read page of 1000 rows took minutes.
// A reset lets go of them all at once; the rows that stay lend out their
// cells meanwhile. A single row (a full scan log's turn) goes directly: that
// is cheap, and keeps the operator's selection.
void FlexGrid::cutRowsByReset(int n) {
    const int cols = columnCount();
    std::vector<QTableWidgetItem*> kept;
    kept.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(cols));
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < cols; ++c) kept.push_back(takeItem(r, c));
    clearContents();
    setRowCount(n);
    auto it = kept.cbegin();
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < cols; ++c, ++it)
            if (*it) setItem(r, c, *it);
}

void FlexGrid::setFixedRows(int n) {
    n = std::clamp(n, 0, rowCount());
    const int old = m_fixedRows;
    if (n == old) return;
    m_fixedRows = n;
    restyle(std::min(old, n), std::max(old, n), 0, columnCount());
    const QModelIndex cur = currentIndex();
    if (cur.isValid() && isFixedCell(cur.row(), cur.column())) setCurrentIndex(QModelIndex());
    updateFrozenViews();
}

void FlexGrid::setFixedCols(int n) {
    n = std::clamp(n, 0, columnCount());
    const int old = m_fixedCols;
    if (n == old) return;
    m_fixedCols = n;
    restyle(0, rowCount(), std::min(old, n), std::max(old, n));
    const QModelIndex cur = currentIndex();
    if (cur.isValid() && isFixedCell(cur.row(), cur.column())) setCurrentIndex(QModelIndex());
    updateAllSpans();  // runs stop at the fixed columns' edge
    updateFrozenViews();
}

// The hidden headers' sections from..to-1, told to the views once.
void FlexGrid::addHeadings(Qt::Orientation o, int from, int to) {
    {
        const QSignalBlocker quiet(model());
        for (int i = from; i < to; ++i) {
            auto* h = new FlexHeading(this, o, i);
            if (o == Qt::Vertical) setVerticalHeaderItem(i, h);
            else setHorizontalHeaderItem(i, h);
        }
    }
    emit model()->headerDataChanged(o, from, to - 1);
}

// ---- cells ----

// Every place of the grid has its cell, made here in one go: the views hear
// of the new rows or columns once, not of every cell.
void FlexGrid::addCells(int r0, int r1, int c0, int c1) {
    if (r0 >= r1 || c0 >= c1) return;
    {
        const QSignalBlocker quiet(model());
        for (int r = r0; r < r1; ++r)
            for (int c = c0; c < c1; ++c) setItem(r, c, new FlexCell(this, r, c));
    }
    emit model()->dataChanged(model()->index(r0, c0), model()->index(r1 - 1, c1 - 1));
}

Qt::ItemFlags FlexGrid::cellFlags(int r, int c) const {
    return isFixedCell(r, c) ? Qt::ItemIsEnabled : (Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

// Cells that changed between fixed and not.
void FlexGrid::restyle(int r0, int r1, int c0, int c1) {
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c)
            if (QTableWidgetItem* it = item(r, c)) it->setFlags(cellFlags(r, c));
}

const FlexGrid::CellContent* FlexGrid::contentAt(int r, int c) const {
    if (r < 0 || c < 0 || static_cast<std::size_t>(r) >= m_rows.size()) return nullptr;
    const std::vector<CellContent>& row = m_rows[static_cast<std::size_t>(r)];
    return static_cast<std::size_t>(c) < row.size() ? &row[static_cast<std::size_t>(c)] : nullptr;
}

FlexGrid::CellContent& FlexGrid::contentFor(int r, int c) {
    std::vector<CellContent>& row = m_rows[static_cast<std::size_t>(r)];
    if (static_cast<std::size_t>(c) >= row.size()) row.resize(static_cast<std::size_t>(columnCount()));
    return row[static_cast<std::size_t>(c)];
}

void FlexGrid::cellChanged(int r, int c) {
    const QModelIndex at = model()->index(r, c);
    emit model()->dataChanged(at, at);
}

// The heading row nearest the data names a column; the first column names a row.
QString FlexGrid::headingText(Qt::Orientation o, int section) const {
    if (o == Qt::Horizontal) return m_fixedRows > 0 ? TextMatrix(m_fixedRows - 1, section) : QString();
    return m_fixedCols > 0 ? TextMatrix(section, 0) : QString();
}

QString FlexGrid::TextMatrix(int r, int c) const {
    if (!inRange(r, c)) return QString();
    const CellContent* own = contentAt(r, c);
    return own ? own->text : QString();
}

bool FlexGrid::putText(int r, int c, const QString& text) {
    if (!inRange(r, c)) return false;
    const CellContent* own = contentAt(r, c);
    if (own ? own->text == text : text.isEmpty()) return false;
    contentFor(r, c).text = text;
    return true;
}

void FlexGrid::setTextMatrix(int r, int c, const QString& text) {
    if (!putText(r, c, text)) return;
    cellChanged(r, c);
    if (rowMerges(r)) updateRowSpans(r);
}

void FlexGrid::setTextBlock(int r0, int c0, const QList<QStringList>& texts) {
    int top = -1, bottom = -1, left = -1, right = -1;  // the cells that changed
    for (int i = 0; i < texts.size(); ++i) {
        const int r = r0 + i;
        bool changed = false;
        for (int j = 0; j < texts[i].size(); ++j) {
            const int c = c0 + j;
            if (!putText(r, c, texts[i][j])) continue;
            changed = true;
            left = left < 0 ? c : std::min(left, c);
            right = std::max(right, c);
        }
        if (!changed) continue;
        if (top < 0) top = r;
        bottom = r;
        if (rowMerges(r)) updateRowSpans(r);
    }
    if (top >= 0) emit model()->dataChanged(model()->index(top, left), model()->index(bottom, right));
}

int FlexGrid::ColWidth(int c) const {
    if (c < 0 || c >= columnCount()) return 0;
    const int own = ownTwips(m_colTwips, c);
    return own >= 0 ? own : static_cast<int>(TwipsOf(columnWidth(c)));
}

void FlexGrid::setColWidth(int c, int twips) {
    if (c < 0 || c >= columnCount()) return;
    setOwnTwips(m_colTwips, c, twips);
    setColumnWidth(c, twips >= 0 ? Tw(twips) : horizontalHeader()->defaultSectionSize());
}

int FlexGrid::RowHeight(int r) const {
    if (r < 0 || r >= rowCount()) return 0;
    const int own = ownTwips(m_rowTwips, r);
    return own >= 0 ? own : static_cast<int>(TwipsOf(rowHeight(r)));
}

void FlexGrid::setRowHeight(int r, int twips) {
    if (r < 0 || r >= rowCount()) return;
    setOwnTwips(m_rowTwips, r, twips);
    QTableWidget::setRowHeight(r, twips >= 0 ? Tw(twips) : verticalHeader()->defaultSectionSize());
}

void FlexGrid::setCellBackColor(int r, int c, std::uint32_t vbColor) {
    if (!inRange(r, c)) return;
    contentFor(r, c).color = vbColor;
    cellChanged(r, c);
}

std::uint32_t FlexGrid::CellBackColor(int r, int c) const {
    if (!inRange(r, c)) return 0;
    const CellContent* own = contentAt(r, c);
    if (own && own->color) return *own->color;
    return isFixedCell(r, c) ? VbButtonFace : VbRGB(255, 255, 255);
}

void FlexGrid::setColAlignmentLeft(int c) {
    if (c < 0 || c >= columnCount() || m_leftCols.contains(c)) return;
    m_leftCols.insert(c);
    viewport()->update();
    for (QTableView* v : {m_frozenTop, m_frozenLeft, m_frozenCorner})
        if (v) v->viewport()->update();
}

void FlexGrid::Clear() {
    for (std::vector<CellContent>& row : m_rows) row.clear();
    if (rowCount() > 0 && columnCount() > 0)
        emit model()->dataChanged(model()->index(0, 0), model()->index(rowCount() - 1, columnCount() - 1));
    updateAllSpans();
}

// ---- merging ----

void FlexGrid::setMergeCells(bool on) {
    if (m_mergeCells == on) return;
    m_mergeCells = on;
    updateAllSpans();
}

void FlexGrid::setMergeRow(int r, bool on) {
    if (r < 0 || r >= rowCount()) return;
    if (on) m_mergeRows.insert(r);
    else m_mergeRows.remove(r);
    updateRowSpans(r);
}

void FlexGrid::applySpan(int r, int c, int rowSpan, int colSpan) {
    setSpan(r, c, rowSpan, colSpan);
    for (QTableView* v : {m_frozenTop, m_frozenLeft, m_frozenCorner})
        if (v) v->setSpan(r, c, rowSpan, colSpan);
}

void FlexGrid::updateRowSpans(int r) {
    QList<QPair<int, int>> runs;  // first column and length, length > 1
    if (rowMerges(r)) {
        const int cols = columnCount();
        int c = 0;
        while (c < cols) {
            const QString text = TextMatrix(r, c);
            const int limit = c < m_fixedCols ? m_fixedCols : cols;
            int e = c + 1;
            if (!text.isEmpty())
                while (e < limit && TextMatrix(r, e) == text) ++e;
            if (e - c > 1) runs.append({c, e - c});
            c = e;
        }
    }
    const QList<QPair<int, int>> old = m_spans.value(r);
    if (old == runs) return;
    for (const auto& [c, len] : old) applySpan(r, c, 1, 1);
    for (const auto& [c, len] : runs) applySpan(r, c, 1, len);
    if (runs.isEmpty()) m_spans.remove(r);
    else m_spans.insert(r, runs);
}

void FlexGrid::updateAllSpans() {
    // Row and column changes move or cut Qt's spans; start again from none.
    if (!m_spans.isEmpty()) {
        clearSpans();
        for (QTableView* v : {m_frozenTop, m_frozenLeft, m_frozenCorner})
            if (v) v->clearSpans();
        m_spans.clear();
    }
    if (!m_mergeCells) return;
    for (int r : m_mergeRows) updateRowSpans(r);
}

// The rows turn under the cells: removing and inserting a row would move the
// persistent index of every cell below it one at a time (see cutRowsByReset)
// and lay the views out again. The views hear of the turn once; the current
// cell and the selection follow their rows (see followTurn).
void FlexGrid::moveRowToEnd(int r) {
    const int rows = rowCount(), cols = columnCount();
    if (r < 0 || r >= rows - 1) return;
    m_rows.resize(static_cast<std::size_t>(rows));
    std::rotate(m_rows.begin() + r, m_rows.begin() + r + 1, m_rows.end());
    followTurn(r);
    if (cols > 0) emit model()->dataChanged(model()->index(r, 0), model()->index(rows - 1, cols - 1));

    m_rowTwips.resize(static_cast<std::size_t>(rows), -1);
    std::rotate(m_rowTwips.begin() + r, m_rowTwips.begin() + r + 1, m_rowTwips.end());
    for (int k = r; k < rows; ++k) {
        const int own = m_rowTwips[static_cast<std::size_t>(k)];
        const int px = own >= 0 ? Tw(own) : verticalHeader()->defaultSectionSize();
        if (rowHeight(k) != px) QTableWidget::setRowHeight(k, px);
    }

    QSet<int> merged;
    for (int m : std::as_const(m_mergeRows)) merged.insert(m == r ? rows - 1 : (m > r ? m - 1 : m));
    m_mergeRows = merged;
    updateAllSpans();
}

// After row r went to the end: the current cell and the selected cells are
// moved to where their rows are now. Nothing changed that the operator did not
// see coming, so nothing is signalled: a screen reader hears nothing and the
// view does not scroll. The cell a screen reader has its focus on is the
// current cell (they share one persistent index), so it stays on its scan.
void FlexGrid::followTurn(int r) {
    const int last = rowCount() - 1;
    const auto turned = [r, last](int row) { return row < r ? row : (row == r ? last : row - 1); };
    QAbstractItemModel& m = *model();
    QItemSelectionModel* sm = selectionModel();

    // The selected blocks as rows and columns, before anything moves.
    std::vector<QRect> blocks;
    for (const QItemSelectionRange& range : sm->selection())
        blocks.emplace_back(QPoint(range.left(), range.top()), QPoint(range.right(), range.bottom()));

    // The current cell's index and whatever held the place it goes to change
    // places. Only these two: Qt finds each persistent index of a table in a
    // hash that grows slow as they crowd, and a screen reader that has read
    // the whole log holds one for every cell.
    const QModelIndex current = sm->currentIndex();
    if (current.isValid() && current.row() >= r) {
        const QModelIndex to = m.index(turned(current.row()), current.column());
        PersistentIndexes::swap(m, current, to);
    }

    // A block that held row r keeps its other rows and row r at the end.
    QItemSelection after;
    for (const QRect& b : blocks) {
        const auto add = [&](int top, int bottom) {
            if (top <= bottom) after.select(m.index(top, b.left()), m.index(bottom, b.right()));
        };
        add(b.top(), std::min(b.bottom(), r - 1));
        if (b.top() <= r && r <= b.bottom()) add(last, last);
        add(std::max(b.top(), r + 1) - 1, b.bottom() - 1);
    }
    if (sm->selection() != after) {
        const QSignalBlocker quiet(sm);
        sm->select(after, QItemSelectionModel::ClearAndSelect);
    }

    // A screen reader's table keeps its cells by place; it looks them up again.
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent rekey(this, QAccessibleTableModelChangeEvent::RowsInserted);
        rekey.setFirstRow(last + 1);
        rekey.setLastRow(last);
        QAccessible::updateAccessibility(&rekey);
    }
}

int FlexGrid::WidthTwips() const { return static_cast<int>(TwipsOf(width())); }
int FlexGrid::HeightTwips() const { return static_cast<int>(TwipsOf(height())); }

// ---- fixed cells: clicks, keys, scrolling ----

void FlexGrid::fixedCellPressed(const QModelIndex& index) {
    m_fixedPress = index;
    if (focusPolicy() & Qt::ClickFocus) setFocus(Qt::MouseFocusReason);
}

void FlexGrid::fixedCellReleased(const QModelIndex& index) {
    const QPersistentModelIndex pressed = m_fixedPress;
    m_fixedPress = QPersistentModelIndex();
    // Reported like any click, without making the cell current.
    if (pressed.isValid() && index == pressed) emit clicked(index);
}

void FlexGrid::fixedCellDoubleClicked(const QModelIndex& index) {
    m_fixedPress = index;
    if (index.isValid()) emit doubleClicked(index);
}

void FlexGrid::mousePressEvent(QMouseEvent* e) {
    const QModelIndex index = indexAt(e->position().toPoint());
    if (index.isValid() && isFixedCell(index.row(), index.column())) {
        fixedCellPressed(index);
        e->accept();
        return;
    }
    m_fixedPress = QPersistentModelIndex();
    QTableWidget::mousePressEvent(e);
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* e) {
    if (m_fixedPress.isValid()) {
        fixedCellReleased(indexAt(e->position().toPoint()));
        e->accept();
        return;
    }
    QTableWidget::mouseReleaseEvent(e);
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    const QModelIndex index = indexAt(e->position().toPoint());
    if (index.isValid() && isFixedCell(index.row(), index.column())) {
        fixedCellDoubleClicked(index);
        e->accept();
        return;
    }
    QTableWidget::mouseDoubleClickEvent(e);
}

void FlexGrid::mouseMoveEvent(QMouseEvent* e) {
    if (m_fixedPress.isValid()) {
        e->accept();
        return;
    }
    QTableWidget::mouseMoveEvent(e);
}

QModelIndex FlexGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex next = QTableWidget::moveCursor(action, modifiers);
    if (!next.isValid() || !isFixedCell(next.row(), next.column())) return next;
    const int r = std::max(next.row(), m_fixedRows);
    const int c = std::max(next.column(), m_fixedCols);
    if (r >= rowCount() || c >= columnCount()) return currentIndex();
    return model()->index(r, c);
}

void FlexGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QTableWidget::scrollTo(index, hint);
    if (!index.isValid() || isFixedCell(index.row(), index.column())) return;
    // Keep the cell clear of the frozen rows and columns.
    const QRect rect = visualRect(index);
    const int top = m_frozenTop ? m_frozenTop->height() : 0;
    const int left = m_frozenLeft ? m_frozenLeft->width() : 0;
    if (rect.top() < top) verticalScrollBar()->setValue(verticalScrollBar()->value() - (top - rect.top()));
    if (rect.left() < left)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (left - rect.left()));
}

// Only the grid that has the keyboard focus tells a screen reader where its
// current cell went: another grid's current cell is not where the operator is.
void FlexGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (hasFocus()) QTableWidget::currentChanged(current, previous);
    else QAbstractItemView::currentChanged(current, previous);
}

// ---- frozen views ----

QTableView* FlexGrid::makeFrozenView() {
    auto* v = new FlexFrozenView(this);
    v->setModel(model());
    QItemSelectionModel* own = v->selectionModel();
    v->setSelectionModel(selectionModel());
    delete own;
    v->setItemDelegate(new FlexDelegate(&m_leftCols, v));
    v->horizontalHeader()->hide();
    v->verticalHeader()->hide();
    v->horizontalHeader()->setMinimumSectionSize(0);
    v->verticalHeader()->setMinimumSectionSize(0);
    v->horizontalHeader()->setDefaultSectionSize(horizontalHeader()->defaultSectionSize());
    v->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    v->setFocusPolicy(Qt::NoFocus);
    v->setFrameShape(QFrame::NoFrame);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setShowGrid(showGrid());
    v->setGridStyle(gridStyle());
    v->setWordWrap(false);
    v->setTextElideMode(Qt::ElideNone);
    for (int c = 0; c < columnCount(); ++c)
        if (ownTwips(m_colTwips, c) >= 0) v->setColumnWidth(c, columnWidth(c));
    for (int r = 0; r < rowCount(); ++r)
        if (ownTwips(m_rowTwips, r) >= 0) v->setRowHeight(r, rowHeight(r));
    for (auto it = m_spans.cbegin(); it != m_spans.cend(); ++it)
        for (const auto& [c, len] : it.value()) v->setSpan(it.key(), c, 1, len);
    connect(v->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &FlexGrid::syncFrozenScroll);
    connect(v->verticalScrollBar(), &QScrollBar::rangeChanged, this, &FlexGrid::syncFrozenScroll);
    v->show();
    return v;
}

void FlexGrid::updateFrozenViews() {
    const auto keep = [this](QTableView*& v, bool wanted) {
        if (wanted && !v) v = makeFrozenView();
        if (!wanted && v) {
            delete v;
            v = nullptr;
        }
    };
    keep(m_frozenTop, m_fixedRows > 0);
    keep(m_frozenLeft, m_fixedCols > 0);
    keep(m_frozenCorner, m_fixedRows > 0 && m_fixedCols > 0);
    if (m_frozenCorner) m_frozenCorner->raise();
    updateFrozenGeometry();
    syncFrozenScroll();
}

int FlexGrid::fixedRowsHeightPx() const {
    int h = 0;
    for (int r = 0; r < m_fixedRows; ++r) h += rowHeight(r);
    return h;
}

int FlexGrid::fixedColsWidthPx() const {
    int w = 0;
    for (int c = 0; c < m_fixedCols; ++c) w += columnWidth(c);
    return w;
}

void FlexGrid::updateFrozenGeometry() {
    if (!m_frozenTop && !m_frozenLeft) return;
    const QRect vp = viewport()->geometry();
    const int h = std::min(fixedRowsHeightPx(), vp.height());
    const int w = std::min(fixedColsWidthPx(), vp.width());
    if (m_frozenTop) m_frozenTop->setGeometry(vp.x(), vp.y(), vp.width(), h);
    if (m_frozenLeft) m_frozenLeft->setGeometry(vp.x(), vp.y(), w, vp.height());
    if (m_frozenCorner) m_frozenCorner->setGeometry(vp.x(), vp.y(), w, h);
}

void FlexGrid::syncFrozenScroll() {
    if (m_frozenTop) {
        m_frozenTop->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
        m_frozenTop->verticalScrollBar()->setValue(0);
    }
    if (m_frozenLeft) {
        m_frozenLeft->horizontalScrollBar()->setValue(0);
        m_frozenLeft->verticalScrollBar()->setValue(verticalScrollBar()->value());
    }
}

void FlexGrid::resizeEvent(QResizeEvent* e) {
    QTableWidget::resizeEvent(e);
    updateFrozenGeometry();
}

void FlexGrid::updateGeometries() {
    QTableWidget::updateGeometries();
    // Cell sizes are made to fill the grid's outer size; the frame takes a
    // pixel or two of that. No scroll bar for so little.
    constexpr int kSlack = 4;
    auto policyFor = [](int content, int room) {
        return content > room && content - room <= kSlack ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    };
    const Qt::ScrollBarPolicy h = policyFor(horizontalHeader()->length(), viewport()->width());
    const Qt::ScrollBarPolicy v = policyFor(verticalHeader()->length(), viewport()->height());
    if (h != horizontalScrollBarPolicy()) setHorizontalScrollBarPolicy(h);
    if (v != verticalScrollBarPolicy()) setVerticalScrollBarPolicy(v);
    updateFrozenGeometry();
}
