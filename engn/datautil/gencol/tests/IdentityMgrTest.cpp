// The identity value manager over a real engine sequence, real queues and
// wait/post areas: formatter threads take values for their batches while
// the database agent's thread serves their refill requests, as the load
// agent's message loop does.
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>

#include "DatautilTestSupport.h"
#include "identitytestrig.h"
#include "sqlulcb.h"
#include "sqlulpipe.h"

namespace {

using namespace identtest;

// Serves refill requests on the agent's thread until `done` formatters
// finished; a bounded wait that fails the test when they do not.
void serveUntil(sqluident* m, sqle_agent_privatecb* agent, AgentQueue& q, const std::atomic<int>& done, int count,
                int* served = nullptr) {
    // The limit covers the whole load, not one request, so it has to be generous on a slow
    // machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (done.load() < count) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the formatters did not finish";
        SQLU_IDENTITY_REFILL_MSG msg{};
        // When nothing came the loop looks at `done` again. Each formatter must therefore raise
        // `done` even when its batch failed, or the wait runs into the deadline.
        if (!q.take(&msg, 1)) continue;
        EXPECT_EQ(msg.length, 16u);
        EXPECT_EQ(msg.kind, uint32_t(sqluKind::SQLU_IDENTITY_REFILL_MSG));
        EXPECT_EQ(msg.action, 2);
        sqlca ca{};
        // The message names the formatter whose entry needs a range. The range is drawn here
        // because the sequence needs the agent, which the formatter threads do not have; serving
        // then wakes the waiting formatter.
        ASSERT_EQ(sqluIdentityServe(m, agent, msg.formatter, &ca), 0) << ca.sqlcode;
        if (served) ++*served;
    }
}

class IdentityMgr : public IdentityDatabase {
protected:
    void TearDown() override {
        // The managers go first, while the database whose sequences they use still exists.
        TearDownManagers();
        IdentityDatabase::TearDown();
    }
    // One batch of formatter f: its rows counted as wanted, then the values.
    static int batch(sqluident* m, int32_t f, Rows& rows, AgentQueue& q, const RowTable& t, sqlca* ca) {
        // The rows are added to `wanted` before the call, since that count tells the manager how
        // many values the batch needs; without it the call returns at once and leaves the
        // placeholders. A finished batch brings it back to 0. Only formatter f's own entry is
        // touched, so the threads need no lock here.
        m->entries[f].wanted += int32_t(rows.size());
        sqluIdentityBatch b{nullptr, f, ca, rows.head(), t.tcb(), &q.desc};
        return sqluIdentityGetValue(m, &b);
    }
};

TEST_F(IdentityMgr, ReferenceZeroLeavesTheManagerInactive) {
    // Reference 0 stands for a table without an identity column. Four formatters are asked for,
    // yet no entries are allocated, so post and get-value have to return before they look at one.
    sqluident* m = manager(0, 4);
    EXPECT_EQ(m->active, 0);
    EXPECT_EQ(m->entries, nullptr);
    EXPECT_EQ(m->initialised, 1);
    EXPECT_EQ(sqluIdentityPost(m, SQLU_IDENTITY_INTERRUPT_CODE), 0);
    RowTable t(SQLV_TYPE_INTEGER, 4);
    Rows rows(t, 3);
    AgentQueue q;
    sqlca ca{};
    sqluIdentityBatch b{nullptr, 0, &ca, rows.head(), t.tcb(), &q.desc};
    EXPECT_EQ(sqluIdentityGetValue(m, &b), 0);
    EXPECT_EQ(q.waiting(), 0u);
}

TEST_F(IdentityMgr, ABatchNeedingNothingSendsNothing) {
    ddl("CREATE TABLE T (ID INTEGER NOT NULL GENERATED ALWAYS AS IDENTITY, Q INTEGER)");
    sqluident* m = manager(1, 2);
    ASSERT_EQ(m->active, 1);
    ASSERT_NE(m->entries[0].waitPost, nullptr);
    EXPECT_EQ(m->entries[0].firstRequest, 1);
    // Covers both descriptors of the entry in one loop: values 0 and 1 of `cache`, then values 2
    // and 3 of `refill`.
    for (int i = 0; i < 4; ++i) {
        const SQLD_SEQ& d = i < 2 ? m->entries[0].cache : m->entries[0].refill;
        EXPECT_EQ(d.values[i % 4].type, SQLV_TYPE_DECIMAL);
        EXPECT_EQ(d.values[i % 4].length, 31);
        EXPECT_EQ(d.values[i % 4].flags, 2);
        EXPECT_EQ(d.identityRef, 1);
        EXPECT_EQ(d.one, 1);
        EXPECT_EQ(d.identitySeq[9], 10);
    }
    RowTable t(SQLV_TYPE_INTEGER, 4);
    Rows rows(t, 3);
    AgentQueue q;
    sqlca ca{};
    // Built by hand instead of through batch(), so `wanted` stays 0 although the list has three
    // rows. What counts is `wanted`, not the length of the row list.
    sqluIdentityBatch b{nullptr, 1, &ca, rows.head(), t.tcb(), &q.desc};
    EXPECT_EQ(sqluIdentityGetValue(m, &b), 0);
    EXPECT_EQ(q.waiting(), 0u);
    EXPECT_EQ(rows.identity(0), 1) << "the placeholder stays";
}

// Each identity type, generated always and by default, with one and four
// formatters at once: every row gets a value, none twice, each
// formatter's in increasing order, and together exactly the sequence's
// first values (each request draws a whole range of its own).
TEST_F(IdentityMgr, FormattersAndTheAgentDrawRangesAtOnce) {
    struct Case {
        const char* type;
        uint16_t code;
        int16_t length;
        int formatters;
    };
    // The length of a DECIMAL is its precision, 5, not its three stored bytes. The largest value
    // drawn is 4 * 12 * 40 = 1920, which fits every type here.
    const Case cases[] = {{"SMALLINT", SQLV_TYPE_SMALLINT, 2, 4},
                          {"INTEGER", SQLV_TYPE_INTEGER, 4, 1},
                          {"BIGINT", SQLV_TYPE_BIGINT, 8, 4},
                          {"DECIMAL(5,0)", SQLV_TYPE_DECIMAL, 5, 4}};
    int32_t reference = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Raised before the table is created, so that the n-th table is looked up as reference n.
        // Odd references, SMALLINT and BIGINT, are generated always; even ones, INTEGER and
        // DECIMAL, by default.
        ++reference;
        ddl(std::string("CREATE TABLE T") + std::to_string(reference) + " (ID " + c.type + " NOT NULL GENERATED " +
            (reference % 2 ? "ALWAYS" : "BY DEFAULT") + " AS IDENTITY (START WITH 1, INCREMENT BY 1, CACHE 20), Q INTEGER)");
        sqluident* m = manager(reference, uint32_t(c.formatters));
        RowTable t(c.code, c.length);
        // A batch of 40 is larger than the sequence's cache of 20, so a range has to follow the
        // batch's need. With ranges of exactly 40 no formatter is left with unused values, which
        // the check for gaps relies on.
        constexpr int kBatches = 12, kRows = 40;
        // One slot per formatter, written by its thread alone and read after the join, so no lock
        // is needed. The same holds for `failures`.
        std::vector<std::vector<int64_t>> got(size_t(c.formatters));
        std::atomic<int> done{0};
        AgentQueue q;
        std::vector<int> failures(size_t(c.formatters), 0);
        // The body runs with the agent, so this thread plays the load agent and serves while the
        // formatters work. They are joined before it returns, as they use the queue and the
        // counters by reference.
        const sqlca served = harness_->run([&](sqle_agent_privatecb* agent) {
            std::vector<std::thread> threads;
            for (int f = 0; f < c.formatters; ++f)
                threads.emplace_back([&, f] {
                    for (int n = 0; n < kBatches; ++n) {
                        Rows rows(t, kRows);
                        sqlca ca{};
                        if (int rc = batch(m, f, rows, q, t, &ca)) {
                            failures[size_t(f)] = rc;
                            // Leaves the batch loop but still reaches the increment of `done`, so
                            // that serving can end.
                            break;
                        }
                        for (size_t i = 0; i < rows.size(); ++i) got[size_t(f)].push_back(rows.identity(i));
                    }
                    ++done;
                });
            serveUntil(m, agent, q, done, c.formatters);
            for (auto& th : threads) th.join();
        });
        EXPECT_EQ(served.sqlcode, 0);
        std::set<int64_t> all;
        for (int f = 0; f < c.formatters; ++f) {
            EXPECT_EQ(failures[size_t(f)], 0);
            EXPECT_EQ(got[size_t(f)].size(), size_t(kBatches * kRows));
            // Sorted order alone would let equal neighbours pass; the size of the set below rules
            // those out.
            EXPECT_TRUE(std::is_sorted(got[size_t(f)].begin(), got[size_t(f)].end()));
            all.insert(got[size_t(f)].begin(), got[size_t(f)].end());
            EXPECT_EQ(m->entries[f].wanted, 0);
        }
        EXPECT_EQ(all.size(), size_t(c.formatters * kBatches * kRows)) << "no value twice";
        EXPECT_EQ(*all.begin(), 1);
        // With the first value 1, no duplicates and the last value equal to the count, the values
        // are exactly 1 to N: 480 for the one INTEGER formatter, 1920 for the others.
        EXPECT_EQ(*all.rbegin(), int64_t(all.size())) << "ranges of 40 leave no gap";
        EXPECT_EQ(q.waiting(), 0u) << "no request outstanding after the last batch";
    }
}

TEST_F(IdentityMgr, ABatchNeedingMoreThanOneRangeWaitsMidBatchAndGoesOn) {
    ddl("CREATE TABLE T (ID INTEGER NOT NULL GENERATED ALWAYS AS IDENTITY (START WITH 10, INCREMENT BY 3, CACHE 20), "
        "Q INTEGER)");
    sqluident* m = manager(1, 1);
    RowTable t(SQLV_TYPE_INTEGER, 4);
    AgentQueue q;
    std::vector<int64_t> values;
    int served = 0;
    harness_->run([&](sqle_agent_privatecb* agent) {
        std::atomic<int> done{0};
        std::thread formatter([&] {
            // Sized around the range of 20: the first batch leaves a rest, and the second needs
            // more than that rest but less than a rest plus a new range.
            for (int rowsInBatch : {5, 30}) {
                Rows rows(t, rowsInBatch);
                sqlca ca{};
                EXPECT_EQ(batch(m, 0, rows, q, t, &ca), 0) << ca.sqlcode;
                for (size_t i = 0; i < rows.size(); ++i) values.push_back(rows.identity(i));
            }
            ++done;
        });
        serveUntil(m, agent, q, done, 1, &served);
        formatter.join();
    });
    // The first range of 20 gives 5 and keeps 15 for the next batch, which
    // takes them and waits mid-batch for the next range's first 15.
    EXPECT_EQ(served, 2);
    // The two ranges hold 40 values, so 5 stay unused at the end. The step over the border of the
    // ranges must be 3 like the others: value 20 is 67 and value 21 is 70.
    ASSERT_EQ(values.size(), 35u);
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], 10 + 3 * int64_t(i));
}

TEST_F(IdentityMgr, AnInterruptWhileWaitingEndsEveryFormattersBatch) {
    ddl("CREATE TABLE T (ID BIGINT NOT NULL GENERATED ALWAYS AS IDENTITY, Q INTEGER)");
    constexpr int kFormatters = 4;
    sqluident* m = manager(1, kFormatters);
    RowTable t(SQLV_TYPE_BIGINT, 8);
    AgentQueue q;
    std::vector<int> results(kFormatters, 0);
    std::vector<std::thread> threads;
    for (int f = 0; f < kFormatters; ++f)
        threads.emplace_back([&, f] {
            // No one serves these requests, so the interrupt is the one thing that can end the
            // wait. The threads run without an agent, because a batch needs none.
            Rows rows(t, 10);
            sqlca ca{};
            results[size_t(f)] = batch(m, f, rows, q, t, &ca);
        });
    // Every request arrived: each formatter waits (or is about to).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (q.waiting() < kFormatters) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the requests did not come";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A formatter that has sent its request but not yet begun to wait must find the code too, so
    // the post has to stay until it is picked up.
    EXPECT_EQ(sqluIdentityPost(m, SQLU_IDENTITY_INTERRUPT_CODE), 0);
    for (auto& th : threads) th.join();
    for (int f = 0; f < kFormatters; ++f) EXPECT_EQ(results[size_t(f)], SQLU_RC_ABORTED) << "formatter " << f;
}

TEST_F(IdentityMgr, ARecordedThreadIdOfZeroIsLoggedAndTheRequestStillGoesOut) {
    ddl("CREATE TABLE T (ID INTEGER NOT NULL GENERATED ALWAYS AS IDENTITY, Q INTEGER)");
    datautiltest::DiagCapture diag;
    AgentQueue q;
    // The batches below pass no queue, so the request has to find the agent's through the load:
    // queue table, then the agent's entry, then its queue. These blocks are the minimum for that
    // path.
    SQLU_QUEUE_REC agentQueue{};
    agentQueue.desc = q.desc;
    SQLU_LOAD_EDU_ENTRY edus[2] = {};
    SQLU_LOAD_EDU_ENTRY agentEdu{};
    agentEdu.queue = &agentQueue;
    squeduinfo table{};
    table.numFormatters = 2;
    table.pFrmEDU = edus;
    table.pAgentEDU = &agentEdu;
    sqlucacb load{};
    load.queueTable = &table;
    edus[1].eduId = 12345;  // another thread's id: "corrupt"
    // Built here and not by the fixture's manager(), because it needs this load block; the test
    // therefore ends it itself.
    sqluident m;
    m.construct();
    const uint8_t seq[10] = {};
    ASSERT_EQ(sqluIdentityInit(&m, &load, pool_, 1, 2, 0, 1, seq), 0);
    for (int32_t f : {0, 1}) {
        sqlca ca{};
        // A request alone looks at neither rows nor table, so both may be null. Formatter 0 has
        // the recorded id 0 and formatter 1 one that is not this thread's, which gives one of the
        // two log messages each.
        sqluIdentityBatch b{nullptr, f, &ca, nullptr, nullptr, nullptr};
        EXPECT_EQ(sqluIdentityRequest(&m, &b), 0);
        SQLU_IDENTITY_REFILL_MSG msg{};
        ASSERT_TRUE(q.take(&msg));
        EXPECT_EQ(msg.formatter, f);
        EXPECT_EQ(msg.threadId, edus[f].eduId) << "the recorded id travels";
    }
    const std::string text = diag.all();
    EXPECT_NE(text.find("ASSERTION FAILED: Pid is zero!"), std::string::npos) << text;
    EXPECT_NE(text.find("ASSERTION FAILED: Pid is corrupt!"), std::string::npos) << text;
    EXPECT_EQ(sqluIdentityTerm(&m), 0);
}

TEST_F(IdentityMgr, OneValueIsDrawnOnTheCallersThread) {
    ddl("CREATE TABLE T (ID DECIMAL(5,0) NOT NULL GENERATED ALWAYS AS IDENTITY (START WITH 7), Q INTEGER)");
    sqluident* m = manager(1, 1, 0);
    EXPECT_EQ(m->entries[0].waitPost, nullptr) << "a partitioning agent's manager has no wait/post";
    std::vector<std::vector<uint8_t>> got;
    harness_->run([&](sqle_agent_privatecb* agent) {
        for (int i = 0; i < 3; ++i) {
            uint8_t bytes[16] = {};
            sqlz_value v{SQLV_TYPE_DECIMAL, 5, 0, 0, bytes};
            sqlca ca{};
            // Draws from the sequence directly, with neither queue nor wait, which is why it needs
            // the agent.
            ASSERT_EQ(sqluIdentityGenerateOne(m, agent, 0, &v, &ca), 0) << ca.sqlcode;
            EXPECT_EQ(m->entries[0].cache.flags, uint32_t(SQLD_SEQ_ONE_VALUE));
            got.emplace_back(bytes, bytes + 3);
        }
    });
    // Packed decimal: five digits and the sign nibble C make three bytes, so 7 is 00 00 7C. The
    // three calls give 7, 8 and 9.
    const std::vector<std::vector<uint8_t>> want = {{0x00, 0x00, 0x7C}, {0x00, 0x00, 0x8C}, {0x00, 0x00, 0x9C}};
    EXPECT_EQ(got, want);
}

TEST_F(IdentityMgr, ARangePastTheTypesLimitEndsWithMinus359AndNoWrappedValue) {
    ddl("CREATE TABLE T (ID SMALLINT NOT NULL GENERATED ALWAYS AS IDENTITY (START WITH 32700, CACHE 5), Q INTEGER)");
    sqluident* m = manager(1, 1);
    RowTable t(SQLV_TYPE_SMALLINT, 2);
    AgentQueue q;
    std::vector<int64_t> values;
    int last = 0;
    sqlca lastCa{};
    harness_->run([&](sqle_agent_privatecb* agent) {
        std::atomic<int> done{0};
        std::thread formatter([&] {
            // Batches of 30 give 32700 to 32729 and 32730 to 32759. A third would reach 32789,
            // past the SMALLINT limit of 32767, so its range is refused as a whole and 32760 to
            // 32767 are not handed out. The fourth turn is not reached.
            for (int n = 0; n < 4 && last == 0; ++n) {
                Rows rows(t, 30);
                sqlca ca{};
                last = batch(m, 0, rows, q, t, &ca);
                lastCa = ca;
                // Values are taken from a batch that succeeded; after a failure its rows may still
                // hold placeholders.
                for (size_t i = 0; i < rows.size() && last == 0; ++i) values.push_back(rows.identity(i));
            }
            ++done;
        });
        // The agent's refusal leaves the formatter waiting: the agent posts
        // the interrupt as its loop does when it stops.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // Not serveUntil, which takes a failed serve for a test failure; here the refusal is
        // expected.
        while (done.load() == 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            SQLU_IDENTITY_REFILL_MSG msg{};
            if (!q.take(&msg, 1)) continue;
            sqlca ca{};
            if (sqluIdentityServe(m, agent, msg.formatter, &ca) != 0) {
                EXPECT_EQ(ca.sqlcode, -359);
                // Nothing counts as delivered, so the formatter cannot take values from a refused
                // range. It learns of the stop through the interrupt, and its result is the abort
                // code, while -359 stays with the agent.
                EXPECT_EQ(m->entries[0].refill.delivered, 0);
                EXPECT_EQ(sqluIdentityPost(m, SQLU_IDENTITY_INTERRUPT_CODE), 0);
            }
        }
        formatter.join();
    });
    EXPECT_EQ(last, SQLU_RC_ABORTED);
    ASSERT_EQ(values.size(), 60u);
    EXPECT_EQ(values.front(), 32700);
    EXPECT_EQ(values.back(), 32759);
    for (int64_t v : values) EXPECT_GE(v, 32700) << "never a wrapped value";
}

// The agent's interrupt of the load's sets (its loop does so on every
// interrupt and stop) wakes each formatter waiting for a range.
TEST_F(IdentityMgr, TheAgentsInterruptOfItsSetsWakesEveryWaitingFormatter) {
    ddl("CREATE TABLE T (ID INTEGER NOT NULL GENERATED ALWAYS AS IDENTITY, Q INTEGER)");
    constexpr int kFormatters = 4;
    sqluident* m = manager(1, kFormatters);
    sqlulacb acb{};
    // The interrupt reaches the manager through the load's agent block. The queue table is left
    // empty, so the formatters can be woken through the manager alone.
    acb.identityMgr = m;
    squeduinfo table{};
    sqlucacb load{};
    load.pLoadACB = &acb;
    load.queueTable = &table;
    RowTable t(SQLV_TYPE_INTEGER, 4);
    AgentQueue q;
    std::vector<int> results(kFormatters, 0);
    std::vector<std::thread> threads;
    for (int f = 0; f < kFormatters; ++f)
        threads.emplace_back([&, f] {
            Rows rows(t, 3);
            sqlca ca{};
            results[size_t(f)] = batch(m, f, rows, q, t, &ca);
        });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (q.waiting() < kFormatters) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the requests did not come";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(sqlulInterruptEDUSync(&load, SQLU_RC_ABORTED), 0);
    for (auto& th : threads) th.join();
    for (int f = 0; f < kFormatters; ++f) EXPECT_EQ(results[size_t(f)], SQLU_RC_ABORTED) << "formatter " << f;
    // Released (result 0): code 0 posted, a waiting formatter goes on waiting
    // for its range, which the agent then serves.
    for (int f = 0; f < kFormatters; ++f) ASSERT_EQ(sqloResetIPCWaitPost(m->entries[f].waitPost), 0);
    // The reset before this removes the abort code of the first interrupt, which would otherwise
    // be found by the wait below.
    EXPECT_EQ(sqlulInterruptEDUSync(&load, 0), 0);
    // Starts at a value that is not posted, so that a 0 afterwards proves the wait wrote it.
    int32_t code = -1;
    EXPECT_EQ(sqloWaitIPCWaitPost(m->entries[0].waitPost, &code, 0, 0), 0);
    EXPECT_EQ(code, 0);
}

// ---------------------------------------------------- the compress shrink

TEST(IdentityMgrRows, AValueEqualToTheSystemDefaultShrinksACompressedRow) {
    struct Case {
        uint16_t type;
        int16_t length;
        int32_t width;
    };
    for (const Case c : {Case{SQLV_TYPE_SMALLINT, 2, 2}, Case{SQLV_TYPE_INTEGER, 4, 4}, Case{SQLV_TYPE_BIGINT, 8, 8},
                         Case{SQLV_TYPE_DECIMAL, 5, 3}}) {
        SCOPED_TRACE(c.type);
        RowTable t(c.type, c.length, true);
        // The same 77 goes to t.row() below, so that the engine's row and this one can differ in
        // the identity value alone.
        Rows rows(t, 1, 77);
        uint8_t zero[16] = {}, seven[16] = {};
        int32_t n = 0;
        sqlz_value from{SQLV_TYPE_INTEGER, 4, 0, 0, &n};
        sqlz_value to{c.type, c.length, 0, 0, zero};
        // The engine's own conversion makes the images of 0 and 7 in the column's type, so one
        // loop serves all four types.
        ASSERT_EQ(sqlvcnum(&from, &to), 0);
        n = 7;
        to.data = seven;
        ASSERT_EQ(sqlvcnum(&from, &to), 0);
        // Not the default: written in place, the row as the engine builds it.
        std::vector<uint8_t> row(sqlulRecRow(rows.at(0)), sqlulRecRow(rows.at(0)) + rows.at(0)->length - 4);
        // Passed in and out: the put reads the row's size from it and lowers it when the value
        // shrinks. The vector keeps its size, so the comparisons take the first `length` bytes.
        uint32_t length = uint32_t(row.size());
        sqlz_value v{c.type, c.length, 0, 0, seven};
        ASSERT_EQ(sqluIdentityPutValue(t.tcb(), 0, row.data(), &length, &v), 0);
        EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + length), t.row(seven, 77));
        // The default: one attribute byte, marked offset, later offsets and
        // the length reduced by width - 1: again the engine's own row.
        v.data = zero;
        ASSERT_EQ(sqluIdentityPutValue(t.tcb(), 0, row.data(), &length, &v), 0);
        const std::vector<uint8_t> engine = t.row(zero, 77);
        // One attribute byte replaces the stored value: SMALLINT loses 1 byte, DECIMAL(5,0) 2,
        // INTEGER 3 and BIGINT 7.
        EXPECT_EQ(length, uint32_t(row.size()) - uint32_t(c.width - 1));
        EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + length), engine);
        EXPECT_EQ(t.identity(row.data(), length), 0);
    }
}

TEST(IdentityMgrRows, AHostileRowIsAnInternalErrorAndStaysUntouched) {
    RowTable t(SQLV_TYPE_INTEGER, 4, true);
    RowTable plain(SQLV_TYPE_INTEGER, 4, false);
    uint8_t zero[16] = {};
    // Zero is the default, so on the compressed table the put would have to move later bytes and
    // lower offsets, the path where a bad offset would do harm.
    sqlz_value v{SQLV_TYPE_INTEGER, 4, 0, 0, zero};
    struct Case {
        const char* what;
        const RowTable& table;
        // Works on the raw row: the column count is at byte 2 and the two-byte offset entries
        // start at byte 4, identity first, then the second column, then the row's end. The high
        // bit of an entry marks an attribute.
        std::function<void(std::vector<uint8_t>&)> spoil;
        bool shorten;
    };
    const Case cases[] = {
        {"an offset past the row", t, [](std::vector<uint8_t>& r) { r[4 + 2] = 0xF0; }, false},
        {"the end offset past the row", t, [](std::vector<uint8_t>& r) { r[4 + 4] = 0xF0; r[4 + 5] = 0x00; }, false},
        {"a column count other than the table's", t, [](std::vector<uint8_t>& r) { r[2] = 9; }, false},
        {"the identity entry an attribute", t, [](std::vector<uint8_t>& r) { r[4 + 1] |= 0x80; }, false},
        {"a standard row cut before the slot", plain, [](std::vector<uint8_t>&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t one[16] = {1};
        std::vector<uint8_t> row = c.table.row(one, 5);
        c.spoil(row);
        if (c.shorten) row.resize(5);
        // Copied after the spoiling, so the comparison shows that the checks come before the first
        // write, not that the row is still well formed.
        const std::vector<uint8_t> before = row;
        uint32_t length = uint32_t(row.size());
        EXPECT_EQ(sqluIdentityPutValue(c.table.tcb(), 0, row.data(), &length, &v), SQLD_INTERNAL_ERROR);
        EXPECT_EQ(row, before);
        EXPECT_EQ(length, before.size());
    }
    // A type without a system default: the internal error, never a panic.
    RowTable text(SQLV_TYPE_DOUBLE, 8, true);
    uint8_t d[16] = {};
    std::vector<uint8_t> row = text.row(d, 1);
    uint32_t length = uint32_t(row.size());
    sqlz_value dv{SQLV_TYPE_DOUBLE, 8, 0, 0, d};
    // The value is all zeros and the row is intact, so the type alone causes the error.
    EXPECT_EQ(sqluIdentityPutValue(text.tcb(), 0, row.data(), &length, &dv), SQLD_INTERNAL_ERROR);
}

}  // namespace
