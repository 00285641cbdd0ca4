#pragma once
// The Record View window: lists the record files of the db folder, shows one
// record a page of at most 1000 rows at a time, pages, exports the page on
// screen as CSV and deletes record files.
#include <QString>

#include "common/vbform.h"

class FlexGrid;
class QListWidget;
class QPushButton;

class Record_View_Form : public VbForm {
    Q_OBJECT
public:
    Record_View_Form();
    void Form_Load() override;

    // ---- controls ----
    QListWidget* List1 = nullptr;
    QPushButton* Command1 = nullptr;  // Fresh
    QPushButton* Command2 = nullptr;  // Open
    QPushButton* Command3 = nullptr;  // Deleted
    QPushButton* Command5 = nullptr;  // CSV
    QPushButton* Command4 = nullptr;  // Exit
    FlexGrid* MSFlexGrid1 = nullptr;
    QPushButton* prev_DB = nullptr;
    QPushButton* next_DB = nullptr;

    // ---- fields ----
    double PageFirst = 0;
    double PageLast = 0;   // -1: a record was just opened, its first page is not sized yet
    double RecordTotal = 0;
    QString CurrentDbPath;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command5_Click();
    void Command4_Click();
    void prev_DB_Click();
    void next_DB_Click();

private:
    // The selected list entry's text; empty without a selection.
    QString SelectedEntry() const;
    void FillList();
    // False when the record could not be opened or read; the operator has been
    // told, and nothing on screen or in the paging fields has changed.
    bool LoadRecordPage(const QString& path);
    void DeleteRecordFile(const QString& path);

    // The paging as it stood before a page load, put back when the load fails.
    struct Paging {
        double first, last, total;
        bool prevOn, nextOn;
    };
    Paging SavedPaging() const;
    void RestorePaging(const Paging& p);

    QString m_csvName;  // the save dialog opens with the name chosen last
};
