// One input for the formatter's FASTPARSE time and timestamp parsers: byte
// 0 picks the parser (bit 0 timestamp), the rest is the text. The answer
// must be 0, the short-text code or the engine's not-valid code; nothing
// is read past the text; a packed value holds BCD digits within their
// ranges; and every text the engine's own parser takes packs to the same
// bytes, so that FASTPARSE never loads another value than the engine would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct DateTimePackCheck {
    std::string failure;  // empty when every rule held
};

DateTimePackCheck checkDateTimePack(const std::uint8_t* data, std::size_t size);
