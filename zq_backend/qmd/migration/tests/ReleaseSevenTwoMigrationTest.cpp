// The release-7.2 migration on the contents of a release-7.2 control
// database: empty long texts go, the missing map-to-correlation links
// come once each, column lengths and statistics copies are filled, the
// steps made from trigger programs take what their parent has and they
// lack, connect strings move to their enciphered column (a refused store
// ends the migration and keeps the string), the load programs' tokens and
// table links swap, user programs leave the built-in groups, population
// and step types follow the programs' groups, and the level is
// "MIGRATELEVEL75". Each part of the contents has a builder and a check;
// the whole database is every part together, with every table counted.
#include <gtest/gtest.h>

#include <string>

#include "InformationResource.h"
#include "releaseseventwo.h"
#include "releaseseventwotesting.h"

namespace {

using r72test::Rows;

class ReleaseSevenTwoMigration : public r72test::ReleaseSevenTwoDatabase {
protected:
    ZQRC migrate() { return migrateR72(&db.connection(), db.prefix(), "", "", "", ""); }
};

TEST_F(ReleaseSevenTwoMigration, AnEmptyDatabaseComesToTheLevel) {
    setLevel("MIGRATELEVEL72");
    const auto before = rowCounts();
    ASSERT_EQ(migrate(), 0);
    EXPECT_EQ(rowCounts(), before);
    EXPECT_EQ(level(), "MIGRATELEVEL75");
    EXPECT_EQ(storedLevel(), "MIGRATELEVEL75");
}

// The whole of a release-7.2 control database: every part's values, and
// the rows of every table and relation as the parts add and rename them.
TEST_F(ReleaseSevenTwoMigration, AReleaseSevenTwoDatabaseComesToTheLevel) {
    setLevel("MIGRATELEVEL72");
    wholeDatabase();
    const Counts before = counts();
    const ZQRC rc = migrate();
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
    EXPECT_EQ(level(), "MIGRATELEVEL75");
    EXPECT_EQ(storedLevel(), "MIGRATELEVEL75");
    checkWholeDatabase(before);
}

TEST_F(ReleaseSevenTwoMigration, TextsLinksLengthsAndStatistics) {
    textsLinksLengthsAndStatistics();
    ASSERT_EQ(migrate(), 0);
    checkTextsLinksLengthsAndStatistics();
}

TEST_F(ReleaseSevenTwoMigration, ConnectStringsMoveToTheirEncipheredColumn) {
    connectStrings();
    ASSERT_EQ(migrate(), 0);
    checkConnectStrings();
}

TEST_F(ReleaseSevenTwoMigration, ARefusedStoreEndsTheMigrationAndKeepsTheConnectString) {
    setLevel("MIGRATELEVEL72");
    clearConnect("ir1", "REFUSED", "DSN=SALES;PWD=s3cret");
    ASSERT_EQ(db.refuseUpdates("inforesource", "REFUSED"), 0);
    const ZQRC rc = migrate();
    // The failure is the refused store's, as the class reports it.
    InformationResource source;
    ASSERT_EQ(source.retrieve("REFUSED"), 0);
    const ZQRC refused = source.update();
    ASSERT_NE(refused, 0);
    EXPECT_EQ(rc.GetCode(), refused.GetCode()) << progtest::everything(rc);
    EXPECT_EQ(rc.GetSecondaryCode(), refused.GetSecondaryCode());
    EXPECT_EQ(rc.GetSQLState(), refused.GetSQLState());
    EXPECT_EQ(rows("SELECT ODBCConnectString FROM " + t("inforesource")), (Rows{{"DSN=SALES;PWD=s3cret"}}));
    EXPECT_EQ(level(), "MIGRATELEVEL72");
    EXPECT_EQ(storedLevel(), "<none>");
}

TEST_F(ReleaseSevenTwoMigration, LoadProgramTokensAndTableLinksSwap) {
    loadPrograms();
    ASSERT_EQ(migrate(), 0);
    checkLoadPrograms();
}

TEST_F(ReleaseSevenTwoMigration, UserProgramsLeaveTheBuiltInGroups) {
    userPrograms();
    ASSERT_EQ(migrate(), 0);
    checkUserPrograms();
}

TEST_F(ReleaseSevenTwoMigration, PopulationAndStepTypesFollowTheProgramsGroups) {
    populationTypes();
    ASSERT_EQ(migrate(), 0);
    checkPopulationTypes();
}

TEST_F(ReleaseSevenTwoMigration, TriggerStepsTakeWhatTheirParentHasAndTheyLack) {
    triggerSteps();
    ASSERT_EQ(migrate(), 0);
    checkTriggerSteps();
}

}  // namespace
