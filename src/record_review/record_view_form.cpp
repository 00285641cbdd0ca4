/*
 * Lists the record files of the db folder and shows one chosen record in the grid, a page of up to
 * kPageRows rows at a time. Open resets the paging to the first page and calls LoadRecordPage;
 * Previous and Next move PageFirst and PageLast by one page and call it again with CurrentDbPath.
 * Each of them first saves the paging with SavedPaging and puts it back with RestorePaging when
 * the load fails, so the fields and buttons keep matching the page on screen. Delete acts on the
 * selected list entry, and CSV on the grid page as shown.
 */
#include "record_review/record_view_form.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/dialogs.h"
#include "common/flexgrid.h"
#include "common/scan_headings.h"
#include "common/msgbox.h"
#include "common/numtext.h"
#include "common/program_env.h"
#include "common/twips.h"
#include "common/window_registry.h"
#include "platform/recorddb/recorddb.h"
#include "record_review/record_access.h"
#include "record_review/record_csv.h"
#include "scan_run/record_database.h"

namespace {

// The most rows one page holds. The paging arithmetic in LoadRecordPage, prev_DB_Click and
// next_DB_Click steps by this amount.
constexpr int kPageRows = 1000;

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, double left, double top,
                        double width, double height) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(caption);
    // Keeps the button from becoming the default button when it takes the focus.
    b->setAutoDefault(false);
    Place(b, left, top, width, height);
    return b;
}

// Moving to an entry by key selects it, also when the move stays on the
// current entry (the only one, or Home on the first): the entry a screen
// reader announced is the one "Open" takes.
class RecordList final : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        QListWidget::keyPressEvent(e);
        // Any modifier other than the keypad one, such as Shift or Ctrl, leaves the list's own
        // selection handling as it is.
        if (e->modifiers() & ~Qt::KeypadModifier) return;
        switch (e->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Only an unselected current entry is changed. ClearAndSelect makes it the single
            // selected entry.
            if (QListWidgetItem* it = currentItem(); it && !it->isSelected())
                setCurrentItem(it, QItemSelectionModel::ClearAndSelect);
            break;
        default:
            break;
        }
    }
};

}  // namespace

Record_View_Form::Record_View_Form() {
    setWindowTitle(QStringLiteral("Record View"));
    setFixedSize(Tw(10965), Tw(8175));

    List1 = new RecordList(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setAccessibleName(QStringLiteral("Record files"));
    List1->setSortingEnabled(false);
    Place(List1, 120, 120, 8535, 2205);

    Command1 = MakeButton(this, "Command1", QStringLiteral("Fresh"), 8760, 120, 2055, 375);
    Command2 = MakeButton(this, "Command2", QStringLiteral("Open"), 8760, 600, 2055, 375);
    Command3 = MakeButton(this, "Command3", QStringLiteral("Deleted"), 8760, 1080, 2055, 375);
    Command5 = MakeButton(this, "Command5", QStringLiteral("CSV"), 8760, 1560, 2055, 375);
    Command4 = MakeButton(this, "Command4", QStringLiteral("Exit"), 8760, 2040, 2055, 375);

    MSFlexGrid1 = new FlexGrid(this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setAccessibleName(QStringLiteral("Record page"));
    Place(MSFlexGrid1, 120, 2520, 10695, 5175);

    prev_DB = MakeButton(this, "prev_DB", QStringLiteral("Previous"), 2400, 7800, 2895, 375);
    next_DB = MakeButton(this, "next_DB", QStringLiteral("Next"), 5400, 7800, 2415, 375);
    prev_DB->setEnabled(false);
    next_DB->setEnabled(false);

    // Tab goes from the list to the grid, then Fresh, Open, Deleted, Exit, CSV, Previous and Next.
    // Exit comes before CSV even though CSV is placed above it.
    setTabOrder(List1, MSFlexGrid1);
    setTabOrder(MSFlexGrid1, Command1);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Command3);
    setTabOrder(Command3, Command4);
    setTabOrder(Command4, Command5);
    setTabOrder(Command5, prev_DB);
    setTabOrder(prev_DB, next_DB);

    connect(Command1, &QPushButton::clicked, this, &Record_View_Form::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Record_View_Form::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Record_View_Form::Command3_Click);
    connect(Command5, &QPushButton::clicked, this, &Record_View_Form::Command5_Click);
    connect(Command4, &QPushButton::clicked, this, &Record_View_Form::Command4_Click);
    connect(prev_DB, &QPushButton::clicked, this, &Record_View_Form::prev_DB_Click);
    connect(next_DB, &QPushButton::clicked, this, &Record_View_Form::next_DB_Click);
}

void Record_View_Form::Form_Load() {
    SetScanRowHeadings(*MSFlexGrid1, 20);
    FillList();
}

QString Record_View_Form::SelectedEntry() const {
    const QListWidgetItem* it = List1->currentItem();
    // An entry that is current but not selected counts as no selection. Open and Deleted therefore
    // act only on an entry the operator has selected.
    return it && it->isSelected() ? it->text() : QString();
}

void Record_View_Form::FillList() {
    List1->clear();
    List1->addItems(review::ListRecordFiles());
}

void Record_View_Form::Command1_Click() { FillList(); }

void Record_View_Form::Command2_Click() {
    const QString entry = SelectedEntry();
    // Entries without "mdb" in their text are refused here, and so is the empty text returned when
    // nothing is selected.
    if (!entry.contains(QStringLiteral("mdb"))) {
        MsgBox(QStringLiteral("Please select a Record."));
        return;
    }
    const QString path = ProgramFolder() + QStringLiteral("/db/") + entry;
    // PageFirst 1 and PageLast -1 ask LoadRecordPage for the first page of a newly opened record.
    // The saved paging brings back the previous record's page if this one cannot be read.
    const Paging before = SavedPaging();
    PageFirst = 1;
    PageLast = -1;
    if (LoadRecordPage(path))
        CurrentDbPath = path;
    else
        RestorePaging(before);
    // The list is refilled whether or not the open succeeded.
    FillList();
}

Record_View_Form::Paging Record_View_Form::SavedPaging() const {
    return {PageFirst, PageLast, RecordTotal, prev_DB->isEnabled(), next_DB->isEnabled()};
}

void Record_View_Form::RestorePaging(const Paging& p) {
    PageFirst = p.first;
    PageLast = p.last;
    RecordTotal = p.total;
    prev_DB->setEnabled(p.prevOn);
    next_DB->setEnabled(p.nextOn);
}

bool Record_View_Form::LoadRecordPage(const QString& path) {
    // Everything is read before the screen changes, so a record that cannot
    // be read leaves the page on screen as it was.
    std::unique_ptr<recorddb::Database> db;
    long long total = 0;
    // These are locals, not the fields, because the fields are written only after every read has
    // succeeded.
    double first = PageFirst, last = PageLast;
    std::vector<std::optional<review::RecordRow>> rows;
    try {
        // A folder of that name exists; the engine calls it not a file, as
        // it does for the run and the Record Draw window.
        if (!QFileInfo::exists(path))
            throw recorddb::Error(RecordFileArg(path) + ": the file does not exist any more");
        db = review::OpenRecord(path);
        total = review::NumberRecord(*db, path);
        if (total > 0) {
            // A record of 250 rows gives last 250. A record of 5000 rows just opened (last -1)
            // gives last 1000. Otherwise last is the PageLast that a paging button set.
            if (total <= kPageRows)
                last = static_cast<double>(total);
            else if (last == -1)
                last = kPageRows;
            rows = review::RowsByNum(*db, path, static_cast<long long>(first), static_cast<long long>(last));
        }
        review::CloseQuietly(db);
    } catch (const recorddb::Error& e) {
        review::CloseQuietly(db);
        MsgBox(RecordFailureText(path, e, QStringLiteral("cannot be shown as a record; it was left unchanged.")));
        return false;
    }

    FlexGrid* g = MSFlexGrid1;
    // Data starts at row 2. Cutting the grid to its first two rows drops the old page before the
    // new row count is set.
    g->setRows(2);
    // An empty record leaves only those two rows and turns paging off, yet still counts as
    // success. RecordTotal and the page fields keep their values.
    if (total == 0) {
        prev_DB->setEnabled(false);
        next_DB->setEnabled(false);
        MsgBox(QStringLiteral("The Record is NULL"));
        return true;
    }
    RecordTotal = static_cast<double>(total);
    if (total <= kPageRows) {
        PageLast = last;
        prev_DB->setEnabled(false);
        next_DB->setEnabled(false);
    } else if (PageLast == -1) {
        PageLast = last;
        next_DB->setEnabled(true);
        prev_DB->setEnabled(false);
    }
    // Two rows sit above the data. For example, 250 records give 252 grid rows, and the page 1001
    // to 2000 gives 2000 - 1001 + 3 = 1002.
    const double gridRows = total <= kPageRows ? RecordTotal + 2 : PageLast - PageFirst + 3;
    // Drawing is held off while up to 1000 rows are filled in one block.
    g->setUpdatesEnabled(false);
    g->setRows(std::max(2, static_cast<int>(gridRows)));
    QList<QStringList> texts;
    texts.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& row : rows) {
        QStringList& line = texts.emplace_back();
        if (!row) continue;  // no row holds this NUM: the grid row stays empty
        line.reserve(22);
        for (const auto& v : *row) line << (v ? QString::fromStdString(*v) : QString());
    }
    g->setTextBlock(2, 0, texts);
    g->setUpdatesEnabled(true);
    return true;
}

void Record_View_Form::prev_DB_Click() {
    const Paging before = SavedPaging();
    // The new page ends just before the current one starts. From 2001–3000, PageLast becomes 2000
    // and PageFirst 1001. From 1001–2000, PageFirst becomes 1 and Previous is turned off.
    PageLast = PageFirst - 1;
    // Next stays on unless the new page already ends at the last record.
    next_DB->setEnabled(PageLast != RecordTotal);
    if (PageFirst - kPageRows == 1) {
        PageFirst = 1;
        prev_DB->setEnabled(false);
    } else {
        PageFirst = PageFirst - kPageRows;
        prev_DB->setEnabled(true);
    }
    if (!LoadRecordPage(CurrentDbPath)) RestorePaging(before);
}

void Record_View_Form::next_DB_Click() {
    const Paging before = SavedPaging();
    // With RecordTotal 2500, the page after 1–1000 is 1001–2000 and Next stays on. From there,
    // 3000 is not below 2500, so the page becomes 2001–2500 and Next goes off.
    PageFirst = PageLast + 1;
    prev_DB->setEnabled(PageFirst != 1);
    if (PageLast + kPageRows < RecordTotal) {
        PageLast = PageLast + kPageRows;
        next_DB->setEnabled(true);
    } else {
        PageLast = RecordTotal;
        next_DB->setEnabled(false);
    }
    if (!LoadRecordPage(CurrentDbPath)) RestorePaging(before);
}

void Record_View_Form::Command3_Click() {
    const QString entry = SelectedEntry();
    // Only entries with "Record" in their text can be deleted. Anything else, including no
    // selection, is ignored without a message.
    if (!entry.contains(QStringLiteral("Record"))) return;
    const QString path = ProgramFolder() + QStringLiteral("/db/") + entry;
    // A record the running scan is writing into is refused before any confirmation is asked.
    if (review::RecordIsBeingWritten(path)) {
        MsgBox(QStringLiteral("%1 is being recorded by the run in progress and cannot be deleted.").arg(entry));
        return;
    }
    DeleteRecordFile(path);
    FillList();
}

void Record_View_Form::DeleteRecordFile(const QString& path) {
    // The confirmation names the selected entry, not the full path.
    QApplication::beep();
    const QString entry = SelectedEntry();
    const MsgResult answer = MsgBox(QStringLiteral("Will you delete the \"%1\"?").arg(entry), MsgButtons::YesNo,
                                    QString());
    if (answer != MsgResult::Yes) return;
    // errno is cleared so the message reports the error of this removal and not an older one.
    errno = 0;
    if (!recorddb::removeDatabaseFiles(RecordFileArg(path))) {
        const int e = errno;
        MsgBox(QStringLiteral("%1 could not be deleted.\n%2").arg(entry, QString::fromLocal8Bit(std::strerror(e))));
    }
}

void Record_View_Form::Command5_Click() {
    SaveFileDialogSpec spec;
    spec.defaultSuffix = QStringLiteral("csv");
    spec.filter = QStringLiteral("*.csv");
    spec.fileName = m_csvName;
    spec.confirmOverwrite = true;
    const std::optional<QString> name = AskSaveFileName(this, spec);
    // A cancelled dialog writes nothing and keeps the remembered name.
    if (!name) return;
    // The name is remembered even if the write then fails, so the next dialog offers it again.
    m_csvName = *name;
    const QString failure = review::WriteGridCsv(*MSFlexGrid1, *name);
    const int rows = MSFlexGrid1->Rows(), cols = MSFlexGrid1->Cols();
    // The grid's current cell moves to its bottom-right cell unless that cell is a fixed cell.
    if (rows > 0 && cols > 0 && !MSFlexGrid1->isFixedCell(rows - 1, cols - 1))
        MSFlexGrid1->setCurrentCell(rows - 1, cols - 1);
    // An empty failure text means the write succeeded.
    if (!failure.isEmpty()) MsgBox(QStringLiteral("The page could not be written to %1.\n%2").arg(*name, failure));
}

void Record_View_Form::Command4_Click() { forms::unload<Record_View_Form>(); }
