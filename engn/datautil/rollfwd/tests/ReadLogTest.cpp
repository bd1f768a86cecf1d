// The log reads of applications over a harness database: the records
// between two LSNs with the reply record's LSNs and counts, a buffer too
// small for one record (-2650, its tokens rewritten), the requester's form.
#include <gtest/gtest.h>

#include "kvtSqldaBuilder.h"
#include "rfwdfixture.h"
#include "sqlparch.h"

namespace {

using namespace rfwdtest;

uint64_t value(const uint8_t* lsn) {
    uint64_t v = 0;
    for (int i = 0; i < 6; ++i) v = v << 8 | lsn[i];
    return v;
}

class ReadLog : public Database {
protected:
    void SetUp() override {
        Database::SetUp();
        recoverable(true, 4);
        // Three archive records of 46 bytes each.
        for (int i = 0; i < 3; ++i) {
            Request r(10);
            harness_->run([&](sqle_agent_privatecb*) { (void)sqlpkvtarchivelog_route_in(r.block()); });
            ASSERT_EQ(r.ca.sqlcode, 0);
        }
    }
    struct Read {
        sqlca ca{};
        std::vector<uint8_t> buffer, reply;
    };
    Read read(uint32_t action, const uint8_t* start, const uint8_t* end, uint32_t size) {
        Request r(9);
        r.i32(3, int32_t(action));
        if (start) r.bytes(4, start, 6);
        if (end) r.bytes(5, end, 6);
        r.room(6, size);
        r.i32(7, int32_t(size));
        r.room(8, 32);
        harness_->run([&](sqle_agent_privatecb*) { EXPECT_EQ(sqlpReadLogTriplet(r.block()), 0u); });
        return {r.ca, r.data[6], r.data[8]};
    }
};

TEST_F(ReadLog, TheRecordsBetweenTwoLsnsComeWithTheReplysLsnsAndCounts) {
    const Read query = read(SQLP_RLOG_QUERY, nullptr, nullptr, 16);
    ASSERT_EQ(query.ca.sqlcode, 0);
    const uint8_t* initial = query.reply.data();
    Read all = read(SQLP_RLOG_READ, initial, nullptr, 1 << 16);
    ASSERT_EQ(all.ca.sqlcode, 0);
    const uint8_t* r = all.reply.data();
    uint32_t records = 0, bytes = 0;
    std::memcpy(&records, r + 24, 4);
    std::memcpy(&bytes, r + 28, 4);
    EXPECT_GE(records, 3u);
    EXPECT_EQ(value(r + 12) + 1, value(r + 18)) << "the third LSN twice, once less one";
    EXPECT_GT(value(r + 18), value(r + 6));
    // The records back to back: each header's length leads to the next.
    uint32_t walked = 0, seen = 0;
    while (walked < bytes) {
        uint32_t length = 0;
        std::memcpy(&length, all.buffer.data() + walked, 4);
        ASSERT_GE(length, 20u);
        walked += length;
        ++seen;
    }
    EXPECT_EQ(walked, bytes);
    EXPECT_EQ(seen, records);
    // From the next read's LSN on there is nothing more.
    Read rest = read(SQLP_RLOG_READ, r + 18, nullptr, 1 << 16);
    EXPECT_EQ(rest.ca.sqlcode, 0);
    uint32_t more = 1;
    std::memcpy(&more, rest.reply.data() + 24, 4);
    EXPECT_EQ(more, 0u);
    // A range that ends just past the first record holds that one alone.
    uint64_t past = value(r + 6) + 1;
    uint8_t end[6];
    for (int i = 5; i >= 0; --i, past >>= 8) end[i] = uint8_t(past & 0xFF);
    Read part = read(SQLP_RLOG_READ, initial, end, 1 << 16);
    uint32_t fewer = 0;
    std::memcpy(&fewer, part.reply.data() + 24, 4);
    EXPECT_EQ(fewer, 1u);
}

TEST_F(ReadLog, ABufferTooSmallForOneRecordHasItsTokensRewritten) {
    const Read query = read(SQLP_RLOG_QUERY, nullptr, nullptr, 16);
    const Read small = read(SQLP_RLOG_READ, query.reply.data(), nullptr, 10);
    EXPECT_EQ(small.ca.sqlcode, SQLP_RLOG_SQL_ERROR);
    EXPECT_EQ(small.ca.sqlerrml, 5);
    EXPECT_EQ(uint8_t(small.ca.sqlerrmc[4]), 0xFF);
}

TEST_F(ReadLog, TheRequestersFormReadsAsTheBlockDoes) {
    zqtest::kvtSqldaBuilder in(6), out(7);
    in.word(0, SQLP_RLOG_READ).null(1).null(2).null(3).word(4, 1 << 16).word(5, 1);
    out.bytes(3, std::vector<uint8_t>(8192)).bytes(6, std::vector<uint8_t>(sizeof(SQLP_RLOG_INFO)));
    sqlca ca{};
    harness_->run([&](sqle_agent_privatecb* agent) { (void)sqlpReadLogDRDA(in.area(), out.area(), agent, &ca); });
    SQLP_RLOG_INFO info{};
    std::memcpy(&info, out.data(6).data(), sizeof info);
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_GE(info.recordCount, 3u);
    EXPECT_LE(info.byteCount, 8192u) << "never more than the output variable holds";
}

}  // namespace
