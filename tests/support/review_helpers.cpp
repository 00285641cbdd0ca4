/*
 * Fixture for the record review windows. It loads the main window for every test and clears the
 * save-file handler before the base teardown. Records are written into this test's db folder.
 * Select and Choose drive the list and the combos as an operator would.
 */
#include "support/review_helpers.h"

#include <QListWidget>

#include "app/forms.h"
#include "common/dialogs.h"
#include "common/vbcombo.h"
#include "record_review/record_view_draw.h"
#include "record_review/record_view_form.h"
#include "support/record_helpers.h"

void ReviewTest::SetUp() {
    ProgramTest::SetUp();
    // The main window is loaded up front, so record windows opened by tests have it in place.
    F();
}

void ReviewTest::TearDown() {
    // The save-file handler is cleared before the base teardown destroys the windows.
    SetSaveFileHandler(nullptr);
    ProgramTest::TearDown();
}

void ReviewTest::WriteChannelRecord(const QString& file, const std::vector<std::optional<std::string>>& ch1) {
    std::vector<std::vector<std::optional<std::string>>> rows;
    for (std::size_t i = 0; i < ch1.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        // Row i gets NUM "i+1", and channels 3 to 20 hold a single space; for example, the first
        // row is "1", time, ch1[0], "c2-1".
        std::vector<std::optional<std::string>> r{n, std::string("2026/01/02 03:04:05"), ch1[i], "c2-" + n};
        for (int c = 3; c <= 20; ++c) r.emplace_back(" ");
        rows.push_back(std::move(r));
    }
    WriteRecordRows(InDb(file), rows);
}

Record_View_Form& ReviewTest::View() { return forms::get<Record_View_Form>(); }
Record_View_Draw& ReviewTest::Draw() { return forms::get<Record_View_Draw>(); }

void ReviewTest::Select(const QString& entry) {
    const auto found = View().List1->findItems(entry, Qt::MatchExactly);
    // Exactly one entry must match, so an ambiguous or missing text stops the test.
    ASSERT_EQ(found.size(), 1) << entry.toStdString();
    View().List1->setCurrentItem(found.first());
}

void ReviewTest::Choose(const QString& entry, const QString& channel) {
    Record_View_Draw& d = Draw();
    const int i = d.Combo_record->findText(entry);
    ASSERT_GE(i, 0) << entry.toStdString();
    d.Combo_record->setListIndex(i);
    d.Combo_chan->setListIndex(d.Combo_chan->findText(channel));
}
