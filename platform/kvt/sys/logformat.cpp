/*
 * Turns the clock, the thread id, texts and raw memory into strings, with no state kept between
 * calls. The functions that take a byte limit apply it to the content alone and append the note
 * about the cut afterwards, so a result can be longer than the limit.
 */
#include "logformat.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/time.h>
#include <unistd.h>

#include "catalogue.h"

namespace kvt {

// Seconds and microseconds come from one clock reading, so they belong to the same instant;
// localtime_r fills a local tm, so threads share no buffer.
std::string localTimeStamp() {
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d-%02d.%02d.%02d.%06ld", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<long>(now.tv_usec));
    return text;
}

long threadId() { return static_cast<long>(gettid()); }

std::string boundedText(std::string_view text, std::size_t maxBytes) {
    std::string bounded(text);
    cutUtf8(bounded, maxBytes);
    if (bounded.size() < text.size())
        bounded += " (cut at " + std::to_string(bounded.size()) + " of " + std::to_string(text.size()) + " bytes)";
    return bounded;
}

std::string hexBytes(const void* data, std::size_t length, std::size_t maxBytes) {
    static const char digits[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Null data shows no bytes but its length is still stated: null with length 5 gives " (0 of 5
    // bytes)".
    std::size_t shown = data ? std::min(length, maxBytes) : 0;
    std::string hex;
    hex.reserve(2 * shown + 32);
    for (std::size_t i = 0; i < shown; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0xF];
    }
    if (shown < length) hex += " (" + std::to_string(shown) + " of " + std::to_string(length) + " bytes)";
    return hex;
}

std::string hexDump(const void* data, std::size_t length, std::size_t maxBytes) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t shown = data ? std::min(length, maxBytes) : 0;
    std::string dump;
    for (std::size_t line = 0; line < shown; line += 16) {
        std::size_t n = std::min<std::size_t>(16, shown - line);
        char offset[24];
        std::snprintf(offset, sizeof offset, "%08zX  ", line);
        // With n as both length and limit, hexBytes adds no note, which would upset the columns.
        std::string hex = hexBytes(bytes + line, n, n);
        std::string printable;
        for (std::size_t i = 0; i < n; ++i)
            printable += bytes[line + i] >= 0x20 && bytes[line + i] < 0x7F ? char(bytes[line + i]) : '.';
        // Padding keeps the printable column aligned on a short last line: 5 bytes give 10 digits
        // and 24 blanks, as wide as 32 digits and 2 blanks.
        dump += offset + hex + std::string(2 * (16 - n) + 2, ' ') + printable + "\n";
    }
    if (shown < length)
        dump += "(dump cut at " + std::to_string(shown) + " of " + std::to_string(length) + " bytes)\n";
    return dump;
}

}  // namespace kvt
