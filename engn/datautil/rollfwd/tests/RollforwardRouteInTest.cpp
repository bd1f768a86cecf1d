// The rollforward entry points' checks: node lists on a partitioned
// instance (a kernel control block of two nodes and a double of the
// engine's coordinator that records its arguments), the catalog check of a
// point-in-time stop, a request off the database's node, requests that
// lie about their lengths.
#include <gtest/gtest.h>

#include "rfwdfixture.h"
#include "sqlzkrcb.h"

namespace {

using namespace rfwdtest;

// What the coordinator's double was last called with. It lives at namespace scope because the
// double is a plain function with no object to write to, so a test that counts calls must begin
// from a fresh value.
struct Coordinated {
    int calls = 0;
    uint16_t action = 0;
    int32_t version = 0;
    int64_t stopTime = 0;
    uint16_t nodeCount = 0;
    uint8_t bitmap[125] = {};
};
Coordinated g_coordinated;
// How often the query's double ran; zero shows that a request was turned away before it got that
// far.
int g_queries = 0;

// Stands in for the engine's coordinator: it records its arguments, reports one reply per node and
// succeeds without touching the sqlca. A null bitmap leaves the recorded one zero; otherwise all
// 125 bytes are read.
int coordinatorDouble(sqle_agent_privatecb*, uint16_t action, int32_t version, uint16_t, int32_t, int64_t stopTime,
                      const char*, uint16_t, const void*, int32_t, const SQLB_POOL_ID_LIST*, uint16_t,
                      uint16_t nodeCount, const uint8_t* bitmap, const char*, const char*, const char*, void*,
                      int32_t* replies, void*, uint32_t, sqlca*) {
    Coordinated& c = g_coordinated;
    ++c.calls;
    c.action = action;
    c.version = version;
    c.stopTime = stopTime;
    c.nodeCount = nodeCount;
    if (bitmap) std::memcpy(c.bitmap, bitmap, sizeof c.bitmap);
    if (replies) *replies = nodeCount;
    return 0;
}

// Succeeds with sqlcode 0, so a negative code in a test comes from the route-in's own checks.
int queryDouble(sqle_agent_privatecb*, uint32_t, const char*, const char*, uint32_t, void*, sqlca* ca) {
    ++g_queries;
    if (ca) ca->sqlcode = 0;
    return 0;
}

// Calls the real route-in with both engine functions replaced by the doubles, so the tests can see
// what was checked and what would have been run, without a partitioned instance.
class RollforwardRouteIn : public Database {
protected:
    void SetUp() override {
        Database::SetUp();
        // The records outlive a test, so they are cleared here before the doubles are put in
        // place.
        g_coordinated = Coordinated{};
        g_queries = 0;
        const SQLU_RFWD_ENGINE engine{coordinatorDouble, queryDouble};
        sqluRfwdSetEngine(&engine);
    }
    // Runs the request on an agent of a kernel block of `nodes` nodes (this node `self`).
    uint32_t route(Request& r, int nodes = 1, int self = 0) {
        uint32_t reply = 0;
        harness_->run([&](sqle_agent_privatecb*) {
            // The block lives in this lambda alone. The previous one is therefore served again
            // before the lambda ends; otherwise the global pointer would be left on a dead local.
            SQLZ_KRCB block{};
            kvtKrcbInit(&block);
            kvtKrcbSetNode(&block, self);
            block.instanceType = nodes > 1 ? SQLZ_INSTANCE_PARTITIONED : SQLZ_INSTANCE_SERVER;
            block.nodeCount = uint16_t(nodes);
            block.maxNodeNumber = uint16_t(nodes - 1);
            for (int n = 0; n < nodes; ++n) block.nodeList[n] = int16_t(n);
            // Closes the list behind the last node: two nodes give 0, 1, -1.
            block.nodeList[nodes] = -1;
            SQLZ_KRCB* before = sqlz_krcbp;
            kvtKrcbServe(&block);
            reply = kvtRollforwardTripletRouteIn(r.block());
            kvtKrcbServe(before);
        });
        return reply;
    }
    // A well-formed version 7 request that the tests then bend. They vary the action (12), the
    // kind of node list (15), the node bitmap (16), the capacity (17), the table-space count and
    // names (20 and 21) and the stop time (23).
    static std::unique_ptr<Request> version7(uint16_t action, uint16_t kind, const std::string& stop,
                                             uint16_t capacity = 4) {
        auto r = std::make_unique<Request>(24);
        r->i32(1, 7);
        r->text(2, "SQLS");
        r->text(4, "HARNESS");
        for (uint32_t k = 8; k <= 11; ++k) r->room(k, 32);
        r->u16(12, action);
        r->text(13, "");
        r->text(14, "");
        r->u16(15, kind);
        r->room(16, 125);
        r->u16(17, capacity);
        // Triplet 19 has room for four entries, matching the default capacity; a larger capacity
        // would promise more than is there.
        r->room(18, 4);
        r->room(19, 4 * sizeof(sqlurf_info));
        r->i32(20, 0);
        r->room(21, 0);
        r->u16(22, 0);
        r->text(23, stop);
        return r;
    }
};

constexpr const char* kPointInTime = "2026-06-01-12.00.00.000000";

TEST_F(RollforwardRouteIn, APointInTimeStopMustNameEveryNode) {
    auto r = version5(SQLU_RFWD_ROLL_AND_STOP, 0, kPointInTime);
    // Bits count from the high end of the first byte: 0x80 is node 0, 0x40 node 1, 0x20 node 2.
    // With two nodes this list leaves out node 1, and 0xC0 below names both.
    uint8_t oneNode[125] = {0x80};
    r->bytes(19, oneNode, sizeof oneNode);
    EXPECT_EQ(route(*r, 2), SQLU_RFWD_REPLY_ENDED);
    EXPECT_EQ(r->ca.sqlcode, SQLU_RFWD_SQL_NODE_LIST);
    EXPECT_EQ(tokens(r->ca), (std::vector<std::string>{"pNodeList", "roll forward"}));
    EXPECT_EQ(std::string(r->ca.sqlerrp, 8), "sqlurout");
    // The refusal must come before the coordinator, so that no node starts on a list that is
    // incomplete.
    EXPECT_EQ(g_coordinated.calls, 0);
    // Both nodes named: the coordinator runs it.
    auto all = version5(SQLU_RFWD_ROLL_AND_STOP, 0, kPointInTime);
    uint8_t both[125] = {0xC0};
    all->bytes(19, both, sizeof both);
    EXPECT_EQ(route(*all, 2), SQLU_RFWD_REPLY_KEPT | SQLU_RFWD_REPLY_SETUP);
    EXPECT_EQ(g_coordinated.calls, 1);
    // A real time arrives as a positive number, unlike the end of the logs, which arrives as -1.
    EXPECT_GT(g_coordinated.stopTime, 0);
}

TEST_F(RollforwardRouteIn, ActionOneOnTableSpacesToTheEndOfTheLogsRunsAsThree) {
    // The second argument, 1, asks for table spaces; the coordinator must see the action changed
    // although the request said 1.
    auto r = version5(SQLU_RFWD_ROLL, 1, SQLU_RFWD_END_OF_LOGS_TEXT);
    (void)route(*r, 2);
    ASSERT_EQ(g_coordinated.calls, 1);
    EXPECT_EQ(g_coordinated.action, SQLU_RFWD_ROLL_AND_STOP);
    EXPECT_EQ(g_coordinated.stopTime, -1);
}

TEST_F(RollforwardRouteIn, TheNodeListKindsOfVersionSeven) {
    // The bitmaps are given by their first byte, enough for nodes 0 and 1. For example, kind 2
    // with 0x80 lists node 0, so of the two nodes 0xC0 only 0x40 is addressed.
    struct Case {
        const char* what;
        uint16_t kind;
        uint16_t capacity;
        uint8_t bitmap0;
        int32_t sqlcode;
        const char* parameter;
        uint8_t addressed;
    } const cases[] = {
        {"kind 0: the listed node", 0, 4, 0x40, 0, nullptr, 0x40},
        {"kind 0: a node the instance lacks", 0, 4, 0x20, SQLU_RFWD_SQL_NODE_LIST, "pNodeList", 0},
        {"kind 1: every node", 1, 4, 0, 0, nullptr, 0xC0},
        {"kind 1 below the node count", 1, 1, 0, SQLU_RFWD_SQL_NODE_LIST, "NumNodeInfo", 0},
        {"kind 2: all but the listed", 2, 4, 0x80, 0, nullptr, 0x40},
        {"kind 2 with an empty list: every node", 2, 4, 0, 0, nullptr, 0xC0},
        {"kind 3: this node", 3, 4, 0, 0, nullptr, 0x80},
        {"kind 4", 4, 4, 0, SQLU_RFWD_SQL_INTERNAL, nullptr, 0},
    };
    for (const Case& c : cases) {
        // Cleared for each case, since the checks below expect exactly one call or none.
        g_coordinated = Coordinated{};
        auto r = version7(SQLU_RFWD_ROLL_AND_STOP, c.kind, SQLU_RFWD_END_OF_LOGS_TEXT, c.capacity);
        r->out<uint8_t>(16)[0] = c.bitmap0;
        (void)route(*r, 2);
        EXPECT_EQ(r->ca.sqlcode, c.sqlcode) << c.what;
        if (c.parameter) {
            EXPECT_EQ(tokens(r->ca).at(0), c.parameter) << c.what;
        }
        if (c.sqlcode == 0) {
            ASSERT_EQ(g_coordinated.calls, 1) << c.what;
            EXPECT_EQ(g_coordinated.bitmap[0], c.addressed) << c.what;
            EXPECT_EQ(g_coordinated.version, 7) << c.what;
        } else {
            EXPECT_EQ(g_coordinated.calls, 0) << c.what;
        }
    }
}

TEST_F(RollforwardRouteIn, ARequestOffTheDatabasesNodeIsRefused) {
    // The instance has nodes 0 and 1 and the request runs as node 1. Kind 1 would address every
    // node, so the refusal comes from where it runs and not from its list.
    auto r = version7(SQLU_RFWD_ROLL_AND_STOP, 1, SQLU_RFWD_END_OF_LOGS_TEXT);
    (void)route(*r, 2, 1);
    EXPECT_EQ(r->ca.sqlcode, SQLU_RFWD_SQL_OTHER_NODE);
    EXPECT_EQ(g_coordinated.calls, 0);
}

// A point in time checks the catalogs' table space: waiting for a
// roll-forward it must go to the end of the logs; the end-of-logs text never looks.
TEST_F(RollforwardRouteIn, OnlyAStopTimeOtherThanTheEndOfTheLogsChecksTheCatalogs) {
    restoredPending();
    auto endOfLogs = version7(SQLU_RFWD_ROLL_AND_STOP, 0, SQLU_RFWD_END_OF_LOGS_TEXT);
    (void)route(*endOfLogs);
    EXPECT_EQ(endOfLogs->ca.sqlcode, 0);
    // One query shows that the request ran although the database is pending.
    EXPECT_EQ(g_queries, 1);
    auto pointInTime = version7(SQLU_RFWD_ROLL_AND_STOP, 0, kPointInTime);
    EXPECT_EQ(route(*pointInTime), SQLU_RFWD_REPLY_ENDED);
    EXPECT_LT(pointInTime->ca.sqlcode, 0);
    EXPECT_EQ(std::string(pointInTime->ca.sqlerrp, 8), "sqluroll");
    // Still 1, from the first request: the point in time was refused before it reached the query.
    EXPECT_EQ(g_queries, 1);
}

TEST_F(RollforwardRouteIn, RequestsThatLieAreRefusedWithNothingRun) {
    struct Case {
        const char* what;
        std::function<void(Request&)> edit;
        // Just the sign matters: -1 expects some negative code and no query, while 0 expects a
        // code that is not negative and leaves the query count unchecked.
        int32_t sqlcode;
    } const cases[] = {
        {"a stop time that is no time", [](Request& r) { r.text(23, "yesterday at noon"); }, 0},
        {"more table-space names than the triplet holds",
         [](Request& r) {
             // Claims five names while the triplet holds 24 bytes, so the count cannot be believed
             // without comparing it with the length.
             r.i32(20, 5);
             r.room(21, 24);
         },
         -1},
        {"a node bitmap shorter than 125 bytes", [](Request& r) { r.room(16, 100); }, 0},
    };
    for (const Case& c : cases) {
        g_queries = 0;
        auto r = version7(SQLU_RFWD_ROLL_AND_STOP, 0, SQLU_RFWD_END_OF_LOGS_TEXT);
        // Applied to a request that is otherwise well formed, so the outcome belongs to the edited
        // triplets.
        c.edit(*r);
        (void)route(*r);
        if (c.sqlcode < 0) {
            EXPECT_LT(r->ca.sqlcode, 0) << c.what;
            EXPECT_EQ(g_queries, 0) << c.what;
        } else {
            EXPECT_GE(r->ca.sqlcode, 0) << c.what;
        }
    }
    // Version 5 with a stop time that is no time: -125, nothing run.
    auto bad = version5(SQLU_RFWD_ROLL_AND_STOP, 0, "2026-13-45-99.99.99");
    EXPECT_EQ(route(*bad, 2), SQLU_RFWD_REPLY_ENDED);
    EXPECT_EQ(bad->ca.sqlcode, SQLU_RFWD_SQL_BAD_TIME);
    EXPECT_EQ(g_coordinated.calls, 0);
    // An unknown version.
    Request unknown(4);
    unknown.i32(1, 9);
    EXPECT_EQ(route(unknown), SQLU_RFWD_REPLY_ENDED);
    EXPECT_LT(unknown.ca.sqlcode, 0);
}

TEST_F(RollforwardRouteIn, ActionThirtyFourDoesNothing) {
    auto r = version7(SQLU_RFWD_NOTHING, 0, SQLU_RFWD_END_OF_LOGS_TEXT);
    EXPECT_EQ(route(*r), SQLU_RFWD_REPLY_SETUP);
    // The action is answered with a reply alone; the query must not run even though the rest of
    // the request is valid.
    EXPECT_EQ(g_queries, 0);
}

}  // namespace
