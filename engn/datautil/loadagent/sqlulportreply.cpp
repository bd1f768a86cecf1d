// The port of a partitioned load's media reader: the load runs under a
// load sub-agent, which sends the port as its start reply so that the
// data senders learn where to connect, and takes the coordinator's answer.
#include <cstring>

#include "sqloedu.h"
#include "sqlulloop.h"
#include "sqlusSubAgent.h"
#include "sqluvld.h"

namespace {

// The port word follows the message's four-word head.
constexpr size_t kPortAt = 16;

}  // namespace

extern "C" int32_t sqlulPortReply(sqlucacb* c, SQLU_MSG_AREA* a) {
    int32_t port = 0;
    std::memcpy(&port, a->bytes + kPortAt, sizeof port);
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    auto* subAgent = sd ? static_cast<sqlusSubAgent*>(sd->currentSubAgent) : nullptr;
    const int32_t rc = subAgent ? subAgent->portReply(port) : SQLU_SQLCODE_INTERNAL;
    if (rc != 0) {
        sqluReportErrToDiag("Failed to send the data port", rc, port, __LINE__, "sqlulportreply");
        const char* token = "sqlulPortReply";
        if (c && c->pSqlca && c->pSqlca->sqlcode == 0)
            (void)sqlulumw(c, SQLU_SQLCODE_INTERNAL, 1, nullptr, &token, "sqlulPortReply", c->pSqlca, 1);
    }
    return rc;
}
