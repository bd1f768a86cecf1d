/*
 * Feeds a chain of made-up diagnostic records to sqlgnerr and checks which record it keeps, what
 * it returns and whether it raises an error. The input is cut into records, the expected SQLSTATE
 * is worked out from them, and the same records are served through FakeDiagnostics. The
 * framework's error state is shared between calls, so it is cleared before the call, read once
 * after it and cleared again for the next input.
 */
#include "drdadiagchaincheck.h"

#include <cstring>
#include <vector>

#include "drdafakediagnostics.h"
#include "sqlqg.h"

namespace {

std::vector<drdatest::FakeRecord> parseChain(const std::uint8_t* data, std::size_t size) {
    std::vector<drdatest::FakeRecord> chain;
    std::size_t at = 1;
    // Eleven bytes are a record's fixed part: 5 of state, 4 of code, 2 of length. A shorter tail
    // is ignored.
    while (at + 11 <= size) {
        drdatest::FakeRecord r;
        r.sqlstate.assign(reinterpret_cast<const char*>(data + at), 5);
        // Cut at the first zero byte, as the kept state is later read back as a C string;
        // otherwise equal states would compare as different.
        r.sqlstate = r.sqlstate.substr(0, std::strlen(r.sqlstate.c_str()));
        uint32_t native = 0;
        for (int i = 0; i < 4; ++i) native |= static_cast<uint32_t>(data[at + 5 + i]) << (8 * i);
        r.native = static_cast<int32_t>(native);
        std::size_t length = data[at + 9] | static_cast<std::size_t>(data[at + 10]) << 8;
        at += 11;
        // A length of 16 with 5 bytes left takes those 5, which also ends the loop.
        if (length > size - at) length = size - at;
        r.message.assign(reinterpret_cast<const char*>(data + at), length);
        r.message = r.message.substr(0, std::strlen(r.message.c_str()));
        at += length;
        chain.push_back(std::move(r));
    }
    return chain;
}

bool successOrWarning(const std::string& s) { return s.rfind("00", 0) == 0 || s.rfind("01", 0) == 0; }

// 01002 is in the warning class as well, so the rules below ask for a lost connection before they
// ask for a warning.
bool lost(const std::string& s) {
    return s.rfind("08", 0) == 0 || s.rfind("40003", 0) == 0 || s.rfind("01002", 0) == 0;
}

}  // namespace

DrdaDiagChainCheck checkDrdaDiagChainInput(const std::uint8_t* data, std::size_t size) {
    DrdaDiagChainCheck check;
    if (size == 0) return check;
    const std::vector<drdatest::FakeRecord> chain = parseChain(data, size);
    check.records = static_cast<int>(chain.size());
    // Stands for an empty chain. Each record replaces it until the first failure stops the loop:
    // 01000, 42S02, 08001 gives 42S02, and 00000, 01000 gives 01000.
    std::string expected = "58004";
    for (const auto& r : chain) {
        expected = r.sqlstate;
        if (!successOrWarning(r.sqlstate)) break;
    }
    drdatest::FakeDiagnostics source(chain, (data[0] & 4) ? std::string("T1") : std::string());
    drda::DrdaErrorRecord record;
    sqlqgErrorreset();
    check.result = drda::sqlgnerr(source, "fuzz", &record, (data[0] & 1) ? drda::kModeExecuted : drda::kModeDefault,
                                  "SRV", "RDB", (data[0] & 2) ? 1 : 0);
    const bool raised = sqlqgErrortest() != 0;
    sqlqgErrorreset();
    const std::string kept = record.sqlstate;
    // The first broken rule is the one reported. The raised error follows the state's class and
    // not the result: a kept 01002 must return kConnectionLost and still raise nothing.
    if (kept != expected) check.failure = "kept " + kept + ", expected " + expected;
    else if (record.message[sizeof record.message - 1] != '\0') check.failure = "the message is not terminated";
    else if (lost(kept) && check.result != drda::kConnectionLost) check.failure = "a lost connection not reported";
    else if (!lost(kept) && successOrWarning(kept) && check.result != 0) check.failure = "a warning is a failure";
    else if (!lost(kept) && !successOrWarning(kept) && check.result != drda::kErrorRaised)
        check.failure = "a failure without its result";
    else if (raised != !successOrWarning(kept)) check.failure = "raised exactly when the kept record fails";
    return check;
}
