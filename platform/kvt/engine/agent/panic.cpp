// The engine's stop on an internal inconsistency, and the user of an agent.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqlt.h"

namespace {

constexpr uint32_t kComponent = 1, kPanicFunction = 3;
constexpr int kSevere = SQLT_LEVEL_SEVERE;

}  // namespace

extern "C" KVT_EXPORT void sqle_panic(const char* text) {
    // One entry holds the text and the dump of the calling thread, so that
    // nothing of it is lost to the abort.
    KVT_EDU_INFO info{};
    const uint32_t id = kvtEduCurrentId();
    const bool known = id && kvtEduGetInfo(id, &info) == 0;
    char entry[512];
    std::snprintf(entry, sizeof entry, "Engine panic: %s. Thread: EDU %u \"%s\"%s%s", text ? text : "", id,
                  known ? info.name : "", known && info.waitingOn[0] ? ", waiting on " : "",
                  known ? info.waitingOn : "");
    sqlt_logerr_str(kComponent, kPanicFunction, 1, entry, nullptr, 0, kSevere);
    std::abort();
}

extern "C" KVT_EXPORT int sqlex_get_current_authid(sqle_agent_privatecb* agent, char* authid) {
    if (!agent || !agent->application || !authid) return SQLO_CALL_FAILED;
    std::memcpy(authid, agent->application->authid, sizeof agent->application->authid);
    authid[sizeof agent->application->authid - 1] = '\0';
    return 0;
}
