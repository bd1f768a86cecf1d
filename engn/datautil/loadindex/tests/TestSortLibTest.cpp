// The test sort library through the load's sort interface: selected by
// DUVODAV, initialised with the key description, its order (the key
// description's parts, then the row id in the key data), its duplicate and
// end answers, its fault modes and its call log.
#include <gtest/gtest.h>

#include <fstream>

#include "DatautilTestSupport.h"
#include "loadindexrig.h"
#include "sortlibrig.h"

namespace {

using ixtest::KeyValues;
using ixtest::SortEnv;

// The fixture holds one set of load blocks wired to a two-index table and a private copy of the
// library. A test calls init, adds keys, completes the sort and only then fetches. Row ids travel
// both ways through the one key data buffer of the load's control block, so each add or fetch
// overwrites what the last one left there.
class TestSortLib : public ::testing::Test {
protected:
    TestSortLib() : blocks_(pipetest::LoadBlocks::Counts{}, false) {
        blocks_.openMessageFile();
        sqloinca(&ca_);
        db_.codepage = 819;
        agent_.database = &db_;
        blocks_.cacb.pAgentCB = &agent_;
        blocks_.cacb.tableTCB = &table_.tcb;
        // The set points into table_, which is already built here although it is declared after
        // blocks_: members are constructed before this body runs.
        blocks_.acb.sortIndexSet = table_.set;
        blocks_.acb.sortIndexPageSize = 4096;
        path_ = ixtest::copyLibrary(folder_, TEST_SORT_LIBRARY, "libkvttestsort.so");
        setenv("KVT_TESTSORT_LOG", folder_.file("calls.log").c_str(), 1);
    }
    // The sort is ended in the body, while the blocks, agent and table it refers to are still
    // alive. After a test that has ended its own sort this is a second call.
    ~TestSortLib() override {
        unsetenv("KVT_TESTSORT_LOG");
        (void)sqlulSortTerm(&blocks_.cacb, &ca_);
    }
    int init() {
        squeduessentials e{};
        e.agent = &agent_;
        e.ca = &ca_;
        return sqlulSortInit(&blocks_.cacb, &e, nullptr);
    }
    // Adds a key with the row id of page `page`, slot `slot` in the key data.
    int add(KeyValues kv, uint32_t page, uint8_t slot, int32_t index) {
        uint8_t* data = blocks_.acb.keyDataBuf;
        // The page goes in high byte first, so that comparing bytes also compares page numbers:
        // 0x000101 becomes 00 01 01 and sorts before 00 02 00. Only the low 24 bits are kept.
        data[0] = uint8_t(page >> 16);
        data[1] = uint8_t(page >> 8);
        data[2] = uint8_t(page);
        data[3] = slot;
        data[4] = 0;
        *sqluSortKeyDataLength(data) = 5;
        // kv is a copy of the caller's key, and get() points the headers at the copy's own bytes
        // just before the call.
        return blocks_.acb.sortFuncs.add(blocks_.acb.sortHandle, kv.get(), data, SQLU_SORT_KEYDATA_TYPE, 5, index);
    }
    // Every fetch of an index: (answer, page, slot).
    std::vector<std::tuple<int, uint32_t, int>> drain(int32_t index) {
        std::vector<std::tuple<int, uint32_t, int>> out;
        // The end answer is not recorded. Any answer other than 0 or a duplicate is recorded and
        // ends the loop, so a failing fetch cannot repeat forever.
        for (;;) {
            sqlz_value v[4]{};
            uint8_t* d = blocks_.acb.keyDataBuf;
            const int rc = blocks_.acb.sortFuncs.fetch(blocks_.acb.sortHandle, v, d, nullptr, index);
            if (rc == SQLU_SORT_END) break;
            out.emplace_back(rc, uint32_t(d[0]) << 16 | uint32_t(d[1]) << 8 | d[2], d[3]);
            if (rc != 0 && rc != SQLU_SORT_DUPLICATE) break;
        }
        return out;
    }

    datautiltest::DiagCapture diag_;
    zqtest::ScratchFolder folder_{"testsort"};
    pipetest::LoadBlocks blocks_;
    // Index 0 is unique on the integer, ascending; index 1 allows duplicates on the nullable text,
    // descending.
    ixtest::Table table_{{{SQLV_TYPE_INTEGER, 4, false}, {SQLV_TYPE_VARCHAR, 8, true}},
                         {{true, {{0}}}, {false, {{1, true}}}}};
    sqle_dbcb db_{};
    sqle_agent_privatecb agent_{};
    struct sqlca ca_ {};
    std::string path_;
};

TEST_F(TestSortLib, KeysComeBackInTheKeyDescriptionsOrderThenInRowOrder) {
    SortEnv env(path_.c_str());
    ASSERT_EQ(init(), 0);
    ASSERT_EQ(blocks_.acb.sortChoice, 1);
    // The two 9s arrive with the higher page first. They must come back as 0x101, then 0x200, and
    // the second one answers -1 because index 0 is unique.
    ASSERT_EQ(add(KeyValues().integer(9), 0x000200, 1, 0), 0);
    ASSERT_EQ(add(KeyValues().integer(4), 0x000100, 7, 0), 0);
    ASSERT_EQ(add(KeyValues().integer(9), 0x000101, 0, 0), 0);
    ASSERT_EQ(add(KeyValues().text("b"), 1, 1, 1), 0);
    ASSERT_EQ(add(KeyValues().null(SQLV_TYPE_VARCHAR, 8), 1, 2, 1), 0);
    ASSERT_EQ(add(KeyValues().text("a"), 1, 3, 1), 0);
    // Trailing blanks do not count, so this key equals "b" and the row id decides: slot 1 before
    // slot 4, ascending even in a descending index. Were blanks significant, this longer key would
    // come first.
    ASSERT_EQ(add(KeyValues().text("b  "), 1, 4, 1), 0);
    ASSERT_EQ(blocks_.acb.sortFuncs.complete(blocks_.acb.sortHandle), 0);
    using T = std::tuple<int, uint32_t, int>;
    EXPECT_EQ(drain(0), (std::vector<T>{{0, 0x100, 7}, {0, 0x101, 0}, {-1, 0x200, 1}}));
    // Descending: the null (above every value) first, then b, b and blanks, a.
    EXPECT_EQ(drain(1), (std::vector<T>{{0, 1, 2}, {0, 1, 1}, {0, 1, 4}, {0, 1, 3}}));
    EXPECT_EQ(sqlulSortTerm(&blocks_.cacb, &ca_), 0);
    EXPECT_EQ(blocks_.acb.sortHandle, nullptr);
    // Read after the sort has ended, because the last line looked for is the one termination
    // writes. The count of 7 is the three keys of index 0 plus the four of index 1.
    const std::string log = folder_.read("calls.log");
    for (const char* line : {"checklvl SQL08015\n", "init indexes=2 codepage=819 encode=0 dirs=1",
                             "index position=0 duplicates=0 parts=1\n", "index position=1 duplicates=1 parts=1\n",
                             "complete adds=7\n", "terminate adds=7\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
}

TEST_F(TestSortLib, AFailingStepAnswersItsCode) {
    struct Case {
        const char* faults;
        int initRc, addRc, completeRc, fetchRc;
    };
    // Each fault names a step, which call of it fails and the code to answer: fail:add:2:-7 lets
    // the first add pass and makes the second return -7.
    const std::vector<Case> cases = {
        {"fail:init:1:-5", -5, 0, 0, 0},
        {"fail:add:2:-7", 0, -7, 0, 0},
        {"fail:complete:1:-9", 0, 0, -9, 0},
        {"fail:fetch:1:-4", 0, 0, 0, -4},
    };
    for (const Case& c : cases) {
        SortEnv env(path_.c_str(), c.faults);
        // Both sqlcas are reset so that an error left by the previous case cannot satisfy or
        // disturb this one.
        sqloinca(&ca_);
        std::memset(&blocks_.cacb.sortSqlca, 0, sizeof blocks_.cacb.sortSqlca);
        ASSERT_EQ(init(), c.initRc) << c.faults;
        // With a failed init there is no sort to add to, so the remaining steps are skipped; the
        // step's own code is returned while the sqlca carries the general sort error.
        if (c.initRc) {
            EXPECT_EQ(ca_.sqlcode, SQLU_SQLCODE_SORT) << c.faults;
            continue;
        }
        ASSERT_EQ(add(KeyValues().integer(1), 1, 0, 0), 0) << c.faults;
        EXPECT_EQ(add(KeyValues().integer(2), 1, 1, 0), c.addRc) << c.faults;
        // A refused add does not spoil the sort: in the -7 case complete still answers 0 and the
        // fetch finds the first key.
        EXPECT_EQ(blocks_.acb.sortFuncs.complete(blocks_.acb.sortHandle), c.completeRc) << c.faults;
        if (!c.completeRc) {
            sqlz_value v[2]{};
            EXPECT_EQ(blocks_.acb.sortFuncs.fetch(blocks_.acb.sortHandle, v, blocks_.acb.keyDataBuf, nullptr, 0),
                      c.fetchRc)
                << c.faults;
        }
        EXPECT_EQ(sqlulSortTerm(&blocks_.cacb, &ca_), 0) << c.faults;
    }
}

}  // namespace
