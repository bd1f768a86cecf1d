// The BDS channel's watch while it collects replies: an interrupt of the
// application or a failed node interrupts every sub-agent of the load
// once, or, where the load tolerates failed nodes, takes them out of the
// groups' work; the interrupt of a mask of nodes.
#include <string.h>

#include "LdReqDesc.h"
#include "sqleagent.h"
#include "sqlk.h"
#include "sqloedu.h"
#include "sqlomem.h"
#include "sqloproc.h"
#include "sqluNodeArray.h"
#include "sqluSocket.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqlusBDSChannel.h"
#include "sqlusCoordUserExit.h"
#include "sqlusMPPCoordinator.h"
#include "sqlz.h"

namespace {

const char* const kModule = "sqlusBDSChannel";
constexpr uint32_t kInterruptFormatSize = 60, kInterruptReplyEach = 192, kInterruptMessageSize = 272;

// Node 0 is the top bit of byte 0, so node 10 is bit 0x20 of byte 1. The 125 bytes of a mask hold
// exactly the 1000 nodes; a larger number would read past the end.
bool inMask(const uint8_t* mask, int node) { return (mask[node / 8] & (0x80 >> (node % 8))) != 0; }
void clearInMask(uint8_t* mask, int node) { mask[node / 8] &= uint8_t(~(0x80 >> (node % 8))); }
void put32(uint8_t* at, uint32_t value) { memcpy(at, &value, 4); }

// A nonzero code never comes back as 0: one without an SQLCODE of its own becomes -902, so a
// failed call cannot look like success to the caller.
int32_t converted(int32_t code) {
    if (code == 0) return 0;
    int32_t sqlcode = 0;
    sqlzGetZRCInfo(code, nullptr, nullptr, &sqlcode, nullptr);
    return sqlcode ? sqlcode : -902;
}

sqlu_loadapi_load_cb* loadBlock() {
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    return sd ? static_cast<sqlu_loadapi_load_cb*>(sd->loadControl) : nullptr;
}

void note(const char* text, int32_t code, intptr_t value, int32_t line) {
    (void)sqluReportErrToDiag(text, code, value, line, kModule);
}

}  // namespace

// An entry counts only when its flag bit says an sqlca is there and that sqlca holds an error.
// Warnings and nodes without an sqlca are passed over, and a null table gives 0.
int sqlusCountFailedReplies(const uint8_t* statusTable) {
    if (!statusTable) return 0;
    int n = 0;
    for (int node = 0; node < SQLUS_MAX_NODES; ++node) {
        const uint8_t* entry = statusTable + size_t(node) * SQLUS_STATUS_ENTRY_SIZE;
        uint32_t flags = 0;
        sqlca ca{};
        // The table is raw bytes, so flags and sqlca are copied out instead of being read through
        // cast pointers.
        memcpy(&flags, entry, 4);
        memcpy(&ca, entry + SQLUS_STATUS_SQLCA_OFFSET, sizeof ca);
        if ((flags & SQLUS_STATUS_HAS_SQLCA) && ca.sqlcode < 0) ++n;
    }
    return n;
}

// With a coordinator the mask is input and is added to the application's nodes in use; without one
// it is output first and is overwritten from them. The return value is 0, the out-of-memory code,
// or the SQLCODE converted from the transport's error.
int sqlusInterruptNodes(sqlusMPPCoordinator* coordinator, uint8_t* mask, sqlca* ca) {
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    auto* agent = sd ? static_cast<sqle_agent_privatecb*>(sd->agent) : nullptr;
    sqle_appcb* app = coordinator && coordinator->masterApplication ? coordinator->masterApplication
                                                                     : agent ? agent->application : nullptr;
    // 1. The two latches one after the other, never both at once.
    if (coordinator) {
        if (app) {
            sqloxltcEx(&app->nodesLatch);
            // Or-ing keeps the nodes already recorded as in use; a plain copy would lose those
            // outside this mask.
            for (int i = 0; i < SQLUS_NODE_MASK_BYTES; ++i) app->nodesInUse[i] |= mask[i];
            sqloxultEx(&app->nodesLatch);
        }
        // The user's file transfer command, only while it runs: the layer
        // signals the child it started, never a later process with its id.
        (void)sqlusCoordUserExitInterrupt(coordinator);
    } else if (app) {
        sqloxltcEx(&app->nodesLatch);
        memcpy(mask, app->nodesInUse, SQLUS_NODE_MASK_BYTES);
        sqloxultEx(&app->nodesLatch);
    }
    // 2. The nodes of the mask.
    uint32_t count = 0;
    // The count is taken only now because the mask may just have been filled above. It sizes the
    // reply area and goes into the format, so both must agree with the mask.
    for (int node = 0; node < SQLUS_MAX_NODES; ++node)
        if (inMask(mask, node)) {
            note("Sending interrupt to node", node, 0, __LINE__);
            ++count;
        }
    // 3-4. The format, the reply area and the message.
    void *format = nullptr, *reply = nullptr, *message = nullptr;
    if (sqlogmblk(nullptr, sizeof(sqlkdInterruptFmt) > kInterruptFormatSize ? sizeof(sqlkdInterruptFmt)
                                                                            : kInterruptFormatSize,
                  SQLO_MEM_CLEAR, &format) != 0) {
        note("Failed to allocate pInterruptFormat!", SQLU_SOCKET_RC_NO_MEMORY, 0, __LINE__);
        return SQLU_SOCKET_RC_NO_MEMORY;
    }
    // Three nodes need 3 * 192 + 8 = 584 bytes. The extra 8 also keep the request above zero bytes
    // when the mask is empty.
    if (sqlogmblk(nullptr, kInterruptReplyEach * size_t(count) + 8, SQLO_MEM_CLEAR, &reply) != 0) {
        note("Failed to allocate pInterruptReply!", SQLU_SOCKET_RC_NO_MEMORY, 0, __LINE__);
        (void)sqlofmblkEx(format);
        return SQLU_SOCKET_RC_NO_MEMORY;
    }
    if (sqlogmblk(nullptr, kInterruptMessageSize, SQLO_MEM_CLEAR, &message) != 0) {
        note("Failed to allocate pInterruptMsg!", SQLU_SOCKET_RC_NO_MEMORY, 0, __LINE__);
        (void)sqlofmblkEx(format);
        (void)sqlofmblkEx(reply);
        return SQLU_SOCKET_RC_NO_MEMORY;
    }
    auto* m = static_cast<uint8_t*>(message);
    put32(m, SQLKD_REQUEST_INTERRUPT);
    (void)sqleBuildBDSUniqueId(agent, m + 4);
    put32(m + 32, 2);
    if (app) memcpy(m + SQLKD_APPLICATION_ID_OFFSET, reinterpret_cast<const uint8_t*>(app) + 24, SQLKD_APPLICATION_ID_SIZE);
    put32(m + 236, 0x04000008u);
    put32(m + 240, SQLKD_REQUEST_INTERRUPT);
    // Both masks live on the stack, outside the format block, so they can still be read after the
    // three blocks are freed.
    uint8_t sent[SQLUS_NODE_MASK_BYTES] = {}, answered[SQLUS_NODE_MASK_BYTES] = {};
    auto* f = static_cast<sqlkdInterruptFmt*>(format);
    f->word0 = 2;
    f->count = count;
    f->mask = mask;
    f->sentMask = sent;
    f->message = message;
    f->word8 = 1;
    f->answeredMask = answered;
    f->replyArea = reply;
    f->word14 = 1;
    // 5. The interrupt.
    int result = 0;
    // An error here does not return early: the blocks must still be freed, and nodes that did not
    // answer must still be recorded.
    if (const int rc = sqlkdInterrupt(f, ca, nullptr); rc != 0) {
        note("Failed to send out interrupt", rc, intptr_t(count), __LINE__);
        result = converted(rc);
    }
    (void)sqlofmblkEx(format);
    (void)sqlofmblkEx(reply);
    (void)sqlofmblkEx(message);
    // 6. The nodes that could not be reached are failed nodes.
    if (coordinator && coordinator->catalog) {
        uint8_t unreached[SQLUS_NODE_MASK_BYTES];
        bool any = false;
        for (int i = 0; i < SQLUS_NODE_MASK_BYTES; ++i) {
            // Only nodes that were sent to and did not answer count. With sent 0xE0 and answered
            // 0xA0 the result is 0x40, the second node of that byte; a node never sent to is not
            // marked as failed.
            unreached[i] = uint8_t(sent[i] & ~answered[i]);
            any = any || unreached[i];
        }
        int32_t failed = 0;
        if (any) (void)sqluSetFailedNodes(coordinator->catalog, &failed, unreached, 1);
    }
    return result;
}

// Before launch the group's own node list is still open to change, so failed nodes leave it first.
// When that empties the group, the method returns -1229 at once, before the status table and the
// channel's masks are touched. Otherwise it returns 0, also for a null argument.
int sqlusBDSChannel::removeFailedNodes(uint32_t mode, sqluTableInfo* info, sqlusGroupRecord* group) {
    if (!info || !group) return 0;
    if (!(group->flags & SQLUS_GROUP_LAUNCHED)) {
        if (group->count == 1) {
            // A group of one is described by its node field, not its mask, so the mask is not
            // consulted here.
            if (sqluNodeInMask(info->failedNodeMask, group->node)) {
                group->count = 0;
                note("Removed single node", SQLUS_RC_NODE_FAILURE, group->node, __LINE__);
                return SQLUS_RC_NODE_FAILURE;
            }
        } else if (info->removeFailedFromMask(group->mask, 1) != 0) {
            group->count = 0;
            note("Removed last node", SQLUS_RC_NODE_FAILURE, 0, __LINE__);
            return SQLUS_RC_NODE_FAILURE;
        } else {
            int32_t left = 0, last = 0;
            // The count is rebuilt from the reduced mask. If nodes 4, 7 and 9 lose 7 and 9, one is
            // left and the last seen is 4.
            for (int node = 0; node < SQLUS_MAX_NODES; ++node)
                if (inMask(group->mask, node)) ++left, last = node;
            group->count = left;
            // From a count of 1 on, the next call looks at the node field alone, so it must name
            // the survivor.
            if (left == 1) group->node = last;
        }
    }
    for (int node = 0; node < SQLUS_MAX_NODES; ++node) {
        if (!sqluNodeInMask(info->failedNodeMask, node)) continue;
        // The healthy bit makes this happen once per node: it is cleared below, so a later call
        // leaves the entry alone. The test must therefore come before the clearing.
        if (!(mode & SQLUS_RECEIVE_NO_FAILED_LIST) && group->statusTable && inMask(m_healthyMask, node)) {
            uint8_t* entry = group->statusTable + size_t(node) * SQLUS_STATUS_ENTRY_SIZE;
            // The value includes the 0x20 bit that announces an sqlca; without it
            // sqlusCountFailedReplies would skip this node.
            const uint32_t flags = 0x21;
            memcpy(entry, &flags, 4);
            sqlca failed{};
            failed.sqlcode = SQLUS_RC_NODE_FAILURE;
            memcpy(entry + SQLUS_STATUS_SQLCA_OFFSET, &failed, sizeof failed);
        }
        clearInMask(m_outstandingMask, node);
        clearInMask(m_healthyMask, node);
    }
    return 0;
}

// Runs once per load, guarded by a flag in the load block that every channel of the load shares. A
// repeated call, or one without a load, hands rc back unchanged.
int sqlusBDSChannel::interruptAll(sqlu_loadapi_load_cb* load, int rc, bool interrupted) {
    if (!load || load->allSAsInterrupted) return rc;
    note("Interrupting all SAs", rc, interrupted, __LINE__);
    LdReqDesc* request = load->coordRequest;
    sqlca* ca = request ? &request->requestSqlca : nullptr;
    (void)sqlusInterruptNodes(static_cast<sqlusMPPCoordinator*>(load->coordinator), load->loadNodeMask, ca);
    // Set whatever the send returned, so a failed send is not repeated at each later check.
    load->allSAsInterrupted = 1;
    if (m_format) m_format->word14 = 0;
    // An error already in the request's sqlca is kept; the interrupt code replaces only success or
    // a warning.
    if (interrupted && ca && ca->sqlcode >= 0) {
        rc = SQLU_SOCKET_RC_INTERRUPTED;
        ca->sqlcode = SQLU_SOCKET_RC_INTERRUPTED;
        // The field is eight characters without a terminator, which the name fills exactly.
        memcpy(ca->sqlerrp, "SQLUBDSR", 8);
    }
    return rc;
}

// Works in order: decide whether a node failed, decide whether that or an interrupt must stop the
// load, interrupt, then take tolerated failures out of the groups. The returned rc may differ from
// the one passed in: a tolerated failure turns -1229 into 0, so that collecting can go on.
int sqlusBDSChannel::checkInterruptAndFailure(uint32_t mode, int rc, bool* stop) {
    if (!m_agent || !(m_agent->flags & SQLE_AGENT_FLAG_ACTIVE) || !sqluIsAgentThread(m_agent)) return rc;
    sqlu_loadapi_load_cb* load = loadBlock();
    LdReqDesc* request = load ? load->coordRequest : nullptr;
    auto* coordinator = load ? static_cast<sqlusMPPCoordinator*>(load->coordinator) : nullptr;
    sqluTableInfo* info = coordinator && coordinator->catalog ? coordinator->catalog
                                                              : request ? request->tableInfo : nullptr;
    // Only tolerance 1 or 2, without the no-failed-list mode bit, leaves the all-failed note
    // unset. Once set, the note stays set for later calls of this method.
    const uint16_t tolerance = request ? request->failureTolerance : 0;
    // 1. A load that cannot go on without a node counts every failure as all.
    if (request && !m_allFailed && ((mode & SQLUS_RECEIVE_NO_FAILED_LIST) || (tolerance != 1 && tolerance != 2)))
        m_allFailed = 1;
    // 2. The interrupt state.
    uint32_t code = 0;
    (void)sqleQueryInterrupt(1, 0x80000000u, 1, &code);
    bool interrupted = code != 0 || m_lastCode == int32_t(SQLKD_INTERRUPTED);
    // 3. A failed node.
    bool failure = false;
    // Any other error in rc is left as it is and not taken for a node failure. After the load's
    // sub-agents have been interrupted, no new failure is looked for either.
    if (request && !load->allSAsInterrupted && (rc == 0 || rc == SQLUS_RC_NODE_FAILURE)) {
        failure = rc == SQLUS_RC_NODE_FAILURE || code == SQLE_INTERRUPT_NODE_FAILED ||
                  code == SQLE_INTERRUPT_NODE_FAILED_SOFT || m_lastCode == int32_t(SQLKD_NODE_FAILURE) ||
                  (info && info->failedNodeStatus == 4);
        // A failed node is no interrupt of the application, also when the
        // engine's interrupt state tells of it.
        if (failure) {
            rc = SQLUS_RC_NODE_FAILURE;
            interrupted = false;
        }
    }
    bool interrupt = false;
    if (failure) {
        note("Node failure detected", SQLUS_RC_NODE_FAILURE, 0, __LINE__);
        if (!(mode & SQLUS_RECEIVE_NO_FAILED_LIST)) {
            int32_t failed = 0;
            // Without table information the list cannot be fetched, which counts the same as a
            // failed call: all nodes are taken as failed.
            const int set = info ? sqluSetFailedNodes(info, &failed, nullptr, 0) : SQLO_CALL_FAILED;
            if (set != 0) {
                m_allFailed = 1;
            } else if (failed == 0) {
                note("Could not access failed node list", SQLUS_RC_NODE_FAILURE, 0, __LINE__);
                m_allFailed = 1;
            }
            if (set == 0 && failed > 0 && !m_allFailed) {
                // The failure is known by node and tolerated, so the error is dropped here; the
                // group loop below does the removal.
                rc = 0;
                interrupt = interrupted;
            } else {
                interrupt = true;
            }
        } else {
            // A failure needs a request, and with this mode bit the request has already set the
            // all-failed note above, so this branch leads to an interrupt.
            interrupt = interrupted || m_allFailed;
        }
    } else {
        // 5. No failure: an interrupt, or errors once every node failed.
        interrupt = interrupted;
        // A negative reply counts even when rc is 0, but only under the all-failed note; otherwise
        // errors alone do not interrupt the other sub-agents.
        if ((rc < 0 || (rc == 0 && m_negativeReply)) && m_allFailed) interrupt = true;
    }
    if (interrupt) rc = interruptAll(load, rc, interrupted);
    else if (interrupted && !load) rc = rc ? rc : SQLU_SOCKET_RC_INTERRUPTED;
    // 6. A tolerated failure leaves the groups' work.
    if (failure && info && (info->failedNodeStatus == 1 || info->failedNodeStatus == 2) && coordinator) {
        // Every active group with a channel is visited, not just this channel's, since a failed
        // node may work for several groups.
        for (int32_t g = 0; g < coordinator->groupCount; ++g) {
            sqlusGroupRecord& group = coordinator->groups[g];
            if (!(group.flags & SQLUS_GROUP_ACTIVE) || !group.channel) continue;
            const int removed = group.channel->removeFailedNodes(mode, info, &group);
            if (removed != 0) {
                // An earlier error wins over the removal's -1229. The loop ends at the first group
                // left without nodes, and stop is set for the caller.
                if (rc >= 0 && removed < 0) rc = removed;
                *stop = true;
                break;
            }
        }
    }
    return rc;
}
