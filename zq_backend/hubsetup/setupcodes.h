// The set-up program's own return codes (setupcodes.def); those it shares
// with the other programs are in the runtime's table (zqcodes.h).
#pragma once

#include <span>

#include "zqcodes.h"

namespace setupcode {
#define ZQ_CODE ZQ_CODE_CONSTANT
#include "setupcodes.def"
#undef ZQ_CODE
}  // namespace setupcode

// Every code of setupcodes.def, in its order.
std::span<const CodeInfo> setupCodes();
