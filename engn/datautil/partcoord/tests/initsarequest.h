// An init sub-agent's request as a coordinator's catalog node sends it: a
// resource of a load of the test table asked of a node by an agent's
// application, and the answer (the reply's sqlca and resources).
#pragma once

#include <string>

#include "partcoordload.h"
#include "sqlusBDSChannel.h"
#include "sqlusInitSA.h"

namespace partcoordtest {

struct Answer {
    int rc = -1;
    sqlca ca{};
    uint32_t resources = 0xFFFFFFFFu;
};

// What to ask: the resource, the node, the table's ids (0: the test
// table's), its name's length (0: "TTTTT").
struct InitAsk {
    uint32_t resource = SQLUS_RESOURCE_PREPART;
    uint32_t node = 0;
    int32_t poolId = 0, objectId = 0;
    uint32_t tableLength = 0;
};

inline Answer askInit(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const std::string& input,
                      const InitAsk& what = {}) {
    Answer a;
    Load load(pool);
    if (!load.ok) return a;
    std::string table(what.tableLength ? what.tableLength : 5, 'T');
    std::string schema = "KVTOWNER";
    load.request.table = table.data();
    load.request.schema = schema.data();
    load.request.tableLength = uint32_t(table.size());
    load.request.schemaLength = uint32_t(schema.size());
    if (what.poolId || what.objectId) {
        load.request.tableInfo->poolId = what.poolId;
        load.request.tableInfo->objectId = what.objectId;
    }
    if (what.resource == SQLUS_RESOURCE_PARTITIONING)
        for (uint32_t n = 0; n <= what.node; ++n) load.request.tableInfo->partitioningNodes->append(int32_t(n));
    load.names(input);
    sqlusInitReqDesc request;
    sqlusInitReplyDesc reply;
    (void)request.init(pool);
    (void)reply.init(pool);
    request.loadRequest = &load.request;
    request.resources = what.resource;
    sqlusBDSChannel channel;
    a.rc = channel.init(pool, agent, nullptr);
    if (a.rc == 0) a.rc = channel.create(SQLUS_REQUEST_INIT, SQLUS_SUB_INIT, 1, what.node, nullptr, nullptr);
    if (a.rc == 0) a.rc = request.transfer(&channel, SQLUS_MODE_SEND_DATA);
    if (a.rc == 0) a.rc = channel.sendRequest();
    sqluCSection* replies[1] = {&reply};
    if (a.rc == 0) a.rc = channel.receive(replies, SQLUS_RECEIVE_ALL, nullptr, &a.ca, nullptr, nullptr);
    a.resources = reply.resources;
    (void)channel.term();
    request.loadRequest = nullptr;
    (void)request.term();
    (void)reply.term();
    load.request.table = load.request.schema = nullptr;
    return a;
}

}  // namespace partcoordtest
