// The data that arrive through the coordinator: the client's buffers of a
// load whose input lies on the client, passed on from the coordinator's
// queue to the client-data control, or a cursor's rows fed to the
// partitioning sub-agents, with the application's interrupt checked while
// it waits for them.
#include <string.h>

#include "LdReqDesc.h"
#include "kvtnumbers.h"
#include "sqlk.h"
#include "sqloedu.h"
#include "sqloque.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqlulxmpp.h"
#include "sqlusFlagsWord.h"
#include "sqlusMPPCoordinator.h"
#include "sqlusTrace.h"

namespace {

const char* const kModule = "sqlusMPPCoordinator";
constexpr int32_t kInterrupted = -3005, kUnexpected = -3012;
constexpr uint32_t kClientDataSize = 0x8000;
constexpr int32_t kFailureHandled = 4;

int report(const char* text, int rc, int32_t line) {
    (void)sqluReportErrToDiag(text, rc, 0, line, kModule);
    return rc;
}

}  // namespace

int sqlusMPPCoordinator::setupClientData() {
    if (int rc = sqlulRemInit(agent, nullptr, sharedPool, request, request ? &request->requestSqlca : &ownCa,
                              kClientDataSize, &clientData))
        return report("Failed to initialize client data control", rc, __LINE__);
    if (auto* load = staticData ? static_cast<sqlu_loadapi_load_cb*>(staticData->loadControl) : nullptr)
        load->remoteLoad = clientData;
    m_queueName[0] = '\0';
    if (int rc = sqloique(&m_queue, m_queueName, 0)) return report("Failed to open client data queue", rc, __LINE__);
    m_queueOpen = true;
    sqlulRemSetEmptyQueue(clientData, m_queueName);
    return 0;
}

int sqlusMPPCoordinator::readFeedQueue() {
    uint8_t message[SQLUS_FEED_MESSAGE_BYTES] = {};
    const uint32_t capacity = sizeof message;
    memcpy(message, &capacity, 4);
    const int rc = sqlorque2(&m_queue, message, 0, 0);
    if (rc == int(SQLO_QUEUE_EMPTY) || rc == int(SQLO_TIMED_OUT)) return 0;
    if (rc != 0) return report("Failed to read client data queue", rc, __LINE__);
    uint32_t kind = 0, last = 0;
    void* buffer = nullptr;
    memcpy(&kind, message + 4, 4);
    memcpy(&buffer, message + 8, sizeof buffer);
    memcpy(&last, message + 16, 4);
    if (kind != SQLUS_FEED_BUFFER_KIND) return report("unexpected message!", kUnexpected, __LINE__);
    if (!buffer) return report("received NULL for buffer", kUnexpected, __LINE__);
    if (int written = sqlulRemWriteQueue(clientData, buffer)) return report("Failed to pass client data on", written, __LINE__);
    if (last) m_clientDataEnd = true;
    return 0;
}

int sqlusMPPCoordinator::serveDataFeed(int32_t, int32_t) {
    const uint16_t phases = options.flagsWord & SQLUS_PHASE_MASK;
    if (!(phases & (SQLUS_PHASE_PREPART | SQLUS_PHASE_COORD_FEED))) return 0;
    const auto* load = staticData ? static_cast<const sqlu_loadapi_load_cb*>(staticData->loadControl) : nullptr;
    if (load && load->allSAsInterrupted) return 0;
    if (!cursorFeed && (!clientData || m_clientDataEnd || !m_queueOpen)) return 0;
    // A cursor whose feed never reached the partitioning side has nothing to send.
    if (cursorFeed && !cursorFeed->media) return 0;
    sqlusTraceScope trace(sqlusTracePoint(3147));
    uint32_t state = 0;
    (void)sqleQueryInterrupt(1, 0x80000000u, 1, &state);
    if (state == SQLE_INTERRUPT_NODE_FAILED_SOFT || state == SQLE_INTERRUPT_NODE_FAILED) {
        // A failed node is the sync-up's to handle, not an interrupt.
        if (catalog) catalog->failedNodeStatus = kFailureHandled;
    } else if (state != 0) {
        return trace.exit(report("interrupted while waiting for transbuf", kInterrupted, __LINE__));
    }
    // A cursor's rows: one buffer a round on to the partitioning side.
    if (cursorFeed) {
        const int rc = sqlulxldmppFeedOne(cursorFeed);
        return trace.exit(rc == SQLU_XMPP_RC_END_OF_DATA ? 0 : rc);
    }
    return trace.exit(readFeedQueue());
}
