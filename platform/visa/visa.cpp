// The VISA operations over the installed drivers: a table of handles for
// resource managers, find lists and sessions, resource expressions, and the
// cutting of whole messages into reads of the caller's size.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>

#include "platform/visa/driver.h"
#include "platform/visa/drivers.h"

namespace visa {
namespace {

// ---- resource expressions ----
// '?' one character, '[...]' one of a set ('^' negates, 'a-z' ranges), '\x' the
// character x, '(a|b)' alternatives, '*' / '+' the item before it zero / one or
// more times, so "?*" is any run. A '*' or '+' with nothing before it stands for
// "?*" / "?+". Letter case never matters.
struct Item;
using Sequence = std::vector<Item>;
// One pattern item. Char matches c, Any matches any one character, Set matches a character in set
// (or outside it when negated), and Group matches any of its alternative sequences. repeat turns
// the item into zero-or-more ('*') or one-or-more ('+'). Characters and sets are stored
// lowercased, and matching lowercases the name too.
struct Item {
    enum Kind { Char, Any, Set, Group } kind = Char;
    char c = 0;
    std::string set;
    bool negated = false;
    std::vector<Sequence> alternatives;
    char repeat = 0;  // 0, '*' or '+'
};

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

class ExpressionParser {
public:
    explicit ExpressionParser(const std::string& text) : s_(text) {}

    // Fails on empty text, on any parse error, and when alternatives() stops before the end, which
    // happens only at an unmatched ')': "a)b" stops at offset 1 and gives nullopt.
    std::optional<std::vector<Sequence>> parse() {
        if (s_.empty()) return std::nullopt;
        auto alts = alternatives();
        if (!alts || pos_ != s_.size()) return std::nullopt;
        return alts;
    }

private:
    // Reads items up to the end or up to a ')', which it leaves unread for the caller, and starts
    // a new sequence at each '|'. "ab|c" gives {a,b} and {c}. "a|" gives a second, empty sequence,
    // which matches the empty string.
    std::optional<std::vector<Sequence>> alternatives() {
        std::vector<Sequence> alts(1);
        while (pos_ < s_.size() && s_[pos_] != ')') {
            const char ch = s_[pos_++];
            if (ch == '|') { alts.emplace_back(); continue; }
            Sequence& seq = alts.back();
            if (ch == '*' || ch == '+') {
                // A '*' or '+' with nothing before it, or after an item that already repeats, gets
                // a fresh Any item. So "*" becomes "?*", and "a**" becomes "a*" followed by "?*".
                if (seq.empty() || seq.back().repeat) {
                    Item any;
                    any.kind = Item::Any;
                    seq.push_back(any);
                }
                seq.back().repeat = ch;
                continue;
            }
            Item item;
            switch (ch) {
            case '?': item.kind = Item::Any; break;
            case '\\':
                if (pos_ == s_.size()) return std::nullopt;
                item.c = lower(s_[pos_++]);
                break;
            case '[': {
                item.kind = Item::Set;
                if (pos_ < s_.size() && s_[pos_] == '^') { item.negated = true; ++pos_; }
                // The search starts one past pos_, so a ']' right after '[' or '[^' is a member:
                // "[]a]" is the set of ']' and 'a'.
                const std::size_t close = s_.find(']', pos_ + 1);
                if (close == std::string::npos) return std::nullopt;
                for (std::size_t i = pos_; i < close; ++i) {
                    // A range needs its high end inside the brackets. "A-Z" adds every code from
                    // 'a' through 'z', because both ends are lowercased first. A trailing "a-"
                    // adds 'a' and '-' as plain members, and a reversed range adds nothing.
                    if (i + 2 < close && s_[i + 1] == '-') {
                        for (int x = lower(s_[i]); x <= lower(s_[i + 2]); ++x) item.set += static_cast<char>(x);
                        i += 2;
                    } else {
                        item.set += lower(s_[i]);
                    }
                }
                pos_ = close + 1;
                break;
            }
            case '(': {
                item.kind = Item::Group;
                auto inner = alternatives();
                // The inner call stops at ')' or at the end of the text; stopping at the end means
                // the group was never closed.
                if (!inner || pos_ == s_.size()) return std::nullopt;
                ++pos_;  // ')'
                item.alternatives = std::move(*inner);
                break;
            }
            default: item.c = lower(ch); break;
            }
            seq.push_back(std::move(item));
        }
        return alts;
    }

    const std::string& s_;
    std::size_t pos_ = 0;
};

// Positions are sets of string offsets; matching moves a set through the items.
using Positions = std::vector<bool>;

// Declared ahead because stepOnce recurses into it for groups.
Positions step(const std::vector<Sequence>& alts, const std::string& s, const Positions& from);

// Moves each reachable offset p to p+1 when the item accepts character p. p stops before the last
// entry, which stands for the end of the string, so that offset never advances. A Group instead
// runs its alternatives from the same offsets, so it consumes whole sequences.
Positions stepOnce(const Item& item, const std::string& s, const Positions& from) {
    if (item.kind == Item::Group) return step(item.alternatives, s, from);
    Positions to(from.size(), false);
    for (std::size_t p = 0; p + 1 < from.size(); ++p) {
        if (!from[p]) continue;
        const char ch = lower(s[p]);
        bool ok = false;
        switch (item.kind) {
        case Item::Char: ok = ch == item.c; break;
        case Item::Any: ok = true; break;
        case Item::Set: ok = (item.set.find(ch) != std::string::npos) != item.negated; break;
        case Item::Group: break;
        }
        if (ok) to[p + 1] = true;
    }
    return to;
}

// For a repeat, reached starts as the input offsets ('*' allows zero times) or one step from them
// ('+'). Each round then steps only the offsets added in the round before, until none are new.
// "a*" on "aab" from {0} reaches {0}, then {0,1}, then {0,1,2}, and stops at 'b'.
Positions stepItem(const Item& item, const std::string& s, const Positions& from) {
    if (!item.repeat) return stepOnce(item, s, from);
    Positions reached = item.repeat == '*' ? from : stepOnce(item, s, from);
    Positions frontier = reached;
    for (;;) {
        Positions next = stepOnce(item, s, frontier);
        bool grew = false;
        for (std::size_t p = 0; p < next.size(); ++p) {
            next[p] = next[p] && !reached[p];
            if (next[p]) reached[p] = grew = true;
        }
        if (!grew) return reached;
        frontier = std::move(next);
    }
}

// Runs each alternative from the same offsets and returns the union of where they end.
Positions step(const std::vector<Sequence>& alts, const std::string& s, const Positions& from) {
    Positions result(from.size(), false);
    for (const Sequence& seq : alts) {
        Positions cur = from;
        for (const Item& item : seq) cur = stepItem(item, s, cur);
        for (std::size_t p = 0; p < cur.size(); ++p) result[p] = result[p] || cur[p];
    }
    return result;
}

// Offsets run from 0 to size, starting at 0. The name matches only if some path ends exactly at
// size, so the expression must cover the whole name, not a prefix.
bool matches(const std::vector<Sequence>& expr, const std::string& s) {
    Positions start(s.size() + 1, false);
    start[0] = true;
    return step(expr, s, start).back();
}

// ---- handles ----
struct Object {
    // The kind decides which fields matter: found and next for a find list; link, timeoutMs,
    // message and messagePos for a session.
    enum Kind { ResourceManager, FindList, Session };
    explicit Object(Kind k, ViSession rm = 0) : kind(k), owner(rm) {}
    Kind kind;
    ViSession owner;  // the resource manager of a find list or session
    std::vector<std::string> found;
    // Index in found of the name viFindNext hands out next.
    std::size_t next = 0;
    std::unique_ptr<Link> link;
    // Milliseconds passed to the link for each message read, until viSetAttribute changes it.
    ViUInt32 timeoutMs = 2000;
    std::string message;  // the rest of the message being read
    // Bytes of message already copied out by viRead; the message is fully delivered when this
    // reaches message.size().
    std::size_t messagePos = 0;
};

std::vector<std::unique_ptr<Driver>>& drivers() {
    static std::vector<std::unique_ptr<Driver>> d;
    return d;
}

// Holds every live handle. std::map does not move elements on insert, so an Object* from find
// stays valid until that entry is erased.
std::map<ViUInt32, Object>& objects() {
    static std::map<ViUInt32, Object> o;
    return o;
}

// Handles are never reused, so a stale handle cannot close somebody else's object.
ViUInt32 newHandle(Object object) {
    // Counts 1 to 0x7FFFFFFF, then wraps to 1, skipping values still in use, so 0 is never a
    // handle and can mean "none" in outputs.
    static ViUInt32 next = 0;
    do {
        next = next == 0x7FFFFFFFu ? 1 : next + 1;
    } while (objects().count(next));
    objects().emplace(next, std::move(object));
    return next;
}

// Returns null both for an unknown handle and for a handle of another kind, so a session passed to
// viFindNext gives VI_ERROR_INV_OBJECT.
Object* find(ViUInt32 handle, Object::Kind kind) {
    auto it = objects().find(handle);
    return it != objects().end() && it->second.kind == kind ? &it->second : nullptr;
}

// Copies at most VI_FIND_BUFLEN - 1 bytes and always terminates the string; a null desc is
// skipped.
void copyDesc(char* desc, const std::string& name) {
    if (!desc) return;
    const std::size_t n = std::min<std::size_t>(name.size(), VI_FIND_BUFLEN - 1);
    std::memcpy(desc, name.data(), n);
    desc[n] = '\0';
}

}  // namespace

// Replaces the whole list; viFindRsrc and viOpen ask the drivers in this order.
void installDrivers(std::vector<std::unique_ptr<Driver>> d) { drivers() = std::move(d); }

// True for equal length and equal characters ignoring case, e.g. "usb0::x::instr" and
// "USB0::X::INSTR".
bool sameResource(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace visa

using namespace visa;

// Each call makes a new, separate resource manager handle.
ViStatus viOpenDefaultRM(ViSession* rm) {
    if (!rm) return VI_ERROR_SYSTEM_ERROR;
    *rm = newHandle(Object(Object::ResourceManager));
    return VI_SUCCESS;
}

// All outputs are cleared first, so every failure leaves list and count 0 and desc empty. A null
// expr is parsed as empty text, which is an invalid expression.
ViStatus viFindRsrc(ViSession rm, const char* expr, ViFindList* list, ViUInt32* count, char* desc) {
    if (list) *list = 0;
    if (count) *count = 0;
    copyDesc(desc, "");
    if (!find(rm, Object::ResourceManager)) return VI_ERROR_INV_OBJECT;
    const auto compiled = ExpressionParser(expr ? expr : "").parse();
    if (!compiled) return VI_ERROR_INV_EXPR;

    Object result(Object::FindList, rm);
    // Names come in driver order, then each driver's own order; a name listed by two drivers
    // appears twice.
    for (auto& driver : drivers())
        for (const std::string& name : driver->resources())
            if (matches(*compiled, name)) result.found.push_back(name);
    if (result.found.empty()) return VI_ERROR_RSRC_NFOUND;

    if (count) *count = static_cast<ViUInt32>(result.found.size());
    copyDesc(desc, result.found.front());
    // 1 because the first name goes out here, through desc.
    result.next = 1;
    const ViUInt32 handle = newHandle(std::move(result));
    if (list) *list = handle;
    else objects().erase(handle);
    return VI_SUCCESS;
}

ViStatus viFindNext(ViFindList list, char* desc) {
    Object* o = find(list, Object::FindList);
    if (!o) return VI_ERROR_INV_OBJECT;
    // Past the last name, every call gives RSRC_NFOUND and an empty desc; the list lives on until
    // viClose.
    if (o->next >= o->found.size()) {
        copyDesc(desc, "");
        return VI_ERROR_RSRC_NFOUND;
    }
    copyDesc(desc, o->found[o->next++]);
    return VI_SUCCESS;
}

// Access mode and timeout are ignored. The first driver that returns a link wins, and a name that
// no driver opens gives RSRC_NFOUND.
ViStatus viOpen(ViSession rm, const char* desc, ViAccessMode, ViUInt32, ViSession* vi) {
    if (vi) *vi = 0;
    if (!find(rm, Object::ResourceManager)) return VI_ERROR_INV_OBJECT;
    if (!desc || !vi) return VI_ERROR_RSRC_NFOUND;
    for (auto& driver : drivers()) {
        if (auto link = driver->open(desc)) {
            Object session(Object::Session, rm);
            session.link = std::move(link);
            *vi = newHandle(std::move(session));
            return VI_SUCCESS;
        }
    }
    return VI_ERROR_RSRC_NFOUND;
}

ViStatus viSetAttribute(ViObject vi, ViAttr attr, ViAttrState value) {
    auto it = objects().find(vi);
    if (it == objects().end()) return VI_ERROR_INV_OBJECT;
    // Only a session's timeout is supported; any other attribute or kind gives VI_ERROR_NSUP_ATTR.
    if (it->second.kind != Object::Session || attr != VI_ATTR_TMO_VALUE) return VI_ERROR_NSUP_ATTR;
    // Clamped before narrowing to 32 bits, so 2^32 + 5 becomes VI_TMO_INFINITE rather than 5.
    it->second.timeoutMs = static_cast<ViUInt32>(std::min<ViAttrState>(value, VI_TMO_INFINITE));
    return VI_SUCCESS;
}

ViStatus viWrite(ViSession vi, const unsigned char* buf, ViUInt32 count, ViUInt32* retCount) {
    if (retCount) *retCount = 0;
    Object* s = find(vi, Object::Session);
    if (!s) return VI_ERROR_INV_OBJECT;
    // A new command makes the instrument drop an unread reply; so do we.
    s->message.clear();
    s->messagePos = 0;
    std::size_t written = 0;
    // A null buf writes nothing. The link's status comes back together with the bytes it wrote,
    // even on failure.
    const ViStatus status = s->link->write(buf, buf ? count : 0, &written);
    if (retCount) *retCount = static_cast<ViUInt32>(written);
    return status;
}

// Asks the link for a whole message only when none is left, then hands out up to count bytes per
// call. A 10-byte reply read with count 4 gives 4 and 4 (both VI_SUCCESS_MAX_CNT), then 2 with
// VI_SUCCESS.
ViStatus viRead(ViSession vi, unsigned char* buf, ViUInt32 count, ViUInt32* retCount) {
    if (retCount) *retCount = 0;
    Object* s = find(vi, Object::Session);
    if (!s) return VI_ERROR_INV_OBJECT;
    if (s->messagePos >= s->message.size()) {
        s->message.clear();
        s->messagePos = 0;
        const ViStatus status = s->link->readMessage(s->message, s->timeoutMs);
        // Errors are negative. A partial message is dropped, so the next read starts a fresh one.
        if (status < 0) {
            s->message.clear();
            return status;
        }
    }
    const std::size_t n = std::min<std::size_t>(count, s->message.size() - s->messagePos);
    // With count 0 nothing is copied, and a non-empty message still reports VI_SUCCESS_MAX_CNT.
    if (n) std::memcpy(buf, s->message.data() + s->messagePos, n);
    s->messagePos += n;
    if (retCount) *retCount = static_cast<ViUInt32>(n);
    if (s->messagePos < s->message.size()) return VI_SUCCESS_MAX_CNT;
    s->message.clear();
    s->messagePos = 0;
    return VI_SUCCESS;
}

// Closing a resource manager also erases every find list and session it owns, destroying their
// links. Closing anything else erases only that handle.
ViStatus viClose(ViObject obj) {
    auto it = objects().find(obj);
    if (it == objects().end()) return VI_ERROR_INV_OBJECT;
    if (it->second.kind == Object::ResourceManager) {
        // erase returns the following element, so the loop never touches an erased entry.
        for (auto child = objects().begin(); child != objects().end();)
            child = child->second.owner == obj ? objects().erase(child) : std::next(child);
    }
    objects().erase(obj);
    return VI_SUCCESS;
}
