#include "exportcodes.h"

namespace {

constexpr CodeInfo kCodes[] = {
#define ZQ_CODE ZQ_CODE_ENTRY
#include "exportcodes.def"
#undef ZQ_CODE
};

}  // namespace

std::span<const CodeInfo> exportCodes() { return kCodes; }
