// The bus search inside the Connect window.
#include <QCheckBox>

#include "app/form1.h"
#include "app/forms.h"
#include "common/flexgrid.h"
#include "common/tables.h"
#include "common/vbcombo.h"
#include "instrument_link/connect_window.h"
#include "support/link_helpers.h"

namespace {

using Strings = std::vector<std::string>;
// The search sends these three commands to each resource in this order. The reply to rout:state?
// decides whether the other two follow.
const Strings kSearchCommands{"rout:state?", "cal:sec:serial?", "*IDN?"};

Connect& LoadConnect() { return forms::get<Connect>(); }

TEST_F(LinkTest, ListsTwoInstrumentsInSearchOrderWithTheirCardSizes) {
    Connect& c = LoadConnect();
    // Without InstallInstruments, two instruments answer: a 20-channel card and a 10-channel card.
    ASSERT_EQ(DeviceCount, 2);
    EXPECT_EQ(SessionIndex[0], 0);
    EXPECT_EQ(SessionIndex[1], 1);
    EXPECT_EQ(ChannelCount[0], 20);
    EXPECT_EQ(ChannelCount[1], 10);
    EXPECT_EQ(SerialNo[0], QStringLiteral("TB240001"));
    EXPECT_EQ(SerialNo[1], QStringLiteral("TB240002"));
    EXPECT_EQ(ModelName[0], QStringLiteral("SB-2010"));
    EXPECT_EQ(c.MSFlexGrid1->Rows(), 3);
    EXPECT_EQ(c.MSFlexGrid1->TextMatrix(1, 1), QStringLiteral("SB-2010"));
    EXPECT_EQ(c.MSFlexGrid1->TextMatrix(2, 2), QStringLiteral("TB240002"));
    for (auto* in : instruments) {
        EXPECT_EQ(in->commands(), kSearchCommands);
        // 12, 16 and 6 bytes: each command with one line feed.
        EXPECT_EQ(in->received(), "rout:state?\ncal:sec:serial?\n*IDN?\n");
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LinkTest, AResourceWithoutACardIsSkippedButKeepsItsSession) {
    InstallInstruments({0, 10});
    LoadConnect();
    ASSERT_EQ(DeviceCount, 1);
    EXPECT_EQ(SessionIndex[0], 1);
    EXPECT_EQ(ChannelCount[0], 10);
    EXPECT_EQ(SerialNo[0], QStringLiteral("TB240002"));
    // A rout:state? reply reporting no card ends the search for this resource before the serial
    // query.
    EXPECT_EQ(instruments[0]->commands(), Strings{"rout:state?"});
    // Its session is still open.
    const unsigned char idn[] = "*IDN?\n";
    ViUInt32 written = 0;
    // A six-byte viWrite returning VI_SUCCESS through the skipped resource's session shows that
    // session stayed open.
    EXPECT_EQ(viWrite(InstrSession[0], idn, 6, &written), VI_SUCCESS);
}

TEST_F(LinkTest, AnUnansweringResourceCostsOneTimeoutAndIsNotListed) {
    InstallInstruments({20, 10});
    instruments[0]->faults().silent = true;
    const std::int64_t start = clock.nowMs();
    LoadConnect();
    // The clock advances by exactly one 5000 ms timeout, so the silent resource's first query is
    // the only one it is sent.
    EXPECT_EQ(clock.nowMs() - start, 5000);
    ASSERT_EQ(DeviceCount, 1);
    EXPECT_EQ(SessionIndex[0], 1);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LinkTest, AnEmptyIdentificationDropsTheInstrumentAfterItsSerialWasRead) {
    InstallInstruments({20, 10});
    instruments[0]->faults().emptyIdn = true;
    Connect& c = LoadConnect();
    // All three commands went out and the serial was read, yet the empty *IDN? reply alone removes
    // the instrument from the list.
    EXPECT_EQ(instruments[0]->commands(), kSearchCommands);
    ASSERT_EQ(DeviceCount, 1);
    EXPECT_EQ(SessionIndex[0], 1);
    EXPECT_EQ(ChannelCount[0], 10);
    EXPECT_EQ(SerialNo[0], QStringLiteral("TB240002"));
    EXPECT_EQ(c.MSFlexGrid1->Rows(), 2);
}

TEST_F(LinkTest, FiveQualifyingInstrumentsListTheFirstFour) {
    InstallInstruments({10, 20, 10, 20, 10});
    Connect& c = LoadConnect();
    // The list holds at most four devices. The fifth qualifying instrument is still queried in
    // full but not listed.
    EXPECT_EQ(DeviceCount, 4);
    EXPECT_EQ(c.MSFlexGrid1->Rows(), 5);
    // The fifth was asked everything all the same.
    EXPECT_EQ(instruments[4]->commands(), kSearchCommands);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(SessionIndex[p], p);
        EXPECT_EQ(SerialNo[p], QString::fromStdString(instruments[p]->serial()));
        EXPECT_FALSE(c.Check1[p]->isHidden()) << p;
    }
    EXPECT_TRUE(c.Check1[4]->isHidden());
}

TEST_F(LinkTest, MoreResourcesThanTheSessionTableHoldsDoNotCrashTheSearch) {
    // 23 qualifying instruments: ordinals 0 to 20 fit the session table.
    InstallInstruments(std::vector<int>(23, 10));
    Connect& c = LoadConnect();
    EXPECT_EQ(DeviceCount, 4);
    EXPECT_EQ(c.MSFlexGrid1->Rows(), 5);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(SerialNo[p], QString::fromStdString(instruments[p]->serial()));
    // Ordinal 20 is the last that fits and is queried in full. Ordinals 21 and 22 are never
    // written to.
    EXPECT_EQ(instruments[20]->commands(), kSearchCommands);
    EXPECT_TRUE(instruments[21]->received().empty());
    EXPECT_TRUE(instruments[22]->received().empty());
    // A second Find closes everything of the first and searches again.
    c.Command1_Click();
    EXPECT_EQ(DeviceCount, 4);
}

TEST_F(LinkTest, NothingFoundLeavesTheHeaderRowAloneAndClosesTheResourceManager) {
    InstallInstruments({});
    Connect& c = LoadConnect();
    EXPECT_EQ(DeviceCount, 0);
    EXPECT_EQ(c.MSFlexGrid1->Rows(), 1);
    for (QCheckBox* box : c.Check1) EXPECT_TRUE(box->isHidden());
    ViFindList list = 0;
    ViUInt32 count = 0;
    char desc[VI_FIND_BUFLEN];
    // A new find through DefaultRM fails with VI_ERROR_INV_OBJECT, showing that the empty search
    // closed the resource manager session.
    EXPECT_EQ(viFindRsrc(DefaultRM, "?*INSTR", &list, &count, desc), VI_ERROR_INV_OBJECT);
    EXPECT_TRUE(messages.isEmpty());
}

// Replies the simulator never gives, through a scripted bus.
struct ReplyCase {
    const char* name;
    const char* state;   // reply to "rout:state?"; nullptr: none
    const char* serial;  // reply to "cal:sec:serial?"
    const char* idn;     // reply to "*IDN?"
    int channels;        // 0: not listed
    const char* serialNo;
    const char* model;
};

class SearchReplyTest : public LinkTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(SearchReplyTest, ReadsTheCardSerialAndModel) {
    const ReplyCase& tc = GetParam();
    // One resource with a fixed reply per command. It is installed in place of the simulator.
    ScriptedInstrument in{"USB0::0x1::0x2::X::INSTR", {}};
    if (tc.state) in.replies["rout:state?"] = tc.state;
    in.replies["cal:sec:serial?"] = tc.serial;
    in.replies["*IDN?"] = tc.idn;
    InstallScripted({in});
    LoadConnect();
    if (tc.channels == 0) {
        EXPECT_EQ(DeviceCount, 0);
        return;
    }
    ASSERT_EQ(DeviceCount, 1);
    EXPECT_EQ(ChannelCount[0], tc.channels);
    EXPECT_EQ(SerialNo[0], QString::fromLatin1(tc.serialNo));
    EXPECT_EQ(ModelName[0], QString::fromLatin1(tc.model));
}

// The rout:state? number sets the card size: 1 and 3 give 10 channels, and 2 gives 20 even with a
// leading blank. Zero, a fraction or a non-number lists nothing. The serial keeps everything
// before the final line feed, a carriage return and blanks included. The model is the second
// comma-separated field of *IDN?, and it is empty when the reply has no comma.
INSTANTIATE_TEST_SUITE_P(
    Replies, SearchReplyTest,
    ::testing::Values(
        ReplyCase{"one", "1\n", "S1\n", "M,X1,S1,1.0\n", 10, "S1", "X1"},
        ReplyCase{"three", "3\n", "S1\n", "M,X1,S1,1.0\n", 10, "S1", "X1"},
        ReplyCase{"two", "2\n", "S1\n", "M,X1,S1,1.0\n", 20, "S1", "X1"},
        ReplyCase{"blankBeforeTwo", " 2\n", "S1\n", "M,X1,S1,1.0\n", 20, "S1", "X1"},
        ReplyCase{"fraction", "1.5\n", "S1\n", "M,X1,S1,1.0\n", 0, "", ""},
        ReplyCase{"zero", "0\n", "S1\n", "M,X1,S1,1.0\n", 0, "", ""},
        ReplyCase{"noNumber", "x1\n", "S1\n", "M,X1,S1,1.0\n", 0, "", ""},
        ReplyCase{"noAnswer", nullptr, "S1\n", "M,X1,S1,1.0\n", 0, "", ""},
        ReplyCase{"serialKeepsCrAndBlank", "1\n", "AB 12\r\n", "M,X1,S1,1.0\n", 10, "AB 12\r", "X1"},
        ReplyCase{"emptySerial", "1\n", "", "M,X1,S1,1.0\n", 10, "", "X1"},
        ReplyCase{"emptyIdn", "1\n", "S1\n", "", 0, "", ""},
        ReplyCase{"emptyModel", "1\n", "S1\n", "M,,S1,1.0\n", 10, "S1", ""},
        ReplyCase{"oneComma", "1\n", "S1\n", "M,X1\n", 10, "S1", "X1"},
        ReplyCase{"noComma", "1\n", "S1\n", "MX1\n", 10, "S1", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTest, RowsOfDevicesConnectedBeforeComeUpTickedDuplicatesIncluded) {
    const std::map<std::string, std::string> dup{
        {"rout:state?", "1\n"}, {"cal:sec:serial?", "DUP1\n"}, {"*IDN?", "M,X1,DUP1,1\n"}};
    const std::map<std::string, std::string> other{
        {"rout:state?", "2\n"}, {"cal:sec:serial?", "OTHER\n"}, {"*IDN?", "M,X2,OTHER,1\n"}};
    InstallScripted({{"USB0::1::A::INSTR", dup}, {"USB0::1::B::INSTR", other}, {"GPIB0::9::INSTR", dup}});
    // With DUP1 already in the main list, every row with that serial comes up ticked. Both
    // resources answering DUP1 are ticked, and the OTHER row is not.
    F().Combo1->AddItem(QStringLiteral("DUP1"));
    Connect& c = LoadConnect();
    ASSERT_EQ(DeviceCount, 3);
    EXPECT_TRUE(c.Check1[0]->isChecked());
    EXPECT_FALSE(c.Check1[1]->isChecked());
    EXPECT_TRUE(c.Check1[2]->isChecked());
}

}  // namespace
