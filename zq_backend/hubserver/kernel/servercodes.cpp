/*
 * Expands servercodes.def into the constant table that serverCodes hands out.
 */
#include "servercodes.h"

namespace {

constexpr CodeInfo kCodes[] = {
#define ZQ_CODE ZQ_CODE_ENTRY
#include "servercodes.def"
#undef ZQ_CODE
};

}  // namespace

std::span<const CodeInfo> serverCodes() { return kCodes; }
