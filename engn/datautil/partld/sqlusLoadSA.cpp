// The load sub-agent: its start (the load's pool, the request, the reply,
// the node's restart state), its run (the input for this node, the table
// prepared, the load started and once more when it asks for a restart,
// the end of the partition, the counters), its end, and its start reply
// with the port of the incoming data socket.
#include "sqlusLoadSA.h"

#include <string.h>

#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluCSerializableMedia.h"
#include "sqlusBDSChannel.h"
#include "sqlusBufferFormat.h"
#include "sqlusCoordGroups.h"
#include "sqlusGroupKinds.h"
#include "sqlusInitSA.h"
#include "sqlusMPPCoordinator.h"
#include "sqluNodeArray.h"
#include "sqluTableInfo.h"
#include "sqlusSARouter.h"
#include "sqluMppLoad.h"
#include "sqlzkrcb.h"

namespace {

const char* const kModule = "sqlusLoadSA";

int report(const char* text, int rc, int32_t line) {
    (void)sqluReportErrToDiag(text, rc, 0, line, kModule);
    return rc;
}

}  // namespace

uint16_t sqlusLoadSA::phases() const {
    const LdReqDesc* d = request.descriptor;
    const sqluMppLoadInput* in = d && d->loadParms ? d->loadParms->mppInput : nullptr;
    return in ? in->mode : 0;
}

int16_t sqlusLoadSA::action() const {
    const LdReqDesc* d = request.descriptor;
    return d && d->loadParms ? d->loadParms->actionCode : 0;
}

int16_t sqlusLoadSA::subAction() const {
    const LdReqDesc* d = request.descriptor;
    return d && d->loadParms ? d->loadParms->secondCode : 0;
}

void sqlusLoadSA::setAction(int16_t a, int16_t sub) {
    if (LdReqDesc* d = request.descriptor; d && d->loadParms) {
        d->loadParms->actionCode = a;
        d->loadParms->secondCode = sub;
    }
}

// ------------------------------------------------------------ init

void sqlusLoadSA::takeRestartState() {
    LdReqDesc* d = request.descriptor;
    sqluLoadOptionsSection* options = d && d->loadParms ? d->loadParms->options : nullptr;
    partition = sqlusLoadSAReadPartition(d, node);
    if (action() == SQLUS_LOADSA_ACTION_RESTART && options) {
        char& phase = options->h.restartPhase;
        // 'A' or blank: this node's own state decides where it resumes.
        if (phase == 'A' || phase == ' ' || phase == 0) phase = partition.status;
        if (phase == 'L') {
            restartPoint = uint64_t(uint32_t(partition.restartCount));
            options->h.restartCount = restartPoint;
        } else if (phase == 'D') {
            setAction(SQLUS_LOADSA_ACTION_AGAIN, SQLUS_LOADSA_SUB_RESTART_SETUP);
        }
    }
    // Input over the socket: the start reply with its port comes first.
    const int16_t a = action();
    const bool starts = a == SQLUS_LOADSA_ACTION_NEW || a == SQLUS_LOADSA_ACTION_REPLACE ||
                        (a == SQLUS_LOADSA_ACTION_RESTART && options && options->h.restartPhase == 'L');
    if ((phases() & SQLUS_LOADSA_STREAM_PHASES) && starts && startReply.init(pool) == 0) {
        startReady = true;
        replySection = &startReply;
    }
}

// ------------------------------------------------------------ run

int sqlusLoadSA::adjustInput() {
    LdReqDesc* d = request.descriptor;
    sqluMediaSection* media = d && d->loadParms ? d->loadParms->media[0] : nullptr;
    if (!media) return 0;
    // The cursor's LOB files: a base that another node sent, taken only
    // whole (terminated within its field).
    if (request.lobFileBase[0]) {
        if (!memchr(request.lobFileBase, 0, sizeof request.lobFileBase))
            return report("LOB file base without its end", SQLUS_RC_KIND_NOT_BUILT, __LINE__);
        memcpy(d->lobFileBase, request.lobFileBase, sizeof d->lobFileBase);
        d->lobFileNode = request.lobFileNode;
    }
    if (phases() & SQLUS_LOADSA_STREAM_PHASES) {
        // The rows arrive over the incoming data socket.
        media->mediaType = 'I';
        return 0;
    }
    if (!media->entries || !sqluMediaSection::strideOf(media->mediaType)) return 0;
    for (int32_t i = 0; i < media->count; ++i) {
        char* name = reinterpret_cast<char*>(media->entry(i) + SQLU_MEDIA_NAME_OFFSET);
        char suffixed[SQLU_MEDIA_TEXT];
        if (int rc = sqlusAddPartitionSuffix(name, node, suffixed, sizeof suffixed))
            return report("Failed to add the partition suffix", rc, __LINE__);
        memcpy(name, suffixed, strlen(suffixed) + 1);
    }
    return 0;
}

int sqlusLoadSA::prepare() {
    if (int rc = sqlusLoadSAStepTable.lockTable(this)) return report("Failed to lock the table", rc, __LINE__);
    if (int rc = sqlusLoadSAStepTable.fixTable(this)) return report("Failed to fix the table", rc, __LINE__);
    if (subAction() == SQLUS_LOADSA_SUB_RESTART_SETUP)
        if (int rc = sqlusLoadSAStepTable.restartSetUp(this)) return report("Failed restart set-up", rc, __LINE__);
    return 0;
}

void sqlusLoadSA::copyCounters() {
    const LdReqDesc* d = request.descriptor;
    const sqluRowCountSection* rows = d && d->loadParms ? d->loadParms->rowCounts : nullptr;
    if (!rows) return;
    memcpy(reply.stats.loadTotals, rows->c, sizeof reply.stats.loadTotals);
}

int sqlusLoadSA::run() {
    (void)sqluReportErrToDiag("Load SA is running!", 0, 0, __LINE__, kModule);
    if (agent) agent->utilityState = SQLUS_LOADSA_STATE_RUNNING;
    int rc = adjustInput();
    if (rc == 0) rc = verifyHeaders();
    if (rc == 0) rc = prepare();
    if (rc == 0) {
        int32_t again = 0;
        ++starts;
        rc = sqlusLoadSAStepTable.loadPartition(this, &again);
        if (rc == 0 && again) {
            // The load asks to run again as a restart.
            if (agent) agent->utilityState = SQLUS_LOADSA_STATE_RESTART;
            setAction(SQLUS_LOADSA_ACTION_AGAIN, SQLUS_LOADSA_ACTION_AGAIN);
            ++starts;
            again = 0;
            rc = sqlusLoadSAStepTable.loadPartition(this, &again);
        }
    }
    // The backup-pending decision is owed after a failed load too.
    sqlusLoadSAStepTable.endPartition(this);
    copyCounters();
    // A start reply never sent: the final reply is the one owed.
    replySection = &reply;
    if (rc != 0 && ca.sqlcode == 0) sqlzelsc(agent, &ca, rc);
    return rc;
}

// ------------------------------------------------------------ port reply

int sqlusLoadSA::portReply(int32_t port) {
    if (replySection != &startReply || !channel) return report("No start reply is owed", -901, __LINE__);
    startReply.port = port;
    sqlca none{};
    int rc = channel->prepareReply(&none);
    if (rc == 0) rc = startReply.transfer(channel, SQLUS_MODE_SEND_REPLY);
    if (rc == 0 && (rc = channel->completeSend(1))) (void)report("Failed to complete send", rc, __LINE__);
    if (rc == 0) rc = channel->allocReply();
    // The coordinator answers with the port and this node's sequence.
    sqlusPortAnswerDesc answer;
    if (rc == 0) rc = answer.init(pool);
    if (rc == 0) rc = answer.transfer(channel, SQLUS_MODE_RECEIVE_DATA);
    (void)answer.term();
    if (rc == 0) replySection = &reply;
    return rc;
}

// ------------------------------------------------------------ term

int sqlusLoadSA::finish() {
    int first = request.term();
    if (startReady) {
        if (int rc = startReply.term(); rc && !first) first = rc;
        startReady = false;
    }
    if (replyReady) {
        if (int rc = reply.term(); rc && !first) first = rc;
        replyReady = false;
    }
    replySection = nullptr;
    if (tableTcb) (void)sqldUnfixTCB(agent, tableTcb);
    tableTcb = nullptr;
    // The agent serves no load once the sub-agent is gone.
    if (agent) agent->utilityState = SQLE_UTILITY_NONE;
    // The partition load's view is the load pool's; given back before it.
    if (driverView) (void)sqlofmblkEx(driverView);
    driverView = nullptr;
    if (loadPool) (void)sqlofpol(loadPool);
    loadPool = nullptr;
    if (int rc = commonFinish(nullptr); rc && !first) first = rc;
    return first;
}

int sqlusLoadSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                       sqlusSubAgent** subAgent) {
    auto* sa = sqlusNewSubAgent<sqlusLoadSA>(pool);
    *subAgent = sa;
    if (!sa) return SQLUS_RC_NO_MEMORY;
    // 1. Pool, static data, agent, channel, the thread's sub-agent.
    if (int rc = sa->commonInit(kind ? kind->threadName : "kvtlload", pool, agent, nullptr, nullptr)) return rc;
    sa->node = sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0;
    // 2. The load's own pool; the request received into it.
    if (int rc = sqlogmpol2(nullptr, SQLUS_LOADSA_POOL_KIND, -1, 0, 0, 0, &sa->loadPool))
        return report("Failed to create the load's pool", rc, __LINE__);
    if (int rc = sa->request.init(sa->loadPool)) return rc;
    if (int rc = sa->request.transfer(sa->channel, SQLUS_MODE_RECEIVE_DATA))
        return report("Failed to receive request section", rc, __LINE__);
    if (!sa->request.descriptor || !sa->request.descriptor->loadParms)
        return report("Incomplete Load SA request", SQLUS_RC_LDREQ_SETUP, __LINE__);
    // 3. The final reply, current until a start reply is owed.
    if (int rc = sa->reply.init(pool)) return report("Failed to initialize Load SA reply desc", rc, __LINE__);
    sa->replyReady = true;
    sa->replySection = &sa->reply;
    // 4 and 5.
    sa->takeRestartState();
    return 0;
}

// ------------------------------------------------------------ group kind

int sqlusNewLoadSARequest(sqlusMPPCoordinator* coordinator, sqlusGroupRecord*, sqluCSection** section) {
    if (int rc = sqlusNewSection<sqlusLoadSAReq>(sqlusCoordinatorPool(coordinator), section)) return rc;
    auto* request = static_cast<sqlusLoadSAReq*>(*section);
    const sqlusCoordOptions& o = coordinator->options;
    const sqluNodeArray* partitioning = coordinator->catalog ? coordinator->catalog->partitioningNodes : nullptr;
    request->senders =
        sqlusLoadDataSenders(o.flagsWord, o.singleStream, o.sources, partitioning ? partitioning->count() : 0);
    // The senders bring the load's data secret: the node's data socket
    // takes only peers that do.
    memcpy(request->secret, coordinator->dataSecret, sizeof request->secret);
    // The load's own request goes as it is; it stays the coordinator's.
    request->descriptor = coordinator->request;
    if (const LdReqDesc* d = coordinator->request) {
        memcpy(request->lobFileBase, d->lobFileBase, sizeof request->lobFileBase);
        request->lobFileNode = d->lobFileNode;
    }
    return 0;
}

namespace {

const sqlusGroupKind kLoadGroup = {
    .newRequest = &sqlusNewLoadSARequest,
    .newStartReply = nullptr,
    .newFinalReply = &sqlusNewSection<sqlusLoadSARep>,
};

// The kind's sections in the coordinator's group table.
const bool g_registered = (sqlusSetGroupKind(SQLUS_SUB_LOAD, &kLoadGroup), true);

}  // namespace
