// The contents of a release-7.2 control database in parts, each with a
// builder and a check of what the release-7.2 migration makes of it, and
// the whole database: every part together, with every table and relation
// counted. The release-7.2 migration's tests and the migration driver's
// share them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "InformationResource.h"
#include "releasesixtesting.h"

namespace r72test {

using r6test::Names;
using r6test::q;
using r6test::Rows;
using r6test::Values;

// The twelve statistics measures; each keeps its old value in the column of
// its name followed by "B".
constexpr const char* kMeasures[] = {"TotalRowCount", "TotalByteCount", "LastExecRows", "LastExecBytes",
                                     "MaxExecRows",   "MaxExecBytes",   "MinExecRows",  "MinExecBytes",
                                     "MaxSizeRows",   "MaxSizeBytes",   "MinSizeRows",  "MinSizeBytes"};

// The five load and utility programs (and one other): the token of their
// parameters and the link of their steps' tables, before and after.
struct TokenSwap {
    const char* program;
    const char* from;
    const char* to;
    const char* fromLink;
    const char* toLink;
};

constexpr TokenSwap kSwaps[] = {
    {.program = "zqploadr", .from = "&UDPMPUTS", .to = "&TTBN", .fromLink = "BV_TO_UDPManagedDR",
     .toLink = "BV_TO_Output_DR"},
    {.program = "zqploadi", .from = "&UDPMPUTS", .to = "&TTBN", .fromLink = "BV_TO_UDPManagedDR",
     .toLink = "BV_TO_Output_DR"},
    {.program = "zqpldpr", .from = "&TTBN", .to = "&UDPMPUTS", .fromLink = "BV_TO_Output_DR",
     .toLink = "BV_TO_UDPManagedDR"},
    {.program = "zqpstats", .from = "&TTBN", .to = "&UDPMPUTS", .fromLink = "BV_TO_Output_DR",
     .toLink = "BV_TO_UDPManagedDR"},
    {.program = "zqpreorg", .from = "&TTBN", .to = "&UDPMPUTS", .fromLink = "BV_TO_Output_DR",
     .toLink = "BV_TO_UDPManagedDR"},
    {.program = "other", .from = "&TTBN", .to = "&TTBN", .fromLink = "BV_TO_Output_DR",
     .toLink = "BV_TO_Output_DR"},
};

const std::string kPassworded = "DSN=SALES;UID=clerk;PWD=s3cret";
const std::string kBraced = "DRIVER={A;B};DATABASE=x";

inline Names sorted(Names names) {
    std::sort(names.begin(), names.end());
    return names;
}

class ReleaseSevenTwoDatabase : public r6test::ReleaseSixDatabase {
protected:
    // A source whose connect string is held in clear, as release 7.2 kept it.
    void clearConnect(const std::string& id, const std::string& name, const std::string& connect) {
        plainSource(id, name, {{"ODBCConnectString", q(connect)}, {"useODBCConnectStr", "1"}});
    }
    // A source that the class loads: no enciphered values.
    void plainSource(const std::string& id, const std::string& name, const Values& values = {}) {
        Values all{{"ODBCConnectString", "''"}, {"ODBCConnectStrBin", "NULL"}, {"BinaryPassword", "NULL"},
                   {"webPassword", "NULL"}, {"password", "''"}};
        all.insert(all.end(), values.begin(), values.end());
        source(id, name, "KVT Family", all);
    }
    // The step's links of the relations that the trigger steps complete, as
    // "relation>target", sorted.
    Names stepLinks(const std::string& step) {
        Names out;
        for (const auto& row : rows("SELECT relation_name, TRIM(target_rztid) FROM " + t("relationship") +
                                    " WHERE source_rztid = " + q(step) + " AND relation_name IN ('BV_TO_SourceIR',"
                                    " 'BV_TO_Input_DR', 'BV_TO_TargetIR', 'BV_TO_Output_DR', 'BV_TO_UDPManagedDR')"))
            out.push_back(row[0] + ">" + row[1]);
        return sorted(out);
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

    // --- the parts of a release-7.2 control database, each with its check ---

    // An empty and a kept long text; two maps of one step, each reading a
    // column of a table that the step correlates, the first pair linked
    // already; columns with and without a length; statistics rows with
    // non-zero measures, the first with some non-zero copies.
    void textsLinksLengthsAndStatistics() {
        longText("empty", "t1", "");
        longText("kept", "t2", "x");
        stepRow("mbv", "MAP STEP");
        table("mdr", "SRC", "MAPPED");
        for (const char* n : {"1", "2"}) {
            const std::string map = std::string("map") + n, column = std::string("at") + n,
                              correlation = std::string("co") + n;
            add("map", map, map, {{"typeOfMap", "'Attribute'"}});
            add("correlation", correlation, correlation);
            link("Attr_TO_MapIn_Rel", map, column);
            link("DR_TO_Attr_Rel", "mdr", column);
            link("DR_TO_Correlation", "mdr", correlation);
            link("BV_TO_Correlation", "mbv", correlation);
            link("BV_TO_Map", map, "mbv");
        }
        link("MAP_TO_Correlation", "map1", "co1");
        add("attribute", "at1", "A1", {{"COLLENGTH", "0"}, {"precDigits", "7"}});
        add("attribute", "at2", "A2", {{"COLLENGTH", "5"}, {"precDigits", "7"}});
        for (int row : {1, 2}) {
            std::string names = "BVName", values = q("S" + std::to_string(row));
            for (int i = 0; i < 12; ++i) {
                names += std::string(", ") + kMeasures[i] + ", " + kMeasures[i] + "B";
                values += ", " + std::to_string(row * 100 + i + 1) + ", " + std::to_string(copyBefore(row, i));
            }
            exec("INSERT INTO " + t("statistics") + " (" + names + ") VALUES (" + values + ")");
        }
    }
    // The copy column of measure i in statistics row 1 or 2 before the
    // migration: every other one of row 1 is set, none of row 2.
    static int copyBefore(int row, int i) { return row == 1 && i % 2 == 1 ? 9000 + i : 0; }
    void checkTextsLinksLengthsAndStatistics() {
        EXPECT_EQ(rows("SELECT name FROM " + t("rztstrings") + " WHERE rztid IN ('t1', 't2')"), (Rows{{"kept"}}));
        EXPECT_EQ(pairs("MAP_TO_Correlation"), (Names{"map1>co1", "map1>co2", "map2>co1", "map2>co2"}));
        EXPECT_EQ(rows("SELECT COLLENGTH FROM " + t("attribute") + " ORDER BY name"), (Rows{{"7"}, {"5"}}));
        std::string measures = "SELECT BVName", copies = "SELECT BVName";
        for (const char* m : kMeasures) {
            measures += std::string(", ") + m;
            copies += std::string(", ") + m + "B";
        }
        Rows zero, kept;
        for (int row : {1, 2}) {
            zero.push_back({"S" + std::to_string(row)});
            kept.push_back({"S" + std::to_string(row)});
            for (int i = 0; i < 12; ++i) {
                zero.back().push_back("0");
                const int before = copyBefore(row, i);
                kept.back().push_back(std::to_string(before != 0 ? before : row * 100 + i + 1));
            }
        }
        EXPECT_EQ(rows(measures + " FROM " + t("statistics") + " ORDER BY BVName"), zero);
        EXPECT_EQ(rows(copies + " FROM " + t("statistics") + " ORDER BY BVName"), kept);
    }

    // Sources with connect strings in clear (one holding a password, one
    // with a braced value) and one without.
    void connectStrings() {
        clearConnect("ir1", "PASSWORDED", kPassworded);
        clearConnect("ir2", "BRACED", kBraced);
        plainSource("ir3", "UNCONNECTED");
    }
    void checkConnectStrings() {
        EXPECT_EQ(count("inforesource", "WHERE ODBCConnectString <> ''"), 0);
        EXPECT_EQ(count("inforesource", "WHERE rztid IN ('ir1', 'ir2') AND ODBCConnectStrBin IS NOT NULL"), 2);
        EXPECT_EQ(heldConnect("PASSWORDED"), kPassworded);
        EXPECT_EQ(heldConnect("BRACED"), kBraced);
        EXPECT_EQ(heldConnect("UNCONNECTED"), "");
    }

    // A definition and an instance of each program of the swap table, each
    // with a parameter holding the old token, and a step of the instance
    // with its table under the old link.
    void loadPrograms() {
        table("ldr", "SRC", "LOADED");
        for (const TokenSwap& s : kSwaps) {
            const std::string p = s.program;
            program("d" + p, p);
            program("i" + p, p);
            parameter("ProgParm_TO_ProgFunc", "d" + p, "pd" + p, s.from);
            parameter("ProgParm_TOAggreFunc", "i" + p, "pi" + p, s.from);
            stepRow("s" + p, "STEP " + p);
            link("BV_TO_AggregFunc", "s" + p, "i" + p);
            link(s.fromLink, "s" + p, "ldr");
        }
    }
    void checkLoadPrograms() {
        for (const TokenSwap& s : kSwaps) {
            SCOPED_TRACE(s.program);
            const std::string p = s.program;
            EXPECT_EQ(rows("SELECT parmDataLong FROM " + t("progparm") + " WHERE rztid IN (" + q("pd" + p) + ", " +
                           q("pi" + p) + ")"),
                      (Rows{{s.to}, {s.to}}));
            EXPECT_EQ(rows("SELECT relation_name FROM " + t("relationship") + " WHERE source_rztid = " + q("s" + p) +
                           " AND target_rztid = 'ldr'"),
                      (Rows{{s.toLink}}));
        }
    }

    // Two built-in groups with a built-in and a user program each; a user
    // group with a user program.
    void userPrograms() {
        for (const char* g : {"1", "2"}) {
            const std::string group = std::string("g") + g;
            programGroup(group, "Built-in " + std::string(g), 1, 1);
            program("user" + std::string(g), "USERPROG", {{"JQZDefined", "0"}});
            program("own" + std::string(g), "BUILTIN");
            link("UDP_TO_Grouping", "user" + std::string(g), group);
            link("UDP_TO_Grouping", "own" + std::string(g), group);
        }
        program("user3", "USERPROG", {{"JQZDefined", "0"}});
        programGroup("g3", "User programs", 11, 0);
        link("UDP_TO_Grouping", "user3", "g3");
    }
    void checkUserPrograms() {
        EXPECT_EQ(rows("SELECT TRIM(p.rztid), g.name, g.groupType FROM " + t("progfunc2") + " p, " +
                       t("relationship") + " l, " + t("udpgroup") + " g WHERE l.relation_name = 'UDP_TO_Grouping'"
                       " AND l.source_rztid = p.rztid AND l.target_rztid = g.rztid AND p.rztid IN ('own1', 'own2',"
                       " 'user1', 'user2', 'user3') ORDER BY p.rztid"),
                  (Rows{{"own1", "Built-in 1", "1"},
                        {"own2", "Built-in 2", "1"},
                        {"user1", "Built-in 1(2)", "11"},
                        {"user2", "Built-in 2(2)", "11"},
                        {"user3", "User programs", "11"}}));
        EXPECT_EQ(count("udpgroup", "WHERE name LIKE 'Built-in _(2)'"), 2);
    }

    // Steps of every kind of program that the population types tell apart:
    // none (blanks, "XXXXXXXXXX"), the notification and external programs,
    // a built-in and a user program of a built-in group, a user group's
    // program, a program in no group.
    void populationTypes() {
        programGroup("g7", "Files", 7, 1);
        programGroup("g11", "Users", 11, 0);
        programGroup("g12", "Notes", 12, 1);
        program("files", "FILEPROG");
        program("userfiles", "USERPROG", {{"JQZDefined", "0"}});
        program("users", "USERPROG", {{"JQZDefined", "0"}});
        program("notes", "zqpnotes");
        program("olap", "BXWNXOLN");
        link("UDP_TO_Grouping", "files", "g7");
        link("UDP_TO_Grouping", "userfiles", "g7");
        link("UDP_TO_Grouping", "users", "g11");
        link("UDP_TO_Grouping", "notes", "g12");
        link("UDP_TO_Grouping", "olap", "g7");
        for (const auto& [step, name, programId] :
             {std::tuple{"sfiles", "FILES", "files"}, std::tuple{"suserfiles", "USERFILES", "userfiles"},
              std::tuple{"susers", "USERS", "users"}, std::tuple{"snotes", "NOTES", "notes"},
              std::tuple{"solap", "OLAP", "olap"}, std::tuple{"sungrouped", "UNGROUPED", "ungrouped"},
              std::tuple{"sxs", "CROSSED", "XXXXXXXXXX"}})
            stepRow(step, name, {{"ProgFuncid", q(programId)}});
        stepRow("snone", "NONE");
    }
    void checkPopulationTypes() {
        // A user program of a built-in group is in its "(2)" group by then.
        EXPECT_EQ(rows("SELECT name, populationType, bvType FROM " + t("businessview") + " WHERE name IN ('FILES',"
                       " 'USERFILES', 'USERS', 'NOTES', 'OLAP', 'UNGROUPED', 'CROSSED', 'NONE') ORDER BY name"),
                  (Rows{{"CROSSED", "8", "2"},
                        {"FILES", "7", "2"},
                        {"NONE", "8", "2"},
                        {"NOTES", "8", "2"},
                        {"OLAP", "8", "2"},
                        {"UNGROUPED", "8", "2"},
                        {"USERFILES", "11", "3"},
                        {"USERS", "11", "3"}}));
    }

    // A parent with source and target resources, a source table, a target
    // table and a program-managed table; three steps made from its trigger
    // programs: one with nothing of its own; one whose program manages its
    // target, with a source resource and a source table of its own; one with
    // a target resource and a target table of its own.
    void triggerSteps() {
        for (const char* ir : {"irS", "irT", "irOwn", "irOwnT"}) plainSource(ir, std::string("SRC ") + ir);
        for (const char* dr : {"dr1", "dr2", "dr3", "dr4", "dr5"}) table(dr, "SRC irS", std::string("T ") + dr);
        stepRow("parent", "PARENT");
        link("BV_TO_SourceIR", "parent", "irS");
        link("BV_TO_TargetIR", "parent", "irT");
        link("BV_TO_Input_DR", "parent", "dr1");
        link("BV_TO_Output_DR", "parent", "dr3");
        link("BV_TO_UDPManagedDR", "parent", "dr4");
        stepRow("t1", "PARENT - first");
        stepRow("t2", "PARENT - second", {{"populationType", "11"}, {"bvType", "3"}});
        link("BV_TO_SourceIR", "t2", "irOwn");
        link("BV_TO_Input_DR", "t2", "dr2");
        stepRow("t3", "PARENT - third");
        link("BV_TO_TargetIR", "t3", "irOwnT");
        link("BV_TO_Output_DR", "t3", "dr5");
        for (const char* step : {"t1", "t2", "t3"}) {
            const std::string instance = std::string("i") + step;
            program(instance, "TRIGPROG");
            link("BV_TO_AggregFunc", step, instance);
            link("BV_POSTCASCADE_TO_BV", "parent", step);
        }
    }
    void checkTriggerSteps() {
        EXPECT_EQ(stepLinks("t1"), (Names{"BV_TO_Input_DR>dr1", "BV_TO_Output_DR>dr3", "BV_TO_SourceIR>irS",
                                          "BV_TO_TargetIR>irT", "BV_TO_UDPManagedDR>dr4"}));
        EXPECT_EQ(stepLinks("t2"), (Names{"BV_TO_Input_DR>dr1", "BV_TO_Input_DR>dr2", "BV_TO_SourceIR>irOwn",
                                          "BV_TO_TargetIR>irT", "BV_TO_UDPManagedDR>dr3", "BV_TO_UDPManagedDR>dr4"}));
        EXPECT_EQ(stepLinks("t3"), (Names{"BV_TO_Input_DR>dr1", "BV_TO_Output_DR>dr5", "BV_TO_SourceIR>irS",
                                          "BV_TO_TargetIR>irOwnT", "BV_TO_UDPManagedDR>dr4"}));
    }

    // --- the whole database: every part at once ---

    void wholeDatabase() {
        textsLinksLengthsAndStatistics();
        connectStrings();
        loadPrograms();
        userPrograms();
        populationTypes();
        triggerSteps();
    }
    // The rows of every table and relation before the migration.
    struct Counts {
        std::map<std::string, long long> tables, links;
    };
    Counts counts() {
        Counts now{.tables = rowCounts(), .links = relationCounts()};
        now.tables["statistics"] = count("statistics");
        return now;
    }
    // Every part's values; the rows of every table and relation as the
    // parts add and rename them.
    void checkWholeDatabase(const Counts& before) {
        checkTextsLinksLengthsAndStatistics();
        checkConnectStrings();
        checkLoadPrograms();
        checkUserPrograms();
        checkPopulationTypes();
        checkTriggerSteps();
        Counts want = before;
        want.links["MAP_TO_Correlation"] += 3;
        // The trigger steps: the first takes five links, the second four, the third three.
        want.links["BV_TO_SourceIR"] += 2;
        want.links["BV_TO_Input_DR"] += 3;
        want.links["BV_TO_TargetIR"] += 2;
        want.links["BV_TO_Output_DR"] += 1;
        want.links["BV_TO_UDPManagedDR"] += 4;
        // The load programs' steps: two table links one way, three the other.
        want.links["BV_TO_Output_DR"] += 2 - 3;
        want.links["BV_TO_UDPManagedDR"] += 3 - 2;
        want.tables["relationship"] = 0;
        for (const auto& [relation, n] : want.links) want.tables["relationship"] += n;
        want.tables["rztstrings"] -= 1;  // the empty text
        want.tables["udpgroup"] += 3;    // "Built-in 1(2)", "Built-in 2(2)", "Files(2)"
        const Counts got = counts();
        EXPECT_EQ(got.links, want.links);
        EXPECT_EQ(got.tables, want.tables);
    }
};

}  // namespace r72test
