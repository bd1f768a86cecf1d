/*
 * Turns one fuzz input into a request block, hands it to sqlubcka_route_in and judges the answer
 * by the action word and the sqlcode. The order matters: outputs get a pattern, each triplet is
 * copied, the action is read, and only then does the call run. The block stays allocated until the
 * last comparison, and the result holds copies of what it needs.
 */
#include "backuprequestcheck.h"

#include <cstring>
#include <vector>

#include "sqle.h"
#include "sqlubrun.h"

namespace {

bool isOutput(uint32_t kind) { return (kind & SQLE_KVTRA_OUTPUT) != 0; }

// A triplet that is absent, has no data or is shorter than 4 bytes reads as 0, and 0 is also one
// of the start actions tested below.
uint32_t wordOf(const sqle_kvtra* r, uint32_t k) {
    uint32_t v = 0;
    if (k < r->count && r->triplet[k].data && r->triplet[k].length >= 4) std::memcpy(&v, r->triplet[k].data, 4);
    return v;
}

}  // namespace

BackupRequestCheck checkBackupRequestInput(const std::uint8_t* data, std::size_t size) {
    BackupRequestCheck r;
    sqle_kvtra* request = nullptr;
    // The size is tested before the cast, which would otherwise cut a larger one down to its low
    // 32 bits.
    if (size > UINT32_MAX || kvtRequestFromFrame(data, uint32_t(size), &request) != 0) return r;
    r.accepted = true;
    // Every output carries a pattern: an abort must leave it.
    for (uint16_t k = 1; k < request->count; ++k)
        if (isOutput(request->triplet[k].kind) && request->triplet[k].data && request->triplet[k].length)
            std::memset(request->triplet[k].data, 0xA5, request->triplet[k].length);
    // Inputs are copied as well as outputs; triplet 0 is left out because it holds the sqlca that
    // carries the answer.
    std::vector<std::vector<uint8_t>> before(request->count);
    for (uint16_t k = 1; k < request->count; ++k)
        if (request->triplet[k].data && request->triplet[k].length)
            before[k].assign(static_cast<uint8_t*>(request->triplet[k].data),
                             static_cast<uint8_t*>(request->triplet[k].data) + request->triplet[k].length);
    const uint32_t action = wordOf(request, request->requestType == 1 ? 7 : 4);
    (void)sqlubcka_route_in(request);
    const auto* ca = static_cast<const sqlca*>(request->triplet[0].data);
    r.sqlcode = ca->sqlcode;
    if (action == uint32_t(SQLUB_ACTION_ABORT)) {
        for (uint16_t k = 1; k < request->count && r.failure.empty(); ++k)
            if (request->triplet[k].data && request->triplet[k].length &&
                std::memcmp(request->triplet[k].data, before[k].data(), request->triplet[k].length) != 0)
                r.failure = "the abort action wrote an output";
    } else if (r.sqlcode == 0 && (action == 0 || action == 3 || action == 10 || action == 11)) {
        r.failure = "a start ran with no database";
    } else if (r.sqlcode == 0 && (action == 1 || action == 9)) {
        r.failure = "a follow-up found a backup that is not there";
    }
    // Tested for each action, and it replaces a failure set above.
    if (r.sqlcode > 0) r.failure = "a warning with no database";
    kvtRequestFree(request);
    return r;
}
