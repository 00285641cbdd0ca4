#pragma once
// The record windows driven as the operator drives them, with the save and
// colour dialogs answered by the test.
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "support/program_fixture.h"

class Record_View_Form;
class Record_View_Draw;

class ReviewTest : public ProgramTest {
protected:
    void SetUp() override;
    void TearDown() override;

    QString InDb(const QString& file) const { return DbFolder() + QStringLiteral("/") + file; }
    // A record of rows NUM "1".."n" whose channel 1 holds these texts (nullopt: Null);
    // channel 2 holds "c2-" and the row number.
    void WriteChannelRecord(const QString& file, const std::vector<std::optional<std::string>>& ch1);

    // Loaded (hidden) on first use.
    Record_View_Form& View();
    Record_View_Draw& Draw();
    // Selects the list entry of this text in the Record View window.
    void Select(const QString& entry);
    // Chooses the record entry and the channel in the Record Draw window.
    void Choose(const QString& entry, const QString& channel = QStringLiteral("CH1"));
};
