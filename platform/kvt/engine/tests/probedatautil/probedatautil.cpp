/*
 * Serves two kinds of utility request through exported entry points. The load entries share one
 * path that finds the agent, optionally waits or marks the database bad, echoes the triplets, ends
 * the unit of work and last writes the sqlca. The backup and restore entries share another, which
 * keeps a block in the application's utility slot between calls. Both paths take the sqlca from
 * triplet 0 and add to one set of counters, which probeCount reads.
 */
#include "probedatautil.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "kvtexport.h"
#include "kvtinterrupt.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqlp.h"
#include "sqlz.h"

namespace {

// Indexed by the PROBE_COUNT_ numbers and zero at load. Nothing here resets it, so a test compares
// the counts before and after its own step. Atomic, because agents on different threads may add to
// it at once.
std::atomic<int> g_counts[4];

// An empty token means no token at all: the count passed is 0 and just the code is reported, which
// is how routeIn writes its final answer, success included.
void fail(sqlca* ca, int32_t sqlcode, const char* token) {
    const uint16_t length = uint16_t(std::strlen(token));
    sqlegsca(sqlcode, token[0] ? 1 : 0, &length, &token, ca);
}

// Waits until the agent is interrupted or forced, or the time runs out.
int32_t waitForInterrupt(sqle_agent_privatecb* agent) {
    // A descriptor serves as the time limit so that one wait can watch both it and the interrupt.
    // The monotonic clock keeps a change of the system time from altering the limit.
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (timer < 0) return PROBE_SQL_NOT_AN_AGENT;
    itimerspec limit{};
    limit.it_value.tv_sec = PROBE_WAIT_SECONDS;
    timerfd_settime(timer, 0, &limit, nullptr);
    // Held back between the test and the wait, an interrupt is not lost.
    kvtInterruptHold();
    // Doubles as the mark for "nothing seen yet" and as the answer when the time runs out.
    int32_t code = PROBE_SQL_NOT_AN_AGENT;
    for (;;) {
        // Force is tested first, so an agent both forced and interrupted answers -1224 and not
        // -952.
        if (sqleqfrc(agent)) code = PROBE_SQL_FORCED;
        else if (sqleqint2(agent)) code = PROBE_SQL_INTERRUPTED;
        if (code != PROBE_SQL_NOT_AN_AGENT) break;
        if (kvtInterruptibleWait(timer, POLLIN, 0) > 0) break;  // the time ran out
    }
    close(timer);
    return code;
}

// The n-th pure input goes to the n-th pure output. Both scans start at 1 because triplet 0 holds
// the sqlca. With 6 bytes for an output of 4 the first 4 arrive; with 2 bytes the other 2 stay
// zero.
void echo(sqle_kvtra* request) {
    uint16_t in = 1;
    for (uint16_t out = 1; out < request->count; ++out) {
        sqle_kvtra_triplet& o = request->triplet[out];
        if ((o.kind & SQLE_KVTRA_DIRECTION) != SQLE_KVTRA_OUTPUT) continue;
        while (in < request->count && (request->triplet[in].kind & SQLE_KVTRA_DIRECTION) != SQLE_KVTRA_INPUT) ++in;
        std::memset(o.data, 0, o.length);
        // With the inputs used up, the loop still goes on, so that each remaining output is zeroed
        // too.
        if (in == request->count) continue;
        const sqle_kvtra_triplet& i = request->triplet[in++];
        std::memcpy(o.data, i.data, std::min(i.length, o.length));
    }
}

// The calling thread's agent; null (the sqlca says so) off one.
sqle_agent_privatecb* callingAgent(sqlca* ca) {
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    auto* agent = sd ? static_cast<sqle_agent_privatecb*>(sd->agent) : nullptr;
    if (agent && agent == kvtAgentOfThread()) return agent;
    fail(ca, PROBE_SQL_NOT_AN_AGENT, "not on a database agent");
    return nullptr;
}

uint32_t routeIn(sqle_kvtra* request) {
    g_counts[PROBE_COUNT_ROUTE_INS]++;
    if (!request || request->count == 0) return SQLE_REPLY_FAILED;
    auto* ca = static_cast<sqlca*>(request->triplet[0].data);
    sqle_agent_privatecb* agent = callingAgent(ca);
    if (!agent) return SQLE_REPLY_FAILED;
    int32_t code = 0;
    if (request->count > 1 && request->triplet[1].kind == SQLE_KVTRA_U32_IN && request->triplet[1].length == 4)
        std::memcpy(&code, request->triplet[1].data, 4);
    // Interrupted or forced before it began, it ends at once.
    if (code == PROBE_WAIT || sqleqint2(agent) || sqleqfrc(agent)) code = waitForInterrupt(agent);
    // The mark must come before the commit below, which is the call that reports the bad database.
    // The code becomes 0 so that nothing else is reported if the commit succeeds.
    if (code == PROBE_MARK_BAD) code = sqleMarkDBad(agent->database->dm) ? PROBE_SQL_NOT_AN_AGENT : 0;
    echo(request);
    uint32_t ucFlags = 0;
    // Just these two codes roll back. A wait that ran out has -901 and still commits.
    const bool ended = code == PROBE_SQL_INTERRUPTED || code == PROBE_SQL_FORCED;
    // A failure here replaces the requested code: the sqlca gets the commit's or rollback's own
    // error.
    if (int rc = ended ? sqlrr_rollback(agent, &ucFlags) : sqlrr_commit(agent, &ucFlags)) {
        sqlzerdm(agent, ca, "PROBEUTL", rc);
        return SQLE_REPLY_FAILED;
    }
    fail(ca, code, "");
    return code < 0 ? SQLE_REPLY_ERROR : 0;
}

// A backup's or restore's call: paused with a block in the slot, or aborted.
uint32_t conversation(sqle_kvtra* request) {
    g_counts[PROBE_COUNT_ROUTE_INS]++;
    if (!request || request->count == 0) return SQLE_REPLY_FAILED;
    sqle_agent_privatecb* agent = callingAgent(static_cast<sqlca*>(request->triplet[0].data));
    if (!agent || !agent->application) return SQLE_REPLY_FAILED;
    uint32_t action = 0;
    if (request->count > 4 && request->triplet[4].kind == SQLE_KVTRA_U32_IN && request->triplet[4].length == 4)
        std::memcpy(&action, request->triplet[4].data, 4);
    sqle_appcb* application = agent->application;
    if (action == SQLE_UTILITY_ABORT_ACTION) {
        // An abort with an empty slot succeeds and is not counted, so the count gives blocks
        // really freed.
        if (!application->utilityBlock) return 0;
        std::free(application->utilityBlock);
        application->utilityBlock = nullptr;
        application->utilityRequest = 0;
        g_counts[PROBE_COUNT_ABORTS]++;
        return 0;
    }
    // A later call of the same conversation keeps the block it finds; just the request type is
    // renewed. The block comes from calloc because the abort gives it back with free.
    if (!application->utilityBlock) application->utilityBlock = std::calloc(1, 64);
    application->utilityRequest = request->requestType;
    return 0;
}

}  // namespace

extern "C" KVT_EXPORT uint32_t sqluvtld_route_in(sqle_kvtra* request, sqlca*) { return routeIn(request); }
extern "C" KVT_EXPORT uint32_t sqluvtun_route_in(sqle_kvtra* request) { return routeIn(request); }
extern "C" KVT_EXPORT int sqluCommitCallBack(void) {
    g_counts[PROBE_COUNT_COMMITS]++;
    return 0;
}
extern "C" KVT_EXPORT int sqluRollBackCallBack(void) {
    g_counts[PROBE_COUNT_ROLLBACKS]++;
    return 0;
}
extern "C" KVT_EXPORT uint32_t sqlubcka_route_in(sqle_kvtra* request) { return conversation(request); }
extern "C" KVT_EXPORT uint32_t sqludrsa_route_in(sqle_kvtra* request) { return conversation(request); }
extern "C" KVT_EXPORT int probeCount(int which) { return which >= 0 && which < 4 ? g_counts[which].load() : 0; }
