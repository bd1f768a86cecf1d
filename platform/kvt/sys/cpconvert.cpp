// sqlocpcv and sqlocpin: conversion between the code pages of ccsid.def over
// the C library's iconv, with one descriptor per pair and thread.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "codepages.h"
#include "kvtexport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqlocp.h"

namespace kvt {
namespace {

const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);
constexpr size_t kIconvFailed = static_cast<size_t>(-1);

// iconv_open and iconv_close load and unload the C library's conversion
// modules; they run under one lock for the process, and the first
// descriptor of each pair stays open until the process ends, so that the
// modules stay loaded while threads come and go.
class Modules {
public:
    ~Modules() {
        const std::lock_guard<std::mutex> guard(lock);
        for (auto& entry : kept_) iconv_close(entry.second);
    }

    iconv_t open(const CodePage& from, const CodePage& to) {
        const std::lock_guard<std::mutex> guard(lock);
        const uint64_t key = uint64_t{from.number} << 32 | to.number;
        if (kept_.find(key) == kept_.end()) {
            iconv_t keeper = iconv_open(to.iconvName, from.iconvName);
            if (keeper == kNoDescriptor) return keeper;
            kept_.emplace(key, keeper);
        }
        return iconv_open(to.iconvName, from.iconvName);
    }

    std::mutex lock;

private:
    std::unordered_map<uint64_t, iconv_t> kept_;
};

Modules& modules() {
    static Modules all;
    return all;
}

// One character of the probe text a call, so that a character that a code
// set cannot hold fails alone. Its characters tell apart every two rows of
// the table that iconv converts differently: Latin letters and the symbols
// that national variants move, the euro, Greek, Cyrillic, Hebrew, Arabic,
// Han, kana (half-width too), Hangul beyond the older Korean set, and a
// character beyond 16 bits.
constexpr const char* kProbe[] = {
    "A",      "z",      "0",      "\\",     "~",      "|",      "[",      "!",      "\u00A4",
    "\u00A5", "\u00E9", "\u00DF", "\u203E", "\u20AC", "\u0394", "\u03A9", "\u0436", "\u042F",
    "\u05D0", "\u0627", "\u4E2D", "\u9AD4", "\u6F22", "\u304B", "\uFF76", "\uD55C", "\uAC02",
    "\U0001F600"};

// How code set `name`, handed to iconv as it is, writes each character of
// the probe (empty for one it cannot hold); none when iconv does not know
// the name.
std::optional<std::vector<std::string>> probeIn(const char* name) {
    iconv_t cd;
    {
        const std::lock_guard<std::mutex> guard(modules().lock);
        cd = iconv_open(name, "UTF-8");
    }
    if (cd == kNoDescriptor) return std::nullopt;
    std::vector<std::string> written;
    for (const char* character : kProbe) {
        char bytes[16];
        char* in = const_cast<char*>(character);
        char* out = bytes;
        size_t inLeft = std::strlen(character), outLeft = sizeof bytes;
        const bool converted = iconv(cd, &in, &inLeft, &out, &outLeft) != kIconvFailed &&
                               iconv(cd, nullptr, nullptr, &out, &outLeft) != kIconvFailed;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);  // each character from the initial state
        written.emplace_back(bytes, converted ? static_cast<size_t>(out - bytes) : 0);
    }
    const std::lock_guard<std::mutex> guard(modules().lock);
    iconv_close(cd);
    return written;
}

// A pair of code pages and its iconv descriptor.
struct PairEntry {
    const CodePage* from;
    const CodePage* to;
    iconv_t cd;
};

// The descriptors that a thread has opened, one per pair, kept for its life
// and closed when it ends. The last pair is remembered with its rows, so
// that a run of calls on one pair (the usual case) costs one comparison.
class Descriptors {
public:
    Descriptors() = default;
    Descriptors(const Descriptors&) = delete;
    Descriptors& operator=(const Descriptors&) = delete;
    ~Descriptors() {
        const std::lock_guard<std::mutex> guard(modules().lock);
        for (auto& entry : open_) iconv_close(entry.second.cd);
    }

    // The entry of a pair of code-page numbers: 0, SQLO_CP_NO_CONVERSION
    // when a code page has no row or iconv has no such conversion,
    // SQLO_NO_RESOURCES when it cannot be set up.
    int get(uint32_t fromNumber, uint32_t toNumber, const PairEntry*& entry) {
        const uint64_t key = uint64_t{fromNumber} << 32 | toNumber;
        if (key != lastKey_) {
            auto it = open_.find(key);
            if (it == open_.end()) {
                const CodePage* from = findCodePage(fromNumber);
                const CodePage* to = findCodePage(toNumber);
                if (from == nullptr || to == nullptr) return SQLO_CP_NO_CONVERSION;
                if (kvtFaultAllocation(nullptr, sizeof(PairEntry))) return SQLO_NO_RESOURCES;
                errno = 0;
                iconv_t fresh = modules().open(*from, *to);
                if (fresh == kNoDescriptor) return errno == ENOMEM ? SQLO_NO_RESOURCES : SQLO_CP_NO_CONVERSION;
                it = open_.emplace(key, PairEntry{from, to, fresh}).first;
            }
            lastKey_ = key;
            last_ = &it->second;
        }
        entry = last_;
        return 0;
    }

private:
    std::unordered_map<uint64_t, PairEntry> open_;
    uint64_t lastKey_ = ~uint64_t{0};
    const PairEntry* last_ = nullptr;
};

thread_local Descriptors t_descriptors;

// One call's conversion state.
struct Conversion {
    const CodePage& from;
    const CodePage& to;
    iconv_t cd;
    const unsigned char* in;
    size_t inLeft;
    char* out;
    size_t outLeft;
    const unsigned char* scanned;  // how far the source's shift state has been followed
    bool sourceDouble;             // the source's shift state at `scanned`
    const unsigned char* inBegin;  // the source's start
    char* outBegin;                // where the converter's output starts (in single-byte mode)
    uint32_t substitutions = 0;
    int result = 0;
};

size_t callIconv(Conversion& c) {
    char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(c.in));
    const size_t r = iconv(c.cd, &in, &c.inLeft, &c.out, &c.outLeft);
    c.in = reinterpret_cast<const unsigned char*>(in);
    return r;
}

// Ends the target's shift state (a shift-in after a double-byte run); false
// when it does not fit.
bool closeTarget(Conversion& c) { return iconv(c.cd, nullptr, nullptr, &c.out, &c.outLeft) != kIconvFailed; }

// Whether the source's decoder holds a character back until the next one
// shows whether a combining mark follows (the C library's Windows Hebrew
// does so with its letters); such a held character is written only when
// the converter is flushed.
bool holdsBack(const CodePage& page) { return std::string_view(page.iconvName) == "CP1255"; }

// The shift state that a class-7 output stops in.
bool endsDoubleByte(const CodePage& page, const unsigned char* p, size_t n, bool doubleByte) {
    for (size_t i = 0; i < n;) i += charLength(&page, p + i, n - i, doubleByte);
    return doubleByte;
}

// Writes the target's substitution character, after the shift-in that ends
// an open double-byte run of a class-7 target; false when it does not fit.
bool writeSubstitute(Conversion& c) {
    const bool open = c.to.shifts && endsDoubleByte(c.to, reinterpret_cast<unsigned char*>(c.outBegin),
                                                    static_cast<size_t>(c.out - c.outBegin), false);
    if (c.to.substitution.size() + (open ? 1 : 0) > c.outLeft) return false;
    if (open) {
        *c.out++ = static_cast<char>(kShiftIn);
        --c.outLeft;
    }
    std::memcpy(c.out, c.to.substitution.data(), c.to.substitution.size());
    c.out += c.to.substitution.size();
    c.outLeft -= c.to.substitution.size();
    ++c.substitutions;
    if (c.result == 0) c.result = SQLO_CP_SUBSTITUTED;
    return true;
}

// A flush that failed on a character the decoder held: without a mapping
// it becomes the substitute; when that does not fit, or the character does
// not, it goes back to the source (a decoder that holds is single-byte, so
// it is the last byte taken) and the converter forgets it. True when it was
// written; false too for a decoder that holds nothing back.
bool settleHeld(Conversion& c) {
    if (!holdsBack(c.from)) return false;
    const bool unmapped = errno == EILSEQ;
    iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    if (unmapped && writeSubstitute(c)) return true;
    if (c.in > c.inBegin) {
        --c.in;
        ++c.inLeft;
    }
    return false;
}

// Writes what the converter holds when a call ends: a held character and
// the shift-in of an open run; the result says when it did not fit.
void flushHeld(Conversion& c) {
    if (!closeTarget(c) && !settleHeld(c)) c.result = SQLO_CP_TRUNCATED;
}

// Follows the source's shift-outs and shift-ins up to the converter's place.
void followSource(Conversion& c) {
    if (!c.from.shifts) return;
    while (c.scanned < c.in) {
        const size_t n = charLength(&c.from, c.scanned, static_cast<size_t>(c.in - c.scanned), c.sourceDouble);
        c.scanned += std::min(n, static_cast<size_t>(c.in - c.scanned));
    }
}

// Writes the target's substitution character for the source character at the
// converter's place (one without a mapping, or bytes that form none) and goes
// past it. False when it does not fit.
bool substitute(Conversion& c) {
    followSource(c);
    bool doubleByte = c.sourceDouble;
    const size_t length = std::min(charLength(&c.from, c.in, c.inLeft, doubleByte), c.inLeft);
    // A class-7 target's substitute is single-byte: a double-byte run ends
    // first, with what the decoder held.
    if (c.to.shifts && !closeTarget(c) && !settleHeld(c)) return false;
    if (!writeSubstitute(c)) return false;
    c.in += length;
    c.inLeft -= length;
    c.scanned = c.in;
    return true;
}

// Converts what fits of the rest, a character without a mapping as the
// substitute; the result says why it stopped short.
void convertAll(Conversion& c) {
    while (c.inLeft > 0) {
        if (callIconv(c) != kIconvFailed) break;
        if (errno == E2BIG) {
            c.result = SQLO_CP_TRUNCATED;
            break;
        }
        if (errno == EINVAL) {
            c.result = SQLO_CP_PARTIAL_CHAR;
            break;
        }
        if (!substitute(c)) {
            c.result = SQLO_CP_TRUNCATED;
            break;
        }
    }
}

// Converts as much as fits; iconv's own state is set from the call's state.
void run(Conversion& c, bool endsValue) {
    iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    if (c.from.shifts && c.sourceDouble) {
        // The value goes on in double-byte mode: the decoder learns it from a shift-out.
        char shiftOut = static_cast<char>(kShiftOut), scratch[8];
        char *in = &shiftOut, *out = scratch;
        size_t inLeft = 1, outLeft = sizeof scratch;
        iconv(c.cd, &in, &inLeft, &out, &outLeft);
    }
    // A value that ends here on a class-7 target keeps a byte for its closing shift-in.
    const size_t reserve = c.to.shifts && endsValue && c.outLeft > 0 ? 1 : 0;
    c.outLeft -= reserve;
    convertAll(c);
    c.outLeft += reserve;
    // A class-7 target's run stays open while the value goes on.
    if (c.to.shifts && !endsValue) return;
    const size_t before = c.outLeft;
    flushHeld(c);
    if (c.to.shifts && c.result == SQLO_CP_TRUNCATED && c.outLeft == before && c.outLeft > 0) {
        // The output stood in single-byte mode, so the kept byte may take one
        // more single-byte character or substitute.
        c.result = c.substitutions ? SQLO_CP_SUBSTITUTED : 0;
        convertAll(c);
        flushHeld(c);
    }
}

// A class-7 target whose output of an earlier call stopped in double-byte
// mode: iconv starts every call in single-byte mode, so the call's first
// byte was kept free. A leading shift-out is dropped (the run goes on); a
// single-byte start gets the shift-in that the run needs.
size_t joinOpenRun(char* start, size_t written, bool endsValue) {
    if (written > 1 && static_cast<unsigned char>(start[1]) == kShiftOut) {
        std::memmove(start, start + 2, written - 2);
        return written - 2;
    }
    if (written > 1 || endsValue) {
        start[0] = static_cast<char>(kShiftIn);
        return std::max<size_t>(written, 1);
    }
    return 0;
}


// A call with room 0 asks how much room the text takes: it is converted
// into scratch areas until one takes it whole, and the caller's descriptor
// learns the size and nothing else (no conversion ran for it).
int sizeQuery(const char** source, size_t length, uint32_t from, uint32_t to, SQLO_CPCV_OUTPUT* out,
              uint32_t* left) {
    std::vector<char> scratch;
    // One conversion into `room` bytes: its answer, and the bytes it wrote.
    auto attempt = [&](size_t room, size_t& written) {
        scratch.resize(room);
        SQLO_CPCV_OUTPUT trial = *out;
        trial.target = scratch.data();
        trial.room = room;
        const int result = sqlocpcv(source, length, from, to, 0, &trial, nullptr);
        written = room - trial.room;
        return result;
    };
    // A character takes at most four bytes per source byte, shifts included.
    size_t room = 4 * length + 16, written = 0;
    int result;
    while ((result = attempt(room, written)) == SQLO_CP_TRUNCATED) room *= 2;
    // The text takes `written` bytes; the shifts of a double-byte run can take
    // a few bytes more room while it converts (a shift-out written, then
    // dropped; a byte kept for a closing shift-in): the least room that
    // takes it lies between the two.
    size_t needed = written;
    for (size_t spare = 0; needed > 0 && needed < room && attempt(needed, spare) == SQLO_CP_TRUNCATED;) ++needed;
    out->needed = needed;
    out->count = 0;
    out->substitutions = 0;
    if (left) *left = static_cast<uint32_t>(length);
    return needed > 0 ? SQLO_CP_TRUNCATED : result;
}

}  // namespace

uint32_t codePageOfIconvName(std::string_view name) {
    const std::optional<std::vector<std::string>> wanted = probeIn(std::string(name).c_str());
    if (!wanted) return 0;
    for (const CodePage* row = codePagesBegin(); row != codePagesEnd(); ++row)
        if (probeIn(row->iconvName) == wanted) return row->number;
    return 0;
}

}  // namespace kvt

using kvt::CodePage;

extern "C" KVT_EXPORT int sqlocpcv(const char** source, size_t length, uint32_t sourceCodePage,
                                   uint32_t targetCodePage, uint32_t, SQLO_CPCV_OUTPUT* out, uint32_t* left) {
    if (out == nullptr || (length > 0 && (source == nullptr || *source == nullptr)) ||
        (out->room > 0 && out->target == nullptr))
        return SQLO_CALL_FAILED;
    if (out->room == 0 && length > 0) return kvt::sizeQuery(source, length, sourceCodePage, targetCodePage, out, left);
    out->needed = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(length > 0 ? *source : "");
    char* const start = out->target;
    const size_t room = out->room;
    const bool endsValue = out->more == 0;
    size_t written = 0, unconverted = length;
    int result;

    // A page converts to itself through iconv as to any other page, so that
    // its input is checked alike; a page without a row converts to nothing.
    const kvt::PairEntry* pair = nullptr;
    if ((result = kvt::t_descriptors.get(sourceCodePage, targetCodePage, pair)) == 0) {
        const CodePage* from = pair->from;
        const CodePage* to = pair->to;
        iconv_t cd = pair->cd;
        const bool openRun = to->shifts && (out->shift & SQLO_CPCV_TARGET_DOUBLE);
        const size_t kept = openRun && room > 0 ? 1 : 0;
        kvt::Conversion c{.from = *from, .to = *to, .cd = cd, .in = in, .inLeft = length,
                          .out = start + kept, .outLeft = room - kept, .scanned = in,
                          .sourceDouble = (out->shift & SQLO_CPCV_SOURCE_DOUBLE) != 0, .inBegin = in,
                          .outBegin = start + kept};
        kvt::run(c, endsValue);
        kvt::followSource(c);
        written = static_cast<size_t>(c.out - start);
        if (openRun && room > 0) written = kvt::joinOpenRun(start, written, endsValue);
        uint8_t shift = c.sourceDouble && from->shifts ? SQLO_CPCV_SOURCE_DOUBLE : 0;
        if (to->shifts &&
            kvt::endsDoubleByte(*to, reinterpret_cast<unsigned char*>(start), written, openRun))
            shift |= SQLO_CPCV_TARGET_DOUBLE;
        out->shift = shift;
        out->substitutions = c.substitutions;
        unconverted = c.inLeft;
        // The same page on both sides answers "no conversion needed" unless
        // something else is to be said.
        result = c.result == 0 && sourceCodePage == targetCodePage ? SQLO_CP_SUBSTITUTED : c.result;
    }
    out->room = room - written;
    out->count = static_cast<uint16_t>(std::min<size_t>(written, 0xFFFF));
    if (left) *left = static_cast<uint32_t>(unconverted);
    return result;
}

extern "C" KVT_EXPORT int sqlocpin(uint32_t from, uint32_t to, uint32_t) {
    const kvt::PairEntry* pair = nullptr;
    const int rc = kvt::t_descriptors.get(from, to, pair);
    return rc == 0 && from == to ? SQLO_CP_SUBSTITUTED : rc;
}
