/*
 * Builds a control database in the shape of an older migration level, has it upgraded, and
 * compares the result with what the upgrade steps should change. olderDatabase must come first: it
 * writes the rows and records the counts, the passwords and the level's layout that the checks
 * read later. runProgram upgrades through the set-up program as a process and reopens the
 * connection. The checks then read passwords, settings, values, ids and row counts back. An empty
 * level stands for the oldest database, which has contents and expected results of its own.
 */
#include "levelruntesting.h"
#include "targetpaths.h"

#include <algorithm>
#include <cctype>

#include "AgentSite.h"
#include "InformationResource.h"
#include "ZQUser.h"
#include "columnupgrade.h"
#include "configurationrows.h"
#include "controlmigration.h"
#include "defaultobjects.h"
#include "enumTable.h"
#include "objectids.h"

namespace cmtest {

using progtest::text;
using r3test::Form;
using r6test::Names;
using r6test::q;
using r6test::Rows;

// Content comes first, then the counts, and only then layOut, which brings the tables to the
// level's older shape. The configuration is counted again after layOut, because the level's
// missing rows are gone from it by then.
void LevelRunDatabase::olderDatabase(const std::string& level) {
    layout = qmdtest::olderLevelLayout(level);
    if (level.empty()) {
        // Must precede oldestContents, because measuring ends by emptying the tables.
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
    // At the empty level the two names give a clear and an older-form password; at later levels
    // both are binary. The users get one password of each form whatever the level, and IR2 is
    // binary throughout.
    const Form kept = releaseThree ? Form::Clear : Form::Binary;
    // This local hides the member of the same name, hence this->older in the layOut call.
    const Form older = releaseThree ? Form::Older : Form::Binary;
    // Each clear text is different, so checkSecrets can tell which row a leaked or mixed-up
    // password came from.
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
    // The starting point of checkCounts, taken after the last row is added and before layOut.
    fixture = rowCounts();
    fixtureLinks = relationCounts();
    const ZQRC rc = qmdtest::layOut(db, this->older, layout);
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
    configurationBefore = count("configuration");
    // How many of the two identity rows are absent, 0 to 2; checkCounts expects the full upgrade
    // to add that many.
    identityMissing = 2 - count("configuration", "WHERE component = 'QMD' AND name IN ('DBTYPE', 'DBVERSION')");
    // checkCounts expects the full upgrade to add this row, so it must not be there yet.
    ASSERT_EQ(count("configuration", "WHERE name = 'CONTROLDATABASEID'"), 0);
}

void LevelRunDatabase::measureDefaultObjects() {
    // The difference of two counts gives the default objects alone, even if the tables did not
    // start empty.
    const auto empty = rowCounts();
    ZQRC rc = createNewObjectsR3("not read", db.prefix());
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
    ASSERT_EQ(db.connection().commit(), 0);
    // Read before the loop below, which deletes the links along with everything else.
    defaultLinks = relationCounts();
    for (const auto& [table, n] : rowCounts()) {
        defaultRows[table] = n - empty.at(table);
        exec("DELETE FROM " + t(table.c_str()));
    }
}

// The rows form one small warehouse: SLOAD reads DS from IRS and writes DT to IRT, with AS1 and
// AT1 as their columns. Around it stand rows that particular upgrade steps should change or
// remove; checkOldestValues and checkCounts hold what becomes of them.
void LevelRunDatabase::oldestContents() {
    plainSource("IRS", "old source");
    plainSource("IRT", "old target");
    table("DS", "old source", "SOURCE TABLE");
    table("DT", "old target", "TARGET TABLE");
    link("IR_TO_DR_Rel", "IRS", "DS");
    link("IR_TO_DR_Rel", "IRT", "DT");
    add("attribute", "AS1", "SOURCE COLUMN", {{"ODBCDataType", "'INTEGER'"}, {"precDigits", "0"}});
    add("attribute", "AT1", "TARGET COLUMN", {{"ODBCDataType", "'INTEGER'"}, {"precDigits", "0"}});
    // It is in no relation, so the upgrade removes it and checkCounts takes one attribute off.
    add("attribute", "AX", "NO TABLE'S COLUMN", {{"ODBCDataType", "'CHAR'"}, {"precDigits", "0"}});
    link("DR_TO_Attr_Rel", "DS", "AS1");
    link("DR_TO_Attr_Rel", "DT", "AT1");
    stepRow("SLOAD", "load step");
    link("BV_TO_Input_DR", "SLOAD", "DS");
    link("BV_TO_Output_DR", "SLOAD", "DT");
    link("BV_TO_SourceIR", "SLOAD", "IRS");
    link("BV_TO_TargetIR", "SLOAD", "IRT");
    schedule("SCHL", "SLOAD", 3, 4, 5);
    // Here the map is the link's source and the step its target. That link is what keeps MOWN;
    // MSTRAY has only a column link and goes together with it.
    add("map", "MOWN", "owned map", {{"typeOfMap", "'Attribute'"}});
    link("BV_TO_Map", "MOWN", "SLOAD");
    link("Attr_TO_MapIn_Rel", "MOWN", "AS1");
    add("map", "MSTRAY", "stray map", {{"typeOfMap", "'Attribute'"}});
    link("Attr_TO_MapIn_Rel", "MSTRAY", "AS1");
    oldProgramTable();
    oldProgram("O1", "loader", "loads", "a b", "PROG_EXE");
    oldProgram("O2", "notifier", "notifies", "", "PROG_CMD");
    // Three old ways to use a program: SRUN runs O1, STRG triggers O2, and SAFT is started from
    // O2. The upgrade turns the last two into a new step between STRG and SAFT.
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
    // A readable password in the configuration: the upgrade must empty its value, and checkSecrets
    // searches the database for the text.
    exec("INSERT INTO " + t("configuration") + " (component, name, type, value_char, value_int, short_name)"
         " VALUES ('QMD', 'password', 'C', " + q(kConfiguredPassword) + ", 0, '')");
}

void LevelRunDatabase::checkSecrets() {
    for (const auto& s : secrets) {
        SCOPED_TRACE(s.name);
        const std::string table = s.table;
        if (table == "zquser") {
            // Users end in form 3, which is checked through verifyPassword; sources and sites end
            // in form 2, which is turned back into the clear text.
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
    // The upgrade takes a connect string apart: database, user and password move into their own
    // fields, and rest is what stays in the old string.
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
    // Mc3 is searched in two spellings, since in an ODBC connect string a closing brace inside a
    // braced value is doubled.
    std::vector<std::string> clear{"Mc1#pw", "Mc3;x}y", "Mc3;x}}y", kConfiguredPassword};
    for (const auto& s : secrets) clear.push_back(s.password.clear);
    for (const std::string& c : clear) EXPECT_EQ(foundIn(c), std::vector<std::string>{}) << c;
}

void LevelRunDatabase::checkLayoutUndone() {
    for (const ColumnAddition& a : controlColumnUpgrades())
        EXPECT_TRUE(hasColumn(a.table, a.column)) << a.table << "." << a.column;
    const ConfigurationDefaults defaults = ConfigurationDefaults::local(enumTable::NLSLoadResString);
    // A setting that the level lacked must now hold its default, compared as text or as number by
    // the row's own kind. A default text that ends in blanks is expected without them.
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
    // Texts that the older level worded differently must have been brought to the current default.
    for (const auto& [name, older] : layout.olderTexts) {
        const ConfigurationRow* row = defaultConfigurationRow(COMP_QMD, name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(storedText(name.c_str()), trimmed(text(defaultText(*row, defaults)))) << name;
    }
}

void LevelRunDatabase::checkValues(const std::string& level) {
    // This level gets only default objects and passwords, so there are no migrated values to
    // check.
    if (level == "MIGRATELEVEL80") return;
    if (level.empty()) return checkOldestValues();
    checkUserPrograms();
    EXPECT_EQ(rows("SELECT name FROM " + t("rztstrings") + " WHERE rztid IN ('t1', 't2')"), (Rows{{"kept"}}));
    EXPECT_EQ(count("correlation"), 0);
    // Level 71 goes through the release-7.2 migration, whose results differ from those of the
    // later step, so it is checked apart.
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

void LevelRunDatabase::checkOldestValues() {
    // Every link of the step, its map, its tables and its sources.
    Names links;
    // Builds one word pair for each link, such as "BV_TO_Input_DR SLOAD>DS"; TRIM removes the
    // padding of the ids.
    for (const auto& r : rows("SELECT relation_name, TRIM(source_rztid), TRIM(target_rztid) FROM " +
                              t("relationship") + " WHERE source_rztid IN ('SLOAD', 'MOWN', 'IRT', 'IRS', 'DS', 'DT')"))
        links.push_back(r[0] + " " + r[1] + ">" + r[2]);
    EXPECT_EQ(r72test::sorted(links),
              (Names{"Attr_TO_MapIn_Rel MOWN>AS1", "BV_TO_Input_DR SLOAD>DS", "BV_TO_Map MOWN>SLOAD",
                     "BV_TO_Output_DR SLOAD>DT", "BV_TO_Schedule SLOAD>SCHL", "BV_TO_SourceIR SLOAD>IRS",
                     "BV_TO_TargetIR SLOAD>IRT", "COLL_TO_Process IRT>IRT", "DR_TO_Attr_Rel DS>AS1",
                     "DR_TO_Attr_Rel DT>AT1", "IR_TO_DR_Rel IRS>DS", "IR_TO_DR_Rel IRT>DT", "Process_TO_BV IRT>SLOAD",
                     "Process_TO_DR IRT>DS", "Process_TO_DR IRT>DT"}));
    // The upgrade makes a subject and a process for the target, both under its id IRT; hence
    // IRT>IRT above and the subject's name "old target".
    EXPECT_EQ(rows("SELECT name FROM " + t("subject")), (Rows{{"old target"}}));
    EXPECT_EQ(rows("SELECT schedulesFlag FROM " + t("businessview") + " WHERE rztid = 'SLOAD'"), (Rows{{"1"}}));
    const std::string o1 = "User Defined Program 1  (ZQ Migrated)", o2 = "User Defined Program 2  (ZQ Migrated)";
    // SRUN's program is O1's definition; its instance is of that definition.
    EXPECT_EQ(rows("SELECT d.name, d.programName FROM " + t("businessview") + " b, " + t("progfunc2") +
                   " d WHERE b.rztid = 'SRUN' AND d.rztid = b.ProgFuncid"),
              (Rows{{o1, "loader"}}));
    // The program is reached a second way, from the step to its instance and from there to the
    // definition; both ways must lead to the same definition.
    EXPECT_EQ(rows("SELECT d.name FROM " + t("relationship") + " a, " + t("relationship") + " u, " + t("progfunc2") +
                   " d WHERE a.relation_name = 'BV_TO_AggregFunc' AND a.source_rztid = 'SRUN' AND"
                   " u.relation_name = 'UDP_TO_AggreFuncs' AND u.source_rztid = a.target_rztid"
                   " AND d.rztid = u.target_rztid"),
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
    // The long-name columns are filled from the names, and the 0 stored in precDigits has become
    // 4.
    EXPECT_EQ(rows("SELECT TRIM(rztid), precDigits, largeName FROM " + t("attribute") + " ORDER BY rztid"),
              (Rows{{"AS1", "4", "SOURCE COLUMN"}, {"AT1", "4", "TARGET COLUMN"}}));
    EXPECT_EQ(rows("SELECT TRIM(rztid), largeTableName FROM " + t("dataresource") + " ORDER BY rztid"),
              (Rows{{"DS", "SOURCE TABLE"}, {"DT", "TARGET TABLE"}}));
    EXPECT_EQ(value("SELECT value_char FROM " + t("configuration") + " WHERE name = 'password'"), "");
}

void LevelRunDatabase::checkNewIdAboveStored() {
    unsigned long long highest = 0;
    for (const auto& [table, n] : rowCounts()) {
        if (table == "relationship" || table == "rztstrings") continue;
        for (const auto& row : rows("SELECT TRIM(rztid) FROM " + t(table.c_str()))) {
            const std::string& id = row[0];
            // Ids such as SLOAD are passed over. The test for an empty id is needed because all_of
            // is true for an empty range, and stoull would then throw.
            if (!id.empty() && std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isdigit(c); }))
                highest = std::max(highest, std::stoull(id));
        }
    }
    DIRId id;
    // An id at or below a stored number could collide with a row that is already there.
    ASSERT_EQ(nextObjectId(db.connection(), db.prefix(), id), 0);
    EXPECT_GT(std::stoull(text(id.toString())), highest);
    if (layout.level.empty()) {
        EXPECT_GT(highest, 990000u) << "the random id is stored";
    }
}

void LevelRunDatabase::checkCounts(const std::string& level) {
    // Works out the expected state by replaying the upgrade steps on the counts from before, so a
    // step that changes its effect needs its line here changed too.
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
        // 42 in all: 11 and 10 for the definitions, and the same again for the instances of SRUN
        // and of STRG's trigger.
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
        // Adds nothing in sum: the new step's instance comes and the trigger's goes.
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
    // The comparison below expects no relation with a count of 0, so a relation whose last link
    // went must leave the map too.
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
    // With neither DBTYPE nor DBVERSION stored this adds 3; with both stored, only 1 for the id.
    if (migrationSequenceOf(level) == MigrationSequence::FullUpgrade) configuration += identityMissing + 1;
    EXPECT_EQ(count("configuration"), configuration);
}

bool LevelRunDatabase::hasColumn(const std::string& table, const std::string& column) {
    // Both sides are lowered, since engines differ in the case in which they return column names.
    for (const auto& col : this->older.columns(lower(table).c_str()))
        if (lower(col.name) == lower(column)) return true;
    return false;
}

LevelRunDatabase::ProgramResult LevelRunDatabase::runProgram() {
    (void)db.connection().commit();
    (void)db.connection().disconnect();
    const zqtest::ScratchFolder run{"zqmigrationrun"};
    const zqtest::ControlDatabase& d = db.database();
    ProgramResult result;
    // The password word is empty and the password travels in ZQ_PASSWORD. The fixture's own
    // connection was closed first, as work left open on it could block the upgrade.
    result.end = zqtest::ProgramRun(run, "hubsetup").run(
        {ZQ_HUBSETUP, "8", text(d.dataSource()), text(d.prefix()), text(d.userId()), "", "UPGRADE"},
        {{"ZQS_LOGGING", run.path().string()}, {"ZQ_PASSWORD", text(d.password())}});
    result.report = run.read("RZT2RG8.LOG");
    // The connection is closed and the cached rows date from before the run, so the checks need
    // both anew.
    reopen();
    return result;
}

std::string LevelRunDatabase::trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string LevelRunDatabase::lower(std::string s) {
    // tolower is undefined for negative values other than EOF, which a plain char above 127 can
    // become; hence the cast.
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

}  // namespace cmtest
