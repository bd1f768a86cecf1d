// The built-in program groups as the group rule keeps them: made on an empty
// table, found again by later runs, renamed from earlier names and brought
// back to their built-in values.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "builtingroups.h"
#include "cataloguetesting.h"
#include "progtesting.h"
#include "queries.h"

namespace {

using cattest::shipped;
using progtest::text;

using Rows = std::vector<std::string>;

struct Group {
    std::string name{};
    bool flag = false;
    std::string icon{};
    gType type = USERDEFINED_GROUP;
    int ordering = 0;
};

class ProgramGroupRules : public progtest::ProgramDatabase {
protected:
    // "name|flag|icon|type|ordering" of every group, in the order made.
    Rows groups() {
        Rows out;
        const ZQSTRING sql = "SELECT name, JQZDefined, icon, groupType, orderNo FROM " +
                             db.table("udpgroup") + " ORDER BY rztid";
        for (const auto& r : zqtest::queryRows(db.connection(), sql))
            out.push_back(r[0] + "|" + r[1] + "|" + r[2] + "|" + r[3] + "|" + r[4]);
        return out;
    }
    static std::string row(int message, const char* rest) { return shipped(message) + "|" + rest; }
    // The ids of the groups, by type.
    std::map<int, std::string> idsByType() {
        std::map<int, std::string> out;
        const ZQSTRING sql = "SELECT groupType, rztid FROM " + db.table("udpgroup");
        for (const auto& r : zqtest::queryRows(db.connection(), sql))
            out[std::stoi(r[0])] = r[1];
        return out;
    }
    std::string store(const Group& g) {
        UDPGrouping group;
        EXPECT_EQ(group.setName(ZQSTRING(g.name)), 0);
        EXPECT_EQ(group.setJQZDefined(g.flag), 0);
        EXPECT_EQ(group.setIcon(ZQSTRING(g.icon)), 0);
        EXPECT_EQ(group.setGroupType(g.type), 0);
        EXPECT_EQ(group.setOrdering(g.ordering), 0);
        EXPECT_EQ(group.create(true), 0);
        return progtest::idOf(group);
    }
    static const qmd::GroupRule& ruleOf(gType type) {
        for (const qmd::GroupRule& r : qmd::builtinGroupRules())
            if (r.type == type) return r;
        throw std::logic_error("no rule of type " + std::to_string(type));
    }
};

TEST_F(ProgramGroupRules, AnEmptyTableGetsTheFifteenGroupsInOrder) {
    qmd::BuiltinGroups made;
    ASSERT_EQ(made.make(), 0);
    // Group 8 ends under the text of 45532; group 12 keeps a new group's icon and ordering.
    EXPECT_EQ(groups(), (Rows{row(45624, "1|338|18|14"), row(45372, "1|338|10|6"),
                              row(45327, "1|338|1|1"), row(45328, "1|338|2|2"),
                              row(45329, "1|338|3|3"), row(45108, "1|336|4|8"),
                              row(45323, "1|335|8|7"), row(45532, "1|338|5|10"),
                              row(45277, "1|326|9|9"), row(45423, "1|328|6|4"),
                              row(45279, "1|330|7|5"), row(45280, "1||13|0"),
                              row(45496, "1|335|14|11"), row(45511, "1|335|15|12"),
                              row(45518, "1|335|16|13")}));
    // Each object holds its stored group, ready to be linked.
    for (const auto& [type, id] : idsByType()) {
        UDPGrouping* g = made.byType(static_cast<gType>(type));
        ASSERT_NE(g, nullptr) << type;
        EXPECT_TRUE(g->isValid()) << type;
        EXPECT_EQ(progtest::idOf(*g), id) << type;
        EXPECT_EQ(g->getGroupType(), type);
    }
    EXPECT_EQ(made.byType(USERDEFINED_GROUP), nullptr);
}

// Group 8 is found by the text of 45276 (the text of 45532), renamed to
// that of 45340 and back: it keeps its row and its name. The second run
// corrects the icon of group 11; the third changes nothing more.
TEST_F(ProgramGroupRules, LaterRunsKeepEveryRow) {
    ASSERT_EQ(qmd::BuiltinGroups().make(), 0);
    const std::map<int, std::string> ids = idsByType();
    Rows second;
    for (int run = 2; run <= 3; ++run) {
        qmd::BuiltinGroups again;
        ASSERT_EQ(again.make(), 0) << run;
        EXPECT_EQ(idsByType(), ids) << run;
        EXPECT_EQ(text(again.byType(KVT_OLD_KVTPROGRAMS)->getName()), shipped(45532)) << run;
        EXPECT_EQ(text(again.byType(FILE_GROUP)->getIcon()), "320") << run;
        if (run == 2) second = groups();
    }
    EXPECT_EQ(groups(), second);
    EXPECT_EQ(groups().at(7), row(45532, "1|338|5|10"));
}

// Starting states, each on an otherwise empty group table, and the rows
// that one group's rule leaves. keepsRow: the row of the first group stored
// is the one the rule ends with.
TEST_F(ProgramGroupRules, StoredGroupsAreRenamedAndCorrected) {
    struct Case {
        const char* what;
        std::vector<Group> stored;
        gType rule;
        std::function<Rows()> expected;
        bool keepsRow = true;
    };
    const std::string group6 = shipped(45108), group11 = shipped(45279), group12 = shipped(45280);
    const Case cases[] = {
        {"a type-1 group under any name takes the name only",
         {{.name = "Anything", .icon = "9", .type = KVTJWV_UDPGROUP, .ordering = 7}},
         KVTJWV_UDPGROUP, [] { return Rows{row(45327, "0|9|1|7")}; }},
        {"\"KVT for KWB\" without a type-2 group becomes it",
         {{.name = "KVT for KWB"}}, KVTKWB_UDPGROUP, [] { return Rows{row(45328, "1|338|2|2")}; }},
        {"a type-2 group found by name gets its type and ordering",
         {{.name = shipped(45328), .flag = true, .icon = "7", .type = WARE_TRAMS, .ordering = 9}},
         KVTKWB_UDPGROUP, [] { return Rows{row(45328, "1|7|2|2")}; }},
        {"\"Hidden\" becomes the type-16 group",
         {{.name = "Hidden"}}, HIDDEN_GROUP, [] { return Rows{row(45518, "1|335|16|13")}; }},
        {"a type-16 group under its own name is left alone",
         {{.name = shipped(45518), .icon = "1", .ordering = 2}}, HIDDEN_GROUP,
         [] { return Rows{row(45518, "0|1|11|2")}; }},
        {"group 11 with icon 330 gets 320",
         {{.name = group11, .flag = true, .icon = "330", .type = FILE_GROUP, .ordering = 5}},
         FILE_GROUP, [] { return Rows{row(45279, "1|320|7|5")}; }},
        {"group 11 as a user's group gets every value",
         {{.name = group11, .icon = "1", .ordering = 1}}, FILE_GROUP,
         [] { return Rows{row(45279, "1|320|7|5")}; }},
        {"group 12 with flag 0 gets flag and type, icon and ordering stay",
         {{.name = group12, .icon = "9", .type = ZQP_STATS_GROUP, .ordering = 3}},
         PUBLISHING_GROUP, [] { return Rows{row(45280, "1|9|13|3")}; }},
        {"group 12 with flag 1 is not touched",
         {{.name = group12, .flag = true, .icon = "9", .type = ZQP_STATS_GROUP, .ordering = 3}},
         PUBLISHING_GROUP, [] { return Rows{row(45280, "1|9|4|3")}; }},
        {"group 6 as built in but for its ordering gets the ordering only",
         {{.name = group6, .flag = true, .icon = "336", .type = ZQP_STATS_GROUP, .ordering = 3}},
         ZQP_STATS_GROUP, [] { return Rows{row(45108, "1|336|4|8")}; }},
        {"group 6 with another icon gets every value",
         {{.name = group6, .flag = true, .icon = "1", .type = ZQP_STATS_GROUP, .ordering = 3}},
         ZQP_STATS_GROUP, [] { return Rows{row(45108, "1|336|4|8")}; }},
        {"group 8 under \"KVT Old Programs\" ends under 45532",
         {{.name = "KVT Old Programs"}}, KVT_OLD_KVTPROGRAMS,
         [] { return Rows{row(45532, "1|338|5|10")}; }},
        {"group 10 under the text of 45278 takes its name and values",
         {{.name = shipped(45278)}}, ESS_BAS_GROUP, [] { return Rows{row(45423, "1|328|6|4")}; }},
        {"a group of another name does not stop a create",
         {{.name = "Mine", .type = SAP_GROUP}}, SAP_GROUP,
         [] { return Rows{"Mine|0||14|0", row(45496, "1|335|14|11")}; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(db.exec("DELETE FROM " + db.table("udpgroup")), 0);
        std::string first;
        for (const Group& g : c.stored) first = first.empty() ? store(g) : first;
        UDPGrouping group;
        ASSERT_EQ(qmd::applyGroupRule(ruleOf(c.rule), group), 0);
        EXPECT_EQ(groups(), c.expected());
        EXPECT_EQ(progtest::idOf(group) == first, c.keepsRow);
        EXPECT_TRUE(group.isValid());
    }
}

// A lookup that fails otherwise than by 3142 ends the rule with that
// failure, except for the groups of types 14 and 15, which are left as
// they are.
TEST_F(ProgramGroupRules, AFailingLookupStopsAllButTheSapAndWebGroups) {
    ASSERT_EQ(db.exec("DROP TABLE " + db.table("udpgroup")), 0);
    for (gType type : {SAP_GROUP, WEB_GROUP}) {
        UDPGrouping group;
        EXPECT_EQ(qmd::applyGroupRule(ruleOf(type), group), 0) << type;
        EXPECT_FALSE(group.isValid());
    }
    UDPGrouping replication;
    const ZQRC rc = qmd::applyGroupRule(ruleOf(REPLICATION_GROUP), replication);
    EXPECT_NE(rc, 0);
    EXPECT_FALSE(DIRBase::isNotFound(rc));
    EXPECT_NE(qmd::BuiltinGroups().make(), 0);
}

// A name text that is too long for a group stops the rule with 3110.
TEST_F(ProgramGroupRules, ANameOverEightyBytesIsRefused) {
    const std::string name(81, 'g');
    const qmd::GroupRule rule{.name = qmd::fixed(name.c_str()), .lookups = {qmd::kByName}};
    UDPGrouping group;
    EXPECT_EQ(qmd::applyGroupRule(rule, group), 3110);
    EXPECT_EQ(count("udpgroup"), 0);
}

}  // namespace
