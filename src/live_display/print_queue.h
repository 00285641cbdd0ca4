#pragma once
// What the print system says of its default queue, asked before a job goes
// to it, and of the job: Qt's CUPS printing drops the answer to the job
// itself, so a queue that refuses jobs would otherwise swallow the printout
// without a word.

enum class PrintQueueAnswer {
    Accepting,      // there is a default queue and it takes jobs
    Refusing,       // there is a default queue, and it refuses jobs
    NoDefault,      // the print system answered: no default queue
    NoAnswer,       // the print system could not be asked (not running, not reached)
    NoPrintSystem,  // no CUPS library here: the printer alone tells
};

// Asks CUPS, whose library is loaded when first needed. It may not return
// for minutes when the scheduler stops answering.
PrintQueueAnswer AskDefaultPrintQueue();

// What CUPS last answered on the calling thread, taken as the answer to the
// job just sent from it: Qt's CUPS printing drops that answer too.
enum class PrintJobAnswer {
    Taken,     // the job was taken (or there is no CUPS library to tell)
    Refused,   // the print system answered, and refused it
    NoAnswer,  // the print system could not be reached or failed
};
PrintJobAnswer LastCupsJobAnswer();
PrintJobAnswer JobAnswerOf(int status);

// Keeps CUPS from asking for a password on the calling thread: the printout
// talks to it on threads of their own, where no dialog may open and no
// terminal may be read. A request that needs one then ends refused.
void AskCupsNoPasswords();

// What CUPS's list of destinations says, as a value.
struct CupsDestinations {
    int count = 0;                       // destinations listed
    bool has_default = false;            // one of them is the default
    const char* accepting = nullptr;     // its "printer-is-accepting-jobs", nullptr when it has none
    int status = 0;                      // the IPP status the list request ended with
};
PrintQueueAnswer QueueAnswerOf(const CupsDestinations& d);
