// A utility's exclusive use of its database, and release levels compared.
#include "agentregistry.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlescoord.h"

namespace {
constexpr int kDatabaseInUse = -1035;
}

extern "C" KVT_EXPORT int sqleUpgradeToExclusiveMode(sqle_agent_privatecb* agent, uint32_t mode) {
    if (!agent || !agent->database || mode != uint32_t(SQLE_EXCLUSIVE_DATABASE)) return SQLO_CALL_FAILED;
    int others = 0;
    kvt::agent::forEachAgent([&](sqle_agent_privatecb* a) {
        if (a->database == agent->database && a->application != agent->application) ++others;
    });
    return others ? kDatabaseInUse : 0;
}

extern "C" KVT_EXPORT int sqleCompareIrelno(uint32_t first, uint32_t second) {
    return first < second ? -1 : first > second ? 1 : 0;
}
