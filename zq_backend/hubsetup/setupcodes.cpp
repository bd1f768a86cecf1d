/*
 * Expands setupcodes.def into the table that setupCodes hands out, in the definition file's order.
 */
#include "setupcodes.h"

namespace {

constexpr CodeInfo kCodes[] = {
#define ZQ_CODE ZQ_CODE_ENTRY
#include "setupcodes.def"
#undef ZQ_CODE
};

}  // namespace

std::span<const CodeInfo> setupCodes() { return kCodes; }
