// A cursor of a real table through the whole cursor path of a partitioned
// load in one process: the coordinator's cursor reader fills tagged blocks
// from the cursor, the partitioning side's row reader cuts them into rows
// with their key values, the LOB writer turns the locators into LOB files,
// and the locator list, served as the mini task would, frees every
// locator of the cursor's agent.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "buffertagcheck.h"
#include "catalogdb.h"
#include "kvtsql.h"
#include "sqlr.h"
#include "sqluCatalog.h"
#include "sqluCrossSection.h"
#include "sqluint.h"
#include "sqlulxldrow.h"
#include "sqlulxmpp.h"
#include "sqlusPartCache.h"
#include "xldrequest.h"

namespace {

using cattest::Pool;
using namespace sqlulxrow;

// Runs both ends of the cursor path on one agent, with in-memory media in place of the network.
// The bytes the coordinator sends become the input of the row reader, whose rows are copied and
// handed to the LOB writer. The writer notes the locators it has used in a list that has a medium
// of its own, so the list's bytes can be checked apart from the rows. The files are read back
// after the writer has ended, and the locators are freed before the cursor closes.
std::string fileBytes(const std::filesystem::path& p, uint64_t offset, uint32_t length) {
    std::ifstream in(p, std::ios::binary);
    std::string all{std::istreambuf_iterator<char>(in), {}};
    // A range past the end gives a text that equals none of the expected values, so a short file
    // fails the comparison instead of making substr throw.
    return offset + length <= all.size() ? all.substr(size_t(offset), length) : "<past the file>";
}

class CursorMppCursor : public cattest::CatalogDatabase {
protected:
    // Runs the statements in one session and commits them together. A failed statement is only
    // noted, so the commit and the close still take place.
    void sql(const std::vector<std::string>& statements) {
        harness_->run([&](sqle_agent_privatecb* agent) {
            KVT_SQL_SESSION* session = nullptr;
            ASSERT_EQ(kvtSqlSessionOpen(harness_->database().catalog, agent, "KVTOWNER", &session), 0);
            sqlca ca{};
            for (const std::string& s : statements) EXPECT_EQ(kvtSqlExecute(session, s.c_str(), &ca), 0) << s;
            EXPECT_EQ(kvtSqlCommit(session, &ca), 0);
            EXPECT_EQ(kvtSqlSessionClose(session), 0);
        });
    }
};

TEST_F(CursorMppCursor, RowsReachThePartitioningSideAndTheirLobsTheLobFiles) {
    ddl("CREATE TABLE CSRC (K INTEGER NOT NULL, T VARCHAR(20), DOC CLOB(1M))");
    ddl("CREATE TABLE CDST (K INTEGER NOT NULL, T VARCHAR(20), DOC CLOB(1M))");
    // Indexed by K - 1. The first and last values are long enough to travel by locator, the third
    // stays inline, and the empty text only holds the place of row 2, whose DOC is NULL.
    const std::vector<std::string> docs = {std::string(40000, 'a'), "", "small", std::string(70000, 'b')};
    sql({"INSERT INTO CSRC VALUES (1, 'one', '" + docs[0] + "')", "INSERT INTO CSRC VALUES (2, NULL, NULL)",
         "INSERT INTO CSRC VALUES (3, 'three', 'small')", "INSERT INTO CSRC VALUES (4, 'four', '" + docs[3] + "')"});
    zqtest::ScratchFolder folder{"cursormpp"};
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        LdReqDesc* d = cattest::CatalogDatabase::descriptor(p, "CDST");
        // The ORDER BY fixes the row order, which the key values and the file offsets below depend
        // on.
        xldtest::addCursorParms(p, d, "SELECT * FROM CSRC ORDER BY K");
        sqluCatalogContext context{};
        sqlca constraint{}, ca{};
        ASSERT_EQ(sqluCatalog(agent, d, &context, nullptr, nullptr, d->tableInfo, &constraint, &ca), 0) << ca.sqlcode;
        const sqluCrossSection* x = d->cross;
        ASSERT_NE(x, nullptr);
        ASSERT_EQ(x->locatorColumns, 1);
        SQLU_CROSS_CB* cb = nullptr;
        ASSERT_EQ(sqlulxldAllocCB(d, p.pool, &cb), 0);
        cb->agent = agent;
        ASSERT_EQ(sqlulxldOpen(p.pool, d, cb), 0) << cb->fetchSqlca.sqlcode;

        // The coordinator: blocks of 64 bytes, so that rows span them.
        sqlulxldmppCursorReader coordinator;
        ASSERT_EQ(sqlulxldmppInit(&coordinator, cb, 64, 0, p.pool), 0);
        BufferTagMedia wire({});
        int rc = 0;
        // The guard ends the test if the end of data never comes. A block is sent only when the
        // fill returned 0, and the end mark follows separately.
        for (int guard = 0; guard < 1000 && rc == 0; ++guard) {
            uint32_t n = 0;
            rc = sqlulxldmppFill(&coordinator, &n);
            if (rc == 0) EXPECT_EQ(coordinator.slot(0)->sendTagged(&wire, false), 0);
        }
        ASSERT_EQ(rc, SQLU_XMPP_RC_END_OF_DATA);
        EXPECT_EQ(coordinator.slot(0)->sendEndMark(&wire), 0);
        EXPECT_EQ(kvtLocatorsHeld(agent), 2u);  // the two values above 32,703 bytes

        // The partitioning side, its one key slot on K.
        BufferTagMedia media({wire.sent});
        sqlulxldmppRowReader reader;
        // The reader and the writer share one shape, taken from the cursor's own column map, so
        // both cut the rows by the same layout.
        const sqlulxldmppRowShape shape{x->columnCount, x->fixedLengths, x->locatorColumns, uint32_t(x->rowLength)};
        ASSERT_EQ(sqlulxldmppAlloc(&reader, shape, 1, 64, 1, 0, nullptr, p.pool), 0);
        std::vector<sqlusPartCacheEntry> keys(1);
        // Positions count from 1 here, so this names K, the first column; the length of 4 and the
        // values checked below bear it out.
        keys[0].position = 1;
        // The side that stores the output: LOB files of node 0.
        BufferTagMedia listMedium({});
        sqlulxldLobList* list = nullptr;
        ASSERT_EQ(sqlulxldLobInitOn(p.pool, &listMedium, &list), 0);
        sqlulxldmppLobWriter* writer = nullptr;
        const std::string base = (folder.path() / "cdst").string();
        ASSERT_EQ(sqlulxldmppLobFile(&writer, SQLU_XMPP_LOB_CONVERT, shape, 0, base.c_str(), 0, agent, list, p.pool), 0);
        std::vector<std::string> rows;
        std::vector<int32_t> keyValues;
        for (int guard = 0; guard < 100; ++guard) {
            const uint8_t* row = nullptr;
            uint32_t n = 0;
            const int next = sqlulxldmppNextRow(&reader, &media, keys.data(), &row, &n);
            if (next == SQLUS_RR_END_OF_DATA) break;
            ASSERT_EQ(next, 0);
            ASSERT_EQ(keys[0].fieldLength, 4);
            int32_t k = 0;
            // Copied out because the field address points into row bytes, which need not be
            // aligned for an integer.
            memcpy(&k, keys[0].fieldAddress, 4);
            keyValues.push_back(k);
            // The reader hands the row out as const, while the writer replaces the locator column
            // in place, so it works on a copy. That copy is also what the checks below read.
            std::string copy(reinterpret_cast<const char*>(row), n);
            bool last = false;
            ASSERT_EQ(sqlulxldmppWriteLobs(writer, reinterpret_cast<uint8_t*>(copy.data()), n, &last), 0);
            rows.push_back(copy);
        }
        EXPECT_EQ(keyValues, (std::vector<int32_t>{1, 2, 3, 4}));
        ASSERT_EQ(rows.size(), 4u);
        ASSERT_EQ(sqlulxldmppLobFileTerm(&writer), 0);
        // Rows 1 and 4 name their values in file 000, one behind the other.
        const std::filesystem::path file = folder.path() / "cdst.lob000.000";
        // Row 1's value starts at 0 and row 4's at 40000, right behind it; the rows between add
        // nothing to the file.
        uint64_t expectedOffset = 0;
        for (size_t r : {size_t(0), size_t(3)}) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(rows[r].data());
            EXPECT_EQ(get16(bytes), SQLU_XROW_FORMATTED) << r;
            // K (2 + 4), T (2 + 4 + length), then DOC.
            const size_t at = 6 + 6 + 6 + get32(bytes + 6 + 6 + 2);
            // The locator column now holds a 2-byte indicator, the 8-byte file offset, the 4-byte
            // value length and a further 4-byte word.
            ASSERT_EQ(get16(bytes + at), SQLU_XCOL_LOBFILE) << r;
            EXPECT_EQ(get64(bytes + at + 2), expectedOffset);
            EXPECT_EQ(get32(bytes + at + 10), uint32_t(docs[r].size()));
            EXPECT_EQ(get32(bytes + at + 14), 0u);
            EXPECT_EQ(fileBytes(file, expectedOffset, uint32_t(docs[r].size())), docs[r]) << r;
            expectedOffset += docs[r].size();
        }
        // The mini task's part: each listed locator freed on the cursor's agent.
        ASSERT_EQ(sqlulxldLobSendList(list), 0);
        // An 8-byte record header and two locators of 4 bytes each, one for each long value.
        ASSERT_EQ(listMedium.sent.size(), 16u);
        EXPECT_EQ(get32(reinterpret_cast<const uint8_t*>(listMedium.sent.data())), uint32_t(SQLU_XMPP_LIST_KIND));
        for (size_t at = 8; at < listMedium.sent.size(); at += 4)
            EXPECT_EQ(sqlrh_free_handle(agent, get32(reinterpret_cast<const uint8_t*>(listMedium.sent.data()) + at), 0,
                                        nullptr, 0),
                      0);
        // Checked before the cursor closes, so the fall from 2 to 0 comes from the listed locators
        // and not from the close.
        EXPECT_EQ(kvtLocatorsHeld(agent), 0u);
        EXPECT_EQ(sqlulxldLobTerm(&list), 0);
        EXPECT_EQ(sqlulxldmppFree(&reader), 0);
        // The coordinator was made on the control block, and that on the request, so they are
        // given up in this order.
        EXPECT_EQ(sqlulxldmppTerm(&coordinator), 0);
        EXPECT_EQ(sqlulxldClose(d, cb), 0);
        EXPECT_EQ(sqlulxldTerm(cb), 0);
        xldtest::releaseRequest(p, d);
    });
}

}  // namespace
