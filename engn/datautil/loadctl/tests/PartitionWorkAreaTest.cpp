// The partition work area: its roles filled from a load's partition lists
// (a second set of the same load keeps the coordinator's work) or from the
// roles a running load published, lists it cannot hold refused, the partitions' load states from the callbacks, and
// the quiesce route-in's refusal of a request without its mode word.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "sqle.h"
#include "sqluint.h"

namespace {

class PartitionWorkArea : public ::testing::Test {
protected:
    // The area is kept in the thread's static data, which data_ provides before SetUp runs. It is
    // cleared here so that every test starts with no flags set.
    void SetUp() override {
        ASSERT_EQ(sqluGetCatalogWorkArea(&area_), 0);
        sqluClearCatalogWorkArea(area_);
    }
    void TearDown() override { sqluFreeCatalogWorkArea(); }
    // The lists point into the fixture's own arrays, so the result is valid for as long as the
    // test object. The load's own partition, 3, is in neither list, which lets the tests tell its
    // entries from the listed ones.
    SQLU_PARTITION_ROLES roles() const {
        return {.partition = 3, .tableKind = 0x102, .firstList = first_, .firstCount = 3, .secondList = second_,
                .secondCount = 2, .tableName = "SALES"};
    }
    datautiltest::ThreadStaticData data_;
    SQLU_PARTITION_AREA* area_ = nullptr;
    const int16_t first_[3] = {1, 4, 7};
    const int16_t second_[2] = {2, 5};
};

TEST_F(PartitionWorkArea, TheAreaIsMadeOnceAndKeptInTheStaticData) {
    SQLU_PARTITION_AREA* again = nullptr;
    ASSERT_EQ(sqluGetCatalogWorkArea(&again), 0);
    EXPECT_EQ(again, area_);
    EXPECT_EQ(data_.get()->catalogWorkArea, area_);
}

TEST_F(PartitionWorkArea, TheRolesOfALoadsPartitions) {
    const SQLU_PARTITION_ROLES r = roles();
    sqlca ca{};
    ASSERT_EQ(sqluCatalogSetEntry(area_, &r, nullptr, &ca), 0);
    // Table kind 0x102 adds the plain-table flag; kind 1 further down leaves it out.
    EXPECT_EQ(area_->flags, uint32_t(SQLU_AREA_FILLED | SQLU_AREA_PLAIN_TABLE));
    EXPECT_EQ(area_->currentSection, 0u);
    // These three sections get just the load's own partition: entry 3 is to be asked, it is the
    // current one, and one remains.
    for (int s : {0, 1, 4}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(area_->sections[s].entries[3].flags, uint32_t(SQLU_ENTRY_ASK));
        EXPECT_EQ(area_->sections[s].current, 3u);
        EXPECT_EQ(area_->sections[s].remaining, 1u);
    }
    for (int16_t p : first_) EXPECT_EQ(area_->sections[2].entries[p].flags, uint32_t(SQLU_ENTRY_ASK)) << p;
    // Section 2 follows the first list {1, 4, 7}: it starts at 1 with three remaining.
    EXPECT_EQ(area_->sections[2].current, 1u);
    EXPECT_EQ(area_->sections[2].remaining, 3u);
    for (int16_t p : second_) EXPECT_EQ(area_->sections[3].entries[p].loadState, uint32_t(SQLU_PARTITION_LOAD_SET));
    // Partition 3 is not in the second list {2, 5}, so section 3 leaves it alone.
    EXPECT_EQ(area_->sections[3].entries[3].flags, 0u);
    EXPECT_EQ(area_->sections[5].flags, 0u);
    EXPECT_STREQ(area_->tableName, "SALES");
    // A table of kind 1 is not a plain one.
    SQLU_PARTITION_ROLES other = r;
    other.tableKind = 1;
    area_->sections[0].entries[3].flags = SQLU_ENTRY_DONE;  // another load now: the area starts afresh
    // A leftover mark, which the set for a different load has to wipe.
    area_->cleanup[9] = 4;
    ASSERT_EQ(sqluCatalogSetEntry(area_, &other, nullptr, &ca), 0);
    EXPECT_EQ(area_->flags, uint32_t(SQLU_AREA_FILLED));
    EXPECT_EQ(area_->cleanup[9], 0u);
}

TEST_F(PartitionWorkArea, ASecondSetOfTheSameLoadKeepsTheRest) {
    const SQLU_PARTITION_ROLES r = roles();
    sqlca ca{};
    ASSERT_EQ(sqluCatalogSetEntry(area_, &r, nullptr, &ca), 0);
    // This mark and the failed entry below stand for the coordinator's work. Setting equal roles
    // again is taken as the same load, so both survive.
    area_->cleanup[9] = 4;
    area_->sections[5].entries[8].flags = SQLU_ENTRY_FAILED;
    ASSERT_EQ(sqluCatalogSetEntry(area_, &r, nullptr, &ca), 0);
    EXPECT_EQ(area_->cleanup[9], 4u);
    EXPECT_EQ(area_->sections[5].entries[8].flags, uint32_t(SQLU_ENTRY_FAILED));
}

// The roles a running load publishes for the queries of other connections:
// a query's area filled from them is marked observed and names the load's
// partitions, the leftovers of an earlier walk gone; another database's or
// table's query finds none; a second publish of the table replaces the
// first; only the owner's withdrawal takes them away; lists the area cannot
// hold are not published.
TEST_F(PartitionWorkArea, PublishedRolesFillAnotherQuerysAreaUntilTheirOwnerWithdrawsThem) {
    const SQLU_PARTITION_ROLES r = roles();
    // All four hold 0, so only their addresses tell one database or owner from another.
    const int database = 0, otherDatabase = 0, owner = 0, stranger = 0;
    ASSERT_EQ(sqluPublishPartitionRoles(&database, 2, 7, &owner, &r), 0);
    sqlca ca{};
    // 0 means no published roles matched, and the area is left as it was; 1 means it was filled.
    EXPECT_EQ(sqluFillFromPublishedRoles(area_, &otherDatabase, 2, 7, nullptr, &ca), 0);
    EXPECT_EQ(sqluFillFromPublishedRoles(area_, &database, 2, 8, nullptr, &ca), 0);
    EXPECT_EQ(area_->flags, 0u);
    area_->cleanup[9] = 4;
    ASSERT_EQ(sqluFillFromPublishedRoles(area_, &database, 2, 7, nullptr, &ca), 1);
    EXPECT_EQ(area_->flags, uint32_t(SQLU_AREA_FILLED | SQLU_AREA_PLAIN_TABLE | SQLU_AREA_OBSERVED));
    for (int16_t p : first_) EXPECT_EQ(area_->sections[2].entries[p].flags, uint32_t(SQLU_ENTRY_ASK)) << p;
    for (int16_t p : second_) EXPECT_EQ(area_->sections[3].entries[p].flags, uint32_t(SQLU_ENTRY_ASK)) << p;
    EXPECT_EQ(area_->sections[0].entries[3].flags, uint32_t(SQLU_ENTRY_ASK));
    EXPECT_EQ(area_->cleanup[9], 0u);
    EXPECT_STREQ(area_->tableName, "SALES");

    const int16_t one[1] = {6};
    // Same table and owner, but the second list goes from {2, 5} to {6}. The next fill must show 6
    // and no longer 2.
    SQLU_PARTITION_ROLES next = r;
    next.secondList = one;
    next.secondCount = 1;
    ASSERT_EQ(sqluPublishPartitionRoles(&database, 2, 7, &owner, &next), 0);
    // A withdrawal under another owner's address has no effect, which the fill right after it
    // confirms.
    sqluWithdrawPartitionRoles(&database, 2, 7, &stranger);
    ASSERT_EQ(sqluFillFromPublishedRoles(area_, &database, 2, 7, nullptr, &ca), 1);
    EXPECT_EQ(area_->sections[3].entries[6].flags, uint32_t(SQLU_ENTRY_ASK));
    EXPECT_EQ(area_->sections[3].entries[2].flags, 0u);

    sqluWithdrawPartitionRoles(&database, 2, 7, &owner);
    // Empties the area first, so the zero flags checked below show that the failed lookup filled
    // in nothing.
    sqluClearCatalogWorkArea(area_);
    EXPECT_EQ(sqluFillFromPublishedRoles(area_, &database, 2, 7, nullptr, &ca), 0);
    EXPECT_EQ(area_->flags, 0u);

    SQLU_PARTITION_ROLES tooMany = r;
    // The list itself still has three elements, so the refusal has to rest on the count alone.
    tooMany.firstCount = SQLU_AREA_PARTITIONS + 1;
    EXPECT_NE(sqluPublishPartitionRoles(&database, 2, 7, &owner, &tooMany), 0);
    EXPECT_EQ(sqluFillFromPublishedRoles(area_, &database, 2, 7, nullptr, &ca), 0);
}

TEST_F(PartitionWorkArea, ListsTheAreaCannotHoldAreRefusedAndChangeNothing) {
    std::vector<int16_t> many(SQLU_AREA_PARTITIONS + 1, 0);
    // Wraps at the area's size of 1000, so index 1000 holds partition 0 again. Every number is in
    // range and only the length, 1001, is too large.
    for (size_t i = 0; i < many.size(); ++i) many[i] = int16_t(i % SQLU_AREA_PARTITIONS);
    // 1 is valid and 1000 is one past the highest partition, 999, so a good first element does not
    // get the list accepted.
    const int16_t outside[] = {1, 1000};
    struct Case {
        const int16_t* list;
        uint32_t count;
        int16_t partition;
        const char* token;
    } cases[] = {
        {many.data(), uint32_t(many.size()), 3, "partitions in a list: 1001"},
        {outside, 2, 3, "partition number: 1000"},
        {first_, 3, -1, "partition number: -1"},
    };
    // Each case spoils one thing: the length, a number in the list, or the load's own partition.
    // The mark in cleanup and the zero flags show that a refused set has not begun to change the
    // area.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        area_->cleanup[9] = 4;
        SQLU_PARTITION_ROLES r = roles();
        r.secondList = c.list;
        r.secondCount = c.count;
        r.partition = c.partition;
        sqlca ca{};
        EXPECT_EQ(sqluCatalogSetEntry(area_, &r, nullptr, &ca), SQLU_SQLCODE_INTERNAL);
        EXPECT_EQ(ca.sqlcode, SQLU_SQLCODE_INTERNAL);
        // The token is delimited by sqlerrml, not by a terminator.
        EXPECT_EQ(std::string(ca.sqlerrmc, ca.sqlerrml), c.token);
        EXPECT_EQ(area_->flags, 0u);
        EXPECT_EQ(area_->cleanup[9], 4u);
    }
}

TEST_F(PartitionWorkArea, TheSecondListsPartitionsTakeTheLoadState) {
    const SQLU_PARTITION_ROLES r = roles();
    sqlca ca{};
    ASSERT_EQ(sqluCatalogSetEntry(area_, &r, nullptr, &ca), 0);
    area_->sections[3].entries[5].flags = SQLU_ENTRY_DONE;  // the coordinator's progress keeps it listed
    // Takes no area, so it works on the one in the thread's static data. Entry 5 is already done
    // and entry 2 still to be asked, yet both take the state. Partition 3 and the first list's
    // section do not.
    sqluSetPartitionLoadState(SQLU_PARTITION_COMMITTED);
    EXPECT_EQ(area_->sections[3].entries[2].loadState, uint32_t(SQLU_PARTITION_COMMITTED));
    EXPECT_EQ(area_->sections[3].entries[5].loadState, uint32_t(SQLU_PARTITION_COMMITTED));
    EXPECT_EQ(area_->sections[3].entries[3].loadState, 0u);
    EXPECT_EQ(area_->sections[2].entries[1].loadState, 0u);
}

class PartitionWorkAreaEngine : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook slots are untyped pointers, so the function pointers need a cast.
        hooks_.sqluCommitCallBack = reinterpret_cast<void*>(sqluCommitCallBack);
        hooks_.sqluRollBackCallBack = reinterpret_cast<void*>(sqluRollBackCallBack);
        hooks_.sqluvqdp_route_in = reinterpret_cast<void*>(sqluvqdp_route_in);
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        // Done once the engine exists. hooks_ is declared ahead of the harness and so outlives it.
        kvtDatautilRegister(&hooks_);
    }
    KVT_DATAUTIL_HOOKS hooks_{};
    zqtest::ScratchFolder scratch_{"partitionarea"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
};

TEST_F(PartitionWorkAreaEngine, TheCallbacksSetThePartitionsLoadStates) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLU_PARTITION_AREA* area = nullptr;
        ASSERT_EQ(sqluGetCatalogWorkArea(&area), 0);
        // Includes 0, the load's own partition, to show that it takes the states like any other
        // listed one.
        const int16_t second[] = {0, 6};
        const SQLU_PARTITION_ROLES r{.partition = 0, .tableKind = 0, .firstList = nullptr, .firstCount = 0,
                                     .secondList = second, .secondCount = 2, .tableName = "T"};
        sqlca ca{};
        ASSERT_EQ(sqluCatalogSetEntry(area, &r, agent, &ca), 0);
        const uint16_t pools[] = {2};
        sqluSetAppUtilityState(agent, 0, 12, 1, pools, 0, 0, 0);
        // Set by hand, as no real load runs here: the agent has to look like an active load when
        // the commit and rollback reach the callbacks.
        agent->utilityState = SQLE_UTILITY_LOAD;
        agent->flags |= SQLE_AGENT_FLAG_ACTIVE;
        uint32_t out = 0;
        ASSERT_EQ(sqluv_commit(agent, &out, &ca, 0), 0);
        EXPECT_EQ(area->sections[3].entries[6].loadState, 2u) << "the first commit";
        ASSERT_EQ(sqluv_rollback(agent, &out, &ca, 0), 0);
        EXPECT_EQ(area->sections[3].entries[6].loadState, uint32_t(SQLU_PARTITION_ROLLED_BACK));
        EXPECT_EQ(area->sections[3].entries[0].loadState, uint32_t(SQLU_PARTITION_ROLLED_BACK));
        agent->utilityState = SQLE_UTILITY_NONE;
        // This fixture has no TearDown for the area, so it is freed here, inside the run that
        // obtained it.
        sqluFreeCatalogWorkArea();
    });
}

TEST_F(PartitionWorkAreaEngine, AQuiesceRequestWithoutItsModeWordIsAnsweredWithMinus2038) {
    // Five triplets, each holding just the text T, so there are parameters in the request but none
    // that carries the mode word.
    std::vector<zqtest::KvtTriplet> triplets(5);
    for (auto& t : triplets) {
        t.kind = SQLE_KVTRA_TEXT_IN;
        t.bytes = {'T', 0};
    }
    uint32_t reply = 0;
    // Goes through the engine's request path and the registered route-in. The refusal comes back
    // twice, as the failed reply and in the sqlca.
    const sqlca ca = harness_->utility(SQLE_REQUEST_QUIESCE, triplets, 0, &reply);
    EXPECT_EQ(reply, uint32_t(SQLE_REPLY_FAILED));
    EXPECT_EQ(ca.sqlcode, SQLU_SQLCODE_INTERNAL);
    EXPECT_EQ(std::string(ca.sqlerrmc, ca.sqlerrml), "quiesce request");
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLUVQDP");
}

}  // namespace
