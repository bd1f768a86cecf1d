// Random texts through the promotion's script line writer, into scripts of
// random capacities: every line it writes has at most 1024 characters and
// its line feed, the recorded length equals the script's bytes, nothing of
// a text is lost but white space that led a cut piece, and a text refused
// with 500 leaves the script as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct WriteScriptLineCheck {
    std::string failure;  // empty when every property held
    int written = 0, refused = 0;
};

WriteScriptLineCheck checkWriteScriptLine(const std::uint8_t* data, std::size_t size);
