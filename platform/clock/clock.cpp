/*
 * Supplies the wall clock and real sleep, a shared wait loop that hands the remaining time to an
 * event source, and the process-wide clock in force, which tests may replace.
 */
#include "platform/clock/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform {

std::int64_t SystemClock::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void SystemClock::sleepMs(std::int64_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Clock::waitMs(std::int64_t ms, EventSource& events) {
    const std::int64_t end = nowMs() + std::max<std::int64_t>(ms, 0);
    events.handlePending();
    // Rechecks the clock after every wake, since waitForEvents may return before its time has run
    // out.
    for (std::int64_t left = end - nowMs(); left > 0; left = end - nowMs()) events.waitForEvents(left);
}

namespace {
SystemClock g_system;
Clock* g_current = &g_system;
}  // namespace

Clock& clock() { return *g_current; }
void setClock(Clock* c) { g_current = c ? c : &g_system; }

}  // namespace platform
