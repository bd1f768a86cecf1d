// The init sub-agent's sections, run and factory: on its node it checks
// the load authority, the input files and the dump file, and takes the
// locks of the resources the catalog sub-agent asks for.
#include <string.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "LdReqDesc.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluModifierSection.h"
#include "sqluMppLoad.h"
#include "sqluSectionLinks.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqlusBDSChannel.h"
#include "sqlusBufferFormat.h"
#include "sqlusFlagsWord.h"
#include "sqlusInitSA.h"
#include "sqlusSARouter.h"
#include "sqlusTrace.h"
#include "sqlzkrcb.h"

namespace {

// Serves one node's part in setting up a partitioned load. The factory builds the sub-agent,
// receives the request over its channel and prepares the reply; run then does the checks and
// locks, and finish tears both down. Inside run the steps go authority, pre-partitioning,
// partitioning, loading, and the first nonzero code stops the rest. Each step looks at its own bit
// in request.resources and reports what it did through bits in reply.resources. heldResource
// records the locks really taken, so that a refused node can give back those and no others.
const char* const kModule = "sqlusInitSA";
const char* const kThreadName = "kvtlinit";
constexpr int32_t kNoRestartState = -3508;
constexpr int32_t kDumpPartitioning = 3, kDumpLoading = 4;
constexpr int32_t kActionRestart = 5;

int report(const char* text, int rc, int32_t line) {
    (void)sqluReportErrToDiag(text, rc, 0, line, kModule);
    return rc;
}

// At most `room` characters are read, so a field filled to its end without a terminator is still
// handled; "T1  " with room 4 gives "T1", and null gives an empty view. The result points into the
// caller's buffer and must not outlive it.
std::string_view trimmed(const char* text, size_t room) {
    std::string_view v(text ? text : "", text ? strnlen(text, room) : 0);
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return v;
}

// What the run reads of the request.
struct View {
    LdReqDesc* d;
    sqluTableInfo* info;
    sqluLoadParms* parms;
    sqluMediaSection* input;
    uint16_t flagsWord;
    int32_t actionCode;
    int32_t node;
    bool clientOrCursor;
};

// Takes a snapshot for the four steps: the scalars are copied, while the pointers still lead to
// the request's own sections. Missing parts leave null or 0 here, so each step tests the pointers
// it needs.
View viewOf(LdReqDesc* d) {
    View v{d, d ? d->tableInfo : nullptr, d ? d->loadParms : nullptr, nullptr, 0, 0, 0, false};
    v.node = sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0;
    if (!v.parms) return v;
    v.input = v.parms->media[0];
    v.flagsWord = v.parms->mppInput ? v.parms->mppInput->mode : 0;
    v.actionCode = v.parms->actionCode;
    // Input of media type 'C' or file type '5' or '6' is not checked as files on this node: the
    // steps below skip the open test and the suffixes for it.
    v.clientOrCursor = (v.input && v.input->mediaType == 'C') || v.parms->fileType == '5' || v.parms->fileType == '6';
    return v;
}

bool anyLoadingL(const View& v) { return v.info && v.info->loadNodes && v.info->loadNodes->count('L') > 0; }

// -551 with the authorisation id, "DELETE" and schema.table.
int noAuthority(const View& v, sqlca* ca) {
    const sqluTableInfo* info = v.info;
    const std::string_view id = trimmed(info->authidInfo.authid, std::min<size_t>(info->authidInfo.authidLength,
                                                                                  sizeof info->authidInfo.authid));
    std::string table(trimmed(info->realSchema, size_t(info->realSchemaLen > 0 ? info->realSchemaLen : 0)));
    table += '.';
    table += trimmed(info->realTableName, size_t(info->realTableNameLen > 0 ? info->realTableNameLen : 0));
    // The tokens are bare pointers into authid and table, so both strings have to live until the
    // message call has returned.
    const std::string authid(id);
    const char* tokens[3] = {authid.c_str(), "DELETE", table.c_str()};
    const uint16_t lengths[3] = {uint16_t(authid.size()), 6, uint16_t(table.size())};
    (void)sqlulumw(nullptr, SQLUS_RC_NO_LOAD_AUTHORITY, 3, lengths, tokens, SQLUS_INIT_PROBE, ca, 1);
    return report("Insufficient load authority.", SQLUS_RC_NO_LOAD_AUTHORITY, __LINE__);
}

// A table an earlier load left waiting for a restart is loaded over only
// with the authority the catalog side granted for it.
int checkAuthority(sqlusInitSA* sa, const View& v) {
    // Only a node asked to load is checked, and only for action ' ' or 'T'; other actions pass
    // without reading the restart state.
    if (!(sa->request.resources & SQLUS_RESOURCE_LOADING) || !v.info) return 0;
    if (v.d->action != ' ' && v.d->action != 'T') return 0;
    char state = 'I';
    const int rc = sqluGetLoadRestartState(sa->agent, v.info->poolId, v.info->objectId, &state, &sa->ca);
    // No restart state means no earlier load is waiting, which is the normal case. The code can
    // come back as the result or in the sqlca, so both are tested, and the sqlca is reset because
    // run would otherwise take its negative sqlcode for an error already reported.
    if (rc == kNoRestartState || sa->ca.sqlcode == kNoRestartState) {
        sqloinca(&sa->ca);
        return 0;
    }
    if (rc != 0) return rc;
    if (state == 'R' && v.info->accessKind != 'R') return noAuthority(v, &sa->ca);
    return 0;
}

int checkInputs(sqlusInitSA* sa, const View& v) {
    if (!v.input || v.input->count <= 0) return 0;
    const char* const* names = nullptr;
    if (int rc = v.input->texts(&names)) return rc;
    return sqlusAllFilesOpenable(names, v.input->count, &sa->ca);
}

// Every input name with this node's suffix, in its own entry.
int suffixInputs(const View& v) {
    if (!v.input || v.input->count <= 0) return 0;
    const uint32_t stride = sqluMediaSection::strideOf(v.input->mediaType);
    // An entry is 4 bytes followed by the name, so a stride of 4 or less has no room for a name
    // and nothing is changed.
    if (stride <= 4) return 0;
    for (int32_t i = 0; i < v.input->count; ++i) {
        char* name = reinterpret_cast<char*>(v.input->entry(i)) + 4;
        char suffixed[SQLU_MEDIA_TEXT + 8];
        if (int rc = sqlusAddPartitionSuffix(name, v.node, suffixed, sizeof suffixed)) return rc;
        // The name's room is stride - 4 bytes including the terminator. With a stride of 260 that
        // is 256 bytes, so 255 characters fit and 256 are refused before the copy could run into
        // the next entry.
        if (strlen(suffixed) >= stride - 4) return SQLUS_RC_INPUT_FILE;
        memcpy(name, suffixed, strlen(suffixed) + 1);
    }
    return 0;
}

int validateDump(sqlusInitSA* sa, const View& v, int32_t kind) {
    if (!v.d->modifiers) return 0;
    return sqluOpenPartFile(v.d->modifiers, kind, 1, &sa->ca);
}

int prePartition(sqlusInitSA* sa, const View& v) {
    // Pre-partitioning belongs to the coordinator's node alone. The comparison relies on run
    // having copied the request's homeNode into the load request beforehand.
    if (!(sa->request.resources & SQLUS_RESOURCE_PREPART) || v.node != v.d->homeNode) return 0;
    sa->reply.resources |= SQLUS_RES_PREPARTITIONS;
    // A user exit reads the input itself; the files may not exist here.
    if (v.actionCode != 4 && !v.clientOrCursor && !(v.flagsWord & SQLUS_PHASE_USER_EXIT))
        if (int rc = checkInputs(sa, v)) return report("iAllFilesOpenable failed", rc, __LINE__);
    if (int rc = sqlusLockLoadResource(sa->agent, v.d, SQLUS_RESOURCE_PREPART, &sa->ca))
        return report("Failed to acquire pre-partitioning resources", rc, __LINE__);
    // Set only once the lock is granted: run releases by this bit, so setting it earlier would
    // release a lock that was never taken.
    sa->heldResource |= SQLUS_RESOURCE_PREPART;
    sa->reply.resources |= SQLUS_RES_PREPART_LOCKED;
    return 0;
}

int partition(sqlusInitSA* sa, const View& v, bool* dumpFailed) {
    if (!(sa->request.resources & SQLUS_RESOURCE_PARTITIONING)) return 0;
    if (v.info && v.info->partitioningNodes && v.info->partitioningNodes->contains(v.node)) {
        // The role is reported before the lock is tried and the locked bit after it, so the reply
        // tells a node that has the role from one that also got the resource.
        sa->reply.resources |= SQLUS_RES_PARTITIONS;
        if (int rc = sqlusLockLoadResource(sa->agent, v.d, SQLUS_RESOURCE_PARTITIONING, &sa->ca))
            return report("Failed to acquire partitioning resources", rc, __LINE__);
        sa->heldResource |= SQLUS_RESOURCE_PARTITIONING;
        sa->reply.resources |= SQLUS_RES_PART_LOCKED;
    }
    if (int rc = validateDump(sa, v, kDumpPartitioning)) {
        *dumpFailed = true;
        return report("Failed to validate dump file", rc, __LINE__);
    }
    return 0;
}

// A node that is not asked to load, or is not among the loading nodes, returns 0 with no loading
// bits set; that is not an error.
int load(sqlusInitSA* sa, const View& v) {
    if (!(sa->request.resources & SQLUS_RESOURCE_LOADING)) return 0;
    if (!v.info || !v.info->loadNodes || !v.info->loadNodes->contains(v.node)) return 0;
    sa->reply.resources |= SQLUS_RES_LOADS;
    if (sa->agent) sa->agent->utilityState = SQLE_UTILITY_LOAD;
    // Lends the request to the agent's static data; finish takes the pointer back before the
    // request is torn down.
    if (sa->staticData) sa->staticData->loadRequest = v.d;
    // Action codes 4, 6 and 8 read no input, and 5 reads it only if some loading node is marked
    // 'L'. A restart with no such node therefore skips the file checks and the dump file check
    // alike.
    const bool readsInput = !(v.actionCode == 4 || v.actionCode == 6 || v.actionCode == 8 ||
                              (v.actionCode == 5 && !anyLoadingL(v)));
    if (readsInput) {
        const uint32_t mode = v.flagsWord & SQLUS_MODE_MASK;
        if ((mode == SQLUS_LOAD_MODE_LOAD_ONLY || mode == SQLUS_LOAD_MODE_LOAD_ONLY_VERIFY) && !v.clientOrCursor) {
            // The suffix must be added before checkInputs runs, so that the files tested are the
            // ones named for this node.
            if (sqlusNeedsPartitionSuffix(v.flagsWord, v.d->requestWordD != 0, v.actionCode, anyLoadingL(v) ? 'L' : ' '))
                if (int rc = suffixInputs(v)) return report("iAddPartitionSuffix failed", rc, __LINE__);
            if (int rc = checkInputs(sa, v)) return report("iAllFilesOpenable failed", rc, __LINE__);
        }
        if (int rc = validateDump(sa, v, kDumpLoading)) return report("Failed to validate dump file", rc, __LINE__);
    }
    // The load is recorded on the node; the table itself is locked by the
    // load sub-agent that loads it, as locks end with the agent that took
    // them.
    const uint16_t pools[1] = {uint16_t(v.info->poolId)};
    sqluSetAppUtilityState(sa->agent, 0, uint32_t(v.info->objectId), 1, pools, 0, 0, 0);
    sa->reply.flag = 0;
    sa->reply.value = 0;
    sa->reply.resources |= SQLUS_RES_LOAD_ACQUIRED;
    if (v.actionCode == kActionRestart && v.d->action != 'T') {
        // Where this node's part of a RESTART resumes, from its own table
        // (a TERMINATE ends the load on every node wherever it stopped).
        char phase = ' ';
        // Phase ' ' and count 0 are what the reply carries if the lookup below sets nothing.
        uint64_t committed = 0;
        sqluGetLoadRestartPhase(sa->agent, v.info->poolId, v.info->objectId, &phase, &committed);
        sa->reply.restartStatus = phase;
        // The reply's count is 32 bits wide, so a larger one is capped instead of wrapping:
        // 5000000000 committed rows are sent as 4294967295, where a plain cast would give
        // 705032704.
        sa->reply.restartCount = committed > UINT32_MAX ? UINT32_MAX : uint32_t(committed);
        (void)sqluReportErrToDiag("Init SA restart phase", phase, int32_t(sa->reply.restartCount), __LINE__, kModule);
    }
    return 0;
}

}  // namespace

// The link is given the address of the loadRequest pointer, not the section it points to, so the
// field can still be null at this moment.
int sqlusInitReqDesc::iInitMembers(SQLO_MEM_POOL pool) {
    if (int rc = sqluAddChildLink(this, pool, &loadRequest, &m_link)) {
        (void)sqluReportErrToDiag("Failed to register LRD", rc, 0, __LINE__, kModule);
        return rc;
    }
    return 0;
}

int sqlusInitSA::run() {
    sqlusTraceScope trace(sqlusTracePoint(3152));
    (void)sqluReportErrToDiag("Init SA is running!", int32_t(request.resources), 0, __LINE__, kModule);
    // The node comes from another node's bytes.
    if (request.homeNode < 0 || request.homeNode >= SQLU_MAX_NODES)
        return trace.exit(report("Init SA: invalid coordinator node", -3012, __LINE__));
    // The range check above comes first because the node number is narrowed to 16 bits here and
    // compared with this node's number later.
    if (request.loadRequest) request.loadRequest->homeNode = int16_t(request.homeNode);
    const View v = viewOf(request.loadRequest);
    if (!v.d || !v.info) return trace.exit(report("Init SA: no load request", SQLUS_RC_INPUT_FILE, __LINE__));
    bool dumpFailed = false;
    int rc = checkAuthority(this, v);
    if (rc == 0) rc = prePartition(this, v);
    if (rc == 0) rc = partition(this, v, &dumpFailed);
    // Loading comes last, so a node whose locks or dump file were refused never records the load
    // or publishes the request.
    if (rc == 0 && !dumpFailed) rc = load(this, v);
    if (rc != 0) {
        // A refused node gives back what it took.
        for (uint32_t type : {SQLUS_RESOURCE_PARTITIONING, SQLUS_RESOURCE_PREPART})
            if (heldResource & type) (void)sqlusReleaseLoadResource(agent, v.d, type);
        heldResource = 0;
        // A step that already put an error in the sqlca keeps its more exact message; the return
        // code is mapped only when the sqlca holds none.
        if (ca.sqlcode >= 0) sqluMapReasonCode(agent, &ca, SQLUS_INIT_PROBE, rc);
    }
    return trace.exit(rc);
}

// Every step runs even after a failure, so that nothing stays allocated, and the first error is
// the one returned.
int sqlusInitSA::finish() {
    int first = 0;
    // Compared and cleared before request.term(), while loadRequest can still be read; otherwise
    // the static data could go on pointing to a request that is gone. A pointer to some other
    // request is left alone.
    if (staticData && staticData->loadRequest == request.loadRequest) staticData->loadRequest = nullptr;
    if (int rc = request.term()) first = report("Failed to deallocate req desc", rc, __LINE__);
    if (int rc = reply.term(); rc && !first) first = report("Failed to deallocate reply desc", rc, __LINE__);
    replySection = nullptr;
    if (int rc = commonFinish(nullptr); rc && !first) first = report("Failed to cleanup sub agent", rc, __LINE__);
    return first;
}

int sqlusInitSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                       sqlusSubAgent** subAgent) {
    // The object is handed to the caller before it is set up, so after a later failure the caller
    // still holds it and can clean it up.
    auto* sa = sqlusNewSubAgent<sqlusInitSA>(pool);
    *subAgent = sa;
    if (!sa) return SQLUS_RC_NO_MEMORY;
    if (int rc = sa->commonInit(kind ? kind->threadName : kThreadName, pool, agent, nullptr, nullptr))
        return report("Failed to initialize SubAgent", rc, __LINE__);
    if (int rc = sa->request.init(pool)) return report("Failed to initialize reqest desc", rc, __LINE__);
    if (int rc = sa->request.transfer(sa->channel, SQLUS_MODE_RECEIVE_DATA))
        return report("Failed to receive request", rc, __LINE__);
    if (int rc = sa->reply.init(pool)) return report("Failed to initialize reply desc", rc, __LINE__);
    // Set only after the reply is initialised, and cleared again by finish once the reply is torn
    // down.
    sa->replySection = &sa->reply;
    return 0;
}
