#pragma once
// A wait of the window's thread that leaves the window answering: time
// passes on the program's clock while the thread's events are handled as
// they come, not after the wait.
#include <cstdint>

// Lets `ms` pass on the program's clock, handling the thread's events as
// they come, then yields once more as after a sleep.
void WaitHandlingEvents(std::int64_t ms);
