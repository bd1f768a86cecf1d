// The sub-agent base: the start and end every kind shares, the reply, and
// the error reply of a request that has no sub-agent.
#include "sqlusSubAgent.h"

#include <pthread.h>

#include <new>
#include <string.h>

#include "sqleagent.h"
#include "sqlk.h"
#include "sqloedu.h"
#include "sqluCSection.h"
#include "sqluint.h"
#include "sqlusBDSChannel.h"
#include "sqlzkrcb.h"

namespace {

const char* const kModule = "sqlusSubAgent";
constexpr int kNoPortReplyCode = -901;

// The four bytes are copied in the machine's own byte order, and memcpy lets `at` be unaligned.
void put32(uint8_t* at, uint32_t value) { memcpy(at, &value, 4); }

}  // namespace

// The steps acquire in order and return at the first failure without undoing anything. What was
// acquired stays in the members, so a caller still needs commonFinish after an error. The request
// section is not remembered here, so the kind has to hand it to commonFinish itself.
int sqlusSubAgent::commonInit(const char* name, SQLO_MEM_POOL memoryPool, sqle_agent_privatecb* owner,
                              sqluCSection* request, sqluCSection* reply) {
    // strncpy writes no terminator when the name fills the room, hence the explicit zero in the
    // last byte. A null name becomes an empty one.
    strncpy(threadName, name ? name : "", SQLUS_THREAD_NAME_SIZE - 1);
    threadName[SQLUS_THREAD_NAME_SIZE - 1] = '\0';
    // The thread shows its kind while it serves it (the router gives the
    // old name back); the system keeps at most 15 characters.
    char shown[16] = {};
    strncpy(shown, threadName, sizeof shown - 1);
    if (shown[0]) (void)pthread_setname_np(pthread_self(), shown);
    pool = memoryPool;
    initialised = 1;
    staticData = sqlo_get_static_data();
    agent = owner;
    void* block = nullptr;
    if (const int rc = sqlogmblk(pool, sizeof(sqlusBDSChannel), 0, &block); rc != 0) {
        sqluReportErrToDiag("Failed to allocate BDS channel", rc, 0, __LINE__, kModule);
        return rc;
    }
    // The member is set before init runs, so that commonFinish can end and free a channel whose
    // init or allocReply failed.
    channel = new (block) sqlusBDSChannel;
    if (const int rc = channel->init(pool, agent, agent ? agent->partTransport : nullptr); rc != 0) return rc;
    if (const int rc = channel->allocReply(); rc != 0) return rc;
    if (staticData) staticData->currentSubAgent = this;
    if (request) {
        if (const int rc = request->init(pool); rc != 0) return rc;
        if (const int rc = request->transfer(channel, SQLUS_MODE_RECEIVE_DATA); rc != 0) {
            sqluReportErrToDiag("Failed to receive request section", rc, 0, __LINE__, kModule);
            return rc;
        }
    }
    if (!reply) return 0;
    // The section becomes replySection only after its init succeeded. complete() tests that
    // pointer, so a failure in any earlier step leaves the sub-agent incomplete, and so does a
    // null `reply`, although that returns 0.
    if (const int rc = reply->init(pool); rc != 0) return rc;
    replySection = reply;
    return 0;
}

// completeSend runs even when the header or the section failed, and its code is returned only if
// nothing failed before it. Without a channel there is nothing to send and the result is 0.
int sqlusSubAgent::sendReply() {
    if (!channel) return 0;
    int rc = channel->prepareReply(&ca);
    if (rc == 0 && replySection) rc = replySection->transfer(channel, SQLUS_MODE_SEND_REPLY);
    const int completed = channel->completeSend(1);
    return rc ? rc : completed;
}

int sqlusSubAgent::finish() { return commonFinish(nullptr); }

int sqlusSubAgent::portReply(int32_t port) {
    sqluReportErrToDiag("No start reply for a data port", kNoPortReplyCode, port, __LINE__, kModule);
    return kNoPortReplyCode;
}

// Each step runs whatever the earlier ones returned, so one failure does not keep the rest from
// being released. The sections end before the channel they transfer over.
int sqlusSubAgent::commonFinish(sqluCSection* request) {
    int first = 0;
    if (request) first = request->term();
    if (replySection)
        if (const int rc = replySection->term(); rc != 0 && first == 0) first = rc;
    if (channel) {
        if (const int rc = channel->term(); rc != 0 && first == 0) first = rc;
        // The channel was placed with placement new in a pool block, so its destructor is called
        // by hand before the block is freed.
        channel->~sqlusBDSChannel();
        (void)sqlofmblkEx(channel);
        channel = nullptr;
    }
    if (messageFileOpen == 1 && messageFile >= 0) (void)sqloclose(messageFile);
    messageFileOpen = 0;
    messageFile = -1;
    // The mark is cleared only while it still names this object, so that another sub-agent's mark
    // survives.
    if (staticData && staticData->currentSubAgent == this) staticData->currentSubAgent = nullptr;
    return first;
}

// The reply is built by hand on the agent's transport, because no sub-agent or channel can be
// relied on here. A failing step does not stop the later ones; the first failure decides the
// result.
int sqlusSendErrorReply(sqle_agent_privatecb* agent, const sqlca* ca) {
    void* transport = agent ? agent->partTransport : nullptr;
    if (!transport) {
        sqluReportErrToDiag("Failed to send error reply!", SQLO_CALL_FAILED, 0, __LINE__, kModule);
        return SQLO_CALL_FAILED;
    }
    uint8_t reply[SQLUS_REPLY_BLOCK_SIZE] = {};
    put32(reply, 1);
    const uint16_t node = uint16_t(sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0);
    memcpy(reply + SQLKD_REPLY_NODE_OFFSET, &node, sizeof node);
    // With a null `ca` the sqlca area stays all zero, which reads as sqlcode 0.
    if (ca) memcpy(reply + SQLKD_REPLY_SQLCA_OFFSET, ca, sizeof *ca);
    // One state word 0: the requester's reply sections end at their begin.
    int32_t state = 0;
    SQLKD_DATA_ARRAY array{1, {{sizeof state, &state}}};
    sqlkdRqstRplyFmt f{};
    f.completion = 0;
    f.word1 = f.targetKind = f.word15 = 1;
    f.transport = transport;
    f.header = reply;
    f.data = &array;
    // The pending receive is completed before the reply goes out, and its failure is kept while
    // the reply is still attempted.
    int first = sqlkdCompleteReceive(transport);
    if (const int rc = sqlkdSendReply(&f); rc != 0) {
        sqluReportErrToDiag("Failed to send error reply!", rc, 0, __LINE__, kModule);
        if (first == 0) first = rc;
    }
    if (const int rc = sqlkd_close_queue(transport); rc != 0) {
        sqluReportErrToDiag("Failed to complete error reply!", rc, 0, __LINE__, kModule);
        if (first == 0) first = rc;
    }
    if (first == 0) return 0;
    sqlca converted{};
    sqlzRcToSqlca(first, &converted);
    // The fallback keeps a failure from being returned as 0 when the conversion yields no sqlcode.
    return converted.sqlcode ? converted.sqlcode : -902;
}
