// GPIB instruments through linux-gpib, whose library is loaded only when the
// bus is searched or an instrument opened: a machine without it simply has no
// GPIB resources. Only board 0 is searched.
#include <dlfcn.h>

#include <map>
#include <optional>
#include <type_traits>

#include "platform/visa/driver.h"

namespace visa::gpib {
namespace {

// Status bits and error codes of the GPIB library interface.
constexpr int kErr = 0x8000;
constexpr int kTimo = 0x4000;
constexpr int kEnd = 0x2000;
constexpr int kNoListener = 2;  // ENOL
constexpr int kAborted = 6;     // EABO: the I/O timeout ran out
constexpr ViUInt32 kOpenTimeoutMs = 2000;  // a session's default timeout

struct Api {
    int (*ibdev)(int board, int pad, int sad, int tmo, int eot, int eos);
    int (*ibwrt)(int ud, const void* buf, long count);
    int (*ibrd)(int ud, void* buf, long count);
    int (*ibtmo)(int ud, int tmo);
    int (*ibonl)(int ud, int online);
    int (*ibln)(int ud, int pad, int sad, short* found);
    long (*ibcntl)();
    int (*iberr)();
};

std::string g_path = "libgpib.so.0";

// The library at the current path, loaded once; nullptr when it is absent.
// Entries are never dropped: open links keep pointing into them.
const Api* api() {
    static std::map<std::string, std::optional<Api>> libraries;
    auto [it, fresh] = libraries.try_emplace(g_path);
    if (!fresh) return it->second ? &*it->second : nullptr;
    void* lib = ::dlopen(g_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    Api a{};
    const auto sym = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
        return fn != nullptr;
    };
    if (sym(a.ibdev, "ibdev") && sym(a.ibwrt, "ibwrt") && sym(a.ibrd, "ibrd") && sym(a.ibtmo, "ibtmo") &&
        sym(a.ibonl, "ibonl") && sym(a.ibln, "ibln") && sym(a.ibcntl, "ThreadIbcntl") && sym(a.iberr, "ThreadIberr"))
        it->second = a;
    return it->second ? &*it->second : nullptr;
}

// The smallest of the library's timeout steps that is not shorter than ms.
int timeoutCode(ViUInt32 ms) {
    static const double limitMs[] = {0.01, 0.03, 0.1, 0.3, 1, 3, 10, 30, 100, 300, 1000, 3000, 10000, 30000, 100000, 300000, 1000000};
    if (ms == VI_TMO_INFINITE) return 0;  // TNONE
    for (int code = 1; code <= 17; ++code)
        if (limitMs[code - 1] >= ms) return code;
    return 0;
}

ViStatus errorStatus(const Api& a) {
    switch (a.iberr()) {
    case kAborted: return VI_ERROR_TMO;
    case kNoListener: return VI_ERROR_CONN_LOST;
    default: return VI_ERROR_IO;
    }
}

std::string resourceName(int pad) { return "GPIB0::" + std::to_string(pad) + "::INSTR"; }

class GpibLink final : public Link {
public:
    GpibLink(const Api& a, int ud) : a_(a), ud_(ud) {}
    ~GpibLink() override { a_.ibonl(ud_, 0); }

    ViStatus write(const unsigned char* data, std::size_t size, std::size_t* written) override {
        const int sta = a_.ibwrt(ud_, data, static_cast<long>(size));
        *written = sta & kErr ? 0 : static_cast<std::size_t>(a_.ibcntl());
        return sta & kErr ? errorStatus(a_) : VI_SUCCESS;
    }

    ViStatus readMessage(std::string& message, ViUInt32 timeoutMs) override {
        if (timeoutCode(timeoutMs) != codeSet_) {
            codeSet_ = timeoutCode(timeoutMs);
            a_.ibtmo(ud_, codeSet_);
        }
        char buf[4096];
        for (;;) {
            const int sta = a_.ibrd(ud_, buf, sizeof buf);
            if (sta & kErr) return sta & kTimo ? VI_ERROR_TMO : errorStatus(a_);
            message.append(buf, static_cast<std::size_t>(a_.ibcntl()));
            if (sta & kEnd) return VI_SUCCESS;  // the talker's end of message
        }
    }

private:
    const Api& a_;
    int ud_;
    int codeSet_ = timeoutCode(kOpenTimeoutMs);
};

class GpibDriver final : public Driver {
public:
    // Asks every primary address of board 0 whether a listener answers.
    std::vector<std::string> resources() override {
        std::vector<std::string> names;
        const Api* a = api();
        if (!a) return names;
        for (int pad = 1; pad <= 30; ++pad) {
            short found = 0;
            if (a->ibln(0, pad, 0, &found) & kErr) break;  // no board
            if (found) names.push_back(resourceName(pad));
        }
        return names;
    }

    std::unique_ptr<Link> open(const std::string& resource) override {
        int pad = 0;
        while (pad <= 30 && !sameResource(resource, resourceName(pad))) ++pad;
        if (pad > 30) return nullptr;
        const Api* a = api();
        if (!a) return nullptr;
        const int ud = a->ibdev(0, pad, 0, timeoutCode(kOpenTimeoutMs), 1, 0);
        if (ud < 0) return nullptr;
        return std::make_unique<GpibLink>(*a, ud);
    }
};

}  // namespace

std::unique_ptr<Driver> makeDriver() { return std::make_unique<GpibDriver>(); }

void setLibraryPathForTesting(const std::string& path) { g_path = path.empty() ? "libgpib.so.0" : path; }

}  // namespace visa::gpib
