// The release-7.2 migration on the contents of a release-7.2 control
// database: empty long texts go, the missing map-to-correlation links
// come once each, column lengths and statistics copies are filled, connect
// strings move to their enciphered column (a refused store ends the
// migration and keeps the string), the load programs' tokens and table
// links swap, user programs leave the built-in groups, population and step
// types follow the programs' groups, and the level is "MIGRATELEVEL75".
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "InformationResource.h"
#include "releaseseventwo.h"
#include "releasesixtesting.h"

namespace {

using r6test::q;
using r6test::Rows;
using r6test::Values;

class ReleaseSevenTwoMigration : public r6test::ReleaseSixDatabase {
protected:
    ZQRC migrate() { return migrateR72(&db.connection(), db.prefix(), "", "", "", ""); }
    // A source whose connect string is held in clear, as release 7.2 kept it.
    void clearConnect(const std::string& id, const std::string& name, const std::string& connect) {
        plainSource(id, name, {{"ODBCConnectString", q(connect)}, {"useODBCConnectStr", "1"}});
    }
    // A source that the class loads: no enciphered values.
    void plainSource(const std::string& id, const std::string& name, const Values& values = {}) {
        Values all{{"ODBCConnectString", "''"}, {"ODBCConnectStrBin", "NULL"}, {"BinaryPassword", "NULL"},
                   {"webPassword", "NULL"}, {"password", "''"}};
        all.insert(all.end(), values.begin(), values.end());
        source(id, name, "KVT UDB", all);
    }
    // The step's links of the relations that the trigger steps complete, as
    // "relation>target", sorted.
    std::vector<std::string> stepLinks(const std::string& step) {
        std::vector<std::string> out;
        for (const auto& row : rows("SELECT relation_name, TRIM(target_rztid) FROM " + t("relationship") +
                                    " WHERE source_rztid = " + q(step) + " AND relation_name IN ('BV_TO_SourceIR',"
                                    " 'BV_TO_Input_DR', 'BV_TO_TargetIR', 'BV_TO_Output_DR', 'BV_TO_UDPManagedDR')"))
            out.push_back(row[0] + ">" + row[1]);
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string heldConnect(const char* name) {
        InformationResource ir;
        const ZQRC rc = ir.retrieve(name);
        EXPECT_EQ(rc, 0) << progtest::everything(rc);
        return progtest::text(ir.getODBCConnectStringOld());
    }
    void program(const std::string& id, const std::string& programName, const Values& values = {}) {
        Values all{{"programName", q(programName)}, {"JQZDefined", "1"}};
        all.insert(all.end(), values.begin(), values.end());
        add("progfunc2", id, id, all);
    }
    void parameter(const char* relation, const std::string& program, const std::string& id, const char* value) {
        add("progparm", id, id, {{"parmDataLong", q(value)}});
        link(relation, program, id);
    }
    void programGroup(const std::string& id, const std::string& name, int type, int builtIn) {
        add("udpgroup", id, name,
            {{"groupType", std::to_string(type)}, {"ZQdefaultGroup", "0"}, {"JQZDefined", std::to_string(builtIn)}});
    }
};

TEST_F(ReleaseSevenTwoMigration, AnEmptyDatabaseComesToTheLevel) {
    setLevel("MIGRATELEVEL72");
    ASSERT_EQ(migrate(), 0);
    EXPECT_EQ(level(), "MIGRATELEVEL75");
    EXPECT_EQ(storedLevel(), "MIGRATELEVEL75");
}

TEST_F(ReleaseSevenTwoMigration, TextsLinksLengthsAndStatistics) {
    longText("empty", "t1", "");
    longText("kept", "t2", "x");
    // Two maps of one step, each reading a column of a table that the step
    // correlates; the first pair is linked already.
    stepRow("bv1", "STEP1");
    table("dr1", "SRC", "T1");
    for (const char* n : {"1", "2"}) {
        const std::string map = std::string("map") + n, column = std::string("at") + n,
                          correlation = std::string("co") + n;
        add("map", map, map, {{"typeOfMap", "'Attribute'"}});
        add("correlation", correlation, correlation);
        link("Attr_TO_MapIn_Rel", map, column);
        link("DR_TO_Attr_Rel", "dr1", column);
        link("DR_TO_Correlation", "dr1", correlation);
        link("BV_TO_Correlation", "bv1", correlation);
        link("BV_TO_Map", map, "bv1");
    }
    link("MAP_TO_Correlation", "map1", "co1");
    add("attribute", "at1", "A1", {{"COLLENGTH", "0"}, {"precDigits", "7"}});
    add("attribute", "at2", "A2", {{"COLLENGTH", "5"}, {"precDigits", "7"}});
    exec("INSERT INTO " + t("statistics") + " (BVName, TotalRowCount, TotalRowCountB, MinSizeBytes, MinSizeBytesB)"
         " VALUES ('S', 11, 0, 12, 99)");
    std::map<std::string, long long> counts = rowCounts();
    ASSERT_EQ(migrate(), 0);
    counts["rztstrings"] -= 1;
    counts["relationship"] += 3;
    EXPECT_EQ(rowCounts(), counts);
    EXPECT_EQ(rows("SELECT name FROM " + t("rztstrings")), (Rows{{"kept"}}));
    EXPECT_EQ(pairs("MAP_TO_Correlation"),
              (std::vector<std::string>{"map1>co1", "map1>co2", "map2>co1", "map2>co2"}));
    EXPECT_EQ(rows("SELECT COLLENGTH FROM " + t("attribute") + " ORDER BY name"), (Rows{{"7"}, {"5"}}));
    EXPECT_EQ(rows("SELECT TotalRowCount, TotalRowCountB, MinSizeBytes, MinSizeBytesB, MaxExecRows FROM " +
                   t("statistics")),
              (Rows{{"0", "11", "0", "99", "0"}}));
}

TEST_F(ReleaseSevenTwoMigration, ConnectStringsMoveToTheirEncipheredColumn) {
    const std::string withPassword = "DSN=SALES;UID=clerk;PWD=s3cret", braced = "DRIVER={A;B};DATABASE=x";
    clearConnect("ir1", "PASSWORDED", withPassword);
    clearConnect("ir2", "BRACED", braced);
    ASSERT_EQ(migrate(), 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM " + t("inforesource") + " WHERE ODBCConnectString <> ''"), (Rows{{"0"}}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM " + t("inforesource") + " WHERE ODBCConnectStrBin IS NULL"), (Rows{{"0"}}));
    EXPECT_EQ(heldConnect("PASSWORDED"), withPassword);
    EXPECT_EQ(heldConnect("BRACED"), braced);
}

TEST_F(ReleaseSevenTwoMigration, ARefusedStoreEndsTheMigrationAndKeepsTheConnectString) {
    setLevel("MIGRATELEVEL72");
    clearConnect("ir1", "REFUSED", "DSN=SALES;PWD=s3cret");
    ASSERT_EQ(db.refuseUpdates("inforesource", "REFUSED"), 0);
    EXPECT_NE(migrate(), 0);
    EXPECT_EQ(rows("SELECT ODBCConnectString FROM " + t("inforesource")), (Rows{{"DSN=SALES;PWD=s3cret"}}));
    EXPECT_EQ(level(), "MIGRATELEVEL72");
}

TEST_F(ReleaseSevenTwoMigration, LoadProgramTokensAndTableLinksSwap) {
    const char* definitionsRelation = "ProgParm_TO_ProgFunc";
    const char* instancesRelation = "ProgParm_TOAggreFunc";
    table("dr1", "SRC", "T1");
    const struct {
        const char* program;
        const char* from;
        const char* to;
        const char* fromLink;
        const char* toLink;
    } kSwaps[] = {{"zqploadr", "&UDPMPUTS", "&TTBN", "BV_TO_UDPManagedDR", "BV_TO_Output_DR"},
                  {"zqploadi", "&UDPMPUTS", "&TTBN", "BV_TO_UDPManagedDR", "BV_TO_Output_DR"},
                  {"zqpldpr", "&TTBN", "&UDPMPUTS", "BV_TO_Output_DR", "BV_TO_UDPManagedDR"},
                  {"zqpstats", "&TTBN", "&UDPMPUTS", "BV_TO_Output_DR", "BV_TO_UDPManagedDR"},
                  {"zqpreorg", "&TTBN", "&UDPMPUTS", "BV_TO_Output_DR", "BV_TO_UDPManagedDR"},
                  {"other", "&TTBN", "&TTBN", "BV_TO_Output_DR", "BV_TO_Output_DR"}};
    for (const auto& s : kSwaps) {
        const std::string p = s.program;
        program("d" + p, p);
        program("i" + p, p);
        parameter(definitionsRelation, "d" + p, "pd" + p, s.from);
        parameter(instancesRelation, "i" + p, "pi" + p, s.from);
        stepRow("s" + p, "STEP " + p);
        link("BV_TO_AggregFunc", "s" + p, "i" + p);
        link(s.fromLink, "s" + p, "dr1");
    }
    ASSERT_EQ(migrate(), 0);
    for (const auto& s : kSwaps) {
        SCOPED_TRACE(s.program);
        const std::string p = s.program;
        EXPECT_EQ(rows("SELECT parmDataLong FROM " + t("progparm") + " WHERE rztid IN (" + q("pd" + p) + ", " +
                       q("pi" + p) + ")"),
                  (Rows{{s.to}, {s.to}}));
        EXPECT_EQ(rows("SELECT relation_name FROM " + t("relationship") + " WHERE source_rztid = " + q("s" + p) +
                       " AND target_rztid = 'dr1'"),
                  (Rows{{s.toLink}}));
    }
}

TEST_F(ReleaseSevenTwoMigration, UserProgramsLeaveTheBuiltInGroups) {
    for (const char* g : {"1", "2"}) {
        const std::string group = std::string("g") + g;
        programGroup(group, "Built-in " + std::string(g), 1, 1);
        program("user" + std::string(g), "USERPROG", {{"JQZDefined", "0"}});
        program("own" + std::string(g), "BUILTIN");
        link("UDP_TO_Grouping", "user" + std::string(g), group);
        link("UDP_TO_Grouping", "own" + std::string(g), group);
    }
    program("user3", "USERPROG", {{"JQZDefined", "0"}});
    programGroup("g3", "Users", 11, 0);
    link("UDP_TO_Grouping", "user3", "g3");
    ASSERT_EQ(migrate(), 0);
    EXPECT_EQ(rows("SELECT TRIM(p.rztid), g.name, g.groupType FROM " + t("progfunc2") + " p, " + t("relationship") +
                   " l, " + t("udpgroup") + " g WHERE l.relation_name = 'UDP_TO_Grouping' AND l.source_rztid = p.rztid"
                   " AND l.target_rztid = g.rztid ORDER BY p.rztid"),
              (Rows{{"own1", "Built-in 1", "1"},
                    {"own2", "Built-in 2", "1"},
                    {"user1", "Built-in 1(2)", "11"},
                    {"user2", "Built-in 2(2)", "11"},
                    {"user3", "Users", "11"}}));
}

TEST_F(ReleaseSevenTwoMigration, PopulationAndStepTypesFollowTheProgramsGroups) {
    programGroup("g7", "Files", 7, 1);
    programGroup("g11", "Users", 11, 0);
    programGroup("g12", "Notes", 12, 1);
    program("files", "FILEPROG");
    program("users", "USERPROG", {{"JQZDefined", "0"}});
    program("notes", "zqpnotes");
    link("UDP_TO_Grouping", "files", "g7");
    link("UDP_TO_Grouping", "users", "g11");
    link("UDP_TO_Grouping", "notes", "g12");
    stepRow("sfiles", "FILES", {{"ProgFuncid", "'files'"}});
    stepRow("susers", "USERS", {{"ProgFuncid", "'users'"}});
    stepRow("snotes", "NOTES", {{"ProgFuncid", "'notes'"}});
    stepRow("snone", "NONE");
    stepRow("sungrouped", "UNGROUPED", {{"ProgFuncid", "'ungrouped'"}});
    ASSERT_EQ(migrate(), 0);
    EXPECT_EQ(rows("SELECT name, populationType, bvType FROM " + t("businessview") + " ORDER BY name"),
              (Rows{{"FILES", "7", "2"}, {"NONE", "8", "2"}, {"NOTES", "8", "2"}, {"UNGROUPED", "8", "2"},
                    {"USERS", "11", "3"}}));
}

// A parent with source and target resources, a source table, a target
// table and a program-managed table; two steps made from its trigger
// programs: one with nothing of its own, one whose program manages its
// target and that has a source resource and a source table of its own.
TEST_F(ReleaseSevenTwoMigration, TriggerStepsTakeWhatTheirParentHasAndTheyLack) {
    for (const char* ir : {"irS", "irT", "ir2"}) plainSource(ir, std::string("SRC ") + ir);
    for (const char* dr : {"dr1", "dr2", "dr3", "dr4"}) table(dr, "SRC irS", std::string("T ") + dr);
    stepRow("parent", "PARENT");
    link("BV_TO_SourceIR", "parent", "irS");
    link("BV_TO_TargetIR", "parent", "irT");
    link("BV_TO_Input_DR", "parent", "dr1");
    link("BV_TO_Output_DR", "parent", "dr3");
    link("BV_TO_UDPManagedDR", "parent", "dr4");
    stepRow("t1", "PARENT - first");
    stepRow("t2", "PARENT - second", {{"populationType", "11"}, {"bvType", "3"}});
    link("BV_TO_SourceIR", "t2", "ir2");
    link("BV_TO_Input_DR", "t2", "dr2");
    for (const char* step : {"t1", "t2"}) {
        const std::string instance = std::string("i") + step;
        program(instance, "TRIGPROG");
        link("BV_TO_AggregFunc", step, instance);
        link("BV_POSTCASCADE_TO_BV", "parent", step);
    }
    ASSERT_EQ(migrate(), 0);
    EXPECT_EQ(stepLinks("t1"),
              (std::vector<std::string>{"BV_TO_Input_DR>dr1", "BV_TO_Output_DR>dr3", "BV_TO_SourceIR>irS",
                                        "BV_TO_TargetIR>irT", "BV_TO_UDPManagedDR>dr4"}));
    EXPECT_EQ(stepLinks("t2"),
              (std::vector<std::string>{"BV_TO_Input_DR>dr1", "BV_TO_Input_DR>dr2", "BV_TO_SourceIR>ir2",
                                        "BV_TO_TargetIR>irT", "BV_TO_UDPManagedDR>dr3", "BV_TO_UDPManagedDR>dr4"}));
}

}  // namespace
