// The test agent's and the test agent daemon's return codes
// (testagentcodes.def).
#pragma once

#include <span>

#include "zqcodes.h"

namespace agentcode {
#define ZQ_CODE ZQ_CODE_CONSTANT
#include "testagentcodes.def"
#undef ZQ_CODE
}  // namespace agentcode

// Every code of testagentcodes.def, in its order.
std::span<const CodeInfo> testAgentCodes();
