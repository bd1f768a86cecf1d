// createSQLPrograms: the groups "Notifications" and "Processes", the type
// "SQL" and the SQL step's definition are created when missing; nothing
// stored is changed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cataloguetesting.h"
#include "progtesting.h"
#include "queries.h"
#include "sqlprograms.h"

namespace {

using cattest::shipped;
using progtest::text;

using Rows = std::vector<std::string>;

class SqlProgramGroup : public progtest::ProgramDatabase {
protected:
    void SetUp() override { site = cattest::defaultSite(); }

    // "name|flag|icon|type|ordering|default" of the group of that name; empty when none.
    std::string groupRow(const char* name) {
        const auto rows = zqtest::queryRows(
            db.connection(),
            "SELECT name, JQZDefined, icon, groupType, orderNo, ZQdefaultGroup FROM " +
                db.table("udpgroup") + " WHERE name = '" + name + "'");
        if (rows.empty()) return "";
        const auto& r = rows.front();
        return r[0] + "|" + r[1] + "|" + r[2] + "|" + r[3] + "|" + r[4] + "|" + r[5];
    }
    // "programType|progNum|delimiter" of the types numbered 13.
    Rows sqlTypes() {
        Rows out;
        for (const auto& r :
             zqtest::queryRows(db.connection(), "SELECT programType, progNum, delimiter FROM " +
                                                    db.table("progtype") + " WHERE progNum = 13"))
            out.push_back(r[0] + "|" + r[1] + "|" + r[2]);
        return out;
    }
    // A stored type numbered 13 under another text and delimiter.
    std::unique_ptr<ProgType> olderSqlType() {
        auto t = std::make_unique<ProgType>();
        EXPECT_EQ(t->setProgramType("Statements"), 0);
        EXPECT_EQ(t->setProgNum(13), 0);
        EXPECT_EQ(t->setDelimiter(";"), 0);
        EXPECT_EQ(t->create(1), 0);
        return t;
    }
    Rows everything() {
        return cattest::storedRows(
            db, {"udpgroup", "progtype", "progfunc2", "progparm", "relationship"});
    }

    std::unique_ptr<AgentSite> site;
    std::unique_ptr<UDPGrouping> sqlGroup = group("SQL programs");
};

TEST_F(SqlProgramGroup, AnEmptyCatalogueGetsGroupsTypeAndDefinition) {
    ASSERT_EQ(createSQLPrograms(site.get(), sqlGroup.get()), 0);
    EXPECT_EQ(groupRow("Notifications"), "Notifications|1||12|0|0");
    EXPECT_EQ(groupRow("Processes"), "Processes|1||17|0|0");
    ProgType type;
    ASSERT_EQ(type.retrieveProgramNum(13), 0);
    EXPECT_EQ(text(type.getProgramType()), "SQL");
    EXPECT_EQ(text(type.getDelimiter()), " ");
    ProgFunc step;
    ASSERT_EQ(step.retrieve(ZQSTRING(shipped(45519))), 0);
    EXPECT_EQ(text(step.getShortDescription()), shipped(45520));
    EXPECT_EQ(text(step.getBeanClassName()), "SQLUpdStep");
    EXPECT_EQ(text(step.getProgramName()), "");
    EXPECT_EQ(text(step.getVBForm()), "");
    EXPECT_EQ(step.getJQZDefined(), 1);
    EXPECT_EQ(linksOf(step), 0);
    EXPECT_EQ(cattest::linked(db, "UDP_TO_Grouping", step, *sqlGroup), 1);
    EXPECT_EQ(cattest::linked(db, "UDP_TO_ProgType", step, type), 1);
    EXPECT_EQ(cattest::linked(db, "UDP_TO_AgentSite", step, *site), 1);
}

TEST_F(SqlProgramGroup, ASecondRunChangesNoRow) {
    ASSERT_EQ(createSQLPrograms(site.get(), sqlGroup.get()), 0);
    const Rows first = everything();
    ASSERT_EQ(createSQLPrograms(site.get(), sqlGroup.get()), 0);
    EXPECT_EQ(everything(), first);
}

// What is stored stays as it is: a "Notifications" group of another kind,
// a type 13 of another name, a definition of the display name with another
// bean class. Only "Processes" is made.
TEST_F(SqlProgramGroup, StoredObjectsAreLeftAsTheyAre) {
    const std::unique_ptr<UDPGrouping> notifications = group("Notifications");
    const std::unique_ptr<ProgType> older = olderSqlType();
    ProgFunc stored;
    ASSERT_EQ(stored.setName(ZQSTRING(shipped(45519))), 0);
    ASSERT_EQ(stored.setBeanClassName("OlderStep"), 0);
    ASSERT_EQ(stored.create(true), 0);
    const Rows before = everything();
    ASSERT_EQ(createSQLPrograms(site.get(), sqlGroup.get()), 0);
    EXPECT_EQ(groupRow("Notifications"), "Notifications|0||11|0|0");
    EXPECT_EQ(groupRow("Processes"), "Processes|1||17|0|0");
    EXPECT_EQ(sqlTypes(), Rows{"Statements|13|;"});
    ASSERT_EQ(stored.retrieve(ZQSTRING(shipped(45519))), 0);
    EXPECT_EQ(text(stored.getBeanClassName()), "OlderStep");
    EXPECT_EQ(count("progfunc2"), 1);
    Rows after = everything();
    std::erase_if(after,
                  [](const std::string& r) { return r.find("Processes") != std::string::npos; });
    EXPECT_EQ(after, before);
}

// Without a definition of the name, the new one is linked to the type
// 13 that is stored already.
TEST_F(SqlProgramGroup, ANewDefinitionJoinsTheStoredType) {
    const std::unique_ptr<ProgType> older = olderSqlType();
    ASSERT_EQ(createSQLPrograms(site.get(), sqlGroup.get()), 0);
    ProgFunc step;
    ASSERT_EQ(step.retrieve(ZQSTRING(shipped(45519))), 0);
    EXPECT_EQ(cattest::linked(db, "UDP_TO_ProgType", step, *older), 1);
    EXPECT_EQ(sqlTypes(), Rows{"Statements|13|;"});
}

TEST_F(SqlProgramGroup, AFailedGroupInsertStopsTheRun) {
    ASSERT_EQ(db.refuseInserts("udpgroup", "name", "Notifications"), 0);
    const Rows before = everything();
    EXPECT_NE(createSQLPrograms(site.get(), sqlGroup.get()), 0);
    EXPECT_EQ(everything(), before);
}

}  // namespace
