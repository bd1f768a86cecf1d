#include "rollforwardrequestcheck.h"

#include <cstring>

#include "sqle.h"
#include "sqlurfwd.h"

namespace {

// Counts coordinator calls; it is set to zero before the entry runs, so a count from an earlier
// input cannot fail this one.
int g_runs = 0;

int coordinator(sqle_agent_privatecb*, uint16_t, int32_t, uint16_t, int32_t, int64_t, const char*, uint16_t,
                const void*, int32_t, const SQLB_POOL_ID_LIST*, uint16_t, uint16_t, const uint8_t*, const char*,
                const char*, const char*, void*, int32_t*, void*, uint32_t, sqlca*) {
    ++g_runs;
    return 0;
}

int query(sqle_agent_privatecb*, uint32_t, const char*, const char*, uint32_t, void*, sqlca*) { return 0; }

}  // namespace

RollforwardRequestCheck checkRollforwardRequestInput(const std::uint8_t* data, std::size_t size) {
    RollforwardRequestCheck r;
    sqle_kvtra* request = nullptr;
    // The size is tested first because the cast to 32 bits would otherwise cut it short.
    if (size > UINT32_MAX || kvtRequestFromFrame(data, uint32_t(size), &request) != 0) return r;
    r.accepted = true;
    const SQLU_RFWD_ENGINE engine{coordinator, query};
    sqluRfwdSetEngine(&engine);
    g_runs = 0;
    r.reply = kvtRollforwardTripletRouteIn(request);
    // The sqlca lies in the request's first triplet, so it is read before kvtRequestFree.
    const auto* ca = static_cast<const sqlca*>(request->triplet[0].data);
    r.sqlcode = ca->sqlcode;
    const uint32_t kReplies[] = {SQLU_RFWD_REPLY_KEPT, SQLU_RFWD_REPLY_ENDED, SQLU_RFWD_REPLY_SETUP};
    bool known = false;
    for (uint32_t k : kReplies) known |= r.reply == k;
    if (!known) r.failure = "a reply word the entry does not give: " + std::to_string(r.reply);
    if (g_runs) r.failure = "the partitioned coordinator ran on a single-partition instance";
    if (ca->sqlerrml < 0 || ca->sqlerrml > int(sizeof ca->sqlerrmc)) r.failure = "tokens past the sqlca";
    sqluRfwdSetEngine(nullptr);
    kvtRequestFree(request);
    return r;
}
