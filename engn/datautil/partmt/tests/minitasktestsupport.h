// The mini task tests' messages (32-bit words in the node's order; a serve
// loop message: its header, then the payload) and the coordinator's side
// of one mini task: the request sent to a node, the start reply taken and
// answered as the coordinator's port callback answers it, the final reply.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "loopbackports.h"
#include "sqluNodeArray.h"
#include "sqlusBDSChannel.h"
#include "sqlusMiniTaskSA.h"
#include "sqlusReplyCallbacks.h"

namespace minitasktest {

inline std::string words(std::initializer_list<uint32_t> values) {
    std::string out;
    for (uint32_t v : values) out.append(reinterpret_cast<const char*>(&v), 4);
    return out;
}

inline std::string message(uint32_t handler, const std::string& payload) {
    return words({handler, uint32_t(payload.size())}) + payload;
}

class MiniTaskCall {
public:
    MiniTaskCall(sqle_agent_privatecb* agent, SQLO_MEM_POOL pool) : m_agent(agent), m_pool(pool) {}
    ~MiniTaskCall() {
        (void)startReply.term();
        (void)m_list.term();
        (void)m_channel.term();
        (void)m_request.term();
    }
    MiniTaskCall(const MiniTaskCall&) = delete;
    MiniTaskCall& operator=(const MiniTaskCall&) = delete;

    // The request (one connection, a free port range, then what `change`
    // makes of it) to `node`, its start reply into startReply and startCa;
    // `answer` false leaves it unanswered. 0 or the transport's failure.
    int start(int32_t node, bool answer = true, const std::function<void(sqlusMiniTaskReq&)>& change = {}) {
        const unsigned low = zqtest::freePortRange(8);
        int rc = low ? m_request.init(m_pool) : -1;
        m_request.lowPort = uint16_t(low);
        m_request.highPort = uint16_t(low + 7);
        m_request.connections = 1;
        if (change) change(m_request);
        if (rc == 0) rc = m_channel.init(m_pool, m_agent, nullptr);
        if (rc == 0) rc = m_channel.create(SQLUS_REQUEST_SUBAGENT, SQLUS_SUB_MINI_TASK_KIND, 1, node, nullptr, nullptr);
        if (rc == 0) rc = m_request.transfer(&m_channel, SQLUS_MODE_SEND_DATA);
        if (rc == 0) rc = m_channel.sendRequest();
        if (rc == 0) rc = m_list.init(m_pool);
        if (rc == 0) rc = m_list.append(node);
        if (rc == 0) rc = startReply.init(m_pool);
        m_slots[0] = &startReply;
        sqlusPortReplyCallback callback(&m_list);
        if (rc == 0)
            rc = m_channel.receive(m_slots.data(), SQLUS_RECEIVE_ALL | SQLUS_RECEIVE_NO_WORD16,
                                   answer ? &callback : nullptr, &startCa, m_table.data(), nullptr);
        return rc;
    }
    // The final reply's sqlca into `ca`: 0 or the transport's failure.
    int finish(sqlca* ca) {
        sqlusMiniTaskRep finalReply;
        int rc = finalReply.init(m_pool);
        m_slots[0] = &finalReply;
        if (rc == 0) rc = m_channel.receive(m_slots.data(), SQLUS_RECEIVE_NO_WORD16, nullptr, ca, m_table.data(), nullptr);
        (void)finalReply.term();
        return rc;
    }

    sqlusMiniTaskStartRep startReply;
    sqlca startCa{};

private:
    sqle_agent_privatecb* m_agent;
    SQLO_MEM_POOL m_pool;
    sqlusMiniTaskReq m_request;
    sqlusBDSChannel m_channel;
    sqluNodeArray m_list;
    std::vector<uint8_t> m_table = std::vector<uint8_t>(SQLUS_MAX_NODES * SQLUS_STATUS_ENTRY_SIZE, 0);
    std::vector<sqluCSection*> m_slots = std::vector<sqluCSection*>(SQLUS_MAX_NODES, nullptr);
};

}  // namespace minitasktest
