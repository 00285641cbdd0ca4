#pragma once
// One clock for every wait of the program and for the simulated instruments,
// so that tests can run minutes of scanning in no time.
#include <cstdint>

namespace platform {

// The events of the thread that waits: what a wait hands its time to.
class EventSource {
public:
    virtual ~EventSource() = default;
    // Handles whatever has come, without waiting.
    virtual void handlePending() = 0;
    // Waits at most `ms` for something to come, and handles what came.
    virtual void waitForEvents(std::int64_t ms) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the Unix epoch (UTC).
    virtual std::int64_t nowMs() = 0;
    // Blocks the calling thread (a virtual clock just moves on).
    virtual void sleepMs(std::int64_t ms) = 0;
    // Lets `ms` pass while `events` are handled as they come. A real clock
    // waits on the events themselves; a virtual one handles what is pending
    // and moves on.
    virtual void waitMs(std::int64_t ms, EventSource& events);
};

// The wall clock and the thread's real sleep.
class SystemClock final : public Clock {
public:
    std::int64_t nowMs() override;
    void sleepMs(std::int64_t ms) override;
};

// A clock that only moves when slept on or advanced by hand.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(std::int64_t startMs = 1797206400000LL /* 2026-12-14 00:00 UTC */)
        : now_(startMs) {}
    std::int64_t nowMs() override { return now_; }
    void sleepMs(std::int64_t ms) override { if (ms > 0) now_ += ms; }
    void waitMs(std::int64_t ms, EventSource& events) override {
        events.handlePending();
        sleepMs(ms);
    }
    void advance(std::int64_t ms) { if (ms > 0) now_ += ms; }
    void set(std::int64_t ms) { now_ = ms; }

private:
    std::int64_t now_;
};

// The clock in force; the system clock unless a test installs another.
Clock& clock();
// Installs c (not owned); nullptr goes back to the system clock.
void setClock(Clock* c);

inline std::int64_t nowMs() { return clock().nowMs(); }
inline void sleepMs(std::int64_t ms) { clock().sleepMs(ms); }

}  // namespace platform
