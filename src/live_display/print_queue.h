#pragma once
// What the print system says of its default queue, asked before a job goes
// to it: Qt's CUPS printing drops the answer to the job itself, so a queue
// that refuses jobs would otherwise swallow the printout without a word.
#include <cstdint>
#include <functional>

enum class PrintQueueAnswer {
    Accepting,      // there is a default queue and it takes jobs
    Refusing,       // there is a default queue, and it refuses jobs
    NoDefault,      // the print system answered: no default queue
    NoAnswer,       // the print system could not be asked (not running, not reached)
    NoPrintSystem,  // no CUPS library here: the printer alone tells
};

// Asks CUPS, whose library is loaded when first needed.
PrintQueueAnswer AskDefaultPrintQueue();

// How long the window waits for the print system: a scheduler that is stopped,
// or a server that takes the connection and never answers, would otherwise
// hold it for minutes on the library's own time-outs.
inline constexpr std::int64_t kPrintQueueLimitMs = 5000;

// Asks on a thread of its own, and waits for the answer until `limitMs` have
// passed on the program's clock; NoAnswer then. The thread, which may never
// return, is left to end on its own: it holds nothing of the caller's, and
// it touches no window.
PrintQueueAnswer AskWithin(std::function<PrintQueueAnswer()> ask, std::int64_t limitMs);

// What CUPS's list of destinations says, as a value.
struct CupsDestinations {
    int count = 0;                       // destinations listed
    bool has_default = false;            // one of them is the default
    const char* accepting = nullptr;     // its "printer-is-accepting-jobs", nullptr when it has none
    int status = 0;                      // the IPP status the list request ended with
};
PrintQueueAnswer QueueAnswerOf(const CupsDestinations& d);
