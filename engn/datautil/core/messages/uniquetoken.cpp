// The load's unique token and the node suffix of the load's file names.
#include <cstdio>
#include <cstring>

#include "sqleagent.h"
#include "sqlotime.h"
#include "sqluint.h"

namespace {

constexpr const char* kModule = "sqluvsup";

sqlu_loadapi_load_cb* loadControlOfThread() {
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    return sd ? static_cast<sqlu_loadapi_load_cb*>(sd->loadControl) : nullptr;
}

}  // namespace

extern "C" const char* sqluCurrentLoadId(void) {
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    if (!sd || !sd->agent || !sd->loadId) return nullptr;
    const char* id = static_cast<const char*>(sd->loadId);
    return id[0] ? id : nullptr;
}

extern "C" int sqluGenUniqueToken(SQLO_STATIC_DATA* sd) {
    if (!sd || !sd->loadControl) return SQLO_CALL_FAILED;
    auto* cb = static_cast<sqlu_loadapi_load_cb*>(sd->loadControl);
    char now[SQLO_ISO_TIME_SIZE] = {};
    if (int rc = sqlolgct(now)) return rc;
    const auto* agent = static_cast<const sqle_agent_privatecb*>(sd->agent);
    const int thread = int(agent ? agent->eduId : kvtEduCurrentId());
    std::memset(cb->uniqueToken, 0, sizeof cb->uniqueToken);
    std::snprintf(cb->uniqueToken, sizeof cb->uniqueToken, "%d.%s.%d (-1;-1)", thread, now, int(sd->nodeNumber));
    sd->loadId = cb->uniqueToken;
    return 0;
}

extern "C" void sqluSetTokenPartitions(int32_t first, int32_t second) {
    sqlu_loadapi_load_cb* cb = loadControlOfThread();
    if (!cb) return;
    char* open = static_cast<char*>(std::memchr(cb->uniqueToken, '(', sizeof cb->uniqueToken));
    if (!open) return;
    const size_t room = sizeof cb->uniqueToken - size_t(open - cb->uniqueToken);
    std::memset(open, 0, room);
    std::snprintf(open, room, "(%d;%d)", int(first), int(second));
}

// The engine's recovery agent has no block to read: the process's instance answers.
extern "C" int sqluIsPartitioned(sqle_agent_privatecb* agent) {
    int recovery = 0;
    if (agent) (void)kvtAgentDatabase(agent, nullptr, 0, nullptr, &recovery);
    const sqle_instancecb* instance = agent && !recovery && agent->instance ? agent->instance : kvtInstanceBlock();
    return instance && instance->partitioned ? 1 : 0;
}

extern "C" void sqlulAppendNodeToFilename(const char* name, char* out) {
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    const int node = sd ? int(sd->nodeNumber) : -1;
    if (node == -1) {
        (void)sqluReportErrToDiag("sqlulAppendNodeToFilename()", SQLU_SQLCODE_INTERNAL, 0, __LINE__, kModule);
        return;
    }
    char scratch[SQLU_NAME_SIZE];
    std::snprintf(scratch, sizeof scratch, "%s%0*d", name, 4, node);
    std::memcpy(out, scratch, sizeof scratch);
}
