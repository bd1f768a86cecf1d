// Test support of the load agent's message loop: one load's control blocks
// with real queues, and scripted peer EDUs (real EDUs of the engine layer)
// that send and expect inter-EDU messages while the test's thread runs the
// agent's loop and its end steps. Each peer records every message kind it
// receives, in order.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "PipelineTestSupport.h"
#include "sqlulloop.h"
#include "sqluvld.h"

namespace looptest {

// One step of a peer's script.
struct Step {
    enum Op { Send, Expect, Vanish } op;
    uint32_t kind = 0;
    int32_t word0 = 0;                 // payload word 0 (an end status, a warning code)
    std::vector<uint8_t> payload = {}; // bytes from offset 16 on, when given
    std::string from = {};             // Expect: the shared queue to read (empty: the peer's own)
};

struct Peer {
    std::vector<Step> script;
    std::string agentQueue;
    std::mutex latch;
    std::vector<uint32_t> received;
    std::vector<std::vector<uint8_t>> bodies;  // the records received, from the length word on

    std::vector<uint32_t> kinds() {
        std::lock_guard<std::mutex> g(latch);
        return received;
    }
};

// A media controller's warning: code at +16, text at +20, sqlca at +148
// (its sqlcode `carried`, else the code).
inline Step warning(int32_t code, int32_t carried = 0) {
    std::vector<uint8_t> body(4 + 128 + sizeof(struct sqlca), 0);
    std::memcpy(body.data(), &code, 4);
    struct sqlca ca;
    sqloinca(&ca);
    ca.sqlcode = carried ? carried : code;
    std::memcpy(body.data() + 132, &ca, sizeof ca);
    return Step{Step::Send, sqluKind::SQLU_WARNING_MSG, 0, body};
}

// A media controller's media type (its device type at +16).
inline Step mediaType(char type) {
    std::vector<uint8_t> body(260, 0);
    body[0] = uint8_t(type);
    return Step{Step::Send, sqluKind::SQLU_MEDIA_TYPE_MSG, 0, body};
}

inline void sendTo(SQLO_QUE_DESC* q, const Step& s) {
    SQLU_MSG_AREA m;
    std::memset(&m, 0, sizeof m);
    const int32_t size = s.payload.empty() ? int32_t(sizeof(SQLU_EDU_END_MSG)) : int32_t(16 + s.payload.size());
    sqlulMsgHeader(&m.head, size, s.kind, kvtEduCurrentId());
    if (s.payload.empty())
        m.end.code = s.word0;
    else
        std::memcpy(m.bytes + 16, s.payload.data(), s.payload.size());
    (void)sqlowque(q, &m, SQLU_MSG_PRIORITY_CONTROL);
}

// The body of every scripted peer: its parameter block's context is its Peer.
inline void peerBody(void* block, uint32_t size) {
    if (block == nullptr || size < sizeof(SQLU_EDU_PARMS)) return;
    const auto* p = static_cast<const SQLU_EDU_PARMS*>(block);
    Peer* peer = static_cast<Peer*>(p->context);
    SQLO_QUE_DESC own{}, agent{};
    (void)sqloOpenQue(0, &own, p->queueName, SQLO_QUE_OPEN_READ);
    (void)sqloOpenQue(0, &agent, peer->agentQueue.c_str(), SQLO_QUE_OPEN_WRITE);
    for (const Step& s : peer->script) {
        if (s.op == Step::Vanish) break;
        if (s.op == Step::Send) {
            sendTo(&agent, s);
            continue;
        }
        // Expect: read until the kind comes; a terminate or a silent queue ends the script.
        SQLO_QUE_DESC shared{};
        if (!s.from.empty()) (void)sqloOpenQue(0, &shared, s.from.c_str(), SQLO_QUE_OPEN_READ);
        SQLO_QUE_DESC* from = s.from.empty() ? &own : &shared;
        bool done = false;
        while (!done) {
            SQLU_MSG_AREA a;
            a.capacity = SQLU_MSG_AREA_SIZE;
            if (sqlorque2(from, &a, SQLU_MSG_READ_OPTION, 60) != 0) {
                if (from == &shared) (void)sqlocque(&shared);
                goto out;
            }
            // A full initiate or new device carries a path copy the receiver frees.
            if ((a.head.kind == sqluKind::SQLU_INITIATE_MSG || a.head.kind == sqluKind::SQLU_NEW_DEVICE_MSG) &&
                a.head.length == SQLU_INIT_TOTAL - 4 && a.init.dbPathCopy)
                (void)sqlofmblkEx(a.init.dbPathCopy);
            {
                std::lock_guard<std::mutex> g(peer->latch);
                peer->received.push_back(a.head.kind);
                peer->bodies.emplace_back(a.bytes, a.bytes + std::min<size_t>(a.head.length + 4, sizeof a.bytes));
            }
            if (a.head.kind == s.kind) {
                done = true;
            } else if (a.head.kind == sqluKind::SQLU_TERMINATE_MSG) {
                if (from == &shared) (void)sqlocque(&shared);
                goto out;
            }
        }
        if (from == &shared) (void)sqlocque(&shared);
    }
out:
    (void)sqlocque(&own);
    (void)sqlocque(&agent);
}

// One load with the agent's queue and the plain queues, and peers spawned
// on its EDU entries.
struct Pipeline {
    explicit Pipeline(pipetest::LoadBlocks::Counts n) : baseline(kvtEduCount()), blocks(n) {
        sqlucacb& c = blocks.cacb;
        c.tbufSize = 4096;
        blocks.table.activeFormatters = n.formatters;
        blocks.table.activeBMs = n.bms;
        blocks.table.activeMediaWriters = n.mediaWriters;
        blocks.table.numRidder = n.formatters >= 2 ? 1 : 0;
        blocks.req.action = 0;
        blocks.openMessageFile();
    }
    ~Pipeline() {
        (void)sqlulWaitForEDUs(&blocks.cacb, SQLU_LOADRC_DONE);
        sqlulFreeEarlyMsgs(&blocks.acb);
    }
    // Spawns a peer of `type` on `entry`.
    Peer& spawn(SQLU_LOAD_EDU_ENTRY* entry, int32_t type, std::vector<Step> script) {
        peers.emplace_back(new Peer);
        Peer& p = *peers.back();
        p.script = std::move(script);
        p.agentQueue = blocks.table.pAgentEDU->queue->name;
        SQLU_EDU_PARMS parms{};
        parms.context = &p;
        SQLO_EDU_SPAWN_ATTRS attrs{};
        EXPECT_EQ(sqlulInitOneEDU(&blocks.cacb, entry, &parms, "looppeer", &attrs, type, peerBody, &blocks.ca), 0);
        if (type == SQLU_EDU_BM) entry->queue->state = SQLU_QSTATE_USABLE;
        return p;
    }
    int32_t poll() { return sqlulPollMsg(&blocks.cacb, &blocks.req); }
    std::vector<int32_t> codes() const {
        std::vector<int32_t> out;
        for (const auto& r : blocks.messages()) out.push_back(r.sqlcode);
        return out;
    }
    static std::string tokens(const struct sqlca& r) { return std::string(r.sqlerrmc, r.sqlerrml); }

    // The end steps of a failed load, then what must be left of it: no EDU,
    // no queue, no transfer buffer.
    void expectNothingLeft(int32_t loadRc = SQLU_LOADRC_FAILED) {
        sqlucacb& c = blocks.cacb;
        squeduinfo& t = blocks.table;
        std::vector<std::string> names;
        for (int32_t i = 0; i < t.numQueues; ++i)
            if (t.queues[i].name[0]) names.emplace_back(t.queues[i].name);
        for (int32_t i = 0; i < t.numAll; ++i)
            if (t.entries[i].ownsQueue && t.entries[i].queue->name[0]) names.emplace_back(t.entries[i].queue->name);
        EXPECT_EQ(sqlulWaitForEDUs(&c, loadRc), 0);
        EXPECT_EQ(sqlulCountLiveEDUs(&c), 0);
        EXPECT_EQ(kvtEduCount(), baseline) << "an EDU of the load still runs";
        int32_t rc = 0;
        sqlulDeleteQueues(&c, &rc);
        EXPECT_EQ(rc, 0);
        for (const std::string& n : names) EXPECT_NE(sqloDoesQueExist(0, n.c_str()), 0) << "queue " << n << " left";
        EXPECT_EQ(sqlulFreeTbufs(&c), 0);
        EXPECT_EQ(c.tbufRegistry.count, 0) << "a transfer buffer left";
    }

    int baseline;
    pipetest::AdoptedThread self;
    pipetest::LoadBlocks blocks;
    std::vector<std::unique_ptr<Peer>> peers;
};

}  // namespace looptest
