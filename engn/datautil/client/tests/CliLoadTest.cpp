// The CLI load's transfer (`ctest -R CliLoad`): the application's rows
// packed into push-mode segments of the transfer buffer, each full buffer
// handed to the load entry point (here the test's, which keeps the chunk
// and answers 3534), the application's end of the load and the agent's UC
// block put back. Each chunk is read back segment by segment: the rows of
// all segments, joined, are byte for byte the transfer rows that
// sqlulxldFormatRow writes for the same values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sqlulclicb.h"
#include "sqlulremcb.h"
#include "sqlulxldrow.h"
#include "xldtable.h"

namespace {

using xldtest::Table;
using xldtest::Values;

struct Segment {
    uint16_t word;  // the 2-byte word before it (file flags 1 at the first chunk's start)
    uint32_t flags;
    std::string rows;
};
struct Chunk {
    uint16_t flags = 0;
    std::vector<Segment> segments;
    bool endOfFile = false;
    uint32_t used = 0;
};

uint16_t get16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
uint32_t get32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A chunk as the reader takes it: chunk flags, then {word, length, flag
// word, rows} until the bytes end or the end-of-file flags 8.
Chunk decode(const uint8_t* b, uint32_t n) {
    Chunk c;
    c.used = n;
    c.flags = get16(b);
    uint32_t at = 2;
    while (at + 2 <= n) {
        const uint16_t word = get16(b + at);
        if (at + 2 == n) {
            c.endOfFile = word == sqlulcli::kEndOfFile;
            break;
        }
        EXPECT_LE(at + 10, n);
        const uint32_t length = get32(b + at + 2);
        EXPECT_GE(length, 4u);
        EXPECT_LE(length, sqlulcli::kSegmentCapacity);
        c.segments.push_back({word, get32(b + at + 6), std::string(reinterpret_cast<const char*>(b + at + 10), length - 4)});
        at += 6 + length;
    }
    return c;
}

class CliLoad : public testing::Test {
protected:
    CliLoad() : t({{SQLV_TYPE_INTEGER, 4}, {SQLV_TYPE_VARCHAR, 32000}, {SQLV_TYPE_VARCHAR, 32000}}, '6') {
        staging.resize(size_t(t.cb.rowLength));
        t.cb.stagingRow = staging.data();
        api.crossLoad = &t.cb;
        for (int i = 0; i < SQLE_UC_FUNCTION_COUNT; ++i)
            agent.ucFunctions.entry[i] = reinterpret_cast<void (*)(void)>(uintptr_t(0x1000 + i));
        original = agent.ucFunctions;
        block.resize(sizeof(SQLU_REMLD_CB) + 8);
        cb = reinterpret_cast<SQLU_REMLD_CB*>(block.data());
        cb->request = t.d;
        EXPECT_EQ(sqluCliInit(t.p.pool, &api, &agent, t.d, cb), 0);
        current = this;
        state()->entry = &entry;
    }
    ~CliLoad() override {
        (void)sqluCliTerm(cb);
        current = nullptr;
    }
    SQLU_CLI_STATE* state() { return static_cast<SQLU_CLI_STATE*>(cb->cliState); }

    // The load entry point: keeps the chunk, answers as told.
    static uint32_t entry(sqle_kvtra* request, sqlca* ca) {
        EXPECT_EQ(request, nullptr);
        current->chunks.push_back(decode(current->cb->received, current->cb->remaining));
        if (ca) ca->sqlcode = current->answer;
        return 0;
    }

    Values row(int32_t key, size_t a, size_t b = 0) {
        Values v;
        v.integer(key);
        v.add(SQLV_TYPE_VARCHAR, std::string(a, char('a' + key % 26)));
        v.add(SQLV_TYPE_VARCHAR, std::string(b, char('A' + key % 26)));
        return v;
    }
    std::string formatted(const Values& v) {
        std::vector<uint8_t> r(size_t(t.cb.rowLength));
        int32_t length = 0;
        EXPECT_EQ(sqlulxldFormatRow(&t.cb, v.data(), r.data(), &length), 0);
        return std::string(reinterpret_cast<const char*>(r.data()), size_t(length));
    }
    int add(const Values& v) {
        sqlca ca{};
        return sqluCliAddRecToBuffer(cb, nullptr, v.data(), &ca);
    }
    // The last chunk, as the application's final call lays it out.
    void end() {
        sqlca ca{};
        ASSERT_EQ(sqluCliEndRows(cb, &ca), 0);
        chunks.push_back(decode(cb->received, cb->remaining));
    }
    std::vector<Segment> segments() const {
        std::vector<Segment> all;
        for (const Chunk& c : chunks) all.insert(all.end(), c.segments.begin(), c.segments.end());
        return all;
    }
    std::string joined() const {
        std::string out;
        for (const Segment& s : segments()) out += s.rows;
        return out;
    }

    static inline CliLoad* current = nullptr;
    Table t;
    std::vector<uint8_t> staging, block;
    sqlu_loadapi_load_cb api{};
    sqle_agent_privatecb agent{};
    SQLE_UC_FUNCTIONS original{};
    SQLU_REMLD_CB* cb = nullptr;
    std::vector<Chunk> chunks;
    int32_t answer = SQLU_SQLCODE_CONTINUE;
};

// 100,000 rows of every length up to two segments: the segments hold
// exactly the rows, in order; every chunk but the last was handed over
// when a finished segment left fewer than 32778 bytes; only the last has
// chunk flags 3 and the end of the file behind its last segment.
TEST_F(CliLoad, AHundredThousandRowsArriveInSegmentsAsTheirTransferRows) {
    std::string expected;
    for (int32_t i = 0; i < 100000; ++i) {
        const size_t a = i % 997 == 0 ? 31000 : size_t(i % 300), b = i % 4999 == 0 ? 20000 : size_t(i % 7);
        const Values v = row(i, a, b);
        ASSERT_EQ(add(v), 0) << i;
        expected += formatted(v);
    }
    end();
    ASSERT_GT(chunks.size(), 10u);
    EXPECT_TRUE(joined() == expected) << joined().size() << " bytes, expected " << expected.size();
    for (size_t k = 0; k < chunks.size(); ++k) {
        const Chunk& c = chunks[k];
        const bool last = k + 1 == chunks.size();
        EXPECT_EQ(c.flags, last ? sqlulcli::kChunkLast : sqlulcli::kChunkRows) << k;
        EXPECT_EQ(c.endOfFile, last) << k;
        ASSERT_FALSE(c.segments.empty());
        // The chunks are one stream: only the first opens the file.
        EXPECT_EQ(c.segments[0].word, k == 0 ? sqlulcli::kFileOpened : sqlulcli::kMoreOfFile) << k;
        if (!last) EXPECT_GT(c.used + sqlulcli::kSegmentCapacity + sqlulcli::kSegmentOpen, sqlulcli::kTransferSize) << k;
        for (size_t s = 1; s < c.segments.size(); ++s) EXPECT_EQ(c.segments[s].word, 0) << k << "/" << s;
        EXPECT_NE(c.segments.back().flags, 0u) << k;
    }
}

// A row that fits exactly into the rest of a segment stays in it; the
// next row is deferred whole to the next segment, which ends on a row.
TEST_F(CliLoad, ARowThatFitsExactlyStaysAndTheNextIsDeferredWhole) {
    // 4 + 31 rows of 24 + 1000 bytes leave 1020: a row of 24 + 996 bytes.
    for (int32_t i = 0; i < 31; ++i) ASSERT_EQ(add(row(i, 1000)), 0);
    ASSERT_EQ(add(row(31, 996)), 0);
    ASSERT_EQ(add(row(33, 1000)), 0);
    end();
    const auto s = segments();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].rows.size() + 4, sqlulcli::kSegmentCapacity);
    EXPECT_EQ(s[0].flags, sqlulcli::kEndsOnRow);
    EXPECT_EQ(s[1].rows, formatted(row(33, 1000)));
    EXPECT_EQ(s[1].flags, sqlulcli::kEndsOnRow);
}

// A row longer than a segment after rows in the segment: that segment is
// closed on its rows (bit 0); the row fills the next segment whole (bit
// 1) and its tail ends a segment of its own (bit 0); the next row opens
// another segment.
TEST_F(CliLoad, ARowLongerThanASegmentIsDeferredThenSplitAndItsTailStandsAlone) {
    ASSERT_EQ(add(row(1, 10)), 0);
    const Values big = row(2, 30000, 20000);
    ASSERT_EQ(add(big), 0);
    ASSERT_EQ(add(row(3, 10)), 0);
    end();
    const auto s = segments();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].rows, formatted(row(1, 10)));
    EXPECT_EQ(s[0].flags, sqlulcli::kEndsOnRow);
    EXPECT_EQ(s[1].rows.size() + 4, sqlulcli::kSegmentCapacity);
    EXPECT_EQ(s[1].flags, sqlulcli::kEndsInRow);
    EXPECT_EQ(s[1].rows + s[2].rows, formatted(big));
    EXPECT_EQ(s[2].flags, sqlulcli::kEndsOnRow);
    EXPECT_EQ(s[3].rows, formatted(row(3, 10)));
}

// A row without values (the application could not give it) is the 6-byte
// rejected-row marker {2, 0}.
TEST_F(CliLoad, NullValuesGiveTheRejectedRowMarker) {
    sqlca ca{};
    ASSERT_EQ(sqluCliAddRecToBuffer(cb, nullptr, nullptr, &ca), 0);
    ASSERT_EQ(add(row(5, 3)), 0);
    end();
    const std::string marker("\x02\x00\x00\x00\x00\x00", 6);
    EXPECT_EQ(joined(), marker + formatted(row(5, 3)));
}

// The entry point's answers: anything but 3534 ends the CLI side with
// -3012 and 0x82150001.
TEST_F(CliLoad, AnAnswerOtherThan3534EndsTheTransferWithMinus3012) {
    answer = -3005;
    sqlca ca{};
    int rc = 0;
    for (int32_t i = 0; i < 200 && rc == 0; ++i) {
        const Values v = row(i, 2000);
        rc = sqluCliAddRecToBuffer(cb, nullptr, v.data(), &ca);
    }
    EXPECT_EQ(rc, sqlulcli::kUnexpected);
    EXPECT_EQ(ca.sqlcode, -3012);
    EXPECT_EQ(chunks.size(), 1u);
}

// The application's end: its sqlca goes into the request, the chunk flags
// 8 to the entry point; at the end the agent's UC block is its own again,
// and while the load ran its array input and error entries were the load's.
TEST_F(CliLoad, TheApplicationsEndStopsTheLoadAndTheAgentsUcBlockIsPutBack) {
    EXPECT_EQ(agent.ucFunctions.entry[SQLE_UC_FUNCTION_ARRAY_INPUT],
              reinterpret_cast<void (*)(void)>(&sqlrr_array_input_load));
    EXPECT_EQ(agent.ucFunctions.entry[SQLE_UC_FUNCTION_ERROR], reinterpret_cast<void (*)(void)>(&sqleUCError));
    EXPECT_EQ(agent.arrayInputLoad, cb);
    ASSERT_EQ(add(row(1, 10)), 0);
    sqlca application{};
    application.sqlcode = -99;
    (void)sqluCliShutDownLoad(cb, &application);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].flags, sqlulcli::kChunkEnd);
    EXPECT_EQ(t.d->requestSqlca.sqlcode, -99);
    ASSERT_EQ(sqluCliTerm(cb), 0);
    EXPECT_EQ(std::memcmp(&agent.ucFunctions, &original, sizeof original), 0);
    EXPECT_EQ(agent.arrayInputLoad, nullptr);
}

// An array insert on the agent as the driver makes it: the rows reach the
// load in order through the redirected array-input entry and the engine's
// hook table; without a load on the agent the entry answers -901.
TEST_F(CliLoad, AnArrayInsertOnTheAgentReachesTheLoadRowByRow) {
    KVT_DATAUTIL_HOOKS hooks{};
    hooks.sqluCliAddRecToBuffer = reinterpret_cast<void*>(&sqluCliAddRecToBuffer);
    kvtDatautilRegister(&hooks);
    std::vector<Values> rows;
    rows.reserve(1000);  // the values point into their own set: never moved
    for (int32_t i = 0; i < 1000; ++i) rows.push_back(row(i, size_t(i % 50) * 40, 3));
    std::vector<const sqlz_value*> array;
    std::string expected;
    for (const Values& v : rows) {
        array.push_back(v.data());
        expected += formatted(v);
    }
    array.push_back(nullptr);
    expected += std::string("\x02\x00\x00\x00\x00\x00", 6);
    using ArrayInput = int (*)(sqle_agent_privatecb*, const sqlz_value* const*, uint32_t, sqlca*);
    auto input = reinterpret_cast<ArrayInput>(agent.ucFunctions.entry[SQLE_UC_FUNCTION_ARRAY_INPUT]);
    sqlca ca{};
    EXPECT_EQ(input(&agent, array.data(), uint32_t(array.size()), &ca), 0);
    end();
    EXPECT_TRUE(joined() == expected) << joined().size() << " bytes, expected " << expected.size();
    EXPECT_EQ(sqlrr_array_input_load_cleanup(&agent, int32_t(0x8012006D)), 0);
    EXPECT_EQ(input(&agent, array.data(), 1, &ca), -901);
    kvtDatautilRegister(nullptr);
}

}  // namespace
