// A record that another program holds is a good record in use: the record
// windows say so and change nothing, and show it once it is let go.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "common/flexgrid.h"
#include "record_review/record_picture.h"
#include "record_review/record_view_draw.h"
#include "record_review/record_view_form.h"
#include "support/record_helpers.h"
#include "support/review_helpers.h"

namespace {

struct HeldCase {
    const char* what;
    Hold how;
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.what; }

class HeldRecord : public ReviewTest, public ::testing::WithParamInterface<HeldCase> {
protected:
    BriefBusyWait brief;
};

TEST_P(HeldRecord, RecordViewAndRecordDrawCallItInUseAndChangeNothing) {
    const QString path = InDb("Record1.mdb");
    // Numbered out of place, so that showing it has to write.
    WriteRecordFile(path, {"5", "6", "9"});
    const QString inUse = "Record1.mdb is in use by another program; nothing was changed.";
    {
        RecordHeld held(path, GetParam().how);
        const QByteArray before = FileBytes(path);
        Select("Record1.mdb");
        View().Command2->click();
        EXPECT_EQ(messages, QStringList{inUse});
        EXPECT_EQ(View().MSFlexGrid1->Rows(), 3);  // nothing shown
        EXPECT_FALSE(View().next_DB->isEnabled());

        // Refused at the choice, or (a file that can be read meanwhile) at Draw.
        messages.clear();
        Choose("Record1.mdb");
        Draw().Command1->click();
        ASSERT_FALSE(messages.isEmpty());
        for (const QString& m : messages) EXPECT_EQ(m, inUse);
        EXPECT_TRUE(Draw().draw_pic->Drawn().empty());
        EXPECT_EQ(FileBytes(path), before);
    }
    // Let go: the same record is shown and drawn.
    messages.clear();
    Select("Record1.mdb");
    View().Command2->click();
    EXPECT_EQ(View().MSFlexGrid1->Rows(), 5);
    EXPECT_EQ(View().MSFlexGrid1->TextMatrix(4, 0), "3");
    Draw().Command1->click();
    EXPECT_EQ(Draw().draw_pic->Drawn().size(), 3u);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Holds, HeldRecord,
                         ::testing::Values(HeldCase{"WriteTransaction", Hold::Writing},
                                           HeldCase{"ExclusiveTransaction", Hold::Exclusive},
                                           HeldCase{"WalConnection", Hold::Wal}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
