/*
 * Test helpers that connect instruments through the program's own Connect window or by opening
 * VISA sessions directly, and that swap the buses for a scripted driver. RunConnect arms WhenModal
 * before clicking, because the click opens a modal window whose event loop blocks until it closes.
 * ScriptedDriver hands out one ScriptedLink per opened resource. Each link answers only the last
 * command written, and only once.
 */
#include "support/link_helpers.h"

#include <QCheckBox>
#include <QPointer>
#include <memory>

#include "app/form1.h"
#include "common/tables.h"
#include "instrument_link/connect_window.h"
#include "platform/clock/clock.h"
#include "platform/visa/driver.h"

void LinkTest::RunConnect(const std::function<void(Connect&)>& choose) {
    WhenModal([choose](QWidget* w) {
        // A QPointer, because `choose` may close and delete the window, and the check below must
        // not touch a dead object.
        QPointer<Connect> c = qobject_cast<Connect*>(w);
        if (!c) {
            ADD_FAILURE() << "the modal window is not the Connect window";
            w->hide();
            return;
        }
        choose(*c);
        if (c && c->isVisible()) c->Command2_Click();
    });
    // The modal loop starts inside this call; the lookup queued above runs from within that loop.
    F().Connected_to_Instrument_Click();
}

void LinkTest::ConnectPositions(const std::vector<int>& positions) {
    RunConnect([positions](Connect& c) {
        // Every box is unticked first, so only the listed positions end up ticked; an out-of-range
        // position indexes past Check1.
        for (QCheckBox* box : c.Check1) box->setChecked(false);
        for (int p : positions) c.Check1[p]->setChecked(true);
    });
}

void LinkTest::OpenSessions() {
    F();
    viOpenDefaultRM(&DefaultRM);
    viFindRsrc(DefaultRM, "(USB|GPIB)?*INSTR", &FindList, &FoundCount, InstrDesc);
    for (ViUInt32 i = 0; i < FoundCount; ++i) {
        // Opens the descriptor found last, then advances it with viFindNext, so session i belongs
        // to the i-th found resource.
        viOpen(DefaultRM, InstrDesc, 0, 0, &InstrSession[i]);
        viSetAttribute(InstrSession[i], VI_ATTR_TMO_VALUE, 5000);
        viFindNext(FindList, InstrDesc);
        SessionIndex[i] = static_cast<std::int16_t>(i);
        DeviceIndex[i] = static_cast<std::int16_t>(i);
        // The channel count comes from the simulated instrument at the same index, so
        // `instruments` must be in the bus's find order.
        ChannelCount[i] = static_cast<std::int16_t>(instruments[i]->cardChannels());
    }
    DeviceCount = static_cast<std::int16_t>(FoundCount);
    VisaStatus = VI_SUCCESS;
}

namespace {

class ScriptedLink final : public visa::Link {
public:
    explicit ScriptedLink(std::map<std::string, std::string> replies) : replies_(std::move(replies)) {}

    ViStatus write(const unsigned char* data, std::size_t size, std::size_t* written) override {
        std::string text(reinterpret_cast<const char*>(data), size);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        const auto it = replies_.find(text);
        // Each write replaces the pending reply; a command without an entry clears any earlier
        // reply that was never read.
        hasReply_ = it != replies_.end();
        if (hasReply_) reply_ = it->second;
        *written = size;
        return VI_SUCCESS;
    }

    ViStatus readMessage(std::string& message, ViUInt32 timeoutMs) override {
        if (!hasReply_) {
            // The timeout is slept on the platform clock, so under a virtual clock the wait
            // advances time instead of blocking.
            platform::sleepMs(timeoutMs);
            return VI_ERROR_TMO;
        }
        // The reply is consumed, so a second read without a new write times out.
        hasReply_ = false;
        message = reply_;
        return VI_SUCCESS;
    }

private:
    std::map<std::string, std::string> replies_;
    bool hasReply_ = false;
    std::string reply_;
};

class ScriptedDriver final : public visa::Driver {
public:
    explicit ScriptedDriver(std::vector<ScriptedInstrument> list) : list_(std::move(list)) {}

    std::vector<std::string> resources() override {
        std::vector<std::string> names;
        for (const auto& in : list_) names.push_back(in.resource);
        return names;
    }

    std::unique_ptr<visa::Link> open(const std::string& resource) override {
        for (const auto& in : list_)
            if (visa::sameResource(resource, in.resource)) return std::make_unique<ScriptedLink>(in.replies);
        return nullptr;
    }

private:
    std::vector<ScriptedInstrument> list_;
};

}  // namespace

void InstallScripted(const std::vector<ScriptedInstrument>& instruments) {
    std::vector<std::unique_ptr<visa::Driver>> drivers;
    // The scripted driver is the only driver handed to installDrivers.
    drivers.push_back(std::make_unique<ScriptedDriver>(instruments));
    visa::installDrivers(std::move(drivers));
}
