// The array-input path of a CLI load: while a load has redirected the
// agent's UC function block, each row of an array insert on the agent goes
// to the load through datautil's sqluCliAddRecToBuffer, in order.
#include <cstring>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqleagent.h"
#include "sqlz.h"

namespace {

constexpr int32_t kSqlNoRoutine = -901;

using AddRow = int (*)(void* remoteLoad, void* cross, const sqlz_value* values, sqlca* ca);

int noLoad(sqlca* ca, const char* name) {
    if (ca) {
        const uint16_t length = uint16_t(std::strlen(name));
        sqlegsca(kSqlNoRoutine, 1, &length, &name, ca);
    }
    return kSqlNoRoutine;
}

}  // namespace

extern "C" KVT_EXPORT int sqlrr_array_input_load(sqle_agent_privatecb* agent, const sqlz_value* const* rows,
                                                 uint32_t count, sqlca* ca) {
    if (!agent || !agent->arrayInputLoad) return noLoad(ca, "sqlrr_array_input_load");
    const KVT_DATAUTIL_HOOKS* hooks = kvtDatautilHooks();
    auto add = reinterpret_cast<AddRow>(hooks ? hooks->sqluCliAddRecToBuffer : nullptr);
    if (!add) return noLoad(ca, "sqluCliAddRecToBuffer");
    for (uint32_t i = 0; i < count; ++i) {
        // The load may end in the middle (the application's end, a failure).
        if (!agent->arrayInputLoad) return noLoad(ca, "sqlrr_array_input_load");
        if (const int rc = add(agent->arrayInputLoad, nullptr, rows ? rows[i] : nullptr, ca); rc != 0) return rc;
    }
    return 0;
}

extern "C" KVT_EXPORT int sqleUCError(sqle_agent_privatecb* agent, sqlca* ca) {
    (void)agent;
    return ca ? ca->sqlcode : 0;
}

extern "C" KVT_EXPORT int sqlrr_array_input_load_cleanup(sqle_agent_privatecb* agent, int32_t reason) {
    (void)reason;
    // The statement's array input ends: the agent feeds no load any more;
    // the load puts its UC block back itself.
    if (agent) agent->arrayInputLoad = nullptr;
    return 0;
}
