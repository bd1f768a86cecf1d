// Test support of the transport between nodes (sqlk.h): a requester that
// drives the test datautil's router (proberouter.h) on the nodes, the same
// in one process (KvtEngineHarness) and against kvtinstd processes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "kvtnumbers.h"
#include "proberouter.h"
#include "sqlca.h"
#include "sqleagent.h"
#include "sqlk.h"
#include "sqlr.h"

namespace parttest {

inline void setNode(uint8_t* mask, int node) { mask[node / 8] |= uint8_t(0x80 >> (node % 8)); }
inline bool hasNode(const uint8_t* mask, int node) { return mask[node / 8] & (0x80 >> (node % 8)); }
inline std::vector<uint8_t> maskOf(std::initializer_list<int> nodes) {
    std::vector<uint8_t> m(SQLK_NODE_MASK_BYTES);
    for (int n : nodes) setNode(m.data(), n);
    return m;
}

// A data array over the elements given.
struct Array {
    explicit Array(const std::vector<SQLKD_DATA_ELEMENT>& elements) : room(SQLKD_DATA_ARRAY_SIZE(elements.size()) / 8 + 1) {
        array()->count = uint32_t(elements.size());
        for (size_t i = 0; i < elements.size(); ++i) array()->element[i] = elements[i];
    }
    SQLKD_DATA_ARRAY* array() { return reinterpret_cast<SQLKD_DATA_ARRAY*>(room.data()); }
    std::vector<uint64_t> room;
};

inline uint64_t fnv(const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h;
}

// One reply as the requester received it.
struct Reply {
    int rc = -1;
    int node = -1;
    int32_t sqlcode = 0;
    int32_t errd0 = 0;
    uint32_t state = 0;
    uint64_t hash = 0;
    uint32_t count = 0;
};

class Requester {
public:
    Requester(sqle_agent_privatecb* agent, SQLZ_KRCB* krcb) : m_agent(agent) {
        EXPECT_EQ(sqlkdini(&m_block, krcb, agent), 0);
    }
    ~Requester() { EXPECT_EQ(sqlkdtrm(&m_block, 1), 0); }

    // The 272-byte header of a request: the code, a new id, the
    // application's identification words.
    std::vector<uint8_t> header(uint32_t code) const {
        std::vector<uint8_t> h(SQLKD_REQUEST_HEADER_SIZE);
        std::memcpy(h.data(), &code, 4);
        EXPECT_EQ(sqleBuildBDSUniqueId(m_agent, h.data() + 4), 0);
        const uint32_t three = 3, one = 1;
        std::memcpy(h.data() + 32, &three, 4);
        std::memcpy(h.data() + SQLKD_APPLICATION_ID_OFFSET, reinterpret_cast<const uint8_t*>(m_agent->application) + 24,
                    SQLKD_APPLICATION_ID_SIZE);
        std::memcpy(h.data() + 56, &one, 4);
        return h;
    }

    // Dispatches router work of `type` to the nodes, with `payload` sent in
    // elements of 3 bytes, 70,000 bytes and the rest, and the go folder.
    int dispatch(const std::vector<int>& nodes, uint32_t type, const std::vector<uint8_t>& payload = {},
                 const std::string& folder = "") {
        m_count = uint32_t(payload.size());
        std::memset(m_folder, 0, sizeof m_folder);
        std::strncpy(m_folder, folder.c_str(), sizeof m_folder - 1);
        std::vector<SQLKD_DATA_ELEMENT> elements;
        if (type == PROBE_ROUTE_ECHO) {
            elements.push_back({4, &m_count});
            elements.push_back({sizeof m_folder, m_folder});
            const uint32_t a = std::min<uint32_t>(3, m_count), b = std::min<uint32_t>(70000, m_count - a);
            auto* p = const_cast<uint8_t*>(payload.data());
            elements.push_back({a, p});
            elements.push_back({b, p + a});
            elements.push_back({m_count - a - b, p + a + b});
        }
        return dispatchWith(nodes, type, elements);
    }

    // Dispatches router work of `type` with further request data.
    int dispatchWith(const std::vector<int>& nodes, uint32_t type, const std::vector<SQLKD_DATA_ELEMENT>& data) {
        m_header = header(SQLKD_REQUEST_LOAD_SUBAGENT);
        m_mask.assign(SQLK_NODE_MASK_BYTES, 0);
        for (int n : nodes) setNode(m_mask.data(), n);
        m_type = type;
        std::memset(m_loadId, 'L', sizeof m_loadId);
        std::vector<SQLKD_DATA_ELEMENT> elements = {{4, &m_type}, {70, m_loadId}};
        elements.insert(elements.end(), data.begin(), data.end());
        Array array(elements);
        sqlkdRqstRplyFmt f{};
        f.completion = 1;
        f.targetKind = nodes.size() == 1 ? SQLKD_TARGET_NODE : SQLKD_TARGET_MASK;
        f.targetNode = nodes.size() == 1 ? uint32_t(nodes[0]) : 0;
        f.targetCount = uint32_t(nodes.size());
        f.targetMask = m_mask.data();
        f.transport = m_block;
        f.header = m_header.data();
        f.data = array.array();
        const int rc = sqlkdDispatchRequest(&f, m_agent->application);
        if (rc == 0) {
            EXPECT_EQ(sqlkd_snd_complete(m_block), 0);
        }
        return rc;
    }

    // The buckets that node `node` computes for the key records.
    std::vector<uint32_t> bucketsOnNode(int node, const std::vector<uint8_t>& records, uint32_t count) {
        uint32_t n = uint32_t(records.size());
        if (dispatchWith({node}, PROBE_ROUTE_HASH, {{4, &n}, {n, const_cast<uint8_t*>(records.data())}}) != 0)
            return {};
        uint8_t header[SQLKD_REPLY_HEADER_SIZE] = {};
        uint32_t state = 0, got = 0;
        std::vector<uint32_t> buckets(count);
        Array array({{4, &state}, {4, &got}, {4 * count, buckets.data()}});
        sqlkdRqstRplyFmt f{};
        f.targetKind = SQLKD_TARGET_NODE;
        f.transport = m_block;
        f.header = header;
        f.data = array.array();
        EXPECT_EQ(sqlkdReceiveReply(&f), 0);
        EXPECT_EQ(got, count);
        uint16_t from = 0xFFFF;
        std::memcpy(&from, header + SQLKD_REPLY_NODE_OFFSET, 2);
        EXPECT_EQ(from, node);
        return buckets;
    }

    // The next reply of the nodes of `outstanding` (any of them); the
    // replying node leaves the mask.
    Reply receive(std::vector<uint8_t>& outstanding) {
        uint8_t header[SQLKD_REPLY_HEADER_SIZE] = {};
        Reply r;
        Array array({{4, &r.state}, {8, &r.hash}, {4, &r.count}});
        sqlkdRqstRplyFmt f{};
        f.completion = 1;
        f.targetKind = SQLKD_TARGET_ANY;
        f.targetMask = outstanding.data();
        f.transport = m_block;
        f.header = header;
        f.data = array.array();
        r.rc = sqlkdReceiveReply(&f);
        uint16_t node = 0xFFFF;
        std::memcpy(&node, header + SQLKD_REPLY_NODE_OFFSET, 2);
        sqlca ca{};
        std::memcpy(&ca, header + SQLKD_REPLY_SQLCA_OFFSET, sizeof ca);
        if (r.rc == 0 || r.rc == SQLKD_NO_MORE_DATA) {
            r.node = node;
            r.sqlcode = ca.sqlcode;
            r.errd0 = ca.sqlerrd[0];
            if (node < SQLK_NODES) outstanding[node / 8] &= uint8_t(~(0x80 >> (node % 8)));
        }
        return r;
    }

    // A conversation message {x} to a node that replied, and its answer.
    uint32_t converse(int node, uint32_t x) {
        Array out({{4, &x}});
        sqlkdRqstRplyFmt f{};
        f.targetNode = uint32_t(node);
        f.transport = m_block;
        f.data = out.array();
        EXPECT_EQ(sqlkdConvSendMessage(&f), 0);
        uint32_t answer = 0;
        Array in({{4, &answer}});
        f.data = in.array();
        EXPECT_EQ(sqlkdConvReceiveMessage(&f), 0);
        return answer;
    }

    // Interrupts the application on the nodes; `sent` and `answered` get B and A.
    int interrupt(const std::vector<int>& nodes, std::vector<uint8_t>& sent, std::vector<uint8_t>& answered) {
        std::vector<uint8_t> mask(SQLK_NODE_MASK_BYTES), message = header(SQLKD_REQUEST_INTERRUPT);
        for (int n : nodes) setNode(mask.data(), n);
        const uint32_t two = 2;
        std::memcpy(message.data() + 32, &two, 4);
        sent.assign(SQLK_NODE_MASK_BYTES, 0xFF);
        answered.assign(SQLK_NODE_MASK_BYTES, 0xFF);
        std::vector<uint8_t> area(192 * nodes.size() + 8);
        sqlkdInterruptFmt f{};
        f.word0 = 2;
        f.count = uint32_t(nodes.size());
        f.mask = mask.data();
        f.sentMask = sent.data();
        f.message = message.data();
        f.word8 = 1;
        f.answeredMask = answered.data();
        f.replyArea = area.data();
        f.word14 = 1;
        return sqlkdInterrupt(&f, nullptr, nullptr);
    }

    // The application's failed nodes.
    std::vector<int> failedNodes() const {
        int32_t count = -1;
        uint8_t mask[SQLK_NODE_MASK_BYTES] = {};
        EXPECT_EQ(sqleGetNodeFailureInfo(m_agent, &count, mask), 0);
        std::vector<int> nodes;
        for (int n = 0; n < SQLK_NODES; ++n)
            if (hasNode(mask, n)) nodes.push_back(n);
        EXPECT_EQ(count, int32_t(nodes.size()));
        return nodes;
    }

private:
    sqle_agent_privatecb* m_agent;
    void* m_block = nullptr;
    std::vector<uint8_t> m_header, m_mask;
    uint32_t m_type = 0, m_count = 0;
    char m_loadId[70];
    char m_folder[PROBE_ROUTE_FOLDER_SIZE];
};

// The bytes of a payload that no split keeps by chance.
inline std::vector<uint8_t> payloadOf(size_t n) {
    std::vector<uint8_t> p(n);
    uint32_t x = 12345;
    for (auto& b : p) b = uint8_t((x = x * 1103515245 + 12345) >> 16);
    return p;
}

inline void go(const std::string& folder, int node) { std::ofstream(folder + "/go" + std::to_string(node)) << "go"; }

// What every variant checks: a node-mask request answered in the order
// 2, 0, 1 (the test says when each node may answer) delivers each reply
// with its own node and sqlca, the bytes each router received split
// otherwise than they were sent, and a conversation after the replies
// reaches the node that replied.
inline void checkRepliesInOrderOfAnswers(Requester& r, const std::string& folder) {
    const std::vector<uint8_t> payload = payloadOf(200000);
    ASSERT_EQ(r.dispatch({0, 1, 2}, PROBE_ROUTE_ECHO, payload, folder), 0);
    std::vector<uint8_t> outstanding = maskOf({0, 1, 2});
    for (int node : {2, 0, 1}) {
        go(folder, node);
        const Reply reply = r.receive(outstanding);
        ASSERT_EQ(reply.rc, 0) << "the reply of node " << node;
        EXPECT_EQ(reply.node, node);
        EXPECT_EQ(reply.sqlcode, PROBE_ROUTE_SQLCODE(node));
        EXPECT_EQ(reply.errd0, node);
        EXPECT_EQ(reply.state, 1u);
        EXPECT_EQ(reply.count, payload.size());
        EXPECT_EQ(reply.hash, fnv(payload)) << "node " << node << " received other bytes";
    }
    EXPECT_EQ(outstanding, maskOf({}));
    EXPECT_EQ(r.converse(0, 5), 5u);
    EXPECT_EQ(r.converse(2, 7), 9u);
    EXPECT_EQ(r.converse(1, 40), 41u);
    EXPECT_EQ(r.converse(2, 1), 3u) << "the partner changes with each send";
    EXPECT_TRUE(r.failedNodes().empty());
}

// An interrupt of the application on three nodes of which `dead` is down:
// B names all three, A the two others, whose routers were waiting and end
// with -952; the dead node's reply fails with SQLKD_NODE_FAILURE.
inline void checkInterruptWithDeadNode(Requester& r, int dead, const std::function<void()>& kill) {
    ASSERT_EQ(r.dispatch({0, 1, 2}, PROBE_ROUTE_WAIT), 0);
    kill();
    std::vector<uint8_t> sent, answered;
    ASSERT_EQ(r.interrupt({0, 1, 2}, sent, answered), 0);
    for (int n = 0; n < 3; ++n) {
        EXPECT_TRUE(hasNode(sent.data(), n)) << n;
        EXPECT_EQ(hasNode(answered.data(), n), n != dead) << n;
    }
    EXPECT_EQ(sent, maskOf({0, 1, 2}));
    std::vector<uint8_t> outstanding = maskOf({0, 1, 2});
    int failures = 0;
    for (int i = 0; i < 3; ++i) {
        const Reply reply = r.receive(outstanding);
        if (reply.rc == SQLKD_NODE_FAILURE) {
            ++failures;
            outstanding[dead / 8] &= uint8_t(~(0x80 >> (dead % 8)));
            continue;
        }
        // The waiting router's reply holds its state word only: the
        // receive of more gets what there is and no more data.
        ASSERT_EQ(reply.rc, SQLKD_NO_MORE_DATA);
        EXPECT_NE(reply.node, dead);
        EXPECT_EQ(reply.sqlcode, -952) << "node " << reply.node;
        EXPECT_EQ(reply.state, 0u);
    }
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(r.failedNodes(), std::vector<int>{dead});
}

// A node killed before its reply fails the receive with
// SQLKD_NODE_FAILURE and is in the failure information; a node killed
// after its reply fails nothing; a request to a node that is not running
// fails and names it.
inline void checkKilledBeforeAndAfterReply(Requester& r, const std::string& folder,
                                           const std::function<void(int)>& kill) {
    ASSERT_EQ(r.dispatch({0, 1, 2}, PROBE_ROUTE_ECHO, payloadOf(1000), folder), 0);
    std::vector<uint8_t> outstanding = maskOf({0, 1, 2});
    go(folder, 0);
    const Reply first = r.receive(outstanding);
    ASSERT_EQ(first.rc, 0);
    EXPECT_EQ(first.node, 0);
    kill(0);  // after its reply
    kill(1);  // before its reply
    go(folder, 2);
    bool twoReplied = false, oneFailed = false;
    for (int i = 0; i < 2; ++i) {
        const Reply reply = r.receive(outstanding);
        if (reply.rc == SQLKD_NODE_FAILURE) {
            oneFailed = true;
            outstanding[0] &= uint8_t(~0x40);
        } else {
            ASSERT_EQ(reply.rc, 0) << "the reply of node " << reply.node << " with " << reply.sqlcode;
            EXPECT_EQ(reply.node, 2);
            twoReplied = true;
        }
    }
    EXPECT_TRUE(twoReplied && oneFailed);
    EXPECT_EQ(r.failedNodes(), std::vector<int>{1}) << "node 0 died after its reply: nothing needed it";
    EXPECT_EQ(r.dispatch({0}, PROBE_ROUTE_ECHO, payloadOf(10)), SQLKD_NODE_FAILURE);
    EXPECT_EQ(r.failedNodes(), (std::vector<int>{0, 1}));
}

}  // namespace parttest
