// The end of an application whose backup or restore is paused between the
// calls of its conversation: the utility's control block is handed back to
// its route-in with the abort action, as a follow-up call of that
// conversation would carry it.
#include <cstdio>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqleagent.h"
#include "sqlo.h"
#include "sqlt.h"

namespace {

constexpr uint32_t kComponent = 1;
constexpr uint32_t kFunction = 12;
constexpr uint32_t kBytesOut = SQLE_KVTRA_OUTPUT | 1;

// The triplets of a follow-up call: 0 the sqlca, 3 the status, 4 the caller
// action, 5 the timestamp, 6 the agent's id, 7 the restore's flags; 1 and
// 2 carry nothing. The route-ins read the action alone on an abort.
struct AbortRequest {
    static constexpr uint16_t kTriplets = 8;
    sqlca ca{};
    uint32_t none = 0, status = 0, action = SQLE_UTILITY_ABORT_ACTION, flags = 0;
    char timestamp[15] = {}, agentId[33] = {};
    alignas(sqle_kvtra) unsigned char memory[sizeof(sqle_kvtra) + kTriplets * sizeof(sqle_kvtra_triplet)] = {};

    sqle_kvtra* build(uint16_t requestType) {
        auto* request = reinterpret_cast<sqle_kvtra*>(memory);
        kvtRequestInit(request, requestType, kTriplets);
        sqloinca(&ca);
        request->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
        request->triplet[1] = {4, SQLE_KVTRA_U32_IN, &none};
        request->triplet[2] = {4, SQLE_KVTRA_U32_IN, &none};
        request->triplet[3] = {4, SQLE_KVTRA_U32_OUT, &status};
        request->triplet[4] = {4, SQLE_KVTRA_U32_IN, &action};
        request->triplet[5] = {uint32_t(sizeof timestamp), kBytesOut, timestamp};
        request->triplet[6] = {uint32_t(sizeof agentId), kBytesOut, agentId};
        request->triplet[7] = {4, SQLE_KVTRA_U32_INOUT, &flags};
        return request;
    }
};

}  // namespace

extern "C" KVT_EXPORT int kvtApplicationEnd(sqle_agent_privatecb* agent) {
    if (!agent || !agent->application) return SQLO_CALL_FAILED;
    sqle_appcb* application = agent->application;
    if (!application->utilityBlock) return 0;
    // The abort is a follow-up call: a backup's start type reads its action elsewhere.
    const uint16_t type =
        application->utilityRequest == SQLE_REQUEST_BACKUP ? uint16_t(SQLE_REQUEST_BACKUP_NEXT) : application->utilityRequest;
    AbortRequest abort;
    (void)kvtDatautilRouteIn(abort.build(type));
    char text[160];
    std::snprintf(text, sizeof text,
                  "Application %.16s ended with a utility conversation (request type %u) open: it was ended with "
                  "caller action 0x%X, SQL code %d",
                  application->applicationId, unsigned(type), unsigned(SQLE_UTILITY_ABORT_ACTION), int(abort.ca.sqlcode));
    sqlt_logerr_str(kComponent, kFunction, 1, text, nullptr, 0, abort.ca.sqlcode < 0 ? SQLT_LEVEL_ERROR : SQLT_LEVEL_WARNING);
    application->utilityBlock = nullptr;
    application->utilityRequest = 0;
    return abort.ca.sqlcode < 0 ? abort.ca.sqlcode : 0;
}
