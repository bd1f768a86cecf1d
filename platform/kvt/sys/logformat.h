// The pieces of the log entries and trace records: time stamps, thread ids,
// bounded texts and hex dumps.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kvt {

// The local time with microseconds: "2026-12-17-11.02.03.123456".
std::string localTimeStamp();

// The kernel's id of the calling thread.
long threadId();

// `text` cut to at most maxBytes bytes on a UTF-8 character boundary, with
// " (cut at <n> of <m> bytes)" when it was cut.
std::string boundedText(std::string_view text, std::size_t maxBytes);

// `length` bytes as hex, two digits a byte, at most maxBytes of them, then
// " (<n> of <length> bytes)" when cut.
std::string hexBytes(const void* data, std::size_t length, std::size_t maxBytes);

// A dump of at most maxBytes bytes: lines of 16 bytes, "<offset>  <hex>
// <printable>", and a last line stating the full length when cut.
std::string hexDump(const void* data, std::size_t length, std::size_t maxBytes);

}  // namespace kvt
