// The CUPS library is loaded at run time, like Qt's own CUPS support: a
// machine without it simply has no print system to ask.
#include "live_display/print_queue.h"

#include <dlfcn.h>

#include <cstring>
#include <type_traits>

namespace {

// The library's destination list, as its interface lays it out.
struct CupsOption {
    char* name;
    char* value;
};
struct CupsDest {
    char* name;
    char* instance;
    int is_default;
    int num_options;
    CupsOption* options;
};

struct CupsApi {
    int (*getDests)(CupsDest** dests);
    void (*freeDests)(int count, CupsDest* dests);
    const char* (*getOption)(const char* name, int count, CupsOption* options);
    int (*lastError)();
    void (*setPasswordCB2)(const char* (*cb)(const char*, void*, const char*, const char*, void*), void* data);
};

// Loaded once; nullptr when the library or one of its functions is missing.
const CupsApi* cups() {
    static const CupsApi* const api = []() -> const CupsApi* {
        void* lib = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return nullptr;
        static CupsApi a{};
        const auto sym = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
            return fn != nullptr;
        };
        if (sym(a.getDests, "cupsGetDests") && sym(a.freeDests, "cupsFreeDests") &&
            sym(a.getOption, "cupsGetOption") && sym(a.lastError, "cupsLastError") &&
            sym(a.setPasswordCB2, "cupsSetPasswordCB2"))
            return &a;
        return nullptr;
    }();
    return api;
}

// IPP statuses below 0x0100 are successes; "not found" is an answer too.
constexpr int kIppNotFound = 0x0406;
bool answered(int status) { return status < 0x0100 || status == kIppNotFound; }

constexpr int kIppNotAcceptingJobs = 0x0506;
constexpr int kCupsAuthenticationCanceled = 0x1000;  // a password it was not given

}  // namespace

PrintQueueAnswer QueueAnswerOf(const CupsDestinations& d) {
    // A queue the scheduler listed carries its accepting state, whatever
    // else the request met on its way.
    if (d.has_default && d.accepting)
        return std::strcmp(d.accepting, "false") == 0 ? PrintQueueAnswer::Refusing : PrintQueueAnswer::Accepting;
    if (!answered(d.status)) return PrintQueueAnswer::NoAnswer;
    return d.has_default ? PrintQueueAnswer::Accepting : PrintQueueAnswer::NoDefault;
}

PrintQueueAnswer AskDefaultPrintQueue() {
    const CupsApi* api = cups();
    if (!api) return PrintQueueAnswer::NoPrintSystem;
    CupsDest* dests = nullptr;
    CupsDestinations d;
    d.count = api->getDests(&dests);
    d.status = api->lastError();
    for (int i = 0; i < d.count; ++i) {
        if (!dests[i].is_default) continue;
        d.has_default = true;
        d.accepting = api->getOption("printer-is-accepting-jobs", dests[i].num_options, dests[i].options);
        break;
    }
    const PrintQueueAnswer answer = QueueAnswerOf(d);
    api->freeDests(d.count, dests);
    return answer;
}

PrintJobAnswer JobAnswerOf(int status) {
    if (status < 0x0100) return PrintJobAnswer::Taken;
    // Client errors: the job itself was turned down.
    if ((status >= 0x0400 && status < 0x0500) || status == kIppNotAcceptingJobs || status == kCupsAuthenticationCanceled)
        return PrintJobAnswer::Refused;
    return PrintJobAnswer::NoAnswer;
}

PrintJobAnswer LastCupsJobAnswer() {
    const CupsApi* api = cups();
    return api ? JobAnswerOf(api->lastError()) : PrintJobAnswer::Taken;
}

void AskCupsNoPasswords() {
    const CupsApi* api = cups();
    if (!api) return;
    // The library's own default reads the terminal; a null callback would
    // bring that default back, so one that answers "no password".
    api->setPasswordCB2([](const char*, void*, const char*, const char*, void*) -> const char* { return nullptr; },
                        nullptr);
}
