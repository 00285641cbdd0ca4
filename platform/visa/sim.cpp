/*
 * Simulates a bench of scanner multimeters behind the VISA driver interface. installWith builds a
 * Bench of Instruments, keeps it as the current bench and installs a SimDriver that lists and
 * opens them; every SimLink it opens shares ownership of that bench. A write feeds bytes to
 * Instrument::receive, which gathers them into lines, logs them and runs each through execute and
 * answer, leaving at most one pending reply for readMessage to hand back. A scan stores only its
 * start time, period, target and channel list, and readingsAt and reading derive counts and values
 * from platform::nowMs() whenever asked.
 */
#include "platform/visa/sim.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/clock/clock.h"
#include "platform/visa/driver.h"

namespace visa::sim {

std::string trim(const std::string& s) {
    // Only blank, tab and carriage return are stripped; a line feed stays, so " x\t\r" gives "x"
    // but "x\n" is unchanged.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    std::size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::vector<std::string> split(const std::string& s, char sep) {
    // Starting with one empty part means the result is never empty: "" gives {""} and "a,,b,"
    // gives {"a", "", "b", ""}, so callers may take [0] or back() without a check.
    std::vector<std::string> parts(1);
    for (char c : s) {
        if (c == sep) parts.emplace_back();
        else parts.back() += c;
    }
    return parts;
}

namespace {

constexpr const char* kMaker = "SIMBENCH";
constexpr const char* kModel = "SB-2010";
constexpr const char* kVersion = "01.04";
constexpr const char* kOverload = "+9.90000000E+37";
constexpr double kPi = 3.14159265358979323846;

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A SCPI keyword as written in the manuals: the capitals are the short form,
// the whole word the long form; either is accepted in any letter case.
bool keyword(const std::string& token, const std::string& pattern) {
    // The short form is the run of characters before the first lowercase letter: "TEMPerature"
    // accepts "temp" or "TEMPERATURE" but not "TEMPER", and an all-capital pattern such as "*IDN"
    // has only one form.
    std::size_t shortLen = 0;
    while (shortLen < pattern.size() && !std::islower(static_cast<unsigned char>(pattern[shortLen]))) ++shortLen;
    const std::string t = upper(token);
    return t == upper(pattern) || t == pattern.substr(0, shortLen);
}

// Matches header tokens against "[SENSe]:TEMPerature:RTD:TYPE" (brackets: optional node).
bool nodesMatch(const std::vector<std::string>& t, std::size_t i, const std::vector<std::string>& n, std::size_t j) {
    // Backtracks: an optional node is first tried against the current token and, failing that,
    // skipped. Tokens {"TEMP","RTD","TYPE"} fail "SENSe", skip it, then match the rest; success
    // needs both lists used up.
    if (j == n.size()) return i == t.size();
    const bool optional = n[j].front() == '[';
    const std::string kw = optional ? n[j].substr(1, n[j].size() - 2) : n[j];
    if (i < t.size() && keyword(t[i], kw) && nodesMatch(t, i + 1, n, j + 1)) return true;
    return optional && nodesMatch(t, i, n, j + 1);
}

bool is(const std::vector<std::string>& tokens, const std::string& pattern) {
    return nodesMatch(tokens, 0, split(pattern, ':'), 0);
}

std::optional<std::string> shortFunctionName(std::string name) {
    name = trim(name);
    // Matching single or double quotes around the name are removed, so "\"FRES\"" and FRES give
    // the same result.
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
        name = name.substr(1, name.size() - 2);
    const auto t = split(name, ':');
    static const std::pair<const char*, const char*> names[] = {
        {"VOLTage:[DC]", "VOLT"}, {"VOLTage:AC", "VOLT:AC"}, {"RESistance", "RES"}, {"FRESistance", "FRES"},
        {"FREQuency", "FREQ"},    {"PERiod", "PER"},         {"TCOuple", "TCO"},    {"TEMPerature", "TEMP"},
        {"NONE", "NONE"}};
    // "VOLTage:[DC]" lets both VOLT and VOLT:DC give VOLT, while VOLT:AC fails it because its AC
    // token is left over.
    for (const auto& [pattern, shortName] : names)
        if (is(t, pattern)) return shortName;
    return std::nullopt;
}

bool parseNumber(const std::string& text, double& value) {
    std::string s = trim(text);
    // The plus sign is removed first because from_chars rejects it, so "+1.5e2" gives 150;
    // trailing text, infinity and NaN are refused.
    if (!s.empty() && s.front() == '+') s.erase(0, 1);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size() && std::isfinite(value);
}

// " k", "@k", "(@k)"; 0 when the text is no channel.
int channelIn(const std::string& part) {
    std::string s;
    // Blanks, '@' and parentheses are dropped wherever they stand, so "(@12)" and " 12" both give
    // 12; anything else left over makes the part no channel.
    for (char c : part)
        if (c != ' ' && c != '@' && c != '(' && c != ')') s += c;
    int ch = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), ch);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size() ? ch : 0;
}

// Shortest text of a number, as the meter writes its timer: 0.5, 1, 12.25.
std::string shortest(double v) {
    char buf[32];
    // The default to_chars form is the shortest text that reads back as the same double, and it
    // ignores the locale.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// "+2.31567000E+01" for precision 8, whatever the process locale.
std::string scientific(double v, int precision) {
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, precision);
    // to_chars writes "2.31567000e+01" with no sign for positive values; uppercasing gives the E
    // and the plus is prepended, giving 15 characters at precision 8, 10 at precision 3 and 17 at
    // precision 10.
    std::string s = upper(std::string(buf, r.ptr));
    return s.front() == '-' ? s : "+" + s;
}

bool oneOf(const std::string& v, std::initializer_list<const char*> list) {
    return std::any_of(list.begin(), list.end(), [&](const char* x) { return v == x; });
}

constexpr std::initializer_list<const char*> kRtdTypes = {"PT100", "D100", "F100", "PT385",
                                                          "PT3916", "USER", "SPRTD", "NTCT"};
constexpr std::initializer_list<const char*> kTcTypes = {"E", "J", "K", "N", "R", "S", "T"};
// Entries the error queue holds before the last one is replaced by the overflow error.
constexpr std::size_t kErrorQueue = 20;

std::string& transcriptPath() {
    // A function-local static, so the path survives every install and is shared by all
    // instruments.
    static std::string path;
    return path;
}

// Opened per line, so that whatever reads the file sees each command at once.
void appendToTranscript(const std::string& serial, const std::string& command) {
    if (transcriptPath().empty()) return;
    if (std::FILE* f = std::fopen(transcriptPath().c_str(), "a")) {
        std::fprintf(f, "%s %s\n", serial.c_str(), command.c_str());
        std::fclose(f);
    }
}

}  // namespace

// The instruments of one install: cabled together by the trigger link.
class Bench {
public:
    // The constructor of Instrument is private and Bench is its friend, so add creates each with
    // new rather than make_unique.
    std::vector<std::unique_ptr<Instrument>> instruments;

    void add(int channels) {
        // The number is the 1-based install position, from which serial and resource are derived.
        instruments.emplace_back(new Instrument(this, static_cast<int>(instruments.size()) + 1, channels));
    }

    void start(const Instrument& starter) {
        const int sweep = starter.activeCount();
        // Without a scan count the starter's count is one sweep of its own active channels.
        const int count = starter.scanCount_ < 0 ? sweep : starter.scanCount_;
        const std::int64_t now = platform::nowMs();
        // All instruments share one start time. A count equal to the starter's sweep gives each
        // its own sweep instead: a 20-channel starter with 19 active and a 10-channel partner with
        // 9 give targets 19 and 9, while a starter count of 40 gives both 40.
        for (auto& in : instruments) in->startScan(now, count == sweep ? in->activeCount() : count);
    }
};

Instrument::Instrument(Bench* bench, int number, int channels)
    : bench_(bench), number_(number), channels_(std::max(0, channels)), ch_(static_cast<std::size_t>(channels_)) {
    serial_ = "TB" + std::to_string(240000 + number);
    model_ = kModel;
    // Every third instrument goes on GPIB: number 3 is "GPIB0::11::INSTR" with serial TB240003,
    // number 4 a USB resource ending in TB240004.
    resource_ = number % 3 == 0 ? "GPIB0::" + std::to_string(8 + number) + "::INSTR"
                                : "USB0::0x1F3C::0x2A10::" + serial_ + "::INSTR";
    static const char* setup[] = {"VOLT", "VOLT", "RES", "TEMP", "TCO", "VOLT:AC", "FREQ", "NONE"};
    // Only the first eight channels get this setup; higher channels keep the Channel defaults.
    for (int k = 0; k < channels && k < 8; ++k) ch_[static_cast<std::size_t>(k)].function = setup[k];
}

std::vector<std::string> Instrument::commands() const {
    auto lines = split(received_, '\n');
    // A log ending in a line feed leaves an empty last part, dropped here; an unterminated command
    // stays as the last element.
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

std::string Instrument::function(int ch) const { return validChannel(ch) ? ch_[ch - 1].function : ""; }
std::string Instrument::transducer(int ch) const { return validChannel(ch) ? ch_[ch - 1].transducer : ""; }
std::string Instrument::rtdType(int ch) const { return validChannel(ch) ? ch_[ch - 1].rtdType : ""; }
std::string Instrument::tcType(int ch) const { return validChannel(ch) ? ch_[ch - 1].tcType : ""; }

void Instrument::setFunction(int ch, const std::string& name) {
    const auto f = shortFunctionName(name);
    // An unknown name or channel is ignored here without queuing an error, unlike the command
    // path.
    if (validChannel(ch) && f) ch_[ch - 1].function = *f;
}

void Instrument::setTransducer(int ch, const std::string& t) {
    const std::string v = upper(trim(t));
    if (validChannel(ch) && oneOf(v, {"RTD", "FRTD"})) ch_[ch - 1].transducer = v;
}

void Instrument::setRtdType(int ch, const std::string& t) {
    const std::string v = upper(trim(t));
    if (validChannel(ch) && oneOf(v, kRtdTypes)) ch_[ch - 1].rtdType = v;
}

void Instrument::setTcType(int ch, const std::string& t) {
    const std::string v = upper(trim(t));
    if (validChannel(ch) && oneOf(v, kTcTypes)) ch_[ch - 1].tcType = v;
}

std::vector<Instrument::Reading> Instrument::sweepChannels() const {
    const int half = channels_ / 2;
    const auto fourWire = [&](int k) {
        const Channel& c = ch_[k - 1];
        return c.function == "FRES" || (c.function == "TEMP" && c.transducer == "FRTD");
    };
    std::vector<Reading> list;
    for (int k = 1; k <= channels_; ++k) {
        // A channel in the upper half is skipped when its partner k - half is four-wire: on a
        // 20-channel card, channel 3 set to FRES removes channel 13. Channel 8 is NONE on a fresh
        // card, so 20 channels give 19 readings and 10 give 9.
        if (ch_[k - 1].function == "NONE" || (k > half && fourWire(k - half))) continue;
        list.push_back({k, ch_[k - 1].function});
    }
    return list;
}

int Instrument::activeCount() const { return static_cast<int>(sweepChannels().size()); }

int Instrument::readingCount() const { return readingsAt(platform::nowMs()); }

void Instrument::startScan(std::int64_t now, int target) {
    started_ = true;
    ++starts_;
    startMs_ = now;
    target_ = target;
    // The list is taken now, so channel changes made during the scan do not alter it.
    scanList_ = sweepChannels();
    const std::int64_t sweepMs = static_cast<std::int64_t>(scanList_.size()) * kReadingMs;
    // The period is the scan timer, the sweep length or 1 ms, whichever is largest: a 0.5 s timer
    // with 19 channels gives max(500, 76, 1) = 500 ms, and the 1 ms floor keeps the division in
    // readingsAt from seeing zero.
    periodMs_ = std::max<std::int64_t>({static_cast<std::int64_t>(std::llround(scanTimer_ * 1000.0)), sweepMs, 1});
}

int Instrument::readingsAt(std::int64_t now) const {
    const std::int64_t a = static_cast<std::int64_t>(scanList_.size());
    if (!started_ || a == 0 || now < startMs_) return 0;
    const std::int64_t cap = faults_.neverReachCount ? std::max(0, target_ - 1) : target_;
    const std::int64_t elapsed = now - startMs_;
    const std::int64_t sweeps = elapsed / periodMs_;
    // With 19 channels and a 500 ms period, 1030 ms after the start gives 2 sweeps plus min(19, 30
    // / 4) = 7, that is 45 readings before the cap.
    const std::int64_t inSweep = std::min(a, (elapsed - sweeps * periodMs_) / kReadingMs);
    // The cap is the target, or one less with neverReachCount but never below 0.
    return static_cast<int>(std::min(cap, sweeps * a + inSweep));
}

// Values drift slowly with the time the reading was taken: volts on a sine of
// two minutes, ohms near channel x 100, temperatures near 23 degrees, 1 kHz.
std::string Instrument::reading(int i) const {
    const int a = static_cast<int>(scanList_.size());
    // Reading i belongs to channel entry i % a of sweep i / a.
    const Reading& r = scanList_[static_cast<std::size_t>(i % a)];
    // Indices 3, 10, 17, ... (the 4th, 11th, 18th readings) become "ERR", and 5, 12, 19, ...
    // become empty.
    if (faults_.malformed && i % 7 == 3) return "ERR";
    if (faults_.malformed && i % 7 == 5) return "";
    if (r.channel == faults_.overloadChannel) return kOverload;
    // The time is when this reading completes within its sweep, so the same index always yields
    // the same text.
    const double t = static_cast<double>(startMs_ + (i / a) * periodMs_ + (i % a + 1) * kReadingMs) / 1000.0;
    const double phase = r.channel * 0.7 + number_ * 1.3;
    const double wobble = std::sin(2 * kPi * t / 47.0 + phase);
    double v = 0;
    if (r.function == "VOLT") v = 2.5 * std::sin(2 * kPi * t / 120.0 + phase) + 0.001 * wobble;
    else if (r.function == "VOLT:AC") v = 0.23 + 0.01 * r.channel + 0.0005 * wobble;
    else if (r.function == "RES") v = 100.0 * r.channel + 0.05 * wobble;
    else if (r.function == "FRES") v = 99.95 + 0.002 * wobble;
    else if (r.function == "FREQ") v = 1000.0 + 0.3 * wobble;
    else if (r.function == "PER") v = 1.0 / (1000.0 + 0.3 * wobble);
    else v = 23.0 + 0.4 * std::sin(2 * kPi * t / 300.0 + phase);  // TEMP, TCO
    // With variableWidth the precision runs from 3 to 10, giving readings of 10 to 17 characters.
    return scientific(v, faults_.variableWidth ? 3 + (i * 5 + r.channel) % 8 : 8);
}

std::string Instrument::fetchReply() const {
    const int n = readingsAt(platform::nowMs());
    std::string out;
    // Room for 15-character readings plus a comma each.
    out.reserve(static_cast<std::size_t>(n) * 16 + 1);
    for (int i = 0; i < n; ++i) {
        if (i) out += ',';
        out += reading(i);
    }
    return out;
}

bool Instrument::dropped() const {
    // Dropped from the moment the count reaches the limit, so drop-after=0 drops from the first
    // byte.
    return faults_.dropAfterCommands >= 0 && commandCount_ >= faults_.dropAfterCommands;
}

// The command that reaches the count is still answered.
bool Instrument::silentNow() const {
    // Uses > where dropped uses >=, so with silent-after=2 the second command is still answered
    // and the third is not.
    return faults_.silent || (faults_.silentAfterCommands >= 0 && commandCount_ > faults_.silentAfterCommands);
}

void Instrument::error(const char* text) {
    // Once 20 errors are queued, each further error overwrites the newest entry with the overflow
    // error, keeping the 19 oldest.
    if (errors_.size() < kErrorQueue) errors_.emplace_back(text);
    else errors_.back() = "-350,\"Queue overflow\"";
}

void Instrument::receive(const unsigned char* data, std::size_t size, std::size_t* accepted, bool* lost) {
    *accepted = 0;
    *lost = dropped();
    // The write stops at the first byte after the connection drops; accepted counts only the bytes
    // consumed.
    for (std::size_t i = 0; i < size && !*lost; ++i) {
        const char c = static_cast<char>(data[i]);
        logReceived(c);
        ++*accepted;
        if (c != '\n') {
            partial_ += c;
            continue;
        }
        ++commandCount_;
        appendToTranscript(serial_, partial_);
        execute(partial_);
        partial_.clear();
        *lost = dropped() && i + 1 < size;
    }
}

void Instrument::logReceived(char c) {
    received_ += c;
    if (received_.size() <= kReceivedLimit) return;
    // The older half goes at once, so that the log is cut once per half of
    // its size rather than at every byte.
    const std::size_t keepFrom = received_.size() - kReceivedLimit / 2;
    // The cut point moves forward to just after the next line feed, so the log starts at a
    // command; with no line feed it cuts at keepFrom itself.
    const std::size_t lineEnd = received_.find('\n', keepFrom);
    received_.erase(0, lineEnd == std::string::npos ? keepFrom : lineEnd + 1);
}

void Instrument::execute(const std::string& line) {
    hasReply_ = false;  // a new command discards an unread reply
    reply_.clear();
    const std::string text = trim(line);
    if (text.empty()) return;
    const std::size_t blank = text.find_first_of(" \t");
    std::string header = text.substr(0, blank);
    const std::string params = blank == std::string::npos ? "" : trim(text.substr(blank));
    // The header is not empty here, since trim leaves no leading blank or tab, so back() is valid.
    const bool query = header.back() == '?';
    if (query) header.pop_back();
    // answer runs before the silent check, so a silent instrument still carries out commands and
    // still pops errors for queries.
    auto reply = answer(header, params, query);
    if (!query || silentNow() || !reply) return;
    // The cut counts the line feed too: cut=0 leaves an empty but pending reply.
    if (faults_.truncateAt >= 0 && reply->size() > static_cast<std::size_t>(faults_.truncateAt))
        reply->resize(static_cast<std::size_t>(faults_.truncateAt));
    hasReply_ = true;
    reply_ = std::move(*reply);
}

// The reply with its line feed; none for commands and for queries the meter
// cannot answer.
std::optional<std::string> Instrument::answer(const std::string& header, const std::string& params, bool query) {
    constexpr std::nullopt_t none = std::nullopt;
    const bool bad = faults_.malformed;
    std::string h = header;
    if (!h.empty() && h.front() == ':') h.erase(0, 1);
    const auto t = split(h, ':');
    const auto parts = split(params, ',');
    int ch = 0;
    std::string value;
    for (const std::string& p : parts) {
        // The first part that reads as a channel becomes the channel and the next other part the
        // value: "(@3),FRES" gives channel 3 and FRES, but a lone "5" is taken as channel 5.
        if (!ch && channelIn(p)) ch = channelIn(p);
        else if (value.empty()) value = trim(p);
    }
    // With malformed set every number is led by "x".
    const auto number = [&](const std::string& n) { return (bad ? "x" : "") + n + "\n"; };

    if (query) {
        if (is(t, "*IDN")) {
            // No line feed at all, so the reply is zero bytes.
            if (faults_.emptyIdn) return "";
            return bad ? std::string(kMaker) + " " + kModel + "\n"
                       : std::string(kMaker) + "," + kModel + "," + serial_ + "," + kVersion + "\n";
        }
        if (is(t, "ROUTe:STATe")) return number(channels_ == 20 ? "2" : channels_ == 10 ? "1" : "0");
        if (is(t, "CALibration:SECure:SERial")) return (bad ? "" : serial_) + "\n";
        if (is(t, "ROUTe:SCAN:TIMer")) return number(shortest(scanTimer_));
        if (is(t, "ROUTe:SCAN:STATe")) return number(std::to_string(readingCount()));
        if (is(t, "FETCh")) return fetchReply() + "\n";
        if (is(t, "SYSTem:ERRor") || is(t, "SYSTem:ERRor:NEXT")) {
            if (errors_.empty()) return std::string("+0,\"No error\"\n");
            std::string e = errors_.front();
            errors_.erase(errors_.begin());
            return e + "\n";
        }
        // An unknown header is reported before the channel is checked, so it gets -113 even when
        // the channel is also bad.
        const bool channelQuery = is(t, "ROUTe:SCAN:FUNCtion") || is(t, "[SENSe]:TEMPerature:TRANsducer") ||
                                  is(t, "[SENSe]:TEMPerature:RTD:TYPE") || is(t, "[SENSe]:TCOuple:TYPE");
        if (!channelQuery) {
            error("-113,\"Undefined header\"");
            return none;
        }
        if (!validChannel(ch)) {
            error("-222,\"Data out of range\"");
            return none;
        }
        const Channel& c = ch_[ch - 1];
        if (is(t, "ROUTe:SCAN:FUNCtion")) return (bad ? c.function : "\"" + c.function + "\"") + "\n";
        if (is(t, "[SENSe]:TEMPerature:TRANsducer")) return (bad ? "" : c.transducer) + "\n";
        if (is(t, "[SENSe]:TEMPerature:RTD:TYPE")) return (bad ? "" : c.rtdType) + "\n";
        return (bad ? "" : c.tcType) + "\n";  // [SENSe]:TCOuple:TYPE
    }

    // Commands: one that cannot be carried out changes nothing and queues an error.
    double v = 0;
    const auto channelSetting = [&](std::string Channel::*field, const std::string& accepted) {
        if (!validChannel(ch)) return error("-222,\"Data out of range\"");
        // An empty accepted text stands for a value the lists refused.
        if (accepted.empty()) return error("-224,\"Illegal parameter value\"");
        ch_[ch - 1].*field = accepted;
    };
    const std::string word = upper(value);
    // Starts every instrument of this instrument's bench, not only itself.
    if (is(t, "ROUTe:SCAN") || is(t, "ROUTe:SCAN:STEP")) bench_->start(*this);
    else if (is(t, "ROUTe:SCAN:COUNt")) {
        // The whole parameter text is parsed rather than value, since a lone number would have
        // been taken as a channel; "rout:scan:count 40" sets 40, and values are rounded.
        if (parseNumber(params, v) && v >= 0 && v <= 1e6) scanCount_ = static_cast<int>(std::lround(v));
        else error("-222,\"Data out of range\"");
    } else if (is(t, "ROUTe:SCAN:TIMer")) {
        if (parseNumber(params, v) && v >= 0 && v <= 9999.999) scanTimer_ = v;
        else error("-222,\"Data out of range\"");
    } else if (is(t, "ROUTe:SCAN:FUNCtion")) {
        channelSetting(&Channel::function, shortFunctionName(value).value_or(""));
    } else if (is(t, "[SENSe]:TEMPerature:TRANsducer")) {
        channelSetting(&Channel::transducer, oneOf(word, {"RTD", "FRTD"}) ? word : "");
    } else if (is(t, "[SENSe]:TEMPerature:RTD:TYPE")) {
        channelSetting(&Channel::rtdType, oneOf(word, kRtdTypes) ? word : "");
    } else if (is(t, "[SENSe]:TCOuple:TYPE")) {
        channelSetting(&Channel::tcType, oneOf(word, kTcTypes) ? word : "");
    } else {
        error("-113,\"Undefined header\"");
    }
    return none;
}

// One session to a simulated instrument. It keeps the bench alive, so a session
// outlives a new install.
class SimLink final : public Link {
public:
    SimLink(std::shared_ptr<Bench> bench, Instrument* in) : bench_(std::move(bench)), in_(in) {}

    ViStatus write(const unsigned char* data, std::size_t size, std::size_t* written) override {
        bool lost = false;
        in_->receive(data, size, written, &lost);
        return lost ? VI_ERROR_CONN_LOST : VI_SUCCESS;
    }

    ViStatus readMessage(std::string& message, ViUInt32 timeoutMs) override {
        if (in_->hasReply_) {
            // The reply is cleared after the move so the next command starts from an empty string.
            message = std::move(in_->reply_);
            in_->reply_.clear();
            in_->hasReply_ = false;
            return VI_SUCCESS;
        }
        // Checked after a pending reply, so the reply to the command that reached the drop limit
        // can still be read.
        if (in_->dropped()) return VI_ERROR_CONN_LOST;
        // Sleeps through platform::sleepMs for the whole timeout before reporting it.
        platform::sleepMs(timeoutMs);  // nothing will come: the whole timeout passes
        return VI_ERROR_TMO;
    }

private:
    std::shared_ptr<Bench> bench_;
    Instrument* in_;
};

namespace {

class SimDriver final : public Driver {
public:
    explicit SimDriver(std::shared_ptr<Bench> bench) : bench_(std::move(bench)) {}

    std::vector<std::string> resources() override {
        std::vector<std::string> names;
        for (auto& in : bench_->instruments) names.push_back(in->resource());
        return names;
    }

    std::unique_ptr<Link> open(const std::string& resource) override {
        for (auto& in : bench_->instruments)
            if (sameResource(resource, in->resource())) return std::make_unique<SimLink>(bench_, in.get());
        return nullptr;
    }

private:
    std::shared_ptr<Bench> bench_;
};

std::shared_ptr<Bench>& currentBench() {
    // Holds the latest bench; installing a new one releases the old bench once no SimLink still
    // shares it.
    static std::shared_ptr<Bench> bench;
    return bench;
}

}  // namespace

std::vector<Instrument*> install(const std::vector<int>& cardSizes) {
    std::vector<Setting> settings;
    for (int size : cardSizes) settings.push_back({size, {}});
    return installWith(settings);
}

std::vector<Instrument*> installWith(const std::vector<Setting>& settings) {
    auto bench = std::make_shared<Bench>();
    for (const Setting& s : settings) {
        bench->add(s.cardSize);
        // Faults are copied after add because the constructor takes only the card size.
        bench->instruments.back()->faults() = s.faults;
    }
    // The returned pointers and installed() both refer to this bench from here on.
    currentBench() = bench;
    std::vector<std::unique_ptr<Driver>> drivers;
    drivers.push_back(std::make_unique<SimDriver>(bench));
    installDrivers(std::move(drivers));
    return installed();
}

void setTranscript(const std::string& path) { transcriptPath() = path; }

std::vector<Instrument*> installed() {
    std::vector<Instrument*> list;
    // Empty until the first install, since the bench pointer starts null.
    if (currentBench())
        for (auto& in : currentBench()->instruments) list.push_back(in.get());
    return list;
}

}  // namespace visa::sim
