#pragma once
// Simulated scanner multimeters behind the VISA operations: in process, no
// threads; a scan advances lazily from platform::nowMs(), so a virtual clock
// runs an hour of scanning in no time.
//
// Each instrument answers "*IDN?" with "SIMBENCH,SB-2010,<serial>,01.04",
// "cal:sec:serial?" with its serial ("TB240001", "TB240002", ... in install
// order) and "rout:state?" with 2 (20-channel card), 1 (10) or 0 (no card).
// Instruments 1, 2, 4, 5, ... sit on USB ("USB0::0x1F3C::0x2A10::<serial>::INSTR"),
// every third one (3, 6, ...) on GPIB ("GPIB0::<8 + its number>::INSTR").
//
// A fresh card of N channels: channel 3 "RES", 4 "TEMP" (transducer RTD),
// 5 "TCO", 6 "VOLT:AC", 7 "FREQ", 8 "NONE", every other channel "VOLT"; every
// RTD type PT100, every thermocouple type K, transducer RTD; scan timer 0.5 s;
// no scan count set (a start then makes one sweep).
//
// Scanning: a reading per active channel (function not NONE, and not the upper
// partner k + N/2 of a four-wire channel: FRES, or TEMP with transducer FRTD),
// in channel order, kReadingMs apart; sweeps start every scan timer (or right
// after the previous sweep when that takes longer). The count of
// "rout:scan:count" is in readings. "rout:SCAN" or "rout:SCAN:STEP" sent to any
// instrument starts all of them (trigger link): each takes one sweep of its own
// active channels when the starter's count is one sweep of the starter, else
// the starter's count. The channel setup is taken at the start.
//
// Every command is a line ended by a line feed; a new command discards an
// unread reply. A query nobody answers (unknown, bad channel) times out. As a
// real meter does, a command it cannot carry out (unknown header, unknown
// function or sensor name, no such channel, a number out of range) changes
// nothing and queues an error, which "SYSTem:ERRor?" answers oldest first
// ("+0,\"No error\"" when none is left).
//
// When a transcript file is set, every command an instrument receives is
// appended to it as one line: the instrument's serial number, a blank and the
// command without its line feed.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace visa::sim {

// Texts of commands and settings: without surrounding blanks, tabs and
// carriage returns; cut at every separator (an empty text gives one empty part).
std::string trim(const std::string& s);
std::vector<std::string> split(const std::string& s, char sep);

struct Faults {
    bool silent = false;          // queries get no reply (a read times out); commands still act
    int silentAfterCommands = -1; // silent once this many commands were received (the last one still answered)
    int dropAfterCommands = -1;   // after this many commands (the last one still answered) every write and read fails
    bool emptyIdn = false;        // "*IDN?" answers an empty message (no bytes at all)
    // Non-numbers and missing fields: "*IDN?" without commas, numbers led by
    // "x", empty serial and sensor replies, function names without quotes, and
    // readings 4, 11, 18, ... "ERR" and 6, 13, 20, ... empty.
    bool malformed = false;
    int truncateAt = -1;          // every reply cut after this many bytes
    bool variableWidth = false;   // readings of 10 to 17 characters instead of 15
    bool neverReachCount = false; // the scan stops one reading short of its count
    int overloadChannel = -1;     // this channel reads "+9.90000000E+37"
};

// One simulated instrument as a setting names it: its card size and faults.
struct Setting {
    int cardSize = 0;
    Faults faults;
};

class Bench;
class SimLink;

class Instrument {
public:
    static constexpr int kReadingMs = 4;  // time per reading within a sweep

    int cardChannels() const { return channels_; }  // 10, 20 or 0
    const std::string& serial() const { return serial_; }
    const std::string& model() const { return model_; }
    const std::string& resource() const { return resource_; }
    Faults& faults() { return faults_; }

    // The bytes received, in order: all of them, or once they pass
    // kReceivedLimit the latest ones, from the start of a command on, so that
    // a long run does not grow the log for ever.
    static constexpr std::size_t kReceivedLimit = 64 * 1024;
    const std::string& received() const { return received_; }
    std::vector<std::string> commands() const;  // received split at line feeds
    void clearReceived() { received_.clear(); }

    // Channel state, channels 1..N. Functions are the short names without
    // quotes: VOLT, VOLT:AC, RES, FRES, FREQ, PER, TCO, TEMP, NONE.
    std::string function(int ch) const;
    void setFunction(int ch, const std::string& name);  // long forms too; unknown names ignored
    std::string transducer(int ch) const;               // RTD or FRTD
    void setTransducer(int ch, const std::string& t);
    std::string rtdType(int ch) const;
    void setRtdType(int ch, const std::string& t);
    std::string tcType(int ch) const;
    void setTcType(int ch, const std::string& t);
    double scanTimer() const { return scanTimer_; }
    void setScanTimer(double s) { scanTimer_ = s; }

    int activeCount() const;   // channels that take a reading
    int scanCount() const { return scanCount_; }  // -1 until "rout:scan:count" is received
    int readingCount() const;  // readings since the last start, as "rout:scan:state?" answers
    int starts() const { return starts_; }  // scans started since the install
    // The readings since the last start as "fetch?" would answer them now,
    // before any cut, without a command: what a test compares stored rows with.
    std::string readingsTaken() const { return fetchReply(); }

private:
    friend class Bench;
    friend class SimLink;
    struct Channel {
        std::string function = "VOLT", transducer = "RTD", rtdType = "PT100", tcType = "K";
    };
    struct Reading {
        int channel;
        std::string function;
    };

    Instrument(Bench* bench, int number, int channels);
    bool validChannel(int ch) const { return ch >= 1 && ch <= channels_; }
    std::vector<Reading> sweepChannels() const;
    bool silentNow() const;
    void error(const char* text);
    void receive(const unsigned char* data, std::size_t size, std::size_t* accepted, bool* dropped);
    void logReceived(char c);
    void execute(const std::string& line);
    std::optional<std::string> answer(const std::string& header, const std::string& params, bool query);
    void startScan(std::int64_t now, int target);
    int readingsAt(std::int64_t now) const;
    std::string reading(int i) const;
    std::string fetchReply() const;
    bool dropped() const;

    Bench* bench_;
    int number_;
    int channels_;
    std::string serial_, model_, resource_;
    Faults faults_;
    std::string received_, partial_;
    int commandCount_ = 0;
    std::vector<std::string> errors_;
    bool hasReply_ = false;
    std::string reply_;
    std::vector<Channel> ch_;
    double scanTimer_ = 0.5;
    int scanCount_ = -1;
    // the scan since the last start
    bool started_ = false;
    int starts_ = 0;
    std::int64_t startMs_ = 0, periodMs_ = 0;
    int target_ = 0;
    std::vector<Reading> scanList_;
};

// Replaces all drivers by exactly these simulated instruments (card sizes 20,
// 10 or 0), with fresh state, in this order. The pointers stay valid until the
// next install.
std::vector<Instrument*> install(const std::vector<int>& cardSizes);
// The same with each instrument's faults set from the start.
std::vector<Instrument*> installWith(const std::vector<Setting>& settings);

// The file every received command is appended to; empty: none (the default).
// It holds across installs.
void setTranscript(const std::string& path);

// The instruments of the last install (none before the first).
std::vector<Instrument*> installed();

}  // namespace visa::sim
