// The mini task sub-agent: its sections, init, the port sync, the serve
// loop's run and the end.
#include "sqlusMiniTaskSA.h"

#include <string.h>

#include "sqlusBDSChannel.h"
#include "sqlusBufferFormat.h"
#include "sqlusCoordRefs.h"
#include "sqlusSARouter.h"
#include "sqlz.h"

namespace {

// Runs the mini task's sub-agent from its request to its end. The factory builds the object, runs
// the common init and calls setUp, which opens the listening socket and prepares the server. run
// then reports the bound port to the coordinator, takes its answer, and only after that serves
// messages. finish takes everything down again, ending the server only if setUp got as far as
// starting it.
const char* const kModule = "sqlusMiniTaskSA";

int report(const char* text, int rc, int32_t line) {
    (void)sqluReportErrToDiag(text, rc, 0, line, kModule);
    return rc;
}

bool allZero(const uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (bytes[i]) return false;
    return true;
}

}  // namespace

// ------------------------------------------------------------ sections

void sqlusMiniTaskReq::iResetMembers() {
    coordinatorNode = 0;
    memset(feed, 0, sizeof feed);
    connections = 0;
    lowPort = SQLU_SOCKET_DEFAULT_LOW_PORT;
    highPort = SQLU_SOCKET_DEFAULT_HIGH_PORT;
    cursorRef = 0;
    memset(secret, 0, sizeof secret);
}

int sqlusMiniTaskReq::iAddPart1(sqluSectionEntryList* list) {
    if (int rc = addEntry(list, 4, &coordinatorNode)) return rc;
    if (int rc = addEntry(list, sizeof feed, feed)) return rc;
    if (int rc = addEntry(list, 4, &connections)) return rc;
    if (int rc = addEntry(list, 2, &lowPort)) return rc;
    if (int rc = addEntry(list, 2, &highPort)) return rc;
    if (int rc = addEntry(list, 4, &cursorRef)) return rc;
    return addEntry(list, sizeof secret, secret);
}

const char* sqlusMiniTaskReq::queueName() {
    auto* name = reinterpret_cast<char*>(feed + offsetof(SQLU_XLD_LOCATOR_WAIT, name));
    // This writes into the feed copy itself: the last byte of the name field is forced to zero, so
    // a name filling the whole field loses its last character. The pointer returned is valid only
    // as long as the request.
    name[SQLO_QUEUE_NAME_SIZE - 1] = '\0';
    return name;
}

void sqlusMiniTaskStartRep::iResetMembers() {
    sqlusPortReplyDesc::iResetMembers();
    word = -1;
    memset(secret, 0, sizeof secret);
}

int sqlusMiniTaskStartRep::iAddPart1(sqluSectionEntryList* list) {
    if (int rc = sqlusPortReplyDesc::iAddPart1(list)) return rc;
    if (int rc = addEntry(list, 4, &word)) return rc;
    return addEntry(list, sizeof secret, secret);
}

int sqlusMiniTaskSync::iAddPart1(sqluSectionEntryList* list) {
    if (int rc = addEntry(list, 4, &flags)) return rc;
    return addEntry(list, 4, &value);
}

void sqlusMiniTaskRep::iResetMembers() { memset(bytes, 0, sizeof bytes); }

// ------------------------------------------------------------ sub-agent

int sqlusMiniTaskSA::setUp() {
    if (int rc = start.init(pool)) return report("Failed to intialize MinTaskSA reply desc", rc, __LINE__);
    if (int rc = sync.init(pool)) return report("Failed to intialize MinTaskSA reply desc", rc, __LINE__);
    // The partitioning nodes and the coordinator: at least one, never more
    // than the nodes there can be (the count sizes the listener's table).
    if (request.connections < 1 || request.connections > SQLUS_MAX_NODES + 1)
        return report("Invalid number of connections", SQLUS_MINITASK_RC_REFUSED, __LINE__);
    sqlusMiniTaskCursor cursor;
    if (request.cursorRef != 0) {
        void* object = nullptr;
        if (int rc = sqlusResolveRef(request.cursorRef, SQLUS_REF_CURSOR, &object))
            return report("Request names no cursor of this node", rc, __LINE__);
        auto* cross = static_cast<SQLU_CROSS_CB*>(object);
        cursor.relational = cross->agent;
        cursor.wait = cross->locatorWait;
    }
    socket.setAgent(agent);
    // The peers' secret has to be in place before the listener is initialised. Whichever secret
    // the socket holds afterwards is the one copied into the start reply.
    if (!allZero(request.secret, sizeof request.secret)) socket.setSecret(request.secret);
    if (int rc = socket.initListen(request.connections, request.lowPort, request.highPort, SQLU_SOCKET_LISTEN, pool,
                                   nullptr))
        return report("Failed to initialize incoming sockets", rc, __LINE__);
    start.port = socket.boundPort();
    if (const uint8_t* secret = socket.secret()) memcpy(start.secret, secret, sizeof start.secret);
    // Raised before init, so finish also ends a server whose init failed partway and frees a
    // buffer it had already obtained.
    m_serverUp = true;
    if (int rc = server.init(pool, cursor, request.queueName())) return report("Failed to set up handlers", rc, __LINE__);
    return 0;
}

int sqlusMiniTaskSA::portSync() {
    if (!channel) return 0;
    int rc = channel->prepareReply(&ca);
    // Each step runs only if the ones before it succeeded, and the start reply has to be sent
    // completely before the answer is received into sync.
    if (rc == 0) rc = start.transfer(channel, SQLUS_MODE_SEND_REPLY);
    if (rc == 0) rc = channel->completeSend(1);
    if (rc == 0) rc = channel->allocReply();
    if (rc == 0) rc = sync.transfer(channel, SQLUS_MODE_RECEIVE_DATA);
    if (rc != 0) return report("Error during data port sync up", rc, __LINE__);
    // The start reply has already gone out, so the value changes only the local copy. Flags of 0x5
    // contain 0x4 and take the value; flags of 0x3 do not and leave the word as it was.
    if (sync.flags & SQLUS_MINITASK_SYNC_VALUE) start.word = sync.value;
    return 0;
}

int sqlusMiniTaskSA::run() {
    (void)sqluReportErrToDiag("MiniTask Sub-agent is running!", 0, 0, __LINE__, kModule);
    int rc = portSync();
    if (rc == 0) rc = server.serve(&socket);
    // An error already recorded in the SQLCA is kept; the return code is used to fill it only when
    // none is there.
    if (rc != 0 && ca.sqlcode == 0) sqlzelsc(agent, &ca, rc);
    return rc;
}

int sqlusMiniTaskSA::finish() {
    // The data port's secret does not outlive the load in freed memory.
    explicit_bzero(request.secret, sizeof request.secret);
    explicit_bzero(start.secret, sizeof start.secret);
    // Every step below runs even if an earlier one failed, and the first non-zero code is the one
    // returned.
    int first = socket.iTerm();
    if (m_serverUp) {
        if (int rc = server.term(); rc && !first) first = rc;
        m_serverUp = false;
    }
    if (int rc = start.term(); rc && !first) first = rc;
    if (int rc = sync.term(); rc && !first) first = rc;
    if (int rc = request.term(); rc && !first) first = rc;
    if (int rc = reply.term(); rc && !first) first = rc;
    // The reply has just been ended, so the common finish must not find it through this pointer.
    // The request is ended already too, hence the null argument.
    replySection = nullptr;
    if (int rc = commonFinish(nullptr); rc && !first) first = rc;
    return first;
}

int sqlusMiniTaskSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                           sqlusSubAgent** subAgent) {
    auto* sa = sqlusNewSubAgent<sqlusMiniTaskSA>(pool);
    *subAgent = sa;
    // The out parameter is set before this check, so the caller holds the object when a later init
    // step fails, and null when the allocation did.
    if (!sa) return SQLUS_RC_NO_MEMORY;
    if (int rc = sa->commonInit(kind ? kind->threadName : "kvtlmitk", pool, agent, &sa->request, nullptr)) return rc;
    if (int rc = sa->reply.init(pool)) return report("Failed to intialize MinTaskSA reply desc", rc, __LINE__);
    sa->replySection = &sa->reply;
    return sa->setUp();
}
