// The rules of datetimepackcheck.h.
#include "datetimepackcheck.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "kvtnumbers.h"
#include "sqlulfrm.h"
#include "sqlv.h"

namespace {

// Both nibbles must be decimal digits before the value is compared: 0x59 reads as 59, while 0x5A
// fails on its low nibble. There is no lower bound, so a month of 00 passes.
bool bcd(uint8_t b, int high) { return (b >> 4) <= 9 && (b & 0xF) <= 9 && (b >> 4) * 10 + (b & 0xF) <= high; }

std::string checkTime(const char* text, int32_t length) {
    uint8_t mine[3] = {}, engine[3] = {};
    const int rc = sqlulParseTime(text, length, mine);
    if (rc != 0 && rc != SQLU_RC_DATETIME_SHORT && rc != SQLV_TIME_NOT_VALID) return "time: unexpected answer";
    if (rc == 0 && !(bcd(mine[0], 24) && bcd(mine[1], 59) && bcd(mine[2], 59))) return "time: packed out of range";
    // The rule runs one way: a text the engine takes must be taken here with the same bytes, but a
    // text the engine refuses may still pack.
    if (sqlvtime(text, uint32_t(length), engine) == 0 && (rc != 0 || std::memcmp(mine, engine, 3) != 0))
        return "time: the engine takes the text as another value";
    return {};
}

std::string checkTimestamp(const char* text, int32_t length) {
    uint8_t mine[10] = {}, engine[10] = {};
    const int rc = sqlulParseTimestamp(text, length, mine);
    if (rc != 0 && rc != SQLU_RC_DATETIME_SHORT && rc != SQLV_TIMESTAMP_NOT_VALID) return "timestamp: unexpected answer";
    if (rc == 0) {
        // One limit for each packed byte: two for the year, then month, day, hour, minute, second
        // and three for the fraction. Hour 24 is allowed.
        const int highs[] = {99, 99, 12, 31, 24, 59, 59, 99, 99, 99};
        for (int i = 0; i < 10; ++i)
            if (!bcd(mine[i], highs[i])) return "timestamp: packed out of range";
    }
    if (sqlvstmp(text, uint32_t(length), engine) == 0 && (rc != 0 || std::memcmp(mine, engine, 10) != 0))
        return "timestamp: the engine takes the text as another value";
    return {};
}

}  // namespace

DateTimePackCheck checkDateTimePack(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return {};
    // The cap keeps the length well within the int32_t the parsers take; an empty text still gets
    // a block of one byte.
    const size_t length = std::min<size_t>(size - 1, 4096);
    // The text alone in its block, so that a read past it is seen.
    std::unique_ptr<char[]> text(new char[length ? length : 1]);
    std::memcpy(text.get(), data + 1, length);
    return {(data[0] & 1) ? checkTimestamp(text.get(), int32_t(length)) : checkTime(text.get(), int32_t(length))};
}
