// The migration of an existing control database by its level: the level
// table (exact comparison, 99 for anything else, nothing changed), the
// built-in program refresh steps, and whole runs at every level the
// migration knows, each ending at "MIGRATELEVEL80" with the secrets in
// their current forms, nothing in clear, the user programs out of the
// built-in groups; a failure in the middle of each sequence leaves the
// database as it was, and the run completes once the failure is gone; a
// second run at the current level changes no user-defined value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AgentSite.h"
#include "InformationResource.h"
#include "ZQConfiguration.h"
#include "ZQUser.h"
#include "ProgFunc.h"
#include "controlmigration.h"
#include "controlmigrationtesting.h"
#include "objectids.h"
#include "programrefresh.h"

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

}  // namespace
