// A wait of the window's thread: the clock's time passes while the thread's
// events are handled as they come.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <utility>
#include <vector>

#include "common/event_wait.h"
#include "platform/clock/clock.h"

namespace {

// A clock that waits as the wall clock does (the clock's own wait), on time
// that moves only when told.
class HandMovedClock final : public platform::Clock {
public:
    std::int64_t nowMs() override { return now; }
    void sleepMs(std::int64_t ms) override {
        now += ms;
        slept = true;
    }
    std::int64_t now = 0;
    bool slept = false;  // a sleep holds the thread: nothing is handled meanwhile
};

// Events that come at given moments; each wait for them moves the clock to
// the next one, or to the end of the wait.
class ComingEvents final : public platform::EventSource {
public:
    ComingEvents(HandMovedClock& clock, std::vector<std::int64_t> at) : clock_(clock), at_(std::move(at)) {}
    void handlePending() override { handledAt.push_back(clock_.now); }
    void waitForEvents(std::int64_t ms) override {
        askedFor.push_back(ms);
        const std::int64_t end = clock_.now + ms;
        if (next_ < at_.size() && at_[next_] <= end) {
            clock_.now = at_[next_++];
            handledAt.push_back(clock_.now);
        } else {
            clock_.now = end;
        }
    }
    std::vector<std::int64_t> handledAt, askedFor;

private:
    HandMovedClock& clock_;
    std::vector<std::int64_t> at_;
    std::size_t next_ = 0;
};

TEST(EventWait, AWallClockWaitHandlesEachEventAsItComesUntilTheTimeIsUp) {
    HandMovedClock clock;
    ComingEvents events(clock, {30, 120, 260});
    clock.waitMs(200, events);
    EXPECT_EQ(clock.now, 200);
    // What was pending at once, then each event at its moment; the one at 260 is for later.
    EXPECT_EQ(events.handledAt, (std::vector<std::int64_t>{0, 30, 120}));
    EXPECT_EQ(events.askedFor, (std::vector<std::int64_t>{200, 170, 80}));
}

struct Stamped : QEvent {
    Stamped() : QEvent(QEvent::User) {}
};

// Moves the hand-moved clock to the end of the wait when the event arrives.
class Receiver final : public QObject {
public:
    explicit Receiver(HandMovedClock& clock) : clock_(clock) {}
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        handled = true;
        clock_.now = kEnd;
        return true;
    }
    static constexpr std::int64_t kEnd = 3600 * 1000;
    bool handled = false;

private:
    HandMovedClock& clock_;
};

// An hour of the clock's time that ends only when an event posted from
// another thread is handled: the wait must take it while it waits, or it
// would wait out the hour of its timer.
TEST(EventWait, AnEventPostedFromAnotherThreadIsHandledDuringTheWait) {
    HandMovedClock clock;
    platform::setClock(&clock);
    Receiver receiver(clock);
    std::thread poster([&receiver] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QCoreApplication::postEvent(&receiver, new Stamped);
    });
    WaitHandlingEvents(Receiver::kEnd);
    poster.join();
    platform::setClock(nullptr);
    EXPECT_TRUE(receiver.handled);
    EXPECT_EQ(clock.now, Receiver::kEnd);
    EXPECT_FALSE(clock.slept);
}

}  // namespace
