// The function-code table: for each code from 0 to 232 its operation, its
// gate, its tag, the kind passed on, and what the entry does around it.
#pragma once

#include <array>
#include <cstdint>

#include "cfgaops.h"
#include "cfgica.h"

namespace cfga {

// How a code consults the session's mode before its operation:
//   Mode     local runs; remote -3066 and system-only -3065 under its tag
//   Test     local runs; remote forwards the code and data; system-only -3065 ("cfgtconn")
//   Profile  local and system-only run; remote takes the code's remote path
// In a mode of any other value a gated code does nothing and answers 0.
enum class Gate : uint8_t { None, Mode, Test, Profile };

struct FunctionEntry {
    bool assigned = false;        // the code names a request; the others answer -3000 (12)
    const char* tag = nullptr;    // the tag that its gate and operation report
    Gate gate = Gate::None;
    int kind = 0;                 // passed to the operation
    bool noData = false;          // the operation is given null for data
    bool needsData = false;       // null data answers -3000 (13) before the operation
    Operation run = nullptr;      // null: not built yet, -3000 (12)
    // The profile gate's remote path: true runs the operation, which has
    // a remote path of its own; false forwards the code and the data.
    bool remoteRuns = false;
    const char* remoteGateTag = nullptr;  // the mode gate's tag of -3066, when not `tag`
    void (*beforeGate)(void* data) = nullptr;
    void (*afterGate)(void* data) = nullptr;  // runs only where the operation runs
};

inline constexpr int kFunctionCodes = CFGICA_LAST_CODE + 1;

// The table; codes outside 0 to kFunctionCodes - 1 have no entry.
const std::array<FunctionEntry, kFunctionCodes>& functionTable();

}  // namespace cfga
