// One request and reply through a channel of its own.
#include "sqlusAskNode.h"

#include "sqluCSection.h"
#include "sqlusBDSChannel.h"
#include "sqlusSubAgent.h"

int sqlusAskSubAgent(sqle_agent_privatecb* agent, SQLO_MEM_POOL pool, int32_t node, uint32_t subRequest,
                     sqluCSection* request, sqluCSection* reply, sqlca* ca) {
    sqlusBDSChannel channel;
    int rc = channel.init(pool, agent, nullptr);
    if (rc == 0) rc = channel.create(SQLUS_REQUEST_SUBAGENT, subRequest, 1, uint32_t(node), nullptr, nullptr);
    if (rc == 0) rc = request->transfer(&channel, SQLUS_MODE_SEND_DATA);
    if (rc == 0) rc = channel.sendRequest();
    if (rc == 0) {
        // A single target's reply lands in entry 0.
        sqluCSection* slots[SQLUS_MAX_NODES] = {};
        slots[0] = reply;
        void* table = nullptr;
        rc = sqlogmblk(pool, SQLUS_MAX_NODES * SQLUS_STATUS_ENTRY_SIZE, SQLO_MEM_CLEAR, &table);
        if (rc == 0)
            rc = channel.receive(slots, SQLUS_RECEIVE_NO_WORD16, nullptr, ca, static_cast<uint8_t*>(table), nullptr);
        if (table) (void)sqlofmblkEx(table);
    }
    const int ended = channel.term();
    return rc ? rc : ended;
}
