#include "calls.h"

#include <array>
#include <cstddef>

#include "kvtsqlcli.h"
#include "sqlt.h"

namespace kvt::cli {

namespace {

// The probe names of the trace: the call's name without "SQL" or "kvtcli",
// at most 8 characters ("Prepare", "DriverCo").
struct ProbeNames {
    std::array<char[9], std::size(kCallNames)> text{};
    std::array<sqlt_identifier, std::size(kCallNames)> table{};
};

[[maybe_unused]] const bool g_probeNamesRegistered = [] {
    static ProbeNames names;  // lives as long as the process, as the trace asks
    for (size_t i = 0; i < std::size(kCallNames); ++i) {
        const char* from = kCallNames[i] + (kCallNames[i][0] == 'S' ? 3 : 6);
        size_t n = 0;
        for (; n < 8 && from[n]; ++n) names.text[i][n] = from[n];
        names.text[i][n] = '\0';
        names.table[i] = {traceId(static_cast<Call>(i + 1)), names.text[i]};
    }
    sqltRegisterIdentifiers(names.table.data(), names.table.size());
    return true;
}();

}  // namespace

uint32_t traceId(Call call) { return (KVTCLI_TRACE_COMPONENT << 16) | static_cast<uint32_t>(call); }

}  // namespace kvt::cli
