#include "testagentcodes.h"

namespace {

constexpr CodeInfo kCodes[] = {
#define ZQ_CODE ZQ_CODE_ENTRY
#include "testagentcodes.def"
#undef ZQ_CODE
};

}  // namespace

std::span<const CodeInfo> testAgentCodes() { return kCodes; }
