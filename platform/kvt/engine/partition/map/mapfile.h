// A partitioning map as a file (kvteng set-map): 4096 node numbers, one for
// each bucket from bucket 0 on, written in decimal and separated by blanks,
// tabs, commas or line ends. The reader is pure: it takes the whole text
// (the caller reads at most kMapFileMaxBytes) and refuses it whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::part {

inline constexpr size_t kMapFileBuckets = 4096;
inline constexpr size_t kMapFileMaxBytes = size_t(1) << 20;
inline constexpr uint32_t kMapFileMaxNode = 999;

// The node numbers of the text: exactly kMapFileBuckets of them, each at
// most kMapFileMaxNode. Anything else (another character, a number too
// large, fewer or more numbers, a text longer than kMapFileMaxBytes)
// answers false with `nodes` empty and `why` saying what and where.
bool readMapFile(std::string_view text, std::vector<uint16_t>& nodes, std::string& why);

}  // namespace kvt::part
