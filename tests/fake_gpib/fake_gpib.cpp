// A stand-in for linux-gpib's library: board 0 with listeners at chosen
// addresses, replies queued by the test, every byte written kept. Tests steer
// it through the fake_gpib_* functions (found with dlsym on the same library).
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <string>

namespace {

constexpr int kErr = 0x8000, kTimo = 0x4000, kEnd = 0x2000, kCmpl = 0x0100;
constexpr int kNoListener = 2, kAborted = 6, kNoBoard = 7;

// Each device is one listener at a primary address. An entry appears on its first lookup and
// counts as absent until fake_gpib_attach marks it present.
struct Device {
    bool present = false;
    std::string written;
    std::deque<std::string> replies;
    // Stays -1 until ibdev or ibtmo records a code.
    int timeoutCode = -1;
    int opens = 0, closes = 0;
};

bool g_board = true;
std::map<int, Device> g_devices;  // by primary address
std::map<int, int> g_uds;         // device descriptor -> address
// Descriptors are handed out upward from 32 and are never reused, even across fake_gpib_reset.
int g_nextUd = 32;
long g_cnt = 0;
int g_err = 0;

// Every failure clears the byte count, so a failed call reads as zero bytes moved.
int fail(int err, int extra = 0) {
    g_err = err;
    g_cnt = 0;
    return kErr | extra;
}

}  // namespace

extern "C" {

// Opening succeeds for any address on board 0, present or not; only a later read or write finds no
// listener.
int ibdev(int board, int pad, int, int tmo, int, int) {
    if (board != 0 || !g_board) return -1;
    g_uds[g_nextUd] = pad;
    g_devices[pad].timeoutCode = tmo;
    ++g_devices[pad].opens;
    return g_nextUd++;
}

int ibln(int ud, int pad, int, short* found) {
    if (ud != 0 || !g_board) return fail(kNoBoard);
    *found = g_devices[pad].present ? 1 : 0;
    return kCmpl;
}

int ibwrt(int ud, const void* buf, long count) {
    Device& d = g_devices[g_uds[ud]];
    if (!d.present) return fail(kNoListener);
    d.written.append(static_cast<const char*>(buf), static_cast<std::size_t>(count));
    g_cnt = count;
    return kCmpl;
}

int ibrd(int ud, void* buf, long count) {
    Device& d = g_devices[g_uds[ud]];
    if (!d.present) return fail(kNoListener);
    // With no reply queued, a read ends as a timeout: error kAborted with kTimo set.
    if (d.replies.empty()) return fail(kAborted, kTimo);
    std::string& r = d.replies.front();
    const std::size_t n = std::min(r.size(), static_cast<std::size_t>(count));
    std::memcpy(buf, r.data(), n);
    r.erase(0, n);
    g_cnt = static_cast<long>(n);
    // A reply longer than count is handed out over several reads, and only the last read carries
    // kEnd. For example, "+1.0\n" read 3 bytes at a time gives "+1." with kCmpl, then "0\n" with
    // kCmpl | kEnd.
    if (!r.empty()) return kCmpl;
    d.replies.pop_front();
    return kCmpl | kEnd;
}

int ibtmo(int ud, int tmo) {
    g_devices[g_uds[ud]].timeoutCode = tmo;
    return kCmpl;
}

int ibonl(int ud, int online) {
    // Only going offline counts as a close.
    if (!online) ++g_devices[g_uds[ud]].closes;
    return kCmpl;
}

long ThreadIbcntl() { return g_cnt; }
int ThreadIberr() { return g_err; }

// ---- test controls ----
void fake_gpib_reset(int boardPresent) {
    g_board = boardPresent != 0;
    g_devices.clear();
    g_uds.clear();
}
void fake_gpib_attach(int pad, int present) { g_devices[pad].present = present != 0; }
void fake_gpib_queue_reply(int pad, const char* reply) {
    g_devices[pad].replies.emplace_back(reply);
}
// The pointer stays valid only until that device is written again or the devices are cleared.
const char* fake_gpib_written(int pad) { return g_devices[pad].written.c_str(); }
int fake_gpib_timeout_code(int pad) { return g_devices[pad].timeoutCode; }
int fake_gpib_closes(int pad) { return g_devices[pad].closes; }

}  // extern "C"
