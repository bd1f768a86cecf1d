// The logger's own return codes (loggercodes.def); those it shares with the
// other programs are in the runtime's table (zqcodes.h).
#pragma once

#include <span>

#include "zqcodes.h"

namespace loggercode {
#define ZQ_CODE ZQ_CODE_CONSTANT
#include "loggercodes.def"
#undef ZQ_CODE
}  // namespace loggercode

// Every code of loggercodes.def, in its order.
std::span<const CodeInfo> loggerCodes();
