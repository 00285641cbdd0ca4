/*
 * Waits on the program's clock while the Qt thread keeps handling events. The clock gets an event
 * source whose two calls either run the pending events or block until an event comes or a timeout
 * ends.
 */
#include "common/event_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <limits>

#include "platform/clock/clock.h"

namespace {

class ThreadEvents final : public platform::EventSource {
public:
    void handlePending() override { QCoreApplication::processEvents(); }
    void waitForEvents(std::int64_t ms) override {
        // The timer only ends the wait; anything that comes sooner is handled at once.
        QTimer wake;
        wake.setSingleShot(true);
        wake.setTimerType(Qt::PreciseTimer);
        // Clamped into QTimer's int range, so a negative wait becomes zero.
        wake.start(static_cast<int>(std::clamp<std::int64_t>(ms, 0, std::numeric_limits<int>::max())));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

}  // namespace

void WaitHandlingEvents(std::int64_t ms) {
    ThreadEvents events;
    platform::clock().waitMs(ms, events);
    // Events that came as the clock's wait ended are handled before returning.
    QCoreApplication::processEvents();
}
