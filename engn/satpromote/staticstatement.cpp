#include "staticstatement.h"

#include <cstring>

#include "kvtnumbers.h"
#include "promotesteps.h"

namespace satpromote {

namespace {

constexpr const char* kRetryOpen[] = {"57011", "57033", "40502"};
constexpr const char* kRetryFetch[] = {"40502", "57033", "40001", "40000", "57011"};

template <size_t N>
bool retryable(const sqlca& ca, const char* const (&states)[N]) {
    for (const char* state : states)
        if (memcmp(ca.sqlstate, state, 5) == 0) return true;
    return false;
}

// Tries a statement until its outcome is good or not worth another try.
template <size_t N, class Run>
int withRetries(const sqlca& ca, const char* expected, const char* const (&states)[N], Run&& run) {
    int rc = kOk;
    for (int tries = 1; tries <= kMaxStatementTries; ++tries) {
        run();
        rc = checkSqlOutcome(expected, ca);
        if (rc == kOk || !retryable(ca, states)) break;
    }
    return rc;
}

}  // namespace

void runStatement(const ModuleRecords& m, sqlca& ca, uint16_t kind, uint16_t section, HostVariables inputs,
                  HostVariables outputs, const char* text) {
    sqlastrt(m.module, m.runtime, &ca);
    // Allocation numbers unique within the module: two per section.
    if (!inputs.empty()) {
        const auto count = static_cast<uint16_t>(inputs.size());
        sqlaaloc(SQLA_INPUT_LIST, count, static_cast<uint16_t>(section * 2 - 1), nullptr);
        sqlasetdata(SQLA_INPUT_LIST, 0, count, inputs.data(), nullptr, nullptr);
    }
    if (!outputs.empty()) {
        const auto count = static_cast<uint16_t>(outputs.size());
        sqlaaloc(SQLA_OUTPUT_LIST, count, static_cast<uint16_t>(section * 2), nullptr);
        sqlasetdata(SQLA_OUTPUT_LIST, 0, count, outputs.data(), nullptr, nullptr);
    }
    if (text) sqlastls(0, text, nullptr);
    sqlacall(kind, section, inputs.empty() ? 0 : SQLA_INPUT_LIST, outputs.empty() ? 0 : SQLA_OUTPUT_LIST, nullptr);
    sqlastop(nullptr);
}

int openCursor(const ModuleRecords& m, sqlca& ca, uint16_t section, HostVariables inputs) {
    return withRetries(ca, "00000", kRetryOpen, [&] { runStatement(m, ca, SQLA_OPEN, section, inputs); });
}

int fetchCursor(const ModuleRecords& m, sqlca& ca, uint16_t section, HostVariables outputs) {
    return withRetries(ca, "02000", kRetryFetch, [&] { runStatement(m, ca, SQLA_FETCH, section, {}, outputs); });
}

int closeCursor(const ModuleRecords& m, sqlca& ca, uint16_t section) {
    runStatement(m, ca, SQLA_CLOSE, section);
    return checkSqlOutcome("00000", ca);
}

}  // namespace satpromote
