// A cursor feeding the partitioning sub-agent: the coordinator's reader
// fills blocks from a real table's cursor, the sub-agent's loop reads them
// with the cursor's row reader and places every row on one of three
// output partitions; each row must sit on the partition that the test's
// own CRC-32 of the documented key bytes and the map name, whole.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "catalogdb.h"
#include "kvtsql.h"
#include "partsatestsupport.h"
#include "sqluCatalog.h"
#include "sqluCrossSection.h"
#include "sqlulxldrow.h"
#include "sqlulxmpp.h"
#include "xldrequest.h"

namespace {

using cattest::Pool;
using namespace sqlulxrow;

// Rows are inserted and committed in one agent run, and a second run opens the cursor over them.
// That run first drains the whole cursor into an in-memory medium, end mark included, and only
// then replays the recorded bytes to the partitioning loop, so no second thread is needed. Agent,
// pool and table description are shared by both halves. The loop's output is finally parsed back
// row by row and compared with the inserted keys.
class CursorMppPartitioning : public cattest::CatalogDatabase {};

TEST_F(CursorMppPartitioning, EveryRowLandsOnThePartitionItsKeyNames) {
    ddl("CREATE TABLE PSRC (K INTEGER NOT NULL, T VARCHAR(20) NOT NULL, DOC CLOB(1M))");
    ddl("CREATE TABLE PDST (K INTEGER NOT NULL, T VARCHAR(20) NOT NULL, DOC CLOB(1M))");
    std::map<int32_t, std::string> source;  // K -> T
    std::vector<std::string> inserts;
    for (int i = 0; i < 400; ++i) {
        // Keys run from -100000 (i = 0) to 3059681 (i = 399) without a repeat, so the map keeps
        // 400 entries and its size serves as the expected row count below.
        const int32_t k = i * 7919 - 100000;
        // Every fifth text ends in two blanks, such as "k5  " for i = 5. The final comparison with
        // this map therefore also demands that partitioning leaves trailing blanks in the row.
        source[k] = "k" + std::to_string(i % 97) + (i % 5 == 0 ? "  " : "");
        // Eight rows (i = 0, 50, ..., 350) carry a 40,000-byte document and the others a few
        // characters, so large and small values mix in one stream.
        const std::string doc = i % 50 == 0 ? std::string(40000, char('a' + i % 26)) : "d" + std::to_string(i);
        inserts.push_back("INSERT INTO PSRC VALUES (" + std::to_string(k) + ", '" + source[k] + "', '" + doc + "')");
    }
    harness_->run([&](sqle_agent_privatecb* agent) {
        KVT_SQL_SESSION* session = nullptr;
        ASSERT_EQ(kvtSqlSessionOpen(harness_->database().catalog, agent, "KVTOWNER", &session), 0);
        sqlca ca{};
        for (const std::string& s : inserts) ASSERT_EQ(kvtSqlExecute(session, s.c_str(), &ca), 0) << s;
        ASSERT_EQ(kvtSqlCommit(session, &ca), 0);
        ASSERT_EQ(kvtSqlSessionClose(session), 0);
    });
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        LdReqDesc* d = cattest::CatalogDatabase::descriptor(p, "PDST");
        xldtest::addCursorParms(p, d, "SELECT * FROM PSRC");
        sqluCatalogContext context{};
        sqlca constraint{}, ca{};
        // This call is given d->tableInfo, which the row reader's allocation further down relies
        // on to describe the columns.
        ASSERT_EQ(sqluCatalog(agent, d, &context, nullptr, nullptr, d->tableInfo, &constraint, &ca), 0) << ca.sqlcode;
        SQLU_CROSS_CB* cb = nullptr;
        ASSERT_EQ(sqlulxldAllocCB(d, p.pool, &cb), 0);
        cb->agent = agent;
        ASSERT_EQ(sqlulxldOpen(p.pool, d, cb), 0) << cb->fetchSqlca.sqlcode;
        sqlulxldmppCursorReader coordinator;
        ASSERT_EQ(sqlulxldmppInit(&coordinator, cb, 4096, 0, p.pool), 0);
        BufferTagMedia wire({});
        // Each filled slot is sent before the next fill, because slot 0 is used for every round.
        // End of data is the normal way out; the guard only bounds the number of rounds.
        for (int rc = 0, guard = 0; rc == 0 && guard < 10000; ++guard) {
            uint32_t n = 0;
            rc = sqlulxldmppFill(&coordinator, &n);
            if (rc == 0) ASSERT_EQ(coordinator.slot(0)->sendTagged(&wire, false), 0);
            else ASSERT_EQ(rc, SQLU_XMPP_RC_END_OF_DATA);
        }
        ASSERT_EQ(coordinator.slot(0)->sendEndMark(&wire), 0);

        // The partitioning sub-agent keyed on (K, T) over three partitions.
        partsatest::SlotMedia out(3);
        // Everything sent above is handed over as one recorded stream, so the feed has to be
        // complete, end mark included, before this point.
        BufferTagMedia in({wire.sent});
        std::vector<sqlusPartCacheEntry> keys(2);
        parthashtest::pointAt(keys[0], 1, 4, 0, nullptr);
        parthashtest::pointAt(keys[1], 257, 20, 0, nullptr);
        for (int k = 0; k < 2; ++k) {
            // Positions count from 1 and column numbers from 0: K has position 1 and column 0, T
            // position 2 and column 1.
            keys[size_t(k)].position = k + 1;
            keys[size_t(k)].columnNumber = k;
            keys[size_t(k)].flags = SQLUS_PCF_SET;
        }
        sqlulxldmppRowReader reader;
        ASSERT_EQ(sqlulxldmppAllocForKeys(&reader, keys.data(), 2, d->tableInfo, 1, 4096, agent, p.pool), 0);
        int16_t map[SQLUS_BUCKETS];
        for (uint32_t b = 0; b < SQLUS_BUCKETS; ++b) map[b] = partsatest::testMap(b);
        uint8_t work[4096], keyBuffer[256];
        zqtest::ScratchFolder dir{"cursorpart"};
        // The sub-agent is wired by hand with pointers to locals of this block. Its key context
        // must name the same reader as the sub-agent itself, since the keys are taken from the row
        // that this reader has just delivered.
        sqlusPartSA sa;
        sa.reader = &reader;
        sa.input = &in;
        sa.keys = keys.data();
        sa.keyCount = 2;
        sa.keyContext.agent = agent;
        sa.keyContext.work = work;
        sa.keyContext.workRoom = sizeof work;
        sa.keyContext.reader = &reader;
        sa.map = map;
        sa.mapBytes = sizeof map;
        sa.keyBuffer = keyBuffer;
        sa.keyBufferBytes = sizeof keyBuffer;
        sqluNodeArray outputs;
        ASSERT_EQ(outputs.init(p.pool), 0);
        for (uint16_t n = 0; n < 3; ++n) {
            ASSERT_EQ(outputs.append(n), 0);
            // The flag is added to the state that append left behind, marking the node as one that
            // receives rows.
            outputs.states[n] |= SQLUS_OUTPUT_RECEIVES;
        }
        sa.outputs = &outputs;
        FormattedDataBuffer streams;
        ASSERT_EQ(streams.alloc(3, 32768, p.pool), 0);
        sa.streams = &streams;
        sa.outputMedia = &out;
        const std::string name = dir.file("msg.part");
        ASSERT_EQ(sqloopenp(name.c_str(), SQLO_OPEN_CREATE | SQLO_OPEN_WRITE, 0600, &sa.msgFile.handle), 0);
        sa.msgFile.open = 1;
        snprintf(sa.msgFile.name, sizeof sa.msgFile.name, "%s", name.c_str());

        EXPECT_EQ(sa.partitionLoop(), SQLUS_RR_END_OF_DATA);
        EXPECT_EQ(sa.recordsRead, source.size());
        EXPECT_EQ(sa.partitioned, source.size());
        EXPECT_EQ(sa.rejected, 0u);
        // Every partition's rows parse back; each is on its key's partition.
        std::map<int32_t, std::string> seen;
        for (size_t n = 0; n < 3; ++n) {
            bool ended = false;
            const std::string rows = out.records(n, &ended);
            EXPECT_TRUE(ended);
            int placed = 0;
            // The offsets follow the row layout: 6 header bytes, K as 2 + 4 bytes, then T as 2
            // bytes, a 4-byte length and its text. K's value thus starts at 8, T's length at 14
            // and its text at 18, so 18 is the least length even with an empty T. That lower bound
            // also keeps the walk moving forward.
            for (size_t at = 0; at + SQLU_XROW_HEADER <= rows.size(); ++placed) {
                const auto* row = reinterpret_cast<const uint8_t*>(rows.data()) + at;
                const uint32_t length = get32(row + 2);
                ASSERT_GE(length, 18u);
                ASSERT_LE(at + length, rows.size());
                int32_t k = 0;
                memcpy(&k, row + 6 + 2, 4);
                const std::string t(reinterpret_cast<const char*>(row) + 6 + 6 + 6, get32(row + 6 + 6 + 2));
                EXPECT_EQ(size_t(partsatest::testMap(partsatest::bucketOf(k, t))), n) << k << " " << t;
                seen[k] = t;
                at += length;
            }
            // An empty partition would pass the placement check without testing anything, so each
            // must hold at least one row.
            EXPECT_GT(placed, 0);
        }
        EXPECT_EQ(seen, source);
        // Teardown goes from user to used: the sub-agent finishes before its reader, streams and
        // outputs go, and the coordinator's reader ends before the cursor is closed and its
        // control block released.
        EXPECT_EQ(sa.finish(), 0);
        EXPECT_EQ(reader.term(), 0);
        EXPECT_EQ(streams.cleanup(), 0);
        EXPECT_EQ(outputs.term(), 0);
        EXPECT_EQ(sqlulxldmppTerm(&coordinator), 0);
        EXPECT_EQ(sqlulxldClose(d, cb), 0);
        EXPECT_EQ(sqlulxldTerm(cb), 0);
        xldtest::releaseRequest(p, d);
    });
}

}  // namespace
