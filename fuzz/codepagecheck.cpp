/*
 * Runs one conversion chosen by the input and checks the converter's answer against the memory and
 * counters it left. Every call goes through convert, which builds the output area, makes the call
 * and names the first property broken. When the input's room is 0 the call counts as a size query,
 * and a second conversion into exactly the room it named must then succeed. Nothing is kept
 * between inputs.
 */
#include "codepagecheck.h"

#include <algorithm>
#include <vector>

#include "kvtnumbers.h"
#include "sqlocp.h"

namespace {

// The rows keep the order of ccsid.def, and an input picks its page by remainder, so a row added
// there changes which pages a saved input selects.
constexpr std::uint32_t kCodePages[] = {
#define KVT_CCSID(name, number, iconv, class_, kind, single, double_, shift, blank, substitution, equivalent, \
                  canonical, meaning)                                                                       \
    number,
#include "ccsid.def"
#undef KVT_CCSID
    4711,  // no row: no conversion
};
constexpr std::size_t kHeader = 5;
constexpr char kGuard = '\x7E';

enum Flags : std::uint8_t { kNullTarget = 1, kMore = 2, kSourceDouble = 4, kTargetDouble = 8 };

// The source is not closed with a zero and ends where the input ends; length is its only limit.
struct Call {
    std::uint32_t from;
    std::uint32_t to;
    std::uint8_t flags;
    const char* source;
    std::size_t length;
};

// One call into `room` bytes (a null target when asked, else an area with a
// guard byte behind it); the failure of a property the call broke.
struct Outcome {
    int result;
    std::size_t written;
    std::uint32_t left;
    SQLO_CPCV_OUTPUT out;
    std::string failure;
};

// Truncation, a partial character and a missing conversion are proper answers here; whether each
// fits its call is checked in convert.
bool isAnswer(int result) {
    return result == 0 || result == SQLO_CP_SUBSTITUTED || result == SQLO_CP_TRUNCATED ||
           result == SQLO_CP_PARTIAL_CHAR || result == SQLO_CP_NO_CONVERSION || result == SQLO_NO_RESOURCES ||
           result == SQLO_CALL_FAILED;
}

Outcome convert(const Call& call, std::size_t room, bool nullTarget) {
    // One byte more than the converter is told of, so that a write just past the room shows as a
    // changed guard.
    std::vector<char> area(room + 1, kGuard);
    SQLO_CPCV_OUTPUT out{};
    out.target = nullTarget ? nullptr : area.data();
    out.room = room;
    out.option24 = out.option25 = out.option26 = 1;
    out.more = (call.flags & kMore) ? 1 : 0;
    out.shift = static_cast<std::uint8_t>(((call.flags & kSourceDouble) ? SQLO_CPCV_SOURCE_DOUBLE : 0) |
                                          ((call.flags & kTargetDouble) ? SQLO_CPCV_TARGET_DOUBLE : 0));
    const char* source = call.source;
    // Larger than the length of an input, so a call that never sets it fails the check against the
    // source's length.
    std::uint32_t left = 0xDEADBEEF;
    // The braces evaluate from left to right: the call comes first, and left and out are copied
    // after it has filled them.
    Outcome o{sqlocpcv(&source, call.length, call.from, call.to, 0, &out, &left), 0, left, out, ""};
    // The minimum keeps the subtraction from wrapping when the room grew. The count checked below
    // is held to 16 bits: 70000 bytes written must give 65535.
    o.written = room - std::min(out.room, room);
    if (out.room > room) o.failure = "the room grew";
    else if (!isAnswer(o.result)) o.failure = "an answer outside the converter's codes";
    else if (area[room] != kGuard) o.failure = "wrote past the room";
    else if (source != call.source) o.failure = "moved the source pointer";
    else if (o.result == SQLO_CALL_FAILED) {
        // The only call that may fail this way has a null target and room above 0; a null target
        // with room 0 asks for the size.
        if (!nullTarget || room == 0) o.failure = "refused a call that names a target or asks for the size";
    } else if (nullTarget && room > 0) o.failure = "took a null target with room";
    else if (left > call.length) o.failure = "left more than the source";
    else if (out.count != std::min<std::size_t>(o.written, 0xFFFF)) o.failure = "the count differs from the room used";
    else if (o.result == SQLO_CP_NO_CONVERSION && o.written > 0) o.failure = "wrote without a conversion";
    return o;
}

// A size query: nothing written, the whole source left, and the room it
// names takes the whole text.
std::string checkSizeQuery(const Call& call, const Outcome& query) {
    if (query.written != 0 || query.left != call.length) return "the size query converted";
    // Only the truncation answer carries a size; with any other answer the size must be 0, and
    // there is nothing more to try.
    if (query.result != SQLO_CP_TRUNCATED) return query.out.needed == 0 ? "" : "a size without the truncation answer";
    if (query.out.needed == 0) return "the truncation answer without a size";
    const std::size_t needed = query.out.needed;
    // Called with a real area even if the input asked for a null target, which would be refused
    // now that there is room.
    const Outcome whole = convert(call, needed, false);
    if (!whole.failure.empty()) return whole.failure + " (in the room the size query named)";
    if (whole.result == SQLO_CP_TRUNCATED) return "the room the size query named is too small";
    // The room may exceed what is written by the bytes that a double-byte
    // run's shifts take while it converts.
    if (whole.written > needed) return "the text took more than the room the size query named";
    return "";
}

}  // namespace

CodePageCheck checkCodePageInput(const std::uint8_t* data, std::size_t size) {
    CodePageCheck check;
    if (size < kHeader) return check;
    constexpr std::size_t pages = sizeof kCodePages / sizeof kCodePages[0];
    const Call call{kCodePages[data[0] % pages], kCodePages[data[1] % pages], data[4],
                    reinterpret_cast<const char*>(data + kHeader), size - kHeader};
    // Little-endian: the bytes 0x10 and 0x01 give a room of 272, and the largest is 65535.
    const std::size_t room = data[2] | std::size_t{data[3]} << 8;
    const Outcome o = convert(call, room, (call.flags & kNullTarget) != 0);
    check.result = o.result;
    check.failure = o.failure;
    if (check.failure.empty() && room == 0 && call.length > 0) check.failure = checkSizeQuery(call, o);
    return check;
}
