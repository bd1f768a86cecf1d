// The reply callbacks of the coordinator and the catalog sub-agent.
#include "sqlusReplyCallbacks.h"

#include <string.h>

#include "sqluNodeArray.h"
#include "sqlusPartSAReq.h"
#include "sqlusReplyDescs.h"
#include "sqlusTrace.h"

namespace {

const char* const kModule = "sqlusReplyCallbacks";
constexpr uint16_t kPortReceived = 2;
constexpr int kNoReply = -901;

bool indexable(int32_t node) { return node >= 0 && node < SQLUS_MAX_NODES; }

// The node's details entry, made on first use.
sqluNodeDetail* detailOf(sqluNodeArray* list, int32_t node, int* rc) {
    *rc = list->ensureDetails();
    return *rc == 0 ? list->detail(node) : nullptr;
}

int fillInitDetails(sqluNodeArray* list, int32_t node, const sqlusInitReplyDesc& reply, const sqlca* ca) {
    int rc = 0;
    sqluNodeDetail* d = detailOf(list, node, &rc);
    if (!d) return rc;
    d->initState = reply.flag;
    d->initValue = reply.value;
    d->finalValue = 0;
    if (ca) d->ca = *ca;
    memcpy(d->loadState, reply.loadState, sizeof d->loadState);
    // Where a RESTART resumes on the node, from a node that answered well.
    if (!ca || ca->sqlcode >= 0) {
        const char s = char(reply.restartStatus);
        d->status = s == 'L' || s == 'B' || s == 'D' ? s : ' ';
        d->catalogValue = d->status == 'L' ? int32_t(reply.restartCount) : 0;
    }
    return 0;
}

}  // namespace

void sqlusClearStatusFlags(uint8_t* statusTable, int32_t node) {
    if (!statusTable || !indexable(node)) return;
    memset(statusTable + size_t(node) * SQLUS_STATUS_ENTRY_SIZE, 0, 4);
}

int sqlusPortReplyCallback::onReply(int32_t node, sqluCSection* reply, sqlusBDSChannel* channel, const sqlca* ca) {
    sqlusTraceScope trace(sqlusTracePoint(3101));
    // A start reply counts only when the node did not fail.
    if (!ca || ca->sqlcode < 0 || !indexable(node) || !m_list) return trace.exit(0);
    auto* start = static_cast<sqlusPortReplyDesc*>(reply);
    if (!start || !channel) return trace.exit(kNoReply);
    m_list->ports[node] = start->port;
    m_list->states[node] = kPortReceived;
    const int32_t sequence = m_list->words[2]++;
    sqlusPortAnswerDesc answer;
    int rc = answer.init(reply->pool());
    answer.port = start->port;
    answer.sequence = sequence;
    if (rc == 0) rc = answer.transfer(channel, SQLUS_MODE_SEND_DATA);
    if (rc == 0 && (rc = channel->completeSend(0)) != 0)
        (void)sqluReportErrToDiag("Failed to complete send", rc, node, __LINE__, kModule);
    (void)answer.term();
    return trace.exit(rc);
}

int sqlusInitReplyCallback::onReply(int32_t node, sqluCSection* reply, sqlusBDSChannel*, const sqlca* ca) {
    sqlusTraceScope trace(sqlusTracePoint(3102));
    auto* init = static_cast<sqlusInitReplyDesc*>(reply);
    if (!init || !indexable(node)) return trace.exit(0);
    int rc = 0;
    if ((init->resources & SQLUS_RES_LOADS) && m_loading) rc = fillInitDetails(m_loading, node, *init, ca);
    if (rc == 0 && (init->resources & SQLUS_RES_PARTITIONS) && m_partitioning)
        rc = fillInitDetails(m_partitioning, node, *init, ca);
    if (rc == 0 && (init->resources & SQLUS_RES_PREPARTITIONS) && m_prePartitioning && ca) *m_prePartitioning = *ca;
    return trace.exit(rc);
}

int sqlusLoadReplyCallback::onReply(int32_t node, sqluCSection* reply, sqlusBDSChannel*, const sqlca*) {
    sqlusTraceScope trace(sqlusTracePoint(3103));
    auto* load = static_cast<sqlusLoadReplyDesc*>(reply);
    if (!load) return trace.exit(0);
    if (m_loading && indexable(node))
        if (sqluNodeDetail* d = m_loading->detail(node)) d->finalValue = load->finalValue;
    if (m_stats) sqlusAddCounters(m_stats->loadTotals, load->loadCounters(), SQLUS_LOAD_REPLY_COUNTERS);
    return trace.exit(0);
}

namespace {

// The partitioning sub-agent's final reply keeps its three counters in its
// statistics section; a reply of the counters alone is taken as it is.
const uint64_t* partCounters(sqluCSection* reply) {
    if (auto* rep = dynamic_cast<sqlusPartSARep*>(reply)) return rep->stats.partTotals;
    if (auto* part = dynamic_cast<sqlusPartReplyDesc*>(reply)) return part->counters;
    return nullptr;
}

}  // namespace

int sqlusPartReplyCallback::onReply(int32_t node, sqluCSection* reply, sqlusBDSChannel*, const sqlca*) {
    sqlusTraceScope trace(sqlusTracePoint(3104));
    sqlusClearStatusFlags(m_statusTable, node);
    const uint64_t* counters = reply ? partCounters(reply) : nullptr;
    if (counters && m_stats) sqlusAddCounters(m_stats->partTotals, counters, SQLUS_PART_REPLY_COUNTERS);
    return trace.exit(0);
}

int sqlusStatusReplyCallback::onReply(int32_t node, sqluCSection*, sqlusBDSChannel*, const sqlca*) {
    sqlusTraceScope trace(sqlusTracePoint(3105));
    sqlusClearStatusFlags(m_statusTable, node);
    return trace.exit(0);
}
