// The release-6 migration over the contents of an older control database:
// flags, names and texts where the current classes read them, subjects
// with processes, triggers as steps, maps, cascades, program instances and
// schedules converted, the run history completed, the level written last;
// a second call runs the first part only and changes nothing; at the level
// only the first part runs; a failed SELECT generation ends the migration.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "TimeStamp.h"
#include "queries.h"
#include "releasesix.h"
#include "releasesixtesting.h"

namespace {

using migtest::shipped;
using progtest::text;
using r6test::q;
using r6test::Values;
using r6test::Names;
using r6test::Rows;

Names sorted(Names names) {
    std::sort(names.begin(), names.end());
    return names;
}

// Tables that the migration does not touch.
constexpr const char* kUntouched[] = {"key", "keymap", "custcal", "caldate", "starschema", "olapcube",
                                      "correlation", "bvalias", "conversionattr", "attributelink",
                                      "binarydata", "zquser", "bvsecurity"};

class ReleaseSixMigration : public r6test::ReleaseSixDatabase {
protected:
    std::string column(const char* table, const char* name, const std::string& id) {
        return value("SELECT " + std::string(name) + " FROM " + t(table) + " WHERE rztid = " + q(id));
    }
    void definition(const std::string& id, const std::string& name, const std::string& programName,
                    const Values& values = {}) {
        Values all{{"programName", q(programName)}, {"uniqueKey", "'ProgFunc'"}, {"JQZDefined", "0"}};
        all.insert(all.end(), values.begin(), values.end());
        add("progfunc2", id, name, all);
    }
    // A program instance of the definition on the step.
    void instance(const std::string& id, const std::string& name, const std::string& step,
                  const std::string& definitionId, const std::string& programName) {
        add("progfunc2", id, name,
            {{"programName", q(programName)}, {"uniqueKey", q(step + "AggreFunc")}, {"JQZDefined", "0"}});
        link("BV_TO_AggregFunc", step, id);
        link("UDP_TO_AggreFuncs", id, definitionId);
    }
    void parm(const std::string& id, const char* relation, const std::string& owner, int orderNo,
              const std::string& data, const std::string& type = "'CHARACTER'") {
        add("progparm", id, id,
            {{"orderNo", std::to_string(orderNo)}, {"parmData", q(data)}, {"parmDataLong", q(data)},
             {"parmDataType", type}, {"ZQProgKey", "0"}, {"notifyCondition", "0"}, {"BinaryPassword", "NULL"}});
        link(relation, owner, id);
    }
    void group(const std::string& id, const std::string& name, int type) {
        add("udpgroup", id, name, {{"groupType", std::to_string(type)}, {"ZQdefaultGroup", "0"}, {"JQZDefined", "0"}});
    }
    void history(const std::string& n, const std::string& step, const std::string& stepName, const char* process,
                 int groupType) {
        const std::string name = q(stepName), p = process ? q(process) : "NULL", g = std::to_string(groupType);
        exec("INSERT INTO " + t("edition") + " (businessview, businessViewId, editionNumber,"
                          " status, reschedule, retries, bvtype, processName, StepGroupType) VALUES (" + name + ", " +
                          q(step) + ", " + n + ", 4, 0, 0, 2, " + p + ", " + g + ")");
        exec("INSERT INTO " + t("statistics") + " (BVName, processName, StepGroupType) VALUES (" +
                          name + ", " + p + ", " + g + ")");
        exec("INSERT INTO " + t("logmsgs") + " (MsgRecNum, MsgBVName, processName, StepGroupType)"
                          " VALUES (" + n + ", " + name + ", " + p + ", " + g + ")");
    }

    // The contents of a release-6 control database.
    void SetUp() override {
        // Sources, targets and their tables; flat files.
        source("IRFF", "flat", "Flat File LAN", {{"subdbType", "'Flat File LAN Local Command'"}});
        source("IRWH", "warehouse", "KVT Family", {{"isWarehouse", "1"}});
        source("IRMART", "mart");
        table("TFF1", "flat", "file1");
        table("TFF2", "flat", "\"file2");
        table("TFF3", "flat", "\"file3\"");
        table("TW1", "warehouse", "sales");
        table("TW2", "warehouse", "orders", {{"KVTTableNameSpace", "'TS1 INDEX IN IDX1'"}});
        for (const char* t : {"TFF1", "TFF2", "TFF3"}) link("IR_TO_DR_Rel", "IRFF", t);
        for (const char* t : {"TW1", "TW2"}) link("IR_TO_DR_Rel", "IRWH", t);
        add("attribute", "AFF1", "c1", {{"IRName", "'flat'"}, {"largeDRTableName", "'file1'"}, {"isEditionCol", "0"}});
        add("attribute", "AOUT", "out", {{"transName", "'outcol'"}, {"isEditionCol", "0"}});
        add("attribute", "AEDTN", "edtn", {{"isEditionCol", "0"}});
        // Security groups, the default one, user functions (one retired).
        for (const char* g : {"G1", "G2", "G3"})
            add("securitygroup", g, std::string("group ") + g, {{"ZQdefault", std::string(g) == "G3" ? "1" : "0"}});
        add("userfunction", "UFOLD", "UFBVDefinitions");
        add("userfunction", "UFKEEP", "UFKeep");
        link("UserFun_TO_SecGr_Rel", "UFOLD", "G1");
        link("UserFun_TO_SecGr_Rel", "UFKEEP", "G1");
        add("agentsite", "AG1", "agent one", {{"modulename", "''"}});
        add("agentsite", "AG2", "agent two", {{"modulename", "'MINE'"}});
        add("process", "PSYS", "system", {{"processType", "2"}, {"scheduleActivated", "0"}, {"SubjectName", "''"}});
        // Programs: a user-defined one with one parameter, notes,
        // publication, and a stored procedure of type 4 on the warehouse.
        group("GUSER", "user programs", 11);
        definition("PFUSER", "user program", "user.exe");
        link("UDP_TO_Grouping", "PFUSER", "GUSER");
        parm("PPDEF", "ProgParm_TO_ProgFunc", "PFUSER", 1, "d");
        definition("PFNOTES", "notes", "zqpnotes");
        definition("PFPUB", "publish", "BXWNXZQD");
        definition("PFSP", "procedure", "proc");
        add("progtype", "PT4", "stored procedures", {{"progNum", "4"}});
        link("UDP_TO_IR", "PFSP", "IRWH");
        link("UDP_TO_ProgType", "PFSP", "PT4");
        // Steps.
        stepRow("SDEV", "step dev",
                {{"schedulesFlag", "1"}, {"max_editions", "3"}, {"LastColSeqNmCreate", "8"}, {"LastColSeqNmAlter", "2"}});
        stepRow("SPROD", "step prod",
                {{"status", "'Production'"}, {"createTarTab", "1"}, {"persistentFlag", "1"}, {"grantToPublic", "1"},
                 {"PrimaryKeyNew", "1"}, {"AutoGenCreateStmt", "1"}, {"max_editions", "5"},
                 {"LastColSeqNmCreate", "7"}, {"LastColSeqNmAlter", "9"}});
        stepRow("SFF", "step flat", {{"AutoGenSelectStmt", "1"}});
        stepRow("SUSER", "step user", {{"populationType", "0"}, {"ProgFuncid", "'STALE00001'"}});
        stepRow("SNOTES", "step notes", {{"populationType", "0"}, {"ProgFuncid", "'PFNOTES'"}});
        stepRow("SPUB", "step publish", {{"populationType", "0"}, {"ProgFuncid", "'PFPUB'"}});
        stepRow("SPUB2", "step publish two", {{"populationType", "0"}, {"ProgFuncid", "'PFPUB'"}});
        stepRow("SNONE", "step none", {{"populationType", "0"}, {"ProgFuncid", "'XXXXXXXXXX'"}});
        stepRow("SBLANK", "step blank", {{"populationType", "0"}});
        stepRow("SFREE1", "step free one");
        stepRow("SFREE2", "step free two");
        stepRow("SLOOSE", "step loose", {{"bvType", "0"}});
        stepRow("SCCA", "step concurrent a");
        stepRow("SCCB", "step concurrent b");
        link("BV_TO_Output_DR", "SDEV", "TW1");
        link("BV_TO_Output_DR", "SPROD", "TW1");
        link("BV_TO_Output_DR", "SFF", "TW2");
        link("BV_TO_Output_DR", "SUSER", "TW2");
        link("BV_TO_Input_DR", "SFF", "TFF1");
        link("BV_TO_UpdateSG", "SDEV", "G1");
        longText("BVcreate", "SPROD", "CREATE TABLE sales");
        longText("BValter", "SPROD", "ALTER TABLE sales");
        longText("BVselect", "SUSER", "SELECT 'x' FROM orders");
        instance("AFUSER", "user instance", "SUSER", "PFUSER", "user.exe");
        parm("PPSTMT", "ProgParm_TOAggreFunc", "AFUSER", 1, "&STMT");
        parm("PPEMPTY", "ProgParm_TOAggreFunc", "AFUSER", 2, "v", "''");
        instance("AFPUB", "publish instance", "SPUB", "PFPUB", "BXWNXZQD");
        // The second publishing step is in the system process already: the
        // first joins it all the same.
        instance("AFPUB2", "publish instance two", "SPUB2", "PFPUB", "BXWNXZQU");
        link("Process_TO_BV", "PSYS", "SPUB2");
        // Old subjects: one named like the warehouse, a step in two.
        add("subject", "SUBJW", "warehouse");
        add("subject", "SUBJS", "sales");
        for (const char* s : {"SDEV", "SPROD", "SCCA", "SCCB"}) link("COLL_TO_BV", "SUBJW", s);
        for (const char* s : {"SPROD", "SFF", "SUSER", "SNOTES", "SNONE", "SBLANK"}) link("COLL_TO_BV", "SUBJS", s);
        link("COLL_TO_SG", "SUBJW", "G1");
        link("BV_TO_TargetIR", "SFREE1", "IRWH");
        link("BV_TO_TargetIR", "SFREE2", "IRMART");
        link("IR_TO_SecGrTar_Rel", "IRMART", "G2");
        // A trigger of the dev step with a parameter, starting the concurrent
        // step B on success and the loose step on failure.
        add("progfunc2", "TR1", "notify", {{"programName", "'user.exe'"}, {"uniqueKey", "'SDEVTrigFunc'"}, {"JQZDefined", "0"}});
        link("BV_TO_TrigFunc", "SDEV", "TR1");
        link("UDP_TO_TrigFuncs", "TR1", "PFUSER");
        link("BV_TO_TriggeredFrom", "SCCB", "TR1");
        link("BV_TO_TrigFromFail", "SLOOSE", "TR1");
        parm("PPTR", "ProgParm_TO_TrigFunc", "TR1", 1, "t");
        // Maps: the edition token, another token, one of the program step, a
        // nameless literal, an expression of 200,000 bytes.
        for (const char* m : {"MEDTN", "MTOK", "MPGM", "MNAME", "MBIG"})
            add("map", m, m, {{"typeOfMap", std::string(m) == "MNAME" || std::string(m) == "MBIG" ? "'Literal'" : "'Token'"},
                              {"transName", std::string(m) == "MNAME" ? "''" : "'t'"}});
        longText("MAPexpression", "MEDTN", "&cur_edtn");
        longText("MAPexpression", "MTOK", "&cur_yy");
        longText("MAPexpression", "MPGM", "p");
        std::u16string big;
        while (big.size() < 200000) big += u"a = 'it''s' \r\n AND \n b\r";
        bigExpression = ZQSTRING(big);
        boundText("MAPexpression", "MBIG", bigExpression);
        for (const char* m : {"MEDTN", "MTOK", "MNAME", "MBIG"}) link("BV_TO_Map", m, "SDEV");
        link("BV_TO_Map", "MPGM", "SUSER");
        link("Attr_TO_MapOut_Rel", "MEDTN", "AEDTN");
        link("Attr_TO_MapOut_Rel", "MNAME", "AOUT");
        // A concurrent cascade A to B; A has two schedules and is started by
        // the free step two.
        link("BV_PRECASCADE_TO_BV", "SCCA", "SCCB");
        schedule("SCH1", "SCCA", 3, 4, 5);
        schedule("SCH2", "SCCA", 7, 2, 45);
        link("BV_POSTCASCADE_TO_BV", "SFREE2", "SCCA");
        link("BV_POSTCAS_TO_BVFAIL", "SLOOSE", "SCCA");
        // Release-5.2 schedules of the other kinds.
        schedule("SCH3", "SFREE1", 9, 1, 0);
        schedule("SCH4", "SFREE1", 5, 1, 0);
        schedule("SCH5", "SFREE1", 1, 1, 0);
        schedule("SCH6", "SFREE1", 7, 0, 10);
        schedule("SCH7", "SFREE1", 7, 1, 10);
        schedule("SCH8", "SFREE1", 7, 3, 10);
        // Run history without process names.
        history("1", "SDEV", "step dev", "", 8);
        history("2", "SUSER", "step user", nullptr, 8);
        for (const char* table : kUntouched) {
            const ZQRC filled = older.fillRows(table, 2);
            ASSERT_EQ(filled, 0) << table << progtest::everything(filled);
        }
    }

    std::map<std::string, std::vector<std::string>> untouched() {
        std::map<std::string, std::vector<std::string>> all;
        for (const char* table : kUntouched) all[table] = older.rows(table);
        // Read by the migration, never written.
        for (const char* table : {"securitygroup", "udpgroup", "progtype", "findattrkvt"})
            all[table] = older.rows(table);
        return all;
    }
    std::string stepValues(const std::string& id) {
        const Rows got = rows("SELECT populationType, EUIJoinXY, TRIM(ProgFuncid), bvType, schedulesFlag FROM " +
                              t("businessview") + " WHERE rztid = " + q(id));
        if (got.size() != 1) return "<none>";
        std::string joined;
        for (const std::string& v : got[0]) joined += (joined.empty() ? "" : "|") + v;
        return joined;
    }

    ZQSTRING bigExpression;
};

TEST_F(ReleaseSixMigration, AnOlderControlDatabaseComesToTheReleaseSixLevel) {
    const auto before = rowCounts();
    const auto linksBefore = relationCounts();
    const auto kept = untouched();
    const TimeStamp today;
    const ZQRC rc = migrate();
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
    EXPECT_EQ(level(), "MIGRATELEVEL71");
    const std::string triggerStep = value("SELECT TRIM(rztid) FROM " + t("businessview") +
                                          " WHERE name = 'step dev - user program'");
    EXPECT_EQ(storedLevel(), "MIGRATELEVEL71");
    EXPECT_EQ(untouched(), kept);

    // Flat-file names quoted at both ends.
    EXPECT_EQ(rows("SELECT largeTableName FROM " + t("dataresource") + " WHERE IRName = 'flat' ORDER BY rztid"),
              (Rows{{"\"file1\""}, {"\"file2\""}, {"\"file3\""}}));
    EXPECT_EQ(column("attribute", "largeDRTableName", "AFF1"), "\"file1\"");
    // The steps' flags on their table, then cleared on the steps.
    EXPECT_EQ(rows("SELECT highestStatus, tableCreated, persistentFlag, grantToPublic, createTarTab, PrimaryKeyNew,"
                   " AutoGenCreateStmt, max_editions, LastColSeqNmCreate, LastColSeqNmAlter FROM " +
                   t("dataresource") + " WHERE rztid = 'TW1'"),
              (Rows{{"3", "1", "0", "1", "1", "1", "1", "5", "8", "9"}}));
    EXPECT_EQ(text(storedText("DRcreate", "TW1")), "CREATE TABLE sales");
    EXPECT_EQ(text(storedText("DRalter", "TW1")), "ALTER TABLE sales");
    EXPECT_EQ(count("businessview", "WHERE persistentFlag <> 0 OR max_editions <> 0 OR grantToPublic <> 0 OR"
                                    " createTarTab <> 0 OR PrimaryKeyNew <> 0 OR AutoGenCreateStmt <> 0"),
              0);
    EXPECT_EQ(rows("SELECT KVTTableNameSpace, KVTTableNameIndex FROM " + t("dataresource") + " WHERE rztid = 'TW2'"),
              (Rows{{"TS1", "INDEX IN IDX1"}}));
    EXPECT_EQ(rows("SELECT TRIM(rztid), modulename FROM " + t("agentsite") + " ORDER BY rztid"),
              (Rows{{"AG1", "RZT2AGNT"}, {"AG2", "MINE"}}));
    // Population types from the programs.
    EXPECT_EQ(stepValues("SNOTES"), "12||PFNOTES|2|0");
    EXPECT_EQ(stepValues("SPUB"), "13||PFPUB|2|0");
    EXPECT_EQ(stepValues("SPUB2"), "13||PFPUB|2|0");
    EXPECT_EQ(stepValues("SNONE"), "8|" + shipped(45371) + "|XXXXXXXXXX|2|0");
    EXPECT_EQ(stepValues("SBLANK"), "8|" + shipped(45371) + "||2|0");
    EXPECT_EQ(stepValues("SLOOSE"), "8|||2|0");
    // The user program's step: its instance has two parameters where its
    // definition has one, so it has a definition of its own now.
    EXPECT_EQ(stepValues("SUSER"), "11|user instance|" +
                                       value("SELECT TRIM(rztid) FROM " + t("progfunc2") +
                                             " WHERE name = 'user program TKL AFUSER'") +
                                       "|2|0");
    EXPECT_EQ(column("progparm", "parmDataLong", "PPSTMT"), "SELECT 'x' FROM orders");
    EXPECT_EQ(column("progparm", "parmDataType", "PPEMPTY"), "CHARACTER");
    // Program steps of type 11 manage their tables, the trigger's step its owner's.
    EXPECT_EQ(pairs("BV_TO_UDPManagedDR"), sorted({triggerStep + ">TW1", "SUSER>TW2"}));
    EXPECT_EQ(pairs("BV_TO_Output_DR"), (Names{"SDEV>TW1", "SFF>TW2", "SPROD>TW1"}));
    EXPECT_TRUE(pairs("BV_TO_UpdateSG").empty());
    EXPECT_EQ(rows("SELECT name FROM " + t("userfunction")), (Rows{{"UFKeep"}}));
    EXPECT_EQ(pairs("UserFun_TO_SecGr_Rel"), (Names{"UFKEEP>G1"}));
    EXPECT_EQ(rows("SELECT transFenced, transRegistered FROM " + t("inforesource") + " ORDER BY rztid"),
              (Rows{{"0", "0"}, {"0", "0"}, {"1", "1"}}));

    // Subjects and processes: every step in one process, but a free step
    // without a target database (the loose step), which no rule places.
    const std::string suffix = shipped(45305);
    const Rows membership = rows("SELECT TRIM(pb.target_rztid), p.name FROM " + t("relationship") + " pb, " +
                                 t("process") + " p WHERE pb.relation_name = 'Process_TO_BV' AND p.rztid ="
                                 " pb.source_rztid ORDER BY pb.target_rztid");
    std::map<std::string, std::string> processOf;
    for (const auto& r : membership) {
        EXPECT_EQ(processOf.count(r[0]), 0u) << r[0] << " is in two processes";
        processOf[r[0]] = r[1];
    }
    EXPECT_EQ(processOf, (std::map<std::string, std::string>{{"SCCA", "warehouse" + suffix},
                                                             {"SCCB", "warehouse" + suffix},
                                                             {"SDEV", "warehouse" + suffix},
                                                             {triggerStep, "warehouse" + suffix},
                                                             {"SPROD", shipped(45306)},
                                                             {"SFF", "sales" + suffix},
                                                             {"SUSER", "sales" + suffix},
                                                             {"SNOTES", "sales" + suffix},
                                                             {"SNONE", "sales" + suffix},
                                                             {"SBLANK", "sales" + suffix},
                                                             {"SPUB", "system"},
                                                             {"SPUB2", "system"},
                                                             {"SFREE1", "warehouse(2)" + suffix},
                                                             {"SFREE2", "mart" + suffix}}));
    // The subjects made for target databases carry the database's id and
    // writer; every subject holds its own process.
    const std::string sharedSubject = value("SELECT TRIM(rztid) FROM " + t("subject") + " WHERE name = " +
                                            q(shipped(45304)));
    const std::string sharedProcess = value("SELECT TRIM(rztid) FROM " + t("process") + " WHERE name = " +
                                            q(shipped(45306)));
    EXPECT_EQ(rows("SELECT TRIM(rztid), name FROM " + t("subject") + " ORDER BY name"),
              (Rows{{sharedSubject, shipped(45304)}, {"IRMART", "mart"}, {"SUBJS", "sales"}, {"SUBJW", "warehouse"},
                    {"IRWH", "warehouse(2)"}}));
    EXPECT_EQ(count("subject", "s WHERE s.rztid IN ('IRWH', 'IRMART') AND s.short_description = '' AND s.contact = ''"
                               " AND s.update_ts IS NOT NULL AND s.updated_by = (SELECT d.updated_by FROM " +
                                   t("inforesource") + " d WHERE d.rztid = s.rztid)"),
              2);
    EXPECT_EQ(pairs("COLL_TO_Process"), sorted({"IRMART>IRMART", "IRWH>IRWH", sharedSubject + ">" + sharedProcess,
                                                "SUBJS>SUBJS", "SUBJW>SUBJW"}));
    EXPECT_EQ(rows("SELECT TRIM(rztid), processType, scheduleActivated, SubjectName FROM " + t("process") +
                   " WHERE rztid IN ('IRWH', 'IRMART', 'SUBJS', 'SUBJW') ORDER BY rztid"),
              (Rows{{"IRMART", "1", "0", ""}, {"IRWH", "1", "0", ""}, {"SUBJS", "1", "0", ""}, {"SUBJW", "1", "0", ""}}));
    // The processes' tables; their groups: of the target database, of the old
    // subjects, else the default group, but none for the system process.
    EXPECT_EQ(pairs("Process_TO_DR"), sorted({sharedProcess + ">TW1", "SUBJS>TFF1", "SUBJS>TW2", "SUBJW>TW1"}));
    EXPECT_EQ(pairs("Process_TO_SG"),
              sorted({sharedProcess + ">G1", "IRMART>G2", "IRWH>G3", "SUBJS>G3", "SUBJW>G1"}));
    EXPECT_TRUE(pairs("COLL_TO_BV").empty());
    EXPECT_TRUE(pairs("COLL_TO_SG").empty());

    // The trigger is a step of its own.
    EXPECT_EQ(rows("SELECT status, atomic_flag, by_req_schedule, bvType, populationType FROM " + t("businessview") +
                   " WHERE rztid = " + q(triggerStep)),
              (Rows{{"Development", "1", "1", "3", "11"}}));
    EXPECT_EQ(count("relationship", "WHERE relation_name = 'BV_POSTCASCADE_TO_BV' AND source_rztid = 'SDEV' AND"
                                    " target_rztid = " + q(triggerStep)),
              1);
    EXPECT_EQ(count("relationship", "WHERE relation_name = 'BV_POSTCASCADE_TO_BV' AND source_rztid = " +
                                        q(triggerStep) + " AND target_rztid = 'SCCB'"),
              1);
    EXPECT_EQ(count("relationship", "WHERE relation_name = 'BV_POSTCAS_TO_BVFAIL' AND source_rztid = " +
                                        q(triggerStep) + " AND target_rztid = 'SLOOSE'"),
              1);
    EXPECT_EQ(count("progfunc2", "WHERE uniqueKey LIKE '%TrigFunc%'"), 0);
    // Its instance is of the trigger's definition, with a copy of the trigger's parameter.
    const std::string instanceOf = "SELECT target_rztid FROM " + t("relationship") +
                                   " WHERE relation_name = 'BV_TO_AggregFunc' AND source_rztid = " + q(triggerStep);
    EXPECT_EQ(rows("SELECT TRIM(target_rztid) FROM " + t("relationship") + " WHERE relation_name = 'UDP_TO_AggreFuncs'"
                   " AND source_rztid IN (" + instanceOf + ")"),
              (Rows{{"PFUSER"}}));
    EXPECT_EQ(rows("SELECT p.name, p.orderNo, p.parmDataLong, p.parmDataType FROM " + t("progparm") + " p, " +
                   t("relationship") + " r WHERE r.relation_name = 'ProgParm_TOAggreFunc' AND r.target_rztid = p.rztid"
                   " AND r.source_rztid IN (" + instanceOf + ")"),
              (Rows{{"PPTR", "1", "t", "CHARACTER"}}));

    // Maps.
    EXPECT_EQ(column("attribute", "isEditionCol", "AEDTN"), "1");
    EXPECT_EQ(rows("SELECT TRIM(rztid), typeOfMap, transName FROM " + t("map") + " ORDER BY rztid"),
              (Rows{{"MBIG", "Literal", "t"}, {"MNAME", "Literal", "outcol"}, {"MTOK", "Literal", "t"}}));
    std::u16string blanked = bigExpression;
    std::replace_if(blanked.begin(), blanked.end(), [](char16_t u) { return u == u'\r' || u == u'\n'; }, u' ');
    EXPECT_TRUE(storedText("MAPexpression", "MBIG") == ZQSTRING(blanked));

    // Concurrent cascades: B is started by A's starters on success and on
    // failure and has copies of A's schedules.
    EXPECT_TRUE(pairs("BV_PRECASCADE_TO_BV").empty());
    EXPECT_EQ(pairs("BV_POSTCASCADE_TO_BV"),
              sorted({triggerStep + ">SCCB", "SDEV>" + triggerStep, "SFREE2>SCCA", "SFREE2>SCCB"}));
    EXPECT_EQ(pairs("BV_POSTCAS_TO_BVFAIL"), sorted({triggerStep + ">SLOOSE", "SLOOSE>SCCA", "SLOOSE>SCCB"}));
    // Every schedule as release 5.2 wrote it, in its current form: type,
    // frequency, hour, datesInMonth, year (since 1900), month, day.
    const std::string y = std::to_string(today.get_year()), m = std::to_string(today.get_month()),
                      d = std::to_string(today.get_day());
    const std::string schedule = "SELECT schedType, frequencyType, hour, datesInMonth, year, monthOfYear, dayOfMonth FROM ";
    EXPECT_EQ(rows(schedule + t("bvschedule") + " WHERE rztid LIKE 'SCH%' ORDER BY rztid"),
              (Rows{{"3", "1", "4", "0", y, m, d},     // daily
                    {"2", "3", "0", "0", y, m, d},     // hourly at 2:45
                    {"4", "2", "1", "0", y, m, d},     // weekly of kind 9
                    {"5", "1", "1", "6", "90", "2", "6"},  // monthly
                    {"1", "77", "1", "0", "90", "2", "6"},  // once
                    {"2", "1", "0", "0", y, m, d},     // hourly at 0:10
                    {"2", "1", "1", "0", y, m, d},     // hourly at 1:10
                    {"2", "2", "0", "0", y, m, d}}));  // hourly at 3:10
    EXPECT_EQ(rows(schedule + t("bvschedule") + " s, " + t("relationship") + " r WHERE r.relation_name ="
                   " 'BV_TO_Schedule' AND r.source_rztid = 'SCCB' AND r.target_rztid = s.rztid ORDER BY s.schedType"),
              (Rows{{"2", "3", "0", "0", y, m, d}, {"3", "1", "4", "0", y, m, d}}));

    // The run history.
    for (const char* table : {"edition", "statistics", "logmsgs"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(rows("SELECT processName, StepGroupType FROM " + t(table) + " ORDER BY StepGroupType"),
                  (Rows{{"warehouse" + suffix, "8"}, {"", "11"}}));
    }
    EXPECT_EQ(rows("SELECT TRIM(businessViewId), TRIM(targetTableId) FROM " + t("edition") + " ORDER BY editionNumber"),
              (Rows{{"SDEV", "TW1"}, {"SUSER", "<null>"}}));

    // Row counts: what the fixture held, and what the migration adds and removes.
    auto want = before;
    for (const char* table : {"edition", "statistics", "logmsgs"}) want[table] = 2;
    want["businessview"] += 1;             // the trigger's step
    want["progfunc2"] += 1 - 1 + 1;         // its instance; the trigger; the user instance's definition
    want["map"] -= 2;                       // the edition-token map, the program step's map
    want["rztstrings"] += 2 - 2;            // DRcreate, DRalter; the two maps' expressions
    want["rztstrings"] += 1;                // the flat step's generated SELECT
    want["userfunction"] -= 1;
    want["bvschedule"] += 2;                // B's copies of A's schedules
    want["subject"] += 3;                   // warehouse(2), mart, the shared subject
    want["process"] += 5;                   // warehouse(2), mart, warehouse, sales, shared
    want["progparm"] += 1 - 1 + 2;          // the trigger step's copy; the trigger's; the new definition's
    // The links, relation by relation.
    auto links = linksBefore;
    for (const char* gone : {"BV_TO_UpdateSG", "COLL_TO_BV", "COLL_TO_SG", "BV_PRECASCADE_TO_BV", "BV_TO_TrigFunc",
                             "BV_TO_TriggeredFrom", "BV_TO_TrigFromFail", "UDP_TO_TrigFuncs", "ProgParm_TO_TrigFunc"})
        links.erase(gone);
    links["UserFun_TO_SecGr_Rel"] -= 1;      // the retired user function's
    links["BV_TO_Map"] -= 2;                 // the edition-token map's, the program step's map's
    links["Attr_TO_MapOut_Rel"] -= 1;        // the edition-token map's
    links["BV_TO_Output_DR"] -= 1;           // the user program's step manages its table
    links["BV_TO_UDPManagedDR"] = 2;         // that one, and the trigger step's
    links["BV_TO_Schedule"] += 2;            // B's copies
    links["BV_POSTCASCADE_TO_BV"] += 3;      // dev to its trigger step, that to B, free two to B
    links["BV_POSTCAS_TO_BVFAIL"] += 2;      // the trigger step to the loose step, the loose step to B
    links["BV_TO_AggregFunc"] += 1;          // the trigger step's instance,
    links["UDP_TO_AggreFuncs"] += 1;         // its definition
    links["ProgParm_TOAggreFunc"] += 1;      // and its parameter
    links["BV_TO_TargetIR"] += 1;            // the trigger step writes where dev writes
    links["UDP_TO_Grouping"] += 1;           // the user instance's own definition,
    links["ProgParm_TO_ProgFunc"] += 2;      // with the instance's two parameters
    links["COLL_TO_Process"] = 5;
    links["Process_TO_BV"] = 14;             // every step but the loose one
    links["Process_TO_DR"] = 4;
    links["Process_TO_SG"] = 5;
    EXPECT_EQ(relationCounts(), links);
    want["relationship"] = 0;
    for (const auto& [relation, n] : links) want["relationship"] += n;
    auto got = rowCounts();
    for (const char* table : {"edition", "statistics", "logmsgs"}) got[table] = count(table);
    EXPECT_EQ(got, want);
}

// At the release-6 level a second call runs the first part only: every
// table keeps its rows and values; the flags cleared on the steps are not
// copied onto the tables again.
TEST_F(ReleaseSixMigration, ASecondCallChangesNothing) {
    ASSERT_EQ(migrate(), 0);
    std::map<std::string, std::vector<std::string>> after;
    for (const auto& [table, n] : rowCounts()) after[table] = older.rows(table.c_str());
    for (const char* table : {"edition", "statistics", "logmsgs"}) after[table] = older.rows(table);
    ASSERT_EQ(migrate(), 0);
    for (const auto& [table, was] : after) EXPECT_EQ(older.rows(table.c_str()), was) << table;
}

// The parts of the migration one at a time, on small databases.
class ReleaseSixMigrationParts : public r6test::ReleaseSixDatabase {
protected:
    std::string tableValue(const char* id, const char* name) {
        return value("SELECT " + std::string(name) + " FROM " + t("dataresource") + " WHERE rztid = " + q(id));
    }
    // A flat-file source with table "file1" that step SFF reads and
    // generates its SELECT for; SPROD, in Production, creates table TW.
    void flatFileStep(bool linked) {
        source("IRFF", "flat", "Flat File LAN", {{"subdbType", "'Flat File LAN Local Command'"}});
        source("IRWH", "warehouse");
        table("TFF1", "flat", "file1", {{"largeSchemaName", "''"}});
        table("TW", "warehouse", "sales");
        if (linked) link("IR_TO_DR_Rel", "IRFF", "TFF1");
        link("IR_TO_DR_Rel", "IRWH", "TW");
        stepRow("SFF", "step flat", {{"AutoGenSelectStmt", "1"}});
        link("BV_TO_Input_DR", "SFF", "TFF1");
        stepRow("SPROD", "step prod", {{"status", "'Production'"}, {"createTarTab", "1"}});
        link("BV_TO_Output_DR", "SPROD", "TW");
        // A literal with quotes in the flat step's SELECT.
        add("map", "MLIT", "lit", {{"typeOfMap", "'Literal'"}, {"seqNo", "1"}, {"BVName", "'step flat'"}});
        link("BV_TO_Map", "MLIT", "SFF");
        longText("MAPexpression", "MLIT", "'it''s'");
        stepRow("SGEN", "step generated", {{"AutoGenSelectStmt", "1"}});
        longText("BVselect", "SGEN", "SELECT old");
    }
};

TEST_F(ReleaseSixMigrationParts, AnEmptyDatabaseComesToTheLevel) {
    const auto before = rowCounts();
    ASSERT_EQ(migrate(), 0);
    EXPECT_EQ(rowCounts(), before);
    EXPECT_EQ(level(), "MIGRATELEVEL71");
    EXPECT_EQ(storedLevel(), "MIGRATELEVEL71");
}

// One table with its "DRcreate" text already keeps it; every other table
// still gets its own, once, from the step with the lowest id.
TEST_F(ReleaseSixMigrationParts, ATableWithItsCreateTextKeepsItAndTheOthersGetTheirs) {
    source("IRWH", "warehouse");
    for (const char* t : {"TA", "TB"}) table(t, "warehouse", t);
    for (const char* s : {"SA", "SB1", "SB2"}) {
        stepRow(s, s, {{"createTarTab", "1"}});
        longText("BVcreate", s, std::string("CREATE ") + s);
    }
    link("BV_TO_Output_DR", "SA", "TA");
    link("BV_TO_Output_DR", "SB1", "TB");
    link("BV_TO_Output_DR", "SB2", "TB");
    longText("DRcreate", "TA", "kept");
    ASSERT_EQ(migrate(), 0);
    EXPECT_EQ(rows("SELECT TRIM(rztid), text FROM " + t("rztstrings") + " WHERE name = 'DRcreate' ORDER BY rztid"),
              (Rows{{"TA", "kept"}, {"TB", "CREATE SB1"}}));
}

// A SELECT that cannot be generated (the flat file's table belongs to no
// source) ends the migration with that failure: nothing after it runs and
// the level is not written.
TEST_F(ReleaseSixMigrationParts, AFailedSelectGenerationEndsTheMigration) {
    flatFileStep(false);
    const ZQRC rc = migrate();
    EXPECT_EQ(rc, 3104) << progtest::everything(rc);
    EXPECT_EQ(tableValue("TW", "highestStatus"), "0");
    EXPECT_EQ(level(), "<none>");
    EXPECT_EQ(storedLevel(), "<none>");
}

// At the release-6 level or a later one only the first part runs: the
// flat-file step's SELECT is generated anew (its quotes stored as
// generated), no other; the steps' flags
// stay where they are; the level stays.
class ReleaseSixMigrationAtALevel : public ReleaseSixMigrationParts,
                                    public testing::WithParamInterface<const char*> {};

TEST_P(ReleaseSixMigrationAtALevel, OnlyTheFirstPartRuns) {
    flatFileStep(true);
    setLevel(GetParam());
    ASSERT_EQ(migrate(), 0);
    EXPECT_EQ(tableValue("TFF1", "largeTableName"), "\"file1\"");
    EXPECT_EQ(tableValue("TW", "highestStatus"), "3");
    const std::string generated = text(storedText("BVselect", "SFF"));
    EXPECT_NE(generated.find("`file1`"), std::string::npos) << generated;
    EXPECT_NE(generated.find("SELECT 'it''s'"), std::string::npos) << generated;
    EXPECT_EQ(text(storedText("BVselect", "SGEN")), "SELECT old");
    EXPECT_EQ(tableValue("TW", "createTarTab"), "0");
    EXPECT_EQ(value("SELECT createTarTab FROM " + t("businessview") + " WHERE rztid = 'SPROD'"), "1");
    EXPECT_EQ(level(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Levels, ReleaseSixMigrationAtALevel,
                         testing::Values("MIGRATELEVEL71", "MIGRATELEVEL72", "MIGRATELEVEL80"));

}  // namespace
