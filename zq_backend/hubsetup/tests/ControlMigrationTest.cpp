// The migration of an existing control database by its level: the level
// table (exact comparison, 99 for anything else, nothing changed), the
// built-in program refresh steps, and whole runs at every level the
// migration knows, each ending at "MIGRATELEVEL80" with the secrets in
// their current forms, nothing in clear, the user programs out of the
// built-in groups; a failure in the middle of each sequence leaves the
// database as it was, and the run completes once the failure is gone; a
// second run at the current level changes no user-defined value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AgentSite.h"
#include "InformationResource.h"
#include "OlderLevelLayout.h"
#include "ZQConfiguration.h"
#include "ZQUser.h"
#include "ProgFunc.h"
#include "columnupgrade.h"
#include "configurationrows.h"
#include "controlmigration.h"
#include "controlmigrationtesting.h"
#include "defaultobjects.h"
#include "enumTable.h"
#include "exitstatus.h"
#include "objectids.h"
#include "programrefresh.h"
#include "programrun.h"

namespace {

using migtest::shipped;
using progtest::text;
using r3test::Form;
using r3test::Password;
using r6test::Names;
using r6test::q;
using r6test::Rows;

class MigrationLevels : public cmtest::MigrationFixture {};

TEST_F(MigrationLevels, EachLevelChoosesItsSequence) {
    const std::pair<const char*, MigrationSequence> cases[] = {
        {"", MigrationSequence::FullUpgrade},
        {"MIGRATELEVEL71", MigrationSequence::FullUpgrade},
        {"MIGRATELEVEL72", MigrationSequence::ReleaseEightUpgrade},
        {"MIGRATELEVEL74", MigrationSequence::ReleaseEightUpgrade},
        {"MIGRATELEVEL75", MigrationSequence::ReleaseEightUpgrade},
        {"MIGRATELEVEL80", MigrationSequence::Refresh},
        {"MIGRATELEVEL73", MigrationSequence::InvalidLevel},
        {"migratelevel80", MigrationSequence::InvalidLevel},
        {"MIGRATELEVEL80 ", MigrationSequence::InvalidLevel},
        {" MIGRATELEVEL71", MigrationSequence::InvalidLevel},
        {"MIGRATELEVEL8", MigrationSequence::InvalidLevel},
        {"MIGRATELEVEL81", MigrationSequence::InvalidLevel},
    };
    for (const auto& [level, sequence] : cases) EXPECT_EQ(migrationSequenceOf(level), sequence) << '"' << level << '"';
}

// The configuration of an older release lacks rows that the upgrade adds,
// and a user holds a clear password: a level that names no sequence gives
// 99 and the database stays as it was, the configuration rows included.
TEST_F(MigrationLevels, ALevelOfNoSequenceGives99AndChangesNothing) {
    userWithPassword("U0", "user clear", password(Form::Clear, "Lv0#clear"));
    exec("DELETE FROM " + t("configuration") + " WHERE name IN ('EMAILSERVER', 'GENERIC_SQL', 'COPY_OF_NAME')");
    for (const char* level : {"MIGRATELEVEL73", "migratelevel75", "MIGRATELEVEL80 "}) {
        SCOPED_TRACE(level);
        storeText("MIGRATELEVEL", level);
        const cmtest::Dump before = dump();
        const ZQRC rc = runMigration();
        EXPECT_EQ(rc.GetCode(), 99) << progtest::everything(rc);
        EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
        EXPECT_EQ(text(rc.GetMethodName()), "XNREGI");
        EXPECT_NE(text(rc.GetComment()).find("Invalid Migration Level found in *.configuration MIGRATELEVEL"),
                  std::string::npos);
        EXPECT_EQ(dump(), before);
    }
}

// --- the built-in program refresh steps ---

class ProgramRefreshMigration : public cmtest::MigrationFixture {
protected:
    Rows groupsOfType(int type) {
        return rows("SELECT name, icon, orderNo, JQZDefined FROM " + t("udpgroup") +
                    " WHERE groupType = " + std::to_string(type));
    }
};

TEST_F(ProgramRefreshMigration, AMissingQuillmarshGroupIsMadeOnce) {
    defaultObjects();
    exec("DELETE FROM " + t("relationship") + " WHERE target_rztid IN (SELECT rztid FROM " + t("udpgroup") +
         " WHERE groupType = 18) OR source_rztid IN (SELECT rztid FROM " + t("udpgroup") + " WHERE groupType = 18)");
    exec("DELETE FROM " + t("udpgroup") + " WHERE groupType = 18");
    AgentSite site;
    ASSERT_EQ(findDefaultAgentSite(site), 0);
    EXPECT_FALSE(site.getName().empty());
    ZQRC rc = refreshProgramGroups(site);
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
    ASSERT_EQ(db.connection().commit(), 0);
    EXPECT_EQ(groupsOfType(18), (Rows{{"Quillmarsh", "338", "14", "1"}}));
    const auto once = rowCounts();
    rc = refreshProgramGroups(site);
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
    ASSERT_EQ(db.connection().commit(), 0);
    EXPECT_EQ(rowCounts(), once);
}

TEST_F(ProgramRefreshMigration, WithoutADefaultAgentSiteTheCreatorsGetAnEmptyOne) {
    defaultObjects();
    exec("UPDATE " + t("agentsite") + " SET ZQdefault = 0");
    AgentSite site;
    ASSERT_EQ(findDefaultAgentSite(site), 0);
    EXPECT_TRUE(site.getName().empty());
    const ZQRC rc = refreshProgramGroups(site);
    EXPECT_EQ(rc, 0) << progtest::everything(rc);
}

TEST_F(ProgramRefreshMigration, UserProgramsMoveToTheCompanionGroups) {
    userPrograms();
    ASSERT_EQ(moveUserProgramsToCompanionGroups(), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    checkUserPrograms();
    const auto once = rowCounts();
    ASSERT_EQ(moveUserProgramsToCompanionGroups(), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    EXPECT_EQ(rowCounts(), once);
}

TEST_F(ProgramRefreshMigration, BuiltInProgramsAndGroupsTakeTheirCurrentNames) {
    const std::pair<const char*, const char*> beans[] = {
        {"KVTWGXUtility", "b1"}, {"CopyFileUsingFTP", "b2"}, {"KVTWGXRunstats", "b4"},
        {"KVTWGXReorg", "b5"},   {"KVTWGXLoad", "b6"}};
    for (const auto& [bean, id] : beans)
        program(id, std::string("prog") + id, {{"beanClassName", q(bean)}, {"uniqueKey", "'ProgFunc'"}, {"short_description", "'old text'"}});
    program("b3", "zqpkwb", {{"beanClassName", "'other'"}, {"uniqueKey", "'ProgFunc'"}, {"short_description", "'old text'"}});
    programGroup("g1", "old one", 1, 1);
    programGroup("g2", "old two", 2, 1);
    ASSERT_EQ(renameBuiltInPrograms(), 0);
    ASSERT_EQ(renameBuiltInGroups(), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    EXPECT_EQ(rows("SELECT TRIM(rztid), name, short_description FROM " + t("progfunc2") + " ORDER BY rztid"),
              (Rows{{"b1", shipped(45492), shipped(45493)},
                    {"b2", "b2", shipped(45132)},
                    {"b3", shipped(45190), "old text"},
                    {"b4", shipped(45417), "old text"},
                    {"b5", shipped(45419), "old text"},
                    {"b6", shipped(45421), "old text"}}));
    EXPECT_EQ(rows("SELECT TRIM(rztid), name FROM " + t("udpgroup") + " ORDER BY rztid"),
              (Rows{{"g1", shipped(45327)}, {"g2", shipped(45328)}}));
}

TEST_F(ProgramRefreshMigration, NothingToRenameChangesNothing) {
    program("p1", "someprog", {{"beanClassName", "'Unrelated'"}});
    programGroup("g11", "mine", 11, 0);
    const cmtest::Dump before = dump();
    ASSERT_EQ(renameBuiltInPrograms(), 0);
    ASSERT_EQ(renameBuiltInGroups(), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    EXPECT_EQ(dump(), before);
}

TEST_F(ProgramRefreshMigration, AMissingReplicationGroupEndsTheRelease8Refresh) {
    AgentSite site;
    const ZQRC rc = refreshRelease8Programs(site);
    EXPECT_EQ(rc.GetCode(), 3142) << progtest::everything(rc);
}

// --- whole runs ---

namespace levelrun {

// A fixture object whose password the test follows.
struct Secret {
    const char* table;
    std::string id;
    std::string name;
    Password password;
};

// A source whose connect string carries items, and what it ends as.
struct Connected {
    const char* id;
    const char* name;
    const char* connect;
    const char* dbName;
    const char* userId;
    const char* password;
    const char* rest;
    int flag;
};

const Connected kConnected[] = {
    {"C1", "ALL ITEMS", "DSN=SALES;UID=clerk;PWD=Mc1#pw;", "SALES", "clerk", "Mc1#pw", "", 0},
    {"C2", "MASKED", "DSN=SALES;UID=clerk;PWD=********;CODEPAGE=1208;", "SALES", "clerk", "", "CODEPAGE=1208;", 1},
    {"C3", "BRACED", "PWD={Mc3;x}}y};DSN=B;", "B", "", "Mc3;x}y", "", 0},
};

using Counts = std::map<std::string, long long>;

}  // namespace levelrun

// Whole control databases at every level: the layout of the level
// (qmdtest::olderLevelLayout) over the contents of its release.
class MigrateControlDatabase : public cmtest::MigrationFixture, public testing::WithParamInterface<const char*> {
protected:
    // A control database at the level ("" for none). Every level: users with
    // passwords in every reversible form, sources, a target and agent sites
    // with theirs (the release-3 forms where the release-3 migration still runs,
    // else the enciphered binary form), sources with connect strings (but at
    // the current level, which keeps none). No level: the contents of the
    // oldest layout (oldestContents). The later levels: the current
    // catalogue's default objects, user programs in built-in groups, and
    // release 7's texts, maps, correlations, statistics and steps of every
    // population type.
    void olderDatabase(const std::string& level) {
        layout = qmdtest::olderLevelLayout(level);
        if (level.empty()) {
            measureDefaultObjects();
            oldestContents();
        } else {
            defaultObjects();
            if (level != "MIGRATELEVEL80") {
                userPrograms();
                textsLinksLengthsAndStatistics();
                populationTypes();
            }
        }
        const bool releaseThree = level.empty();
        const Form kept = releaseThree ? Form::Clear : Form::Binary;
        const Form older = releaseThree ? Form::Older : Form::Binary;
        secrets = {
            {"zquser", "U0", "user clear", password(Form::Clear, "Mu0#clear")},
            {"zquser", "U1", "user older", password(Form::Older, "Mu1#old")},
            {"zquser", "U2", "user binary", password(Form::Binary, "Mu2#bin")},
            {"inforesource", "IR0", "source one", password(kept, "Ms0#one")},
            {"inforesource", "IR1", "source two", password(older, "Ms1#two")},
            {"inforesource", "IR2", "source three", password(Form::Binary, "Ms2#bin")},
            {"inforesource", "IRW", "target one", password(older, "Mt0#tgt")},
            {"agentsite", "A0", "site one", password(kept, "Ma0#one")},
            {"agentsite", "A1", "site two", password(older, "Ma1#two")},
        };
        for (const auto& s : secrets) {
            const std::string table = s.table;
            if (table == "zquser") userWithPassword(s.id, s.name, s.password);
            if (table == "inforesource") sourceWithPassword(s.id, s.name, s.password);
            if (table == "agentsite") siteWithPassword(s.id, s.name, s.password);
        }
        exec("UPDATE " + t("inforesource") + " SET isWarehouse = 1 WHERE rztid = 'IRW'");
        connectStrings = level != "MIGRATELEVEL80";
        for (const levelrun::Connected& c : levelrun::kConnected)
            if (connectStrings) plainSource(c.id, c.name,
                        {{"ODBCConnectString", q(c.connect)}, {"useODBCConnectStr", "1"}, {"dbName", "''"},
                         {"userid", "''"}, {"encrypted", "0"}});
        fixture = rowCounts();
        fixtureLinks = relationCounts();
        const ZQRC rc = qmdtest::layOut(db, this->older, layout);
        ASSERT_EQ(rc, 0) << progtest::everything(rc);
        configurationBefore = count("configuration");
        identityMissing = 2 - count("configuration", "WHERE component = 'QMD' AND name IN ('DBTYPE', 'DBVERSION')");
        ASSERT_EQ(count("configuration", "WHERE name = 'CONTROLDATABASEID'"), 0);
    }

    // The rows that the upgrade's default objects add to a database of no
    // level: what they write into an empty one, measured on this database
    // before its contents are written, and deleted again.
    void measureDefaultObjects() {
        const auto empty = rowCounts();
        ZQRC rc = createNewObjectsR3("not read", db.prefix());
        ASSERT_EQ(rc, 0) << progtest::everything(rc);
        ASSERT_EQ(db.connection().commit(), 0);
        defaultLinks = relationCounts();
        for (const auto& [table, n] : rowCounts()) {
            defaultRows[table] = n - empty.at(table);
            exec("DELETE FROM " + t(table.c_str()));
        }
    }

    // The oldest layout's contents (its tables only): a step that reads a
    // table of a source and writes one of a target, with a schedule and a
    // column map that it owns; a map that no step owns; a column that no
    // relation holds; the old program table, whose programs steps run,
    // trigger and are triggered from; the built-in user functions; the
    // configuration's password in clear.
    void oldestContents() {
        plainSource("IRS", "old source");
        plainSource("IRT", "old target");
        table("DS", "old source", "SOURCE TABLE");
        table("DT", "old target", "TARGET TABLE");
        link("IR_TO_DR_Rel", "IRS", "DS");
        link("IR_TO_DR_Rel", "IRT", "DT");
        add("attribute", "AS1", "SOURCE COLUMN", {{"ODBCDataType", "'INTEGER'"}, {"precDigits", "0"}});
        add("attribute", "AT1", "TARGET COLUMN", {{"ODBCDataType", "'INTEGER'"}, {"precDigits", "0"}});
        add("attribute", "AX", "NO TABLE'S COLUMN", {{"ODBCDataType", "'CHAR'"}, {"precDigits", "0"}});
        link("DR_TO_Attr_Rel", "DS", "AS1");
        link("DR_TO_Attr_Rel", "DT", "AT1");
        stepRow("SLOAD", "load step");
        link("BV_TO_Input_DR", "SLOAD", "DS");
        link("BV_TO_Output_DR", "SLOAD", "DT");
        link("BV_TO_SourceIR", "SLOAD", "IRS");
        link("BV_TO_TargetIR", "SLOAD", "IRT");
        schedule("SCHL", "SLOAD", 3, 4, 5);
        add("map", "MOWN", "owned map", {{"typeOfMap", "'Attribute'"}});
        link("BV_TO_Map", "MOWN", "SLOAD");
        link("Attr_TO_MapIn_Rel", "MOWN", "AS1");
        add("map", "MSTRAY", "stray map", {{"typeOfMap", "'Attribute'"}});
        link("Attr_TO_MapIn_Rel", "MSTRAY", "AS1");
        oldProgramTable();
        oldProgram("O1", "loader", "loads", "a b", "PROG_EXE");
        oldProgram("O2", "notifier", "notifies", "", "PROG_CMD");
        stepRow("SRUN", "run step");
        link("BV_TO_AggregFunc", "SRUN", "O1");
        stepRow("STRG", "triggering step");
        link("BV_TO_TrigFunc", "STRG", "O2");
        stepRow("SAFT", "triggered step");
        link("BV_TO_TriggeredFrom", "SAFT", "O2");
        // An older release drew its ids at random.
        stepRow("0000990001", "random id step");
        add("securitygroup", "SG", "security");
        add("userfunction", "UFA", "UFAdministration");
        add("userfunction", "UFO", "UFOperations");
        exec("INSERT INTO " + t("configuration") + " (component, name, type, value_char, value_int, short_name)"
             " VALUES ('QMD', 'password', 'C', " + q(kConfiguredPassword) + ", 0, '')");
    }

    void checkSecrets() {
        for (const auto& s : secrets) {
            SCOPED_TRACE(s.name);
            const std::string table = s.table;
            if (table == "zquser") {
                EXPECT_EQ(form(s.table, s.id), "3");
                ZQUser user;
                ASSERT_EQ(user.retrieve(s.name), 0);
                EXPECT_EQ(user.verifyPassword(s.password.clear), 1);
                EXPECT_EQ(user.verifyPassword(s.password.clear + "x"), 0);
            } else if (table == "inforesource") {
                EXPECT_EQ(form(s.table, s.id), "2");
                InformationResource source;
                ASSERT_EQ(source.retrieve(s.name), 0);
                EXPECT_EQ(text(source.getPassword()), s.password.clear);
            } else {
                EXPECT_EQ(form(s.table, s.id), "2");
                AgentSite site;
                ASSERT_EQ(site.retrieve(s.name), 0);
                EXPECT_EQ(text(site.getSitePassword()), s.password.clear);
            }
        }
        for (const levelrun::Connected& c : levelrun::kConnected) {
            if (!connectStrings) break;
            SCOPED_TRACE(c.name);
            InformationResource ir;
            ASSERT_EQ(ir.retrieve(c.name), 0);
            EXPECT_EQ(text(ir.getDbName()), c.dbName);
            EXPECT_EQ(text(ir.getUserId()), c.userId);
            EXPECT_EQ(text(ir.getPassword()), c.password);
            EXPECT_EQ(text(ir.getODBCConnectStringOld()), c.rest);
            EXPECT_EQ(ir.getUseODBCConnectString(), c.flag);
        }
        std::vector<std::string> clear{"Mc1#pw", "Mc3;x}y", "Mc3;x}}y", kConfiguredPassword};
        for (const auto& s : secrets) clear.push_back(s.password.clear);
        for (const std::string& c : clear) EXPECT_EQ(foundIn(c), std::vector<std::string>{}) << c;
    }

    // The layout's columns and rows are back: every column of the upgrade
    // list, every configuration row with its default, no older text; the
    // configuration holds the rows it held and those.
    void checkLayoutUndone() {
        for (const ColumnAddition& a : controlColumnUpgrades())
            EXPECT_TRUE(hasColumn(a.table, a.column)) << a.table << "." << a.column;
        const ConfigurationDefaults defaults = ConfigurationDefaults::local(enumTable::NLSLoadResString);
        for (const auto& [component, name] : layout.missingRows) {
            const ConfigurationRow* row = defaultConfigurationRow(component, name);
            ASSERT_NE(row, nullptr) << name;
            const std::string where = " WHERE component = " + q(text(ComponentEnumToString(component))) +
                                      " AND name = " + q(name);
            if (name == "SQLWARNINGPREF")  // an older database keeps its warnings at 1
                EXPECT_EQ(value("SELECT value_int FROM " + t("configuration") + where), "1");
            else if (row->holdsText())
                EXPECT_EQ(value("SELECT value_char FROM " + t("configuration") + where),
                          trimmed(text(defaultText(*row, defaults)))) << name;
            else
                EXPECT_EQ(value("SELECT value_int FROM " + t("configuration") + where), std::to_string(row->number))
                    << name;
        }
        for (const auto& [name, older] : layout.olderTexts) {
            const ConfigurationRow* row = defaultConfigurationRow(COMP_QMD, name);
            ASSERT_NE(row, nullptr) << name;
            EXPECT_EQ(storedText(name.c_str()), trimmed(text(defaultText(*row, defaults)))) << name;
        }
    }

    // What the migration makes of the contents' values.
    void checkValues(const std::string& level) {
        if (level == "MIGRATELEVEL80") return;
        if (level.empty()) return checkOldestValues();
        checkUserPrograms();
        EXPECT_EQ(rows("SELECT name FROM " + t("rztstrings") + " WHERE rztid IN ('t1', 't2')"), (Rows{{"kept"}}));
        EXPECT_EQ(count("correlation"), 0);
        if (level == "MIGRATELEVEL71") {
            // The release-7.2 migration's population types and column lengths.
            checkPopulationTypes();
            EXPECT_EQ(rows("SELECT COLLENGTH FROM " + t("attribute") + " ORDER BY name"), (Rows{{"7"}, {"5"}}));
            return;
        }
        // S20 to S22: a step takes its program's group type (the OLAP
        // program is none of the four that keep theirs), type 11 is kind 3.
        EXPECT_EQ(rows("SELECT name, populationType, bvType FROM " + t("businessview") + " WHERE name IN ('FILES',"
                       " 'USERFILES', 'USERS', 'NOTES', 'OLAP', 'UNGROUPED', 'CROSSED', 'NONE') ORDER BY name"),
                  (Rows{{"CROSSED", "8", "2"},
                        {"FILES", "7", "2"},
                        {"NONE", "8", "2"},
                        {"NOTES", "8", "2"},
                        {"OLAP", "7", "2"},
                        {"UNGROUPED", "8", "2"},
                        {"USERFILES", "11", "3"},
                        {"USERS", "11", "3"}}));
    }

    // The oldest contents: the step keeps its links, its schedule sets its
    // flag, it is in the process of its target's subject with its tables;
    // the old programs are definitions, SRUN runs an instance of O1's and
    // STRG starts the step made from its trigger, which starts SAFT; the
    // old rows are marked; the columns have their precision; the
    // configuration's password is gone.
    void checkOldestValues() {
        EXPECT_EQ(r72test::sorted([this] {
                      Names out;
                      for (const auto& r : rows("SELECT relation_name, TRIM(source_rztid), TRIM(target_rztid) FROM " +
                                                t("relationship") + " WHERE source_rztid IN ('SLOAD', 'MOWN', 'IRT', 'IRS', 'DS', 'DT')"))
                          out.push_back(r[0] + " " + r[1] + ">" + r[2]);
                      return out;
                  }()),
                  (Names{"Attr_TO_MapIn_Rel MOWN>AS1", "BV_TO_Input_DR SLOAD>DS", "BV_TO_Map MOWN>SLOAD",
                         "BV_TO_Output_DR SLOAD>DT", "BV_TO_Schedule SLOAD>SCHL", "BV_TO_SourceIR SLOAD>IRS",
                         "BV_TO_TargetIR SLOAD>IRT", "COLL_TO_Process IRT>IRT", "DR_TO_Attr_Rel DS>AS1",
                         "DR_TO_Attr_Rel DT>AT1", "IR_TO_DR_Rel IRS>DS", "IR_TO_DR_Rel IRT>DT", "Process_TO_BV IRT>SLOAD",
                         "Process_TO_DR IRT>DS", "Process_TO_DR IRT>DT"}));
        EXPECT_EQ(rows("SELECT name FROM " + t("subject")), (Rows{{"old target"}}));
        EXPECT_EQ(rows("SELECT schedulesFlag FROM " + t("businessview") + " WHERE rztid = 'SLOAD'"), (Rows{{"1"}}));
        const std::string o1 = "User Defined Program 1  (ZQ Migrated)", o2 = "User Defined Program 2  (ZQ Migrated)";
        // SRUN's program is O1's definition; its instance is of that definition.
        EXPECT_EQ(rows("SELECT d.name, d.programName FROM " + t("businessview") + " b, " + t("progfunc2") +
                       " d WHERE b.rztid = 'SRUN' AND d.rztid = b.ProgFuncid"),
                  (Rows{{o1, "loader"}}));
        EXPECT_EQ(rows("SELECT d.name FROM " + t("relationship") + " a, " + t("relationship") + " u, " + t("progfunc2") +
                       " d WHERE a.relation_name = 'BV_TO_AggregFunc' AND a.source_rztid = 'SRUN' AND"
                       " u.relation_name = 'UDP_TO_AggreFuncs' AND u.source_rztid = a.target_rztid AND d.rztid = u.target_rztid"),
                  (Rows{{o1}}));
        // STRG starts its trigger's step, which starts SAFT and runs O2's program.
        EXPECT_EQ(rows("SELECT b.name, d.name FROM " + t("relationship") + " c, " + t("businessview") + " b, " +
                       t("progfunc2") + " d WHERE c.relation_name = 'BV_POSTCASCADE_TO_BV' AND c.source_rztid = 'STRG'"
                       " AND b.rztid = c.target_rztid AND d.rztid = b.ProgFuncid"),
                  (Rows{{"triggering step - " + o2, o2}}));
        EXPECT_EQ(rows("SELECT TRIM(c.target_rztid) FROM " + t("relationship") + " c, " + t("businessview") +
                       " b WHERE c.relation_name = 'BV_POSTCASCADE_TO_BV' AND b.rztid = c.source_rztid AND b.name LIKE"
                       " 'triggering step - %'"),
                  (Rows{{"SAFT"}}));
        EXPECT_EQ(rows("SELECT TRIM(rztid), short_description FROM " + t("progfunc") + " ORDER BY rztid"),
                  (Rows{{"O1", "loads ZQ MIGRATED"}, {"O2", "notifies ZQ MIGRATED"}}));
        EXPECT_EQ(rows("SELECT TRIM(rztid), precDigits, largeName FROM " + t("attribute") + " ORDER BY rztid"),
                  (Rows{{"AS1", "4", "SOURCE COLUMN"}, {"AT1", "4", "TARGET COLUMN"}}));
        EXPECT_EQ(rows("SELECT TRIM(rztid), largeTableName FROM " + t("dataresource") + " ORDER BY rztid"),
                  (Rows{{"DS", "SOURCE TABLE"}, {"DT", "TARGET TABLE"}}));
        EXPECT_EQ(value("SELECT value_char FROM " + t("configuration") + " WHERE name = 'password'"), "");
    }

    // A new object's id is above every id that the database stores.
    void checkNewIdAboveStored() {
        unsigned long long highest = 0;
        for (const auto& [table, n] : rowCounts()) {
            if (table == "relationship" || table == "rztstrings") continue;
            for (const auto& row : rows("SELECT TRIM(rztid) FROM " + t(table.c_str()))) {
                const std::string& id = row[0];
                if (!id.empty() && std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isdigit(c); }))
                    highest = std::max(highest, std::stoull(id));
            }
        }
        DIRId id;
        ASSERT_EQ(nextObjectId(db.connection(), db.prefix(), id), 0);
        EXPECT_GT(std::stoull(text(id.toString())), highest);
        if (layout.level.empty()) EXPECT_GT(highest, 990000u) << "the random id is stored";
    }

    // The rows of every table and relation: the fixture's, and those that
    // the migration adds and deletes at the level.
    void checkCounts(const std::string& level) {
        levelrun::Counts tables = fixture, links = fixtureLinks;
        if (level.empty()) {
            // The upgrade's default objects, into the tables that it creates.
            for (auto& [table, n] : tables) n = std::max(n, 0LL) + defaultRows[table];
            for (const auto& [relation, n] : defaultLinks) links[relation] += n;
            tables["attribute"] -= 1;      // the index step: AX, which no relation holds
            tables["map"] -= 1;            // S14: MSTRAY, which no step owns,
            links["Attr_TO_MapIn_Rel"] -= 1;  // and S17 its column link
            // The release-3 steps: a definition of each old program (O1 of
            // kind EXE with 11 parameters, O2 of kind CMD with 10), linked to
            // the default site, the first program group and its kind's type;
            // SRUN runs an instance of O1's in place of its old row; STRG's
            // trigger is an instance of O2's.
            tables["progfunc2"] += 2 + 1 + 1;
            tables["progparm"] += 11 + 10 + 11 + 10;
            links["ProgParm_TO_ProgFunc"] += 11 + 10;
            links["UDP_TO_AgentSite"] += 2;
            links["UDP_TO_Grouping"] += 2;
            links["UDP_TO_ProgType"] += 2;
            links["UDP_TO_AggreFuncs"] += 2;
            links["ProgParm_TOAggreFunc"] += 11 + 10;
            links["BV_TO_AggregFunc"] += 1;
            tables["rztstrings"] += 2;     // the built-in user functions' long texts
            // The release-6 migration: STRG's trigger becomes a step with its
            // own instance (the trigger's goes), which STRG starts and which
            // starts SAFT; every trigger link goes. SLOAD, which has a target,
            // goes into the process of its target's subject with its tables.
            tables["businessview"] += 1;
            tables["progfunc2"] += 1 - 1;
            tables["progparm"] += 10 - 10;
            links["BV_POSTCASCADE_TO_BV"] += 2;
            links.erase("BV_TO_TrigFunc");
            links.erase("BV_TO_TriggeredFrom");
            tables["subject"] += 1;
            tables["process"] += 1;
            links["COLL_TO_Process"] += 1;
            links["Process_TO_BV"] += 1;
            links["Process_TO_DR"] += 2;
            // The release-7.2 migration: the definitions, user programs of a
            // built-in group, move to its companion group.
            tables["udpgroup"] += 1;
        } else if (level != "MIGRATELEVEL80") {
            // S10: the correlations co1 and co2 of a table that is no input of
            // the step that correlates them; S11, S12 and S16 their links
            // (at 71 the release-7.2 migration has linked each map to both).
            tables["correlation"] -= 2;
            links["BV_TO_Correlation"] -= 2;
            links["DR_TO_Correlation"] -= 2;
            links.erase("MAP_TO_Correlation");
            // The empty long text: the release-7.2 migration at 71, the
            // release-8 step after it.
            tables["rztstrings"] -= 1;
            // The companion groups "Built-in 1(2)", "Built-in 2(2)" and "Files(2)".
            tables["udpgroup"] += 3;
        }
        for (auto it = links.begin(); it != links.end();) it = it->second == 0 ? links.erase(it) : std::next(it);
        tables["relationship"] = 0;
        for (const auto& [relation, n] : links) tables["relationship"] += n;
        EXPECT_EQ(relationCounts(), links);
        EXPECT_EQ(rowCounts(), tables);
        // The configuration: the rows that the level lacked; the level's row
        // (no level: none before); in the full upgrade the engine's identity
        // where it is missing, and the control database's id, which the
        // rebuild of the tables that its absence asks for stores.
        long long configuration = configurationBefore + static_cast<long long>(layout.missingRows.size());
        if (level.empty()) configuration += 1;
        if (migrationSequenceOf(level) == MigrationSequence::FullUpgrade) configuration += identityMissing + 1;
        EXPECT_EQ(count("configuration"), configuration);
    }

    bool hasColumn(const std::string& table, const std::string& column) {
        for (const auto& col : this->older.columns(lower(table).c_str()))
            if (lower(col.name) == lower(column)) return true;
        return false;
    }
    // `hubsetup 8` on this database as a process, the password taken from
    // its environment: its end and its report.
    struct ProgramResult {
        zqtest::ProgramEnd end;
        std::string report;
    };
    ProgramResult runProgram() {
        (void)db.connection().commit();
        (void)db.connection().disconnect();
        const zqtest::ScratchFolder run{"zqmigrationrun"};
        const zqtest::ControlDatabase& d = db.database();
        ProgramResult result;
        result.end = zqtest::ProgramRun(run, "hubsetup").run(
            {ZQ_HUBSETUP, "8", text(d.dataSource()), text(d.prefix()), text(d.userId()), "", "UPGRADE"},
            {{"ZQS_LOGGING", run.path().string()}, {"ZQ_PASSWORD", text(d.password())}});
        result.report = run.read("RZT2RG8.LOG");
        reopen();
        return result;
    }

    // A text as the dump reads it back: without the blanks at its end.
    static std::string trimmed(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    static std::string lower(std::string s) {
        for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    }

    static constexpr const char* kConfiguredPassword = "Mf#9secret";
    qmdtest::OlderLevelLayout layout;
    levelrun::Counts fixture;       // every table's rows as the contents wrote them
    levelrun::Counts fixtureLinks;  // and its relationship rows, by relation
    levelrun::Counts defaultRows;   // no level: the default objects' rows
    levelrun::Counts defaultLinks;  // and their relationship rows
    long long configurationBefore = 0;
    long long identityMissing = 0;  // of the rows DBTYPE and DBVERSION
    std::vector<levelrun::Secret> secrets;
    bool connectStrings = true;
};

TEST_P(MigrateControlDatabase, EveryLevelEndsAtTheCurrentOne) {
    olderDatabase(GetParam());
    const ZQRC rc = runMigration();
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
    EXPECT_EQ(storedText("MIGRATELEVEL"), "MIGRATELEVEL80");
    checkSecrets();
    checkLayoutUndone();
    checkValues(GetParam());
    checkCounts(GetParam());
    checkNewIdAboveStored();
}

// A second run at the current level, the program's, is the refresh: it
// rebuilds three tables, makes their indexes and refreshes the built-in
// groups, and leaves every user-defined value as it was.
TEST_P(MigrateControlDatabase, ASecondRunRefreshesAndKeepsEveryValue) {
    olderDatabase(GetParam());
    ASSERT_EQ(runMigration(), 0);
    const auto counts = rowCounts();
    const cmtest::Dump once = dump();
    const ProgramResult second = runProgram();
    ASSERT_EQ(second.end.status, 0) << second.end.err << second.report;
    EXPECT_EQ(storedText("MIGRATELEVEL"), "MIGRATELEVEL80");
    EXPECT_EQ(rowCounts(), counts);
    // The creators store their built-in programs again: only those rows' times change.
    const auto builtInTimesOut = [](std::vector<std::string> rows) {
        for (std::string& row : rows) {
            if (row.find("jqzdefined=1") == std::string::npos) continue;
            const std::size_t at = row.find("update_ts=");
            if (at != std::string::npos) row.erase(at, row.find('|', at) - at);
        }
        return rows;
    };
    const cmtest::Dump again = dump();
    for (const auto& [table, rows] : once) {
        if (table == "progfunc2")
            EXPECT_EQ(builtInTimesOut(again.at(table)), builtInTimesOut(rows)) << table;
        else
            EXPECT_EQ(again.at(table), rows) << table;
    }
    checkSecrets();
}

// The set-up program's function code 8 as a process: exit code 0, the
// report of success, the database at the current level. (The mode
// "INSTALL" would connect without user id and password, which a server
// that asks for a password refuses.)
TEST_P(MigrateControlDatabase, FunctionCode8OfTheProgramMigrates) {
    olderDatabase(GetParam());
    const ProgramResult result = runProgram();
    EXPECT_EQ(result.end.status, 0) << result.end.err << result.report;
    EXPECT_NE(result.report.find(migtest::shipped(45603)), std::string::npos) << result.report;
    EXPECT_EQ(storedText("MIGRATELEVEL"), "MIGRATELEVEL80");
    checkSecrets();
    checkLayoutUndone();
    checkValues(GetParam());
    checkCounts(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Levels, MigrateControlDatabase,
                         testing::Values("", "MIGRATELEVEL71", "MIGRATELEVEL72", "MIGRATELEVEL74", "MIGRATELEVEL75",
                                         "MIGRATELEVEL80"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             const std::string level = info.param;
                             return level.empty() ? std::string("NoLevel") : level;
                         });

// A failure in the middle of each sequence: the result is the failure, and
// the database is exactly as it was before the run (the configuration rows
// of the upgrade included); with the refusal gone the same run completes.
class MigrateControlDatabaseFailure : public MigrateControlDatabase {
protected:
    // The program's run fails: its exit status, the code on its last line
    // of standard error and in its report; the database is as it was.
    void failsThenCompletes(const char* refusedTable) {
        const cmtest::Dump before = dump();
        const ProgramResult failed = runProgram();
        EXPECT_EQ(failed.end.status, kExitFailure) << failed.end.err;
        int code = 0;
        ASSERT_TRUE(lastExitCode(failed.end.err, code)) << failed.end.err;
        EXPECT_NE(code, 0);
        EXPECT_NE(failed.report.find(migtest::shipped(45601)), std::string::npos) << failed.report;
        EXPECT_NE(failed.report.find("RC1     : " + std::to_string(code) + "\n"), std::string::npos) << failed.report;
        const cmtest::Dump after = dump();
        for (const auto& [table, rows] : before) EXPECT_EQ(after.at(table), rows) << table;
        ASSERT_EQ(db.stopRefusing(refusedTable), 0);
        const ZQRC rc = runMigration();
        ASSERT_EQ(rc, 0) << progtest::everything(rc);
        EXPECT_EQ(storedText("MIGRATELEVEL"), "MIGRATELEVEL80");
        checkSecrets();
    }
    // A correlation of a step with a table that is no input of the step,
    // which S10 deletes.
    void strayCorrelation() {
        stepRow("CBV", "CORRELATING STEP");
        table("CDR", "SRC", "CORRELATED");
        add("correlation", "COR", "stray correlation");
        link("BV_TO_Correlation", "CBV", "COR");
        link("DR_TO_Correlation", "CDR", "COR");
    }
};

TEST_F(MigrateControlDatabaseFailure, InTheFullUpgradeAtItsTenthStatement) {
    olderDatabase("MIGRATELEVEL71");
    // The same engine and a stored id: no rebuild, the refusing trigger stays.
    recordEngine();
    storeText("CONTROLDATABASEID", "20261219120000");
    exec("DELETE FROM " + t("configuration") + " WHERE name IN ('EMAILSERVER', 'COPY_OF_NAME')");
    strayCorrelation();
    ASSERT_EQ(db.refuseDeletes("correlation", "stray correlation"), 0);
    failsThenCompletes("correlation");
    EXPECT_EQ(count("correlation", "WHERE rztid = 'COR'"), 0);
}

TEST_F(MigrateControlDatabaseFailure, InTheRelease8UpgradeAtASourceUpdate) {
    olderDatabase("MIGRATELEVEL72");
    ASSERT_EQ(db.refuseUpdates("inforesource", "MASKED"), 0);
    failsThenCompletes("inforesource");
}

TEST_F(MigrateControlDatabaseFailure, InTheRefreshAtAUserUpdate) {
    olderDatabase("MIGRATELEVEL80");
    ASSERT_EQ(db.refuseUpdates("zquser", "user binary"), 0);
    failsThenCompletes("zquser");
}

// The engine identity check of the full upgrade.
class MigrateControlDatabaseIdentity : public cmtest::MigrationFixture {
protected:
    void SetUp() override {
        ZQRC rc;
        engine = text(db.connection().getDBType(rc));
        version = text(db.connection().getDBVersion(rc));
        storeText("CONTROLDATABASEID", "20261219120000");
    }
    ZQRC check() {
        const ZQRC rc = checkEngineIdentity(db.connection());
        EXPECT_EQ(db.connection().commit(), 0);
        return rc;
    }
    std::string engine, version;
};

TEST_F(MigrateControlDatabaseIdentity, ANewMajorVersionOfTheSameEngineAsksForTheRebuild) {
    struct Case {
        const char* what;
        std::string type, version;  // recorded; "<none>": no row
        bool rebuilds;
    };
    const int major = std::stoi(version);
    const std::string otherMajor = std::to_string(major + 1) + ".02.0000";
    const std::string sameMajor = std::to_string(major) + ".99.9999";
    const Case cases[] = {
        {"another major version", engine, otherMajor, true},
        {"the same major version", engine, sameMajor, false},
        {"another engine", "Other Engine", otherMajor, false},
        {"both rows missing", "<none>", "<none>", true},
        {"the type missing", "<none>", sameMajor, true},
        {"the version missing", engine, "<none>", true},
        {"a version without digits", engine, "unknown", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM " + t("configuration") + " WHERE component = 'QMD' AND name IN ('DBTYPE', 'DBVERSION')");
        storeText("CONTROLDATABASEID", "20261219120000");
        if (c.type != "<none>") storeText("DBTYPE", c.type);
        if (c.version != "<none>") storeText("DBVERSION", c.version);
        reopen();
        const ZQRC rc = check();
        ASSERT_EQ(rc, 0) << progtest::everything(rc);
        EXPECT_EQ(storedText("CONTROLDATABASEID"), c.rebuilds ? "MIGRATE" : "20261219120000");
        EXPECT_EQ(storedText("DBTYPE"), c.rebuilds ? engine : c.type);
        EXPECT_EQ(storedText("DBVERSION"), c.rebuilds ? version : c.version);
        EXPECT_EQ(count("configuration", "WHERE component = 'QMD' AND name IN ('DBTYPE', 'DBVERSION')"), 2);
    }
}

TEST_F(MigrateControlDatabaseIdentity, WithoutAnIdNoneIsWritten) {
    exec("DELETE FROM " + t("configuration") + " WHERE name IN ('DBTYPE', 'DBVERSION', 'CONTROLDATABASEID')");
    reopen();
    ASSERT_EQ(check(), 0);
    EXPECT_EQ(storedText("CONTROLDATABASEID"), "<none>");
    EXPECT_EQ(storedText("DBTYPE"), engine);
}

}  // namespace
