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
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AgentSite.h"
#include "InformationResource.h"
#include "ZQConfiguration.h"
#include "ZQUser.h"
#include "ProgFunc.h"
#include "columnupgrade.h"
#include "controlmigration.h"
#include "controlmigrationtesting.h"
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

}  // namespace levelrun

class MigrateControlDatabase : public cmtest::MigrationFixture, public testing::WithParamInterface<const char*> {
protected:
    // An older control database at the level ("" for none): the current
    // catalogue's default objects, users with passwords in every reversible
    // form, sources and agent sites with theirs (the release-3 forms where
    // the release-3 migration still runs, else the enciphered binary form),
    // sources with connect strings, user programs in built-in groups.
    void olderDatabase(const std::string& level) {
        defaultObjects();
        const bool releaseThree = level.empty();
        const Form kept = releaseThree ? Form::Clear : Form::Binary;
        const Form older = releaseThree ? Form::Older : Form::Binary;
        secrets = {
            {"zquser", "U0", "user clear", password(Form::Clear, "Mu0#clear")},
            {"zquser", "U1", "user older", password(Form::Older, "Mu1#old")},
            {"zquser", "U2", "user binary", password(Form::Binary, "Mu2#bin")},
            {"inforesource", "IR0", "source one", password(kept, "Ms0#one")},
            {"inforesource", "IR1", "source two", password(older, "Ms1#two")},
            {"agentsite", "A0", "site one", password(kept, "Ma0#one")},
            {"agentsite", "A1", "site two", password(older, "Ma1#two")},
        };
        for (const auto& s : secrets) {
            const std::string table = s.table;
            if (table == "zquser") userWithPassword(s.id, s.name, s.password);
            if (table == "inforesource") sourceWithPassword(s.id, s.name, s.password);
            if (table == "agentsite") siteWithPassword(s.id, s.name, s.password);
        }
        // A database at the current level keeps no items in its connect strings.
        connectStrings = level != "MIGRATELEVEL80";
        for (const levelrun::Connected& c : levelrun::kConnected)
            if (connectStrings) plainSource(c.id, c.name,
                        {{"ODBCConnectString", q(c.connect)}, {"useODBCConnectStr", "1"}, {"dbName", "''"},
                         {"userid", "''"}, {"encrypted", "0"}});
        userPrograms();
        if (level.empty())
            exec("DELETE FROM " + t("configuration") + " WHERE component = 'QMD' AND name = 'MIGRATELEVEL'");
        else
            storeText("MIGRATELEVEL", level);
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
        std::vector<std::string> clear{"Mc1#pw", "Mc3;x}y", "Mc3;x}}y"};
        for (const auto& s : secrets) clear.push_back(s.password.clear);
        for (const std::string& c : clear) EXPECT_EQ(foundIn(c), std::vector<std::string>{}) << c;
    }

    std::vector<levelrun::Secret> secrets;
    bool connectStrings = true;
};

TEST_P(MigrateControlDatabase, EveryLevelEndsAtTheCurrentOne) {
    olderDatabase(GetParam());
    const auto before = rowCounts();
    const ZQRC rc = runMigration();
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
    EXPECT_EQ(storedText("MIGRATELEVEL"), "MIGRATELEVEL80");
    checkSecrets();
    checkUserPrograms();
    // The rows that the migration adds and deletes: the companion groups of
    // the two built-in groups' user programs.
    auto want = before;
    want["udpgroup"] += 2;
    EXPECT_EQ(rowCounts(), want);
}

// A second run at the current level is the refresh: it rebuilds three
// tables, makes their indexes and refreshes the built-in groups, and leaves
// every user-defined value as it was.
TEST_P(MigrateControlDatabase, ASecondRunRefreshesAndKeepsEveryValue) {
    olderDatabase(GetParam());
    ASSERT_EQ(runMigration(), 0);
    const auto counts = rowCounts();
    const cmtest::Dump once = dump();
    const ZQRC rc = runMigration();
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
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

// The set-up program's function code 8 as a process, the password taken
// from its environment: exit code 0, the report of success, the database
// at the current level. (The mode "INSTALL" would connect without user id
// and password, which a server that asks for a password refuses.)
TEST_P(MigrateControlDatabase, FunctionCode8OfTheProgramMigrates) {
    olderDatabase(GetParam());
    ASSERT_EQ(db.connection().commit(), 0);
    (void)db.connection().disconnect();
    const zqtest::ScratchFolder run{"zqmigrationrun"};
    const zqtest::ControlDatabase& d = db.database();
    const zqtest::ProgramEnd end = zqtest::ProgramRun(run, "hubsetup").run(
        {ZQ_HUBSETUP, "8", text(d.dataSource()), text(d.prefix()), text(d.userId()), "", "UPGRADE"},
        {{"ZQS_LOGGING", run.path().string()}, {"ZQ_PASSWORD", text(d.password())}});
    reopen();
    EXPECT_EQ(end.status, 0) << end.err << run.read("RZT2RG8.LOG");
    EXPECT_TRUE(std::filesystem::exists(run.path() / "RZT2RG8.LOG")) << end.out << end.err;
    EXPECT_EQ(storedText("MIGRATELEVEL"), "MIGRATELEVEL80");
    checkSecrets();
    checkUserPrograms();
}

INSTANTIATE_TEST_SUITE_P(Levels, MigrateControlDatabase,
                         testing::Values("", "MIGRATELEVEL71", "MIGRATELEVEL72", "MIGRATELEVEL74", "MIGRATELEVEL75"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             const std::string level = info.param;
                             return level.empty() ? std::string("NoLevel") : level;
                         });

// No level, and the layout of an older release: the tables that hold no
// secret and no program lack the columns of the upgrade list (and the
// indexes on them). The full upgrade adds every column with its fill, the
// values there stay, and the migration ends as on the current layout.
class MigrateControlDatabaseOlderLayout : public MigrateControlDatabase {
protected:
    static std::string lower(std::string s) {
        for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    }
    bool hasColumn(const std::string& table, const std::string& column) {
        for (const auto& col : older.columns(table.c_str()))
            if (lower(col.name) == lower(column)) return true;
        return false;
    }
    // The listed columns out of every table but those that keep secrets and programs.
    void olderLayout() {
        for (const char* index : {"ATTRIBUTE3", "DATARESOURCE3"}) {
            ZQSTRING sql;
            ASSERT_EQ(db.connection().dialect().dropIndex(db.prefix(), index, sql), 0);
            ASSERT_EQ(db.connection().executeDrop(sql), 0) << index;
        }
        ASSERT_EQ(db.connection().commit(), 0);
        std::map<std::string, std::vector<std::string>> listed;
        for (const ColumnAddition& a : controlColumnUpgrades()) {
            const std::string table = lower(a.table);
            if (kept.count(table) || !hasColumn(table, a.column)) continue;
            auto& columns = listed[table];
            if (std::find(columns.begin(), columns.end(), lower(a.column)) == columns.end())
                columns.push_back(lower(a.column));
        }
        for (const auto& [table, columns] : listed) {
            const ZQRC rc = older.dropColumns(table.c_str(), columns);
            ASSERT_EQ(rc, 0) << table << progtest::everything(rc);
            dropped += columns.size();
        }
    }
    const std::set<std::string> kept = {"zquser", "inforesource", "agentsite", "udpgroup", "progfunc2", "progparm",
                                        "progtype", "configuration", "key"};
    std::size_t dropped = 0;
};

TEST_F(MigrateControlDatabaseOlderLayout, EveryColumnComesBackAndTheRunEndsAtTheLevel) {
    olderDatabase("");
    // An older release drew its ids at random and had no allocator.
    stepRow("0000990001", "OLD STEP");
    table("OLDTAB", "SRC", "OLDTABLE");
    ASSERT_EQ(dropObjectIdAllocator(db.connection(), db.prefix()), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    ASSERT_NO_FATAL_FAILURE(olderLayout());
    ASSERT_GT(dropped, 50u);
    const auto counts = rowCounts();
    const ZQRC rc = runMigration();
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
    EXPECT_EQ(storedText("MIGRATELEVEL"), "MIGRATELEVEL80");
    for (const ColumnAddition& a : controlColumnUpgrades())
        EXPECT_TRUE(hasColumn(lower(a.table), a.column)) << a.table << "." << a.column;
    EXPECT_EQ(rows("SELECT name FROM " + t("businessview") + " WHERE rztid = '0000990001'"), (Rows{{"OLD STEP"}}));
    DIRId id;
    ASSERT_EQ(nextObjectId(db.connection(), db.prefix(), id), 0);
    EXPECT_GT(std::stoull(text(id.toString())), 990001u);
    // A column of the list comes back with its fill, the others keep their values.
    EXPECT_EQ(rows("SELECT name, largeTableName FROM " + t("dataresource") + " WHERE rztid = 'OLDTAB'"),
              (Rows{{"OLDTABLE", ""}}));
    checkSecrets();
    checkUserPrograms();
    auto want = counts;
    want["udpgroup"] += 2;  // the companion groups
    EXPECT_EQ(rowCounts(), want);
}

// A failure in the middle of each sequence: the result is the failure, and
// the database is exactly as it was before the run (the configuration rows
// of the upgrade included); with the refusal gone the same run completes.
class MigrateControlDatabaseFailure : public MigrateControlDatabase {
protected:
    void failsThenCompletes(const char* refusedTable) {
        const cmtest::Dump before = dump();
        const ZQRC failed = runMigration();
        EXPECT_NE(failed.GetCode(), 0);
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
    olderDatabase("");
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
