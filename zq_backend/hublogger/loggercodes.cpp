/*
 * Expands loggercodes.def into a constant table and returns a view of it.
 */
#include "loggercodes.h"

namespace {

constexpr CodeInfo kCodes[] = {
#define ZQ_CODE ZQ_CODE_ENTRY
#include "loggercodes.def"
#undef ZQ_CODE
};

}  // namespace

std::span<const CodeInfo> loggerCodes() { return kCodes; }
