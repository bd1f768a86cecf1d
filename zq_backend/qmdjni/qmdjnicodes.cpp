/*
 * Expands qmdjnicodes.def into one constant table and returns a view of it.
 */
#include "qmdjnicodes.h"

namespace {

constexpr CodeInfo kCodes[] = {
#define ZQ_CODE ZQ_CODE_ENTRY
#include "qmdjnicodes.def"
#undef ZQ_CODE
};

}  // namespace

std::span<const CodeInfo> qmdjniCodes() { return kCodes; }
