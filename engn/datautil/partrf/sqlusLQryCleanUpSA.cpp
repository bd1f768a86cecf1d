// The load clean-up and restart-state sub-agents.
#include "sqlusLQryCleanUpSA.h"

#include <string.h>

#include "kvtnumbers.h"
#include "sqlofile.h"
#include "sqluq.h"
#include "sqlusBufferFormat.h"
#include "sqlusGroupKinds.h"
#include "sqleagent.h"
#include "sqluTableInfo.h"
#include "sqlusLoadFiles.h"
#include "sqlusSARouter.h"
#include "sqlz.h"

namespace {

const char* const kModule = "sqlusLQryCleanUpSA";

int report(const char* text, int rc, int32_t line) {
    (void)sqluReportErrToDiag(text, rc, 0, line, kModule);
    return rc;
}

const char* const kExtensions[SQLUS_CU_KINDS] = {".cord", ".prep", ".part", ".msg", ".cord", ".cord"};

int deleteFile(const char* name) {
    const int rc = sqlodelete(name, 0);
    if (rc == 0 || rc == int(SQLO_NOT_FOUND) || rc == int(SQLO_PATH_NOT_FOUND)) return 0;
    (void)report("Failed to delete file", rc, __LINE__);
    return report(name, rc, __LINE__);
}

// The sub-agent's failure into its sqlca unless its run set one.
void intoCa(sqlusSubAgent* sa, int rc) {
    if (rc != 0 && sa->ca.sqlcode == 0) {
        if (rc < 0 && rc > -100000) sa->ca.sqlcode = rc;
        else sqlzelsc(sa->agent, &sa->ca, rc);
    }
}

}  // namespace

// ------------------------------------------------------------ sections

void sqlusCleanupRequest::iResetMembers() {
    tableSpaceId = tableId = 0;
    memset(path, 0, sizeof path);
    memset(kinds, 0, sizeof kinds);
}

int sqlusCleanupRequest::iAddPart1(sqluSectionEntryList* list) {
    if (int rc = addEntry(list, sizeof tableSpaceId, &tableSpaceId)) return rc;
    if (int rc = addEntry(list, sizeof tableId, &tableId)) return rc;
    if (int rc = addEntry(list, sizeof path, path)) return rc;
    for (uint32_t& word : kinds)
        if (int rc = addEntry(list, sizeof word, &word)) return rc;
    return 0;
}

int sqlusRestartStateRequest::iAddPart1(sqluSectionEntryList* list) {
    if (int rc = addEntry(list, sizeof tableSpaceId, &tableSpaceId)) return rc;
    return addEntry(list, sizeof tableId, &tableId);
}

// ------------------------------------------------------------ clean-up

int sqlusLQryCleanUpSA::deleteKind(int kind, uint32_t word) {
    const uint16_t poolId = request.tableSpaceId, tableId = request.tableId;
    char base[SQLU_NAME_SIZE] = {};
    const bool fromLocation = (word & SQLUS_CU_FROM_LOCATION) != 0;
    if (int rc = sqlusLoadBaseName(agent, poolId, tableId, fromLocation, base)) {
        // Nothing of the load is known here under that name: the kind is skipped.
        (void)report(fromLocation ? "Failed to read loc file" : "Failed to determine temp path", rc, __LINE__);
        return 0;
    }
    if (kind == SQLUS_CU_MSG) sqluqDeleteRidDlrFiles(base);
    char name[SQLU_NAME_SIZE] = {};
    if (int rc = sqlusSuffixedName(base, kExtensions[kind], name)) return report("File name too long", rc, __LINE__);
    return deleteFile(name);
}

int sqlusLQryCleanUpSA::run() {
    (void)sqluReportErrToDiag("LQueryCleanUp Sub-agent is running!", 0, 0, __LINE__, kModule);
    const bool found = sqlusFindLoadEntry(agent, request.tableSpaceId, request.tableId).found;
    int first = 0;
    bool handled = false;
    for (int kind = 0; kind < SQLUS_CU_KINDS; ++kind) {
        // The pre-partitioning and partitioning files may lie on a node
        // that holds no load of the table; the others only with one.
        const bool always = kind == SQLUS_CU_PREP || kind == SQLUS_CU_PART;
        if (request.kinds[kind] == 0 || (!always && !found)) continue;
        handled = true;
        if (int rc = deleteKind(kind, request.kinds[kind]); rc && !first) first = rc;
    }
    SQLU_LOAD_LIST_ELEM* entry = nullptr;
    if (agent && agent->database) {
        (void)sqlullstFind(agent->database, request.tableSpaceId, request.tableId, 0, &entry);
        sqlullstRelease(agent->database);
    }
    if (entry)
        if (int rc = sqluqCleanupLoadListEntry(agent, request.tableSpaceId, request.tableId, entry, handled ? 1 : 0);
            rc && !first)
            first = rc;
    reply.word = 0;
    intoCa(this, first);
    return first;
}

int sqlusLQryCleanUpSA::finish() {
    int first = request.term();
    if (int rc = reply.term(); rc && !first) first = rc;
    replySection = nullptr;
    if (int rc = commonFinish(nullptr); rc && !first) first = rc;
    return first;
}

int sqlusLQryCleanUpSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                              sqlusSubAgent** subAgent) {
    auto* sa = sqlusNewSubAgent<sqlusLQryCleanUpSA>(pool);
    *subAgent = sa;
    if (!sa) return SQLUS_RC_NO_MEMORY;
    return sa->commonInit(kind ? kind->threadName : "kvtllqcl", pool, agent, &sa->request, &sa->reply);
}

// ------------------------------------------------------------ restart state

int sqlusRestartStateSA::run() {
    (void)sqluReportErrToDiag("LoadRestartState Sub-agent is running!", 0, 0, __LINE__, kModule);
    char state = ' ';
    const int rc = sqluGetLoadRestartState(agent, int32_t(request.tableSpaceId), int32_t(request.tableId), &state, &ca);
    if (rc == 0) reply.state = state;
    else intoCa(this, rc);
    return rc;
}

int sqlusRestartStateSA::finish() {
    int first = request.term();
    if (int rc = reply.term(); rc && !first) first = rc;
    replySection = nullptr;
    if (int rc = commonFinish(nullptr); rc && !first) first = rc;
    return first;
}

int sqlusRestartStateSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                               sqlusSubAgent** subAgent) {
    auto* sa = sqlusNewSubAgent<sqlusRestartStateSA>(pool);
    *subAgent = sa;
    if (!sa) return SQLUS_RC_NO_MEMORY;
    return sa->commonInit(kind ? kind->threadName : "kvtlflrd", pool, agent, &sa->request, &sa->reply);
}

// ------------------------------------------------------------ group kinds

namespace {

const sqlusGroupKind kCleanUpGroup = {
    .newRequest = &sqlusNewUnfilledRequest<sqlusCleanupRequest>,
    .newStartReply = nullptr,
    .newFinalReply = &sqlusNewSection<sqlusWordSection>,
};
const sqlusGroupKind kRestartStateGroup = {
    .newRequest = &sqlusNewUnfilledRequest<sqlusRestartStateRequest>,
    .newStartReply = nullptr,
    .newFinalReply = &sqlusNewSection<sqlusRestartStateReply>,
};

const bool g_registered = (sqlusSetGroupKind(SQLUS_SUB_LQ_CLEANUP, &kCleanUpGroup),
                           sqlusSetGroupKind(SQLUS_SUB_RESTART_STATE, &kRestartStateGroup), true);

}  // namespace
