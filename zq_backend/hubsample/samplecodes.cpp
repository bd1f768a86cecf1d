/*
 * Expands samplecodes.def into one static table and lends it out.
 */
#include "samplecodes.h"

namespace {

constexpr CodeInfo kCodes[] = {
#define ZQ_CODE ZQ_CODE_ENTRY
#include "samplecodes.def"
#undef ZQ_CODE
};

}  // namespace

std::span<const CodeInfo> sampleCodes() { return kCodes; }
