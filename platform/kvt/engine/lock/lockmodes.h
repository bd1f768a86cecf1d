// The lock modes of tables/lockmodes.def as one compatibility matrix, and
// the order it gives them: a mode covers another when every mode
// compatible with it is compatible with the other (it excludes at least as
// much); a conversion takes the join, the weakest mode covering both.
#pragma once

#include <cstdint>

namespace kvt::lock {

inline constexpr uint32_t kModeCount = 16;  // mode numbers 0 to 15; those of the table are valid

bool validMode(uint32_t mode);
const char* modeName(uint32_t mode);
bool compatible(uint32_t held, uint32_t asked);
bool covers(uint32_t stronger, uint32_t weaker);
uint32_t join(uint32_t a, uint32_t b);

}  // namespace kvt::lock
