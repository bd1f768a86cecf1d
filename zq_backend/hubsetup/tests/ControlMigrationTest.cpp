// The migration of an existing control database by its level: the level
// table (exact comparison, 99 for anything else, nothing changed), the
// built-in program refresh steps, and whole runs on a database of every
// level the migration knows (levelruntesting.h), each ending at
// "MIGRATELEVEL80" with the layout undone, the values converted, the
// secrets in their current forms, nothing in clear and every table's rows
// as counted; a failure in the middle of each sequence leaves the
// database as it was, and the run completes once the failure is gone; a
// second run at the current level changes no user-defined value.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "AgentSite.h"
#include "ZQConfiguration.h"
#include "controlmigration.h"
#include "exitstatus.h"
#include "levelruntesting.h"
#include "programrefresh.h"

namespace {

using migtest::shipped;
using progtest::text;
using r3test::Form;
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

// Whole control databases at every level (levelruntesting.h).
class MigrateControlDatabase : public cmtest::LevelRunDatabase, public testing::WithParamInterface<const char*> {};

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
        const ZQRC rc = checkEngineIdentity(db.connection(), db.prefix());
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
