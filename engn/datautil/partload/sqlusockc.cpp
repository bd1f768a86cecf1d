// One connecting data socket, and the interrupt and agent-thread tests that
// the sockets and the sub-agents share.
#include <errno.h>
#include <pthread.h>
#include <string.h>

#include "sqleagent.h"
#include "sqlt.h"
#include "sqluSocket.h"
#include "sqluint.h"

namespace {

const char* const kModule = "sqlusockc";

// The host-name entry of a failed address or connect: the host as the
// message, the code and the port.
void reportHost(const sqluSocketDesc* desc, int32_t code, int32_t line) {
    (void)sqluReportErrToDiag(desc->host, code, intptr_t(desc->port), line, kModule);
}

}  // namespace

int sqluCreateAndConnectSocket(const sqluSocketDesc* desc, SQLO_SOCKET* handle, SQLO_NODE_ADDR* local,
                               SQLO_NODE_ADDR* peer) {
    *handle = -1;
    SQLO_SOCKET s = -1;
    if (const int rc = sqloPdbCreateSocket(&s); rc != 0) {
        (void)sqluReportErrToDiag("sqloPdbCreateSocket", rc, 0, __LINE__, kModule);
        return rc;
    }
    SQLO_NODE_ADDR address{};
    int rc = sqloPdbInitNodeAddrHndl(desc->host, uint32_t(desc->port), &address);
    if (rc != 0) {
        (void)sqlt_logerr_data("sqloPdbInitNodeAddrHndl", &address, sizeof address, 2);
        reportHost(desc, rc, __LINE__);
    } else if ((rc = sqloPdbConnectSocket(s, &address)) != 0) {
        (void)sqlt_logerr_data("sqloPdbConnectSocket", &address, sizeof address, 2);
        (void)sqlt_logerr_data("sqloPdbConnectSocket", &s, sizeof s, 2);
        reportHost(desc, rc, __LINE__);
    } else {
        SQLO_NODE_ADDR own{}, other{};
        if (PdbTcpIpGetSockName(s, &own) != 0 || PdbTcpIpGetPeerName(s, &other) != 0) {
            const int error = errno;
            (void)sqluReportErrToDiag(strerror(error), error, 0, __LINE__, kModule);
            (void)sqlt_logerr_data("sqluCreateAndConnectSocket", &s, sizeof s, 2);
            rc = SQLU_SOCKET_RC_COMM;
        } else {
            if (local) *local = own;
            if (peer) *peer = other;
            *handle = s;
            return 0;
        }
    }
    (void)sqloPdbCloseSocket(s);
    return rc;
}

int sqluCheckInterrupt(sqle_agent_privatecb* agent) {
    if (!agent) agent = kvtAgentOfThread();
    if (!agent) return 0;
    return sqleqint2(agent) != 0 ? 1 : 0;
}

int sqluIsAgentThread(sqle_agent_privatecb* agent) {
    if (agent && (agent->utilityFlags & SQLE_AGENT_UTILITY_RUNNING) && agent == kvtAgentOfThread())
        return agent->threadId == uint64_t(pthread_self()) ? 1 : 0;
    return 1;
}
