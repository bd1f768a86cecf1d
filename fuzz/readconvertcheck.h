// One input for the LOB file reader's chunks, and the properties it keeps.
//
// Byte 0 and byte 1 pick the value's source and target code page among
// 1208, 1252, 943, 954, 930, 1200 and 13488; bytes 2-3 the chunk's room (1
// to 4096, little-endian); the rest is the LOB file. The value is read in
// chunks of that room until it ends: every call answers 0 or a code, no
// chunk writes past its room or its carry-over, and whenever one iconv call
// converts the whole file, the chunks give exactly its bytes (and the
// converted length reckoned ahead equals its length).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ReadConvertCheck {
    int result = 0;       // the last chunk's answer
    bool compared = false;  // iconv converted the file, and the chunks were compared with it
    std::string failure;  // empty when every property held
};

ReadConvertCheck checkReadConvertInput(const std::uint8_t* data, std::size_t size);
