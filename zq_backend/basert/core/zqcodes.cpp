/*
 * Expands zqcodes.def into a constant table, viewed without copying.
 */
#include "zqcodes.h"

namespace {

constexpr CodeInfo kCodes[] = {
#define ZQ_CODE ZQ_CODE_ENTRY
#include "zqcodes.def"
#undef ZQ_CODE
};

}  // namespace

std::span<const CodeInfo> runtimeCodes() { return kCodes; }
