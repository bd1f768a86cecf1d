// The warehouse server's own return codes and event numbers
// (servercodes.def); those it shares with the other programs are in the
// runtime's table (zqcodes.h).
#pragma once

#include <span>

#include "zqcodes.h"

namespace srvcode {
#define ZQ_CODE ZQ_CODE_CONSTANT
#include "servercodes.def"
#undef ZQ_CODE
}  // namespace srvcode

// Every code of servercodes.def, in its order.
std::span<const CodeInfo> serverCodes();
