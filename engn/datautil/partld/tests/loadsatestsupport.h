// What the load sub-agent's tests share: the load group's request and the
// coordinator's side of one node's answers, and the threads of a process
// by name.
#pragma once

#include <dirent.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "LdReqDesc.h"
#include "loopbackports.h"
#include "partloadtestsupport.h"
#include "sqluMppLoad.h"
#include "sqlusFlagsWord.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluNodeArray.h"
#include "sqluSectionLinks.h"
#include "sqlusBDSChannel.h"
#include "sqlusCoordGroups.h"
#include "sqlusLoadSA.h"
#include "sqlusReplyCallbacks.h"

namespace loadsatest {

// The threads of process `pid` ("self": this one) named `name`.
inline int threadsNamed(const std::string& pid, const std::string& name) {
    int n = 0;
    const std::string tasks = "/proc/" + pid + "/task";
    if (DIR* d = opendir(tasks.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream comm(tasks + "/" + e->d_name + "/comm");
            std::string t;
            if (std::getline(comm, t) && t == name) ++n;
        }
        closedir(d);
    }
    return n;
}

// A text of the pool as the descriptor owns its names.
inline char* poolText(SQLO_MEM_POOL pool, const std::string& text) {
    void* block = nullptr;
    if (sqlogmblk(pool, text.size() + 1, 0, &block) != 0) return nullptr;
    std::memcpy(block, text.c_str(), text.size() + 1);
    return static_cast<char*>(block);
}

// The request of a new load (action 0, INSERT, delimited) of schema.table
// from the one input `input`, with the options and the row counters.
inline void fillRequest(SQLO_MEM_POOL pool, sqlusLoadSAReq& request, const std::string& schema,
                        const std::string& table, const std::string& input) {
    ASSERT_EQ(sqluCreateChild(pool, &request.descriptor), 0);
    LdReqDesc* d = request.descriptor;
    ASSERT_EQ(d->createTableInfo(), 0);
    ASSERT_EQ(d->createLoadParms(), 0);
    d->schema = poolText(pool, schema);
    d->table = poolText(pool, table);
    d->namesOwned = 1;
    d->schemaLength = uint32_t(schema.size() + 1);
    d->tableLength = uint32_t(table.size() + 1);
    d->requestWordA = 5;  // a table-level load
    d->action = 'I';
    sqluLoadParms* parms = d->loadParms;
    parms->actionCode = 0;
    parms->fileType = '1';
    ASSERT_EQ(sqluCreateChild(pool, &parms->options), 0);
    parms->options->h.restartPhase = 'A';
    parms->options->h.statsOpt = ' ';
    ASSERT_EQ(sqluCreateChild(pool, &parms->rowCounts), 0);
    ASSERT_EQ(sqluCreateChild(pool, &parms->media[0]), 0);
    ASSERT_EQ(parms->media[0]->initList('S', 1), 0);
    std::snprintf(reinterpret_cast<char*>(parms->media[0]->entry(0) + 4), 250, "%s", input.c_str());
}

// The request's rows over the node's data socket: partitioning ahead of
// it, one sender (the test's), a free port range and a secret.
inline void streamFromOneSender(SQLO_MEM_POOL pool, sqlusLoadSAReq& request) {
    sqluLoadParms* parms = request.descriptor->loadParms;
    if (!parms->mppInput) ASSERT_EQ(sqluCreateChild(pool, &parms->mppInput), 0);
    parms->mppInput->mode = SQLUS_PHASE_PARTITION;
    const unsigned low = zqtest::freePortRange(8);
    ASSERT_NE(low, 0u);
    parms->mppInput->range[0] = uint16_t(low);
    parms->mppInput->range[1] = uint16_t(low + 7);
    request.senders = 1;
    for (size_t i = 0; i < sizeof request.secret; ++i) request.secret[i] = uint8_t(0x31 + i);
}

// What the coordinator's side of one node saw.
struct Answers {
    int rc = -1;        // the channel's
    sqlca start{};      // the start reply's sqlca (when one was owed)
    int32_t port = 0;   // the start reply's port
    sqlca final{};      // the final reply's
};
// The coordinator's side: `request` sent to `node`; with `startOwed` the
// start reply taken and answered, `between` called with its port (a
// refusal before the start replies at once: no final reply follows); then
// the final reply into `reply` through the load group's callback over
// `stats` (may be null).
inline Answers askLoad(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, int16_t node, sqlusLoadSAReq& request,
                       bool startOwed, sqlusLoadSARep* reply, sqlusCoordStatsDesc* stats = nullptr,
                       const std::function<void(int32_t)>& between = nullptr) {
    Answers a;
    sqlusBDSChannel channel;
    a.rc = channel.init(pool, agent, nullptr);
    if (a.rc == 0) a.rc = channel.create(SQLUS_REQUEST_SUBAGENT, SQLUS_SUB_LOAD, 1, node, nullptr, nullptr);
    if (a.rc == 0) a.rc = request.transfer(&channel, SQLUS_MODE_SEND_DATA);
    if (a.rc == 0) a.rc = channel.sendRequest();
    sqluNodeArray list;
    (void)list.init(pool);
    (void)list.append(node);
    (void)list.ensureDetails();
    std::vector<uint8_t> status(SQLUS_MAX_NODES * SQLUS_STATUS_ENTRY_SIZE, 0);
    std::vector<sqluCSection*> slots(SQLUS_MAX_NODES, nullptr);
    bool refused = false;
    if (a.rc == 0 && startOwed) {
        sqlusPortReplyDesc start;
        (void)start.init(pool);
        slots[0] = &start;
        sqlusPortReplyCallback callback(&list);
        a.rc = channel.receive(slots.data(), SQLUS_RECEIVE_ALL | SQLUS_RECEIVE_NO_WORD16, &callback, &a.start,
                               status.data(), nullptr);
        a.port = start.port;
        (void)start.term();
        refused = a.start.sqlcode != 0;
        if (refused) a.final = a.start;
        else if (a.rc == 0 && between) between(a.port);
    }
    if (a.rc == 0 && !refused) {
        slots[0] = reply;
        sqlusLoadReplyCallback callback(&list, stats);
        a.rc = channel.receive(slots.data(), SQLUS_RECEIVE_NO_WORD16, &callback, &a.final, status.data(), nullptr);
        if (list.detail(node) && list.detail(node)->finalValue != reply->finalValue) a.rc = -1;
    }
    (void)list.term();
    (void)channel.term();
    return a;
}

}  // namespace loadsatest
