// The export program's own failure records (codes in exportcodes.def); the
// tag file writer's share the import's table (tagcodes.h).
#pragma once

#include <span>

#include "zqcodes.h"

namespace tagx {
#define ZQ_CODE ZQ_CODE_CONSTANT
#include "exportcodes.def"
#undef ZQ_CODE

// The executable-name member of the export list's failures.
inline constexpr const char* kListModule = "tagxlist";
// The executable-name member of the export run's failures.
inline constexpr const char* kRunModule = "TAGXPORT";
}  // namespace tagx

// Every code of exportcodes.def, in its order.
std::span<const CodeInfo> exportCodes();
