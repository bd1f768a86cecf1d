// The set-up lists: their growth by doubling with the entries kept, every
// allocation failure with its code, and the member order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kvtfault.h"
#include "promotesteps.h"

namespace {

using namespace satpromote;

// The tests drive the grow and order functions on lists they fill by hand, setting the count
// themselves as a caller would. Failures are provoked by arming a fault for the nth allocation.
// That setting outlives a test, so it is reset before and after each one.
class SetupLists : public testing::Test {
protected:
    void SetUp() override { kvtFaultReset(); }
    void TearDown() override { kvtFaultReset(); }
};

TEST_F(SetupLists, GrowByDoublingAndKeepTheirEntries) {
    TableList tables;
    StepCode code;
    ASSERT_EQ(growTableList(&tables, code), 0);
    EXPECT_EQ(tables.count, 0);
    EXPECT_EQ(tables.capacity, 40);
    for (int i = 0; i < 40; ++i) {
        snprintf(tables.entries[i].schema, kSchemaSize, "S%d", i);
        snprintf(tables.entries[i].table, kNameSize, "T%d", i);
    }
    // Growing changes the capacity and leaves the count alone, so the full list is declared here
    // and still reads 40 after the second call.
    tables.count = 40;
    ASSERT_EQ(growTableList(&tables, code), 0);
    EXPECT_EQ(tables.capacity, 80);
    EXPECT_EQ(tables.count, 40);
    EXPECT_STREQ(tables.entries[39].schema, "S39");
    EXPECT_STREQ(tables.entries[0].table, "T0");

    MemberList members;
    ASSERT_EQ(growMemberList(&members, code), 0);
    for (int i = 0; i < 40; ++i) snprintf(members.entries[i].alias, kAliasSize, "A%d", i);
    members.count = 40;
    ASSERT_EQ(growMemberList(&members, code), 0);
    EXPECT_EQ(members.capacity, 80);
    EXPECT_STREQ(members.entries[39].alias, "A39");
    // The new entries are empty: no credentials beyond the count.
    for (int i = 40; i < 80; ++i) {
        EXPECT_STREQ(members.entries[i].user, "");
        EXPECT_STREQ(members.entries[i].password, "");
    }
}

// The nth allocation of a grow failing: its code, and what the list holds.
TEST_F(SetupLists, ReportsEachAllocationThatFails) {
    StepCode code;
    // A null list is answered with 100 and a code of its own, apart from the 600 of a failed
    // allocation.
    EXPECT_EQ(growTableList(nullptr, code), 100);
    EXPECT_TRUE(code.is("ARE001"));
    EXPECT_EQ(growMemberList(nullptr, code), 100);
    EXPECT_TRUE(code.is("ASU001"));
    EXPECT_EQ(orderMemberList(nullptr, code), 100);
    EXPECT_TRUE(code.is("RSU001"));
    // A list that has grown already makes two allocations on its next growth. If the first fails,
    // the 40 entries are still there; if the second fails, the list is left with a null entries
    // pointer.
    const struct {
        bool members;
        bool grown;        // the list has its first 40 already
        unsigned failing;  // the allocation to fail
        const char* code;
        bool keepsEntries;
    } cases[] = {{false, false, 1, "ARE004", false}, {false, true, 1, "ARE002", true}, {false, true, 2, "ARE003", false},
                 {true, false, 1, "ASU004", false},  {true, true, 1, "ASU002", true},  {true, true, 2, "ASU003", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        TableList tables;
        MemberList members;
        auto grow = [&] { return c.members ? growMemberList(&members, code) : growTableList(&tables, code); };
        if (c.grown) {
            ASSERT_EQ(grow(), 0);
            tables.count = members.count = 40;
        }
        // Armed after the first growth, so the count starts with the allocations of the call under
        // test.
        kvtFaultFailAllocation(c.failing, nullptr, 0);
        EXPECT_EQ(grow(), 600);
        kvtFaultReset();
        EXPECT_TRUE(code.is(c.code)) << code.view();
        const bool hasEntries = c.members ? members.entries != nullptr : tables.entries != nullptr;
        EXPECT_EQ(hasEntries, c.keepsEntries);
        if (c.keepsEntries) EXPECT_EQ(c.members ? members.capacity : tables.capacity, 40);
    }
}

// Members as (set name, alias, kind); the order as their set names.
std::vector<std::string> ordered(std::vector<std::tuple<const char*, const char*, int16_t>> entries, int rc = 0) {
    // The list is grown once, so a case may have at most 40 entries.
    MemberList members;
    StepCode code;
    EXPECT_EQ(growMemberList(&members, code), 0);
    for (auto [set, alias, kind] : entries) {
        MemberEntry& e = members.entries[members.count++];
        strcpy(e.setName, set);
        strcpy(e.alias, alias);
        e.kind = kind;
    }
    EXPECT_EQ(orderMemberList(&members, code), rc);
    std::vector<std::string> out;
    for (int32_t i = 0; i < members.count; ++i) out.push_back(members.entries[i].setName);
    return out;
}

TEST_F(SetupLists, OrdersMembersByAliasKeepingEachFBeforeItsS) {
    using V = std::vector<std::string>;
    // S1 and S3 share alias A, so S3 moves up ahead of S2.
    EXPECT_EQ(ordered({{"S1", "A", 0}, {"S2", "B", 0}, {"S3", "A", 0}}), (V{"S1", "S3", "S2"}));
    // S3 joins S1 under alias B, and the entry F of kind 1 just before it moves along, although
    // its own alias is A.
    EXPECT_EQ(ordered({{"S1", "B", 0}, {"S2", "C", 0}, {"F", "A", 1}, {"S3", "B", 2}}), (V{"S1", "F", "S3", "S2"}));
    EXPECT_EQ(ordered({{"F1", "T", 1}, {"S1", "B", 2}, {"S2", "B", 0}}), (V{"F1", "S1", "S2"}));
    EXPECT_EQ(ordered({{"ONLY", "A", 0}}), (V{"ONLY"}));
    // No memory for the work arrays: the list as it was.
    kvtFaultFailAllocation(2, nullptr, 0);
    // The first allocation is the growth inside ordered(), which succeeds; the second is made by
    // orderMemberList, which answers 600 before it has moved anything.
    EXPECT_EQ(ordered({{"S1", "A", 0}, {"S2", "B", 0}, {"S3", "A", 0}}, 600), (V{"S1", "S2", "S3"}));
}

}  // namespace
