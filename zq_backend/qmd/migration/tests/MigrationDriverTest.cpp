// The migration driver over the three kinds of older control database that
// its dispatch tells apart: release-3 contents without a level, release-6
// contents at "MIGRATELEVEL71", release-7.2 contents at "MIGRATELEVEL72";
// each ends at "MIGRATELEVEL75" with every table counted and the values the
// migrations give. The release-3 path re-stores every older password in its
// current form (users one-way), leaves none in clear in the tables, the
// control file, its log or the trace, keeps and reports a password that its
// setter refuses, and changes nothing a second time when it runs again after
// a failure later on. The dispatch's other ends: a release-6 failure, no
// agent site, no program group, a failing statement, no old program table.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "AgentSite.h"
#include "InformationResource.h"
#include "ZQUser.h"
#include "passwordmigration.h"
#include "qmdtrace.h"
#include "releasethreetesting.h"
#include "sqlerrors.h"
#include "trace.h"
#include "zqcodes.h"



namespace {

using migtest::shipped;
using progtest::text;
using r3test::Form;
using r3test::Password;
using r6test::Names;
using r6test::q;
using r6test::Rows;
using r6test::Values;

// A fixture object whose password the test follows: its table, id and name,
// its password, and the form it must end in (-1: as it was, the password
// kept; 0: no password).
struct Secret {
    const char* table;
    std::string id;
    std::string name;
    Password password;
    int endsIn;
};

// The precision digits of columns that older releases left at 0, by type;
// the last two keep theirs.
struct Precision {
    const char* type;
    int before;
    int after;
};

constexpr Precision kPrecisions[] = {
    {"INTEGER", 0, 4},   {"REAL", 0, 4},           {"SMALLINT", 0, 2},      {"FLOAT", 0, 8},
    {"DOUBLE", 0, 8},    {"DATE", 0, 6},           {"TIME", 0, 6},          {"TIMESTAMP", 0, 16},
    {"LONG VARGRAPHIC", 0, 16350}, {"LONG VARCHAR", 0, 32700}, {"CHAR", 0, 0}, {"INTEGER", 7, 7},
};

std::string definitionName(int n) { return "User Defined Program " + std::to_string(n) + "  (ZQ Migrated)"; }

class MigrationDriver : public r3test::ReleaseThreeDatabase {
protected:
    void TearDown() override {
        setDebugQMD(0);
        setDebugBasert(0);
    }

    // --- release-3 contents, no level ---

    void passwords() {
        Password staleColumn = password(Form::Binary, "Sc2#bin");
        secrets = {
            {"inforesource", "IRC0", "source clear", password(Form::Clear, "Sc0#clear"), 2},
            {"inforesource", "IRC1", "source older", password(Form::Older, "Sc1#old"), 2},
            {"inforesource", "IRZ", "source zero", password(Form::ZeroBytes, ""), 0},
            {"inforesource", "IRB", "source current", staleColumn, 2},
            {"inforesource", "IRE", "source empty", password(Form::Clear, ""), 0},
            {"inforesource", "IRLONG", "source long", password(Form::Older, "Sl1#sixteen-byt"), -1},
            {"zquser", "U0", "user clear", password(Form::Clear, "Uc0#clear"), 3},
            {"zquser", "U1", "user older", password(Form::Older, "Uc1#old"), 3},
            {"zquser", "UZ", "user zero", password(Form::ZeroBytes, ""), 0},
            {"zquser", "U2", "user binary", password(Form::Binary, "Uc2#bin"), 3},
            {"zquser", "UE", "user empty", password(Form::Clear, ""), 0},
            {"zquser", "UDEF", "Default ZQUser", password(Form::Older, "Ud1#def"), 3},
            {"agentsite", "A0", "site clear", password(Form::Clear, "Ac0#clear"), 2},
            {"agentsite", "A1", "site older", password(Form::Older, "Ac1#old"), 2},
            {"agentsite", "AZ", "site zero", password(Form::ZeroBytes, ""), 0},
            {"agentsite", "AB", "site binary", password(Form::Binary, "Ac2#bin"), 2},
            {"agentsite", "ALONG", "site long", password(Form::Clear, "Al#twenty-characters"), -1},
            {"agentsite", "ADEF", "Default ZQ AgentSite", password(Form::Clear, "Ad0#def"), 2},
        };
        // The kept ones go in with a password that fits, until their tables
        // have their older layout (longPasswords).
        for (const Secret& s : secrets) {
            const Password stored = s.endsIn == -1 ? password(s.password.form, "short") : s.password;
            if (std::string(s.table) == "inforesource") sourceWithPassword(s.id, s.name, stored);
            if (std::string(s.table) == "zquser") userWithPassword(s.id, s.name, stored);
            if (std::string(s.table) == "agentsite") siteWithPassword(s.id, s.name, stored);
        }
        // The current form with the password still in the older column too.
        exec("UPDATE " + t("inforesource") + " SET password = " + q(staleColumn.clear) + " WHERE rztid = 'IRB'");
        exec("INSERT INTO " + t("configuration") + " (component, name, type, value_char, value_int, short_name)"
             " VALUES ('QMD', 'password', 'C', " + q(kConfiguredPassword) + ", 0, '')");
    }

    void groupsAndDefaults() {
        const auto programGroup = [this](const char* id, const char* name, int isDefault, int order) {
            add("udpgroup", id, name,
                {{"ZQdefaultGroup", std::to_string(isDefault)}, {"JQZDefined", "0"}, {"groupType", "11"},
                 {"orderNo", std::to_string(order)}});
        };
        programGroup("GUSR", "user programs", 0, 0);
        programGroup("GRET", "Default ROD*EZIDEVU  ZQP Group", 1, 1);
        programGroup("GOLD", "old default group", 1, 2);
        programGroup("GTWO", "second default group", 1, 3);
        add("securitygroup", "SG", "security", {{"ZQdefault", "1"}});
        add("userfunction", "UFA", "UFAdministration");
        add("userfunction", "UFO", "UFOperations");
        for (int kind : {0, 1, 2})
            add("progtype", "PT" + std::to_string(kind), "type " + std::to_string(kind),
                {{"progNum", std::to_string(kind)}, {"programType", q("old " + std::to_string(kind))}, {"delimiter", "','"}});
    }

    void columnsAndSteps() {
        int n = 0;
        for (const Precision& p : kPrecisions) {
            const std::string id = "AT" + std::to_string(++n);
            add("attribute", id, id,
                {{"ODBCDataType", q(p.type)}, {"precDigits", std::to_string(p.before)}, {"isEditionCol", "0"}});
        }
        for (const char* ir : {"IRT1", "IRT2"}) sourceWithPassword(ir, std::string("target ") + ir, password(Form::Clear, ""));
        table("T1", "target IRT1", "one");
        table("T2", "target IRT1", "two");
        table("T3", "target IRT2", "three");
        table("TF", "target IRT2", "file", {{"fileType", "''"}});
        link("IR_TO_DR_Rel", "IRT1", "T1");
        link("IR_TO_DR_Rel", "IRT1", "T2");
        link("IR_TO_DR_Rel", "IRT2", "T3");
        link("IR_TO_DR_Rel", "IRT2", "TF");
        for (const char* s : {"SC", "SD", "SE", "SP", "SQ", "SR", "SS", "S1", "S2", "S3", "S4", "S5"})
            stepRow(s, std::string("step ") + s);
        // Writers: C of two tables of one target, D and E of a table of the
        // other, E linked to a target already.
        link("BV_TO_Output_DR", "SC", "T1");
        link("BV_TO_Output_DR", "SC", "T2");
        link("BV_TO_Output_DR", "SD", "T3");
        link("BV_TO_Output_DR", "SE", "T3");
        link("BV_TO_TargetIR", "SE", "IRT1");
        // Readers: P without child relations; Q of two tables, one child
        // there; R with both children already; S with its one child.
        link("BV_TO_Input_DR", "SP", "T1");
        link("BV_TO_Input_DR", "SQ", "T1");
        link("BV_TO_Input_DR", "SQ", "T3");
        link("BV_TO_ChildBV", "SQ", "SC");
        link("BV_TO_Input_DR", "SR", "T3");
        link("BV_TO_ChildBV", "SR", "SD");
        link("BV_TO_ChildBV", "SR", "SE");
        link("BV_TO_Input_DR", "SS", "T2");
        link("BV_TO_ChildBV", "SS", "SC");
        // P has a schedule: the release-6 migration's first statement writes it.
        schedule("SCH", "SP", 3, 4, 5);
    }

    void parametersAndLinks() {
        add("progfunc2", "PFX", "kept program", {{"programName", "'kept.exe'"}, {"uniqueKey", "'ProgFunc'"}, {"JQZDefined", "0"}});
        const auto parm = [this](const char* id, const char* name, const std::string& data, const std::string& dataLong) {
            add("progparm", id, name,
                {{"orderNo", "1"}, {"parmData", q(data)}, {"parmDataLong", q(dataLong)}, {"parmDataType", "'CHARACTER'"},
                 {"ZQProgKey", "0"}, {"notifyCondition", "0"}, {"BinaryPassword", "NULL"}});
            link("ProgParm_TO_ProgFunc", "PFX", id);
        };
        parm("PAV", "Average Number Rows Pulled", "5", "5");
        parm("PB1", "both blank", " ", " ");
        parm("PB2", "short blank", " ", "long");
        parm("PB3", "no long", "short", "");
        const auto columnLink = [this](const char* id, const char* name, const char* type, const char* op,
                                       const char* op2) {
            add("attributelink", id, name,
                {{"Type", q(type)}, {"OperatorExp", q(op)}, {"OperExp2", q(op2)}, {"orderNo", "1"}});
        };
        columnLink("L1", "OLD JOIN", "JOIN", "=", "<>");
        columnLink("L2", "INNER", "JOIN", "=", "<>");
        columnLink("L3", "compare", "WHERE", ">", " ");
        columnLink("L4", "other", "WHERE", "<", "<=");
    }

    void oldPrograms() {
        oldProgramTable();
        oldProgram("O1", "loader", "loads", "a b", "PROG_EXE");
        oldProgram("O2", "notifier", "notifies", "", "PROG_CMD");
        oldProgram("O3", "plain", "of no step", "p", "PROG_DLL");
        oldProgram("O4", "done", "old ZQ MIGRATED x", "", "PROG_EXE");
        oldProgram("O5", "odd", "other kind", "", "prog_exe");
        link("BV_TO_AggregFunc", "S1", "O1");
        link("BV_TO_TrigFunc", "S2", "O1");
        link("BV_TO_TrigFunc", "S3", "O2");
        link("BV_TO_TriggeredFrom", "S4", "O2");
        link("BV_TO_TriggeredFrom", "S5", "O2");
    }

    // The older layout of the sources' and agent sites' password columns,
    // which holds longer passwords than the setters take; after every row of
    // those tables is written (a copy of a table on SQLite keeps no sizes).
    void longPasswords() {
        widen("inforesource", "password", 20);
        widen("agentsite", "sitePassword", 20);
        for (const Secret& s : secrets) {
            if (s.endsIn != -1) continue;
            const bool site = std::string(s.table) == "agentsite";
            const std::string value = s.password.form == Form::Older ? r3test::textLiteral(s.password.stored)
                                                                     : q(s.password.clear);
            exec("UPDATE " + t(s.table) + " SET " + (site ? "sitePassword" : "password") + " = " + value +
                 " WHERE rztid = " + q(s.id));
        }
    }

    void releaseThreeDatabase() {
        passwords();
        groupsAndDefaults();
        columnsAndSteps();
        parametersAndLinks();
        oldPrograms();
        longPasswords();
    }

    // --- what the whole migration makes of it ---

    std::string column(const char* table, const char* name, const std::string& id) {
        return value("SELECT " + std::string(name) + " FROM " + t(table) + " WHERE rztid = " + q(id));
    }

    void checkPasswords(const ZQRC& result) {
        EXPECT_EQ(result.GetWarning(), 1);
        Names kept;
        for (int i = 0; i < ZQRC::kTokens; ++i)
            if (!result.token(i).empty()) kept.push_back(text(result.token(i)));
        EXPECT_EQ(r72test::sorted(kept), (Names{"site long", "source long"}));
        for (const Secret& s : secrets) {
            SCOPED_TRACE(s.name);
            const std::string table = s.table;
            if (s.endsIn == -1) {
                // Kept as it was: the site in clear, the source in the older cipher.
                if (table == "agentsite") {
                    EXPECT_EQ(form(s.table, s.id), "0");
                    EXPECT_EQ(column(s.table, "sitePassword", s.id), s.password.clear);
                } else {
                    EXPECT_EQ(form(s.table, s.id), "1");
                    InformationResource source;
                    ASSERT_EQ(source.retrieve(s.name), 0);
                    EXPECT_EQ(text(source.getOldPassword()), s.password.clear);
                }
                continue;
            }
            EXPECT_EQ(form(s.table, s.id), std::to_string(s.endsIn));
            if (table == "zquser") {
                ZQUser user;
                ASSERT_EQ(user.retrieve(s.name == "Default ZQUser" ? shipped(45053) : s.name), 0);
                EXPECT_EQ(user.verifyPassword(s.password.clear), 1);
                EXPECT_EQ(user.verifyPassword(s.password.clear + "x"), 0);
            } else if (table == "inforesource") {
                InformationResource source;
                ASSERT_EQ(source.retrieve(s.name), 0);
                EXPECT_EQ(text(source.getPassword()), s.password.clear);
            } else {
                AgentSite site;
                ASSERT_EQ(site.retrieve(s.name == "Default ZQ AgentSite" ? shipped(45051) : s.name), 0);
                EXPECT_EQ(text(site.getSitePassword()), s.password.clear);
            }
        }
        // No older column holds a password but the kept ones.
        EXPECT_EQ(rows("SELECT TRIM(rztid) FROM " + t("inforesource") + " WHERE password <> '' ORDER BY rztid"),
                  (Rows{{"IRLONG"}}));
        EXPECT_EQ(count("zquser", "WHERE password <> ''"), 0);
        EXPECT_EQ(rows("SELECT TRIM(rztid) FROM " + t("agentsite") + " WHERE sitePassword <> ''"), (Rows{{"ALONG"}}));
        EXPECT_EQ(value("SELECT value_char FROM " + t("configuration") + " WHERE name = 'password'"), "");
    }

    // A build of SQLite may zero what it frees by itself: here it must not,
    // so that the migration shows that it asks for it.
    void keepFreedSpace() {
        if (zqtest::testBackend() == zqtest::Backend::SQLite)
            exec("PRAGMA " + progtest::text(db.prefix()) + ".secure_delete = OFF");
    }

    // Every password but the kept ones is nowhere in clear once the
    // migration is committed and the control file folded.
    void checkNothingInClear() {
        ASSERT_EQ(db.connection().commit(), 0);
        const ZQRC folded = foldMigratedControlFile(db.connection(), db.prefix());
        ASSERT_EQ(folded, 0) << progtest::everything(folded);
        std::vector<std::string> clear{kConfiguredPassword};
        for (const Secret& s : secrets)
            if (s.endsIn != -1 && !s.password.clear.empty()) clear.push_back(s.password.clear);
        for (const std::string& c : clear) EXPECT_EQ(foundIn(c), std::vector<std::string>{}) << c;
        // The search finds what is there: a kept password.
        EXPECT_FALSE(foundIn("Al#twenty-characters").empty());
    }

    void checkTables() {
        EXPECT_EQ(rows("SELECT TRIM(rztid), name, ZQdefaultGroup FROM " + t("udpgroup") + " ORDER BY rztid"),
                  (Rows{{"GOLD", "Default ZQ Program Group", "1"},
                        {"GRET", "Default ROD*EZIDEVU  ZQP Group", "0"},
                        {"GTWO", "second default group", "1"},
                        {"GUSR", "user programs", "0"}}));
        int n = 0;
        for (const Precision& p : kPrecisions)
            EXPECT_EQ(column("attribute", "precDigits", "AT" + std::to_string(++n)), std::to_string(p.after)) << p.type;
        EXPECT_EQ(pairs("BV_TO_ChildBV"), (Names{"SP>SC", "SQ>SC", "SQ>SD", "SQ>SE", "SR>SD", "SR>SE", "SS>SC"}));
        EXPECT_EQ(pairs("BV_TO_TargetIR"), (Names{"SC>IRT1", "SD>IRT2", "SE>IRT1"}));
        EXPECT_EQ(column("dataresource", "fileType", "TF"), "NOT SET");
        EXPECT_EQ(rows("SELECT TRIM(rztid), parmData || '|', parmDataLong || '|' FROM " + t("progparm") +
                       " WHERE rztid IN ('PAV', 'PB1', 'PB2', 'PB3') ORDER BY rztid"),
                  (Rows{{"PB1", "|", "|"}, {"PB2", "|", "long|"}, {"PB3", "short|", "short|"}}));
        EXPECT_EQ(rows("SELECT TRIM(target_rztid) FROM " + t("relationship") + " WHERE relation_name = 'ProgParm_TO_ProgFunc'"
                       " AND source_rztid = 'PFX' ORDER BY target_rztid"),
                  (Rows{{"PB1"}, {"PB2"}, {"PB3"}}));
        EXPECT_EQ(rows("SELECT TRIM(rztid), name, OperExp2 FROM " + t("attributelink") + " ORDER BY rztid"),
                  (Rows{{"L1", "JOIN", "<>"}, {"L2", "INNER", "<>"}, {"L3", "compare", ">"}, {"L4", "other", "<="}}));
    }

    void checkDefaultsAndPrograms() {
        EXPECT_EQ(rows("SELECT TRIM(rztid), name, short_description FROM " + t("zquser") + " WHERE ZQdefault = 1"),
                  (Rows{{"UDEF", shipped(45053), shipped(45054)}}));
        EXPECT_EQ(rows("SELECT TRIM(rztid), name, short_description FROM " + t("agentsite") + " WHERE ZQdefault = 1"),
                  (Rows{{"ADEF", shipped(45051), shipped(45052)}}));
        // Definitions 1 to 4 of rows O1, O2, O3 and O5, of the default site and
        // the first group.
        Rows want;
        for (int d = 1; d <= 4; ++d) want.push_back({definitionName(d), "ADEF", "GUSR"});
        EXPECT_EQ(rows("SELECT d.name, TRIM(s.target_rztid), TRIM(g.target_rztid) FROM " + t("progfunc2") + " d, " +
                       t("relationship") + " s, " + t("relationship") + " g WHERE d.uniqueKey = 'ProgFunc' AND"
                       " d.name LIKE 'User Defined Program%' AND s.relation_name = 'UDP_TO_AgentSite' AND"
                       " s.source_rztid = d.rztid AND g.relation_name = 'UDP_TO_Grouping' AND g.source_rztid = d.rztid"
                       " ORDER BY d.name"),
                  want);
        EXPECT_EQ(rows("SELECT TRIM(rztid) FROM " + t("progfunc") + " WHERE short_description LIKE '% ZQ MIGRATED%'"
                       " ORDER BY rztid"),
                  (Rows{{"O1"}, {"O2"}, {"O3"}, {"O4"}, {"O5"}}));
        // S1 runs an instance of definition 1.
        EXPECT_EQ(rows("SELECT d.name FROM " + t("businessview") + " b, " + t("progfunc2") + " d WHERE b.rztid = 'S1'"
                       " AND d.rztid = b.ProgFuncid"),
                  (Rows{{definitionName(1)}}));
    }

    // The rows of every table and relation: what the fixture held, and what
    // the release-3 steps and then the release-6 and release-7.2 migrations
    // add and delete.
    void checkCounts(std::map<std::string, long long> tables, std::map<std::string, long long> links) {
        links["BV_TO_ChildBV"] += 3;            // P to C, Q to D and to E
        links["BV_TO_TargetIR"] += 2;           // C to its target, D to its
        links["ProgParm_TO_ProgFunc"] += -1 + 11 + 10 + 11 + 10;  // the retired parameter's; the definitions'
        links["UDP_TO_AgentSite"] += 4;         // each definition to the default site,
        links["UDP_TO_Grouping"] += 4;          // to the first group,
        links["UDP_TO_ProgType"] += 3;          // to the type of its kind (the fourth kind has none)
        links["BV_TO_AggregFunc"] += 1;         // S1's instance in place of its old row; the trigger step's
        links["UDP_TO_AggreFuncs"] += 2;        // their definitions
        links["ProgParm_TOAggreFunc"] += 11 + 10;  // and their copies of the definitions' parameters
        // The release-6 migration: the triggered program on S3 becomes a step
        // that S3 starts and that starts S4 and S5; every trigger link goes,
        // the old rows' too.
        links["BV_POSTCASCADE_TO_BV"] += 3;
        links.erase("BV_TO_TrigFunc");
        links.erase("BV_TO_TriggeredFrom");
        // The steps with a target (C, D, E) go into the processes of the
        // subjects of their targets, with their tables and the default group.
        links["COLL_TO_Process"] += 2;
        links["Process_TO_BV"] += 3;
        links["Process_TO_DR"] += 4;            // T1, T2 and T3 for the first target, T3 for the second
        links["Process_TO_SG"] += 2;
        EXPECT_EQ(relationCounts(), links);
        tables["relationship"] = 0;
        for (const auto& [relation, n] : links) tables["relationship"] += n;
        tables["progfunc2"] += 4 + 1 + 1 - 1 + 1;  // definitions; S1's instance; S3's trigger, which goes; its step's instance
        tables["progparm"] += -1 + 42 + 11 + 10 - 10 + 10;  // retired; definitions'; the instances' and trigger's copies
        tables["businessview"] += 1;            // the trigger's step
        tables["subject"] += 2;
        tables["process"] += 2;
        tables["rztstrings"] += 2;              // the built-in user functions' long texts
        EXPECT_EQ(rowCounts(), tables);
    }

    // Every row of the tables that the release-3 steps write, but the time
    // stamps of the rows that they write at every run: the users without a
    // password (stored again by the loop over clear passwords) and program
    // type 0 (refreshed on every run).
    std::map<std::string, std::vector<std::string>> releaseThreeRows() {
        std::map<std::string, std::vector<std::string>> all;
        for (const char* table : {"inforesource", "zquser", "agentsite", "udpgroup", "attribute", "dataresource",
                                  "progparm", "attributelink", "progfunc", "progfunc2", "relationship",
                                  "userfunction", "progtype", "configuration", "rztstrings", "businessview"}) {
            std::vector<std::string> kept;
            for (std::string row : older.rows(table)) {
                for (const char* rewritten : {"UZ", "UE", "PT0"})
                    if (row.find(std::string("rztid='") + rewritten + "'") != std::string::npos ||
                        row.find(std::string("rztid=") + rewritten + "|") != std::string::npos)
                        row = withoutStamp(row);
                kept.push_back(row);
            }
            std::sort(kept.begin(), kept.end());
            all[table] = kept;
        }
        return all;
    }
    static std::string withoutStamp(const std::string& row) {
        std::string out;
        std::size_t at = 0;
        while (at <= row.size()) {
            const std::size_t end = std::min(row.find('|', at), row.size());
            const std::string field = row.substr(at, end - at);
            if (field.rfind("update_ts=", 0) != 0 && field.rfind("updated_by=", 0) != 0) out += field + "|";
            at = end + 1;
        }
        return out;
    }

    // Rows that show which parts of the release-6 migration ran: a flat-file
    // table named without quotes (and without a file type, which only the
    // release-3 path sets), a step with a schedule but no flag, a
    // Production step that would move its flags to its table, an agent
    // site without a module.
    void releaseSixMarkers() {
        const Values plain{{"ODBCConnectString", "''"}, {"ODBCConnectStrBin", "NULL"}, {"BinaryPassword", "NULL"},
                           {"webPassword", "NULL"}, {"password", "''"}};
        source("IRFF", "flat", "Flat File LAN", plain);
        source("IRPR", "produced", "KVT Family", plain);
        table("TFF", "flat", "file1", {{"fileType", "''"}});
        table("TPRD", "produced", "made");
        link("IR_TO_DR_Rel", "IRFF", "TFF");
        link("IR_TO_DR_Rel", "IRPR", "TPRD");
        stepRow("SSCH", "scheduled");
        schedule("SCH1", "SSCH", 3, 4, 5);
        stepRow("SPRD", "produced step", {{"status", "'Production'"}, {"createTarTab", "1"}});
        link("BV_TO_Output_DR", "SPRD", "TPRD");
        add("agentsite", "AGM", "module site",
            {{"modulename", "''"}, {"siteOS", "1"}, {"ZQdefault", "0"}, {"sitePassword", "''"},
             {"BinarySitePassword", "NULL"}, {"encrypted", "0"}});
    }

    static constexpr const char* kConfiguredPassword = "Cf#9secret";
    std::vector<Secret> secrets;
};

TEST_F(MigrationDriver, AReleaseThreeDatabaseComesToTheLevel) {
    releaseThreeDatabase();
    keepFreedSpace();
    const auto tables = rowCounts();
    const auto links = relationCounts();
    setDebugQMD(5);
    setDebugBasert(5);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const ZQRC rc = migrate();
    const std::string traced = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    setDebugQMD(0);
    setDebugBasert(0);
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
    EXPECT_EQ(level(), "MIGRATELEVEL75");
    EXPECT_EQ(storedLevel(), "MIGRATELEVEL75");
    checkPasswords(rc);
    checkTables();
    checkDefaultsAndPrograms();
    EXPECT_NE(traced.find("ZQUser::"), std::string::npos) << "the trace was written: " << traced.substr(0, 400);
    for (const Secret& s : secrets) {
        if (!s.password.clear.empty()) {
            EXPECT_EQ(traced.find(s.password.clear), std::string::npos) << s.password.clear;
        }
    }
    checkNothingInClear();
    checkCounts(tables, links);
}

// The release-3 steps run again after a failure later in the migration
// (its release-6 part, whose first statement is refused, so that the level
// stays absent): they add no relation, change no password, value or
// default object and convert no old row a second time; with the refusal
// gone the migration ends as one run does.
TEST_F(MigrationDriver, TheReleaseThreeStepsAreHarmlessWhenRepeated) {
    releaseThreeDatabase();
    keepFreedSpace();
    const auto tables = rowCounts();
    const auto links = relationCounts();
    ASSERT_EQ(db.refuseUpdates("businessview", "step SP"), 0);
    ASSERT_NE(migrate(), 0);
    EXPECT_EQ(level(), "<none>");
    ASSERT_EQ(db.connection().commit(), 0);
    const auto once = releaseThreeRows();
    const ZQRC again = migrate();
    ASSERT_NE(again, 0);
    EXPECT_EQ(again.GetWarning(), 0) << "a failure names no kept password";
    EXPECT_EQ(level(), "<none>");
    ASSERT_EQ(db.connection().commit(), 0);
    EXPECT_EQ(releaseThreeRows(), once);

    ASSERT_EQ(db.stopRefusing("businessview"), 0);
    const ZQRC rc = migrate();
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
    EXPECT_EQ(level(), "MIGRATELEVEL75");
    checkPasswords(rc);
    checkTables();
    checkDefaultsAndPrograms();
    checkCounts(tables, links);
    checkNothingInClear();
}

// Release-6 contents at "MIGRATELEVEL71": the release-6 migration's first
// part (schedule flags, flat-file names, highest states, agent-site
// modules), not the rest; then the release-7.2 migration; no release-3 step.
TEST_F(MigrationDriver, AReleaseSixDatabaseComesToTheLevel) {
    setLevel("MIGRATELEVEL71");
    wholeDatabase();
    releaseSixMarkers();
    const Counts before = counts();
    const ZQRC rc = migrate();
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
    EXPECT_EQ(level(), "MIGRATELEVEL75");
    EXPECT_EQ(storedLevel(), "MIGRATELEVEL75");
    checkWholeDatabase(before);
    EXPECT_EQ(column("dataresource", "largeTableName", "TFF"), "\"file1\"");
    EXPECT_EQ(column("businessview", "schedulesFlag", "SSCH"), "1");
    EXPECT_EQ(column("dataresource", "highestStatus", "TPRD"), "3");
    EXPECT_EQ(column("businessview", "createTarTab", "SPRD"), "1") << "the flags stay on the step";
    EXPECT_EQ(column("agentsite", "modulename", "AGM"), "RZT2AGNT");
    EXPECT_EQ(column("dataresource", "fileType", "TFF"), "") << "no release-3 step";
}

// Release-7.2 contents at "MIGRATELEVEL72": the release-7.2 migration alone.
TEST_F(MigrationDriver, AReleaseSevenTwoDatabaseComesToTheLevel) {
    setLevel("MIGRATELEVEL72");
    wholeDatabase();
    releaseSixMarkers();
    const Counts before = counts();
    const ZQRC rc = migrate();
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
    EXPECT_EQ(level(), "MIGRATELEVEL75");
    EXPECT_EQ(storedLevel(), "MIGRATELEVEL75");
    checkWholeDatabase(before);
    EXPECT_EQ(column("dataresource", "largeTableName", "TFF"), "file1") << "no release-6 step";
    EXPECT_EQ(column("businessview", "schedulesFlag", "SSCH"), "0");
    EXPECT_EQ(column("agentsite", "modulename", "AGM"), "");
    EXPECT_EQ(column("dataresource", "fileType", "TFF"), "") << "no release-3 step";
}

// At "MIGRATELEVEL71" a failed release-6 migration is the result: the
// release-7.2 migration does not run and the level stays.
TEST_F(MigrationDriver, AFailedReleaseSixMigrationIsTheResult) {
    setLevel("MIGRATELEVEL71");
    releaseSixMarkers();
    longText("empty", "t1", "");
    ASSERT_EQ(db.refuseUpdates("businessview", "scheduled"), 0);
    const ZQRC rc = migrate();
    // The refused statement's failure, as the statement rule returns it.
    EXPECT_EQ(rc.GetCode(), zqcode::kOdbcExecuteDirect) << progtest::everything(rc);
    EXPECT_EQ(count("rztstrings", "WHERE rztid = 't1'"), 1);
    EXPECT_EQ(level(), "MIGRATELEVEL71");
    EXPECT_EQ(storedLevel(), "<none>");
}

// What the release-3 path needs and stops at: no agent site at all (step
// 35) or no program group (step 36) ends it with 3142 before any old row is
// converted; a failing statement ends it with the statement's failure; no
// old program table is nothing to convert.
class MigrationDriverEnds : public MigrationDriver {
protected:
    void smallDatabase(bool withSite, bool withGroup) {
        add("userfunction", "UFA", "UFAdministration");
        add("userfunction", "UFO", "UFOperations");
        if (withSite) siteWithPassword("A0", "site", password(Form::Clear, "Ac0#clear"));
        if (withGroup)
            add("udpgroup", "GUSR", "user programs",
                {{"ZQdefaultGroup", "0"}, {"JQZDefined", "0"}, {"groupType", "11"}, {"orderNo", "0"}});
        sourceWithPassword("IRB", "source current", password(Form::Binary, "Sc2#bin"));
        exec("UPDATE " + t("inforesource") + " SET password = 'Sc2#bin' WHERE rztid = 'IRB'");
    }
    void oldRow() {
        oldProgramTable();
        oldProgram("O1", "loader", "loads", "", "PROG_EXE");
    }
    void expectNothingConverted() {
        EXPECT_EQ(count("progfunc2", "WHERE name LIKE 'User Defined Program%'"), 0);
        EXPECT_EQ(value("SELECT short_description FROM " + t("progfunc") + " WHERE rztid = 'O1'"), "loads");
        EXPECT_EQ(level(), "<none>");
        EXPECT_EQ(storedLevel(), "<none>");
    }
};

TEST_F(MigrationDriverEnds, NoAgentSiteEndsTheMigrationBeforeTheOldRows) {
    smallDatabase(false, true);
    oldRow();
    const ZQRC rc = migrate();
    EXPECT_TRUE(DIRBase::isNotFound(rc)) << progtest::everything(rc);
    expectNothingConverted();
}

TEST_F(MigrationDriverEnds, NoProgramGroupEndsTheMigrationBeforeTheOldRows) {
    smallDatabase(true, false);
    oldRow();
    const ZQRC rc = migrate();
    EXPECT_TRUE(DIRBase::isNotFound(rc)) << progtest::everything(rc);
    expectNothingConverted();
}

// The column links' table is missing: its statement fails with -204, and the
// statements after it (the older password columns) do not run.
TEST_F(MigrationDriverEnds, AFailingStatementEndsTheMigration) {
    smallDatabase(true, true);
    oldRow();
    exec("DROP TABLE " + t("attributelink"));
    const ZQRC rc = migrate();
    EXPECT_EQ(rc.GetSecondaryCode(), kSqlObjectNotFound) << progtest::everything(rc);
    EXPECT_EQ(column("inforesource", "password", "IRB"), "Sc2#bin");
    expectNothingConverted();
}

TEST_F(MigrationDriverEnds, NoOldProgramTableIsNothingToConvert) {
    smallDatabase(true, true);
    const ZQRC rc = migrate();
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
    EXPECT_EQ(rc.GetWarning(), 0);
    EXPECT_EQ(count("progfunc2", "WHERE name LIKE 'User Defined Program%'"), 0);
    EXPECT_EQ(column("inforesource", "password", "IRB"), "");
    EXPECT_EQ(level(), "MIGRATELEVEL75");
}

}  // namespace
