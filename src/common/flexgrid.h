#pragma once
// A grid in the program's own row/column numbering: fixed (heading) rows and
// columns come first and are ordinary cells, drawn in the button-face colour,
// never selected, edited or made current, and kept in view while the other
// cells scroll. Screen readers get the last heading row's texts as column
// headers and the first column's as row headers. Sizes are in twips. Tab
// leaves the grid for the next control; the arrow keys move between cells.
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>
#include <QTableWidget>
#include <cstdint>
#include <optional>
#include <vector>

class QTableView;

class FlexGrid : public QTableWidget {
    Q_OBJECT
public:
    // 2 rows, 2 columns, 1 fixed row and 1 fixed column to start with.
    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    int Rows() const;
    void setRows(int n);
    int Cols() const;
    void setCols(int n);
    int FixedRows() const;
    void setFixedRows(int n);  // at most Rows()
    int FixedCols() const;
    void setFixedCols(int n);  // at most Cols()

    // Out-of-range cells read as an empty text and ignore writes.
    QString TextMatrix(int r, int c) const;
    void setTextMatrix(int r, int c, const QString& text);
    // As setTextMatrix for every texts[i][j] at (r0 + i, c0 + j), with the
    // views told once for the whole block: a page of 22 000 cells.
    void setTextBlock(int r0, int c0, const QList<QStringList>& texts);

    // Twips. setRowHeight hides QTableView's pixel version of the same name;
    // use rowHeight/columnWidth for pixels.
    int ColWidth(int c) const;            // twips
    void setColWidth(int c, int twips);   // a negative width restores the default
    int RowHeight(int r) const;           // twips
    void setRowHeight(int r, int twips);  // a negative height restores the default

    // Colours with red in the lowest byte; VbButtonFace is allowed. A cell
    // without a colour of its own reads as VbButtonFace when fixed and as
    // white otherwise. A cell's own colour shows also while it is selected,
    // and is told to screen readers (VbColorText).
    void setCellBackColor(int r, int c, std::uint32_t vbColor);
    std::uint32_t CellBackColor(int r, int c) const;

    // Texts of column c left-aligned; otherwise numbers are right-aligned
    // and other texts left-aligned.
    void setColAlignmentLeft(int c);

    // Empties every cell's text and colour; the size stays.
    void Clear();

    // With merging on, each row marked for merging shows runs of equal,
    // non-empty neighbouring texts as one cell. Runs do not cross from the
    // fixed columns into the others.
    void setMergeCells(bool on);
    void setMergeRow(int r, bool on);

    // Moves row r to the end; the rows after it move up by one. The current
    // cell and the selected cells move with their rows, a screen reader's
    // focus with the current cell, and nobody is told: the view stays and a
    // screen reader is silent.
    void moveRowToEnd(int r);

    // The grid's outer size in twips.
    int WidthTwips() const;
    int HeightTwips() const;

    bool isFixedCell(int r, int c) const { return r < m_fixedRows || c < m_fixedCols; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class FlexFrozenView;
    friend class FlexHeading;
    friend class FlexCell;

    // What a cell shows; a row of them per grid row, in the grid's order.
    struct CellContent {
        QString text;
        std::optional<std::uint32_t> color;
    };

    // What a column's or a row's heading cells show (see FlexHeading).
    QString headingText(Qt::Orientation o, int section) const;
    void cutRowsByReset(int n);

    void addHeadings(Qt::Orientation o, int from, int to);
    void addCells(int r0, int r1, int c0, int c1);
    Qt::ItemFlags cellFlags(int r, int c) const;  // fixed cells are never selected
    void restyle(int r0, int r1, int c0, int c1);
    const CellContent* contentAt(int r, int c) const;  // nullptr: never written
    CellContent& contentFor(int r, int c);
    bool putText(int r, int c, const QString& text);  // false: out of range or unchanged
    void cellChanged(int r, int c);
    void followTurn(int r);
    void updateRowSpans(int r);
    void updateAllSpans();
    void applySpan(int r, int c, int rowSpan, int colSpan);
    bool inRange(int r, int c) const { return r >= 0 && c >= 0 && r < rowCount() && c < columnCount(); }
    bool rowMerges(int r) const { return m_mergeCells && m_mergeRows.contains(r); }

    // Views over the same model that keep the fixed cells in place.
    void updateFrozenViews();
    void updateFrozenGeometry();
    void syncFrozenScroll();
    QTableView* makeFrozenView();
    int fixedRowsHeightPx() const;
    int fixedColsWidthPx() const;
    void fixedCellPressed(const QModelIndex& index);
    void fixedCellReleased(const QModelIndex& index);
    void fixedCellDoubleClicked(const QModelIndex& index);

    int m_fixedRows = 0;
    int m_fixedCols = 0;
    bool m_mergeCells = false;
    QSet<int> m_mergeRows;
    QSet<int> m_leftCols;
    std::vector<std::vector<CellContent>> m_rows;
    QHash<int, QList<QPair<int, int>>> m_spans;  // per row: merged runs (first column, length)
    std::vector<int> m_colTwips;  // -1: default width
    std::vector<int> m_rowTwips;  // -1: default height
    QPersistentModelIndex m_fixedPress;
    QTableView* m_frozenTop = nullptr;
    QTableView* m_frozenLeft = nullptr;
    QTableView* m_frozenCorner = nullptr;
};
