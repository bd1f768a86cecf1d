// The sample set-up program's own return codes (samplecodes.def); those it
// shares with the other programs are in the runtime's table (zqcodes.h).
#pragma once

#include <span>

#include "zqcodes.h"

namespace samplecode {
#define ZQ_CODE ZQ_CODE_CONSTANT
#include "samplecodes.def"
#undef ZQ_CODE
}  // namespace samplecode

// Every code of samplecodes.def, in its order.
std::span<const CodeInfo> sampleCodes();
