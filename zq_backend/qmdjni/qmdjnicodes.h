// The binding's own return codes (qmdjnicodes.def); those it shares with
// the runtime are in the runtime's table (zqcodes.h).
#pragma once

#include <span>

#include "zqcodes.h"

namespace qmdjnicode {
#define ZQ_CODE ZQ_CODE_CONSTANT
#include "qmdjnicodes.def"
#undef ZQ_CODE
}  // namespace qmdjnicode

// Every code of qmdjnicodes.def, in its order.
std::span<const CodeInfo> qmdjniCodes();
