// The ODBC data sources through unixODBC's installer, in a temporary ODBC
// folder: a source that cfgODBC::add registers is listed by odbcinst and
// connected by isql and by cfgCLItest; the user's and the system's stay
// apart; a reset removes ours and keeps a foreign one.
#include <gtest/gtest.h>
#include <odbcinst.h>

#include <string>
#include <vector>

#include "CfgOdbcTesting.h"
#include "CfgTesting.h"
#include "cfgcodes.h"
#include "cfgsettings.h"
#include "cfgtests.h"
#include "programrun.h"
#include "sqle.h"

namespace {

using kvtcfgtest::answerOf;
using kvtcfgtest::ListHolder;

// Registers data sources through cfgODBC and checks them from several sides: the library's own
// list, the programs odbcinst and isql, and a connection made by cfgCLItest. The sources live in
// an ODBC folder that all tests of the process share, so TearDown empties both kinds after each
// test, and the exact lists expected here rely on that. This helper reads one kind into plain
// strings, which stay valid after the list is gone and while sources are being removed.
std::vector<std::string> namesOf(CFG_CLI_ODBC_T kind) {
    cfgList<cfgODBC>* list = nullptr;
    sqlca ca{};
    EXPECT_EQ(cfgReadOdbcDataSources(kind, &list, &ca), 0);
    ListHolder<cfgODBC> held(list);
    std::vector<std::string> names;
    // EXPECT_EQ does not stop at a failed read, so the list may still be null here and then counts
    // as empty.
    for (cfgODBC* source = list ? list->first() : nullptr; source; source = list->next()) names.push_back(source->name);
    return names;
}

class CfgOdbcStore : public testing::Test {
protected:
    void SetUp() override {
        kvtcfgtest::odbcKindsFolder();
        // A source that sets no driver of its own gets this one; UserAndSystemSourcesStayApart
        // checks that in the entry's driver.
        setenv("KVT_ODBC_DRIVER", kvtcfgtest::testDriver(), 1);
    }
    void TearDown() override {
        unsetenv("KVT_ODBC_DRIVER");
        // The ODBC folder is the process's: take this test's sources away.
        sqlca ca{};
        // namesOf returns a copy, so removing a source does not disturb the loop over the names.
        // Every name is taken, a foreign driver's too, and the result of a removal is not checked.
        for (CFG_CLI_ODBC_T kind : {CFG_CLI_ODBC_USER, CFG_CLI_ODBC_SYSTEM})
            for (const std::string& name : namesOf(kind)) {
                cfgODBC source;
                source.setName(name.c_str());
                source.remove(kind, &ca);
            }
    }

    kvtcfgtest::CfgInstance instance_;
    zqtest::ScratchFolder scratch_{"cfgodbc"};
};

TEST_F(CfgOdbcStore, AnAddedSourceIsListedAndConnectedByIsqlAndByTheConnectionTest) {
    // The alias comes first: the source SAMPLE has the same name, and the connections below need
    // the database behind it.
    kvtcfgtest::catalogSample(instance_);
    cfgODBC source;
    source.setName("SAMPLE");
    sqlca ca{};
    ASSERT_EQ(source.add(CFG_CLI_ODBC_SYSTEM, &ca), 0) << ca.sqlerrmc;
    EXPECT_EQ(namesOf(CFG_CLI_ODBC_SYSTEM), std::vector<std::string>{"SAMPLE"});

    const zqtest::ProgramRun odbcinst(scratch_, "odbcinst");
    // A process of its own, so it sees only what was really written to the ODBC files. It prints
    // each source's name in brackets.
    const zqtest::ProgramEnd listed = odbcinst.run({"/usr/bin/odbcinst", "-q", "-s"}, {});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("[SAMPLE]"), std::string::npos) << listed.out;

    std::vector<std::string> isqlArgs = {"/usr/bin/isql", "-b", "SAMPLE"};
    // isql takes the user and the password as plain words after the source name. On SQLite there
    // are none and the command ends with SAMPLE.
    for (const std::string& word : kvtcfgtest::backendLogOn()) isqlArgs.push_back(word);
    const zqtest::ProgramEnd connected = kvtcfgtest::runIsql(scratch_, isqlArgs);
    EXPECT_EQ(connected.status, 0) << connected.out << connected.err;

    cfgCLItest test;
    test.setdbAlias("SAMPLE");
    // The log-on is empty on SQLite, where taking elements 0 and 1 would read past the end.
    if (!kvtcfgtest::backendLogOn().empty()) {
        test.setuserID(kvtcfgtest::backendLogOn()[0].c_str());
        test.setuserPW(kvtcfgtest::backendLogOn()[1].c_str());
    }
    ASSERT_EQ(test.Connect(&ca), 0) << test.msgString.text();
    // The handle tells the state: not 0 while connected, and 0 again once Disconnect has returned.
    EXPECT_NE(test.connection, 0);
    EXPECT_EQ(test.Disconnect(&ca), 0);
    EXPECT_EQ(test.connection, 0);
}

TEST_F(CfgOdbcStore, UserAndSystemSourcesStayApart) {
    sqlca ca{};
    cfgODBC user, system;
    user.setName("USERDSN");
    system.setName("SYSDSN");
    ASSERT_EQ(user.add(CFG_CLI_ODBC_USER, &ca), 0);
    ASSERT_EQ(system.add(CFG_CLI_ODBC_SYSTEM, &ca), 0);
    EXPECT_EQ(namesOf(CFG_CLI_ODBC_USER), std::vector<std::string>{"USERDSN"});
    EXPECT_EQ(namesOf(CFG_CLI_ODBC_SYSTEM), std::vector<std::string>{"SYSDSN"});
    // A source of no catalogued alias names our driver and nothing else.
    cfgList<cfgODBC>* list = nullptr;
    ASSERT_EQ(cfgReadOdbcDataSources(CFG_CLI_ODBC_USER, &list, &ca), 0);
    ListHolder<cfgODBC> held(list);
    EXPECT_STREQ(list->first()->driver, kvtcfgtest::testDriver());
    // SYSDSN exists, but only as a system source, so a removal among the user's must not find it,
    // and the list at the end must still hold it.
    EXPECT_EQ(system.remove(CFG_CLI_ODBC_USER, &ca), CFG_RC_DSN_NOT_FOUND);
    EXPECT_EQ(user.remove(CFG_CLI_ODBC_USER, &ca), 0);
    EXPECT_TRUE(namesOf(CFG_CLI_ODBC_USER).empty());
    EXPECT_EQ(namesOf(CFG_CLI_ODBC_SYSTEM), std::vector<std::string>{"SYSDSN"});
}

TEST_F(CfgOdbcStore, AResetRemovesOurSourcesAndKeepsAForeignOne) {
    sqlca ca{};
    for (const char* name : {"OURS1", "OURS2"}) {
        cfgODBC source;
        source.setName(name);
        ASSERT_EQ(source.add(CFG_CLI_ODBC_SYSTEM, &ca), 0);
    }
    cfgODBC foreign;
    foreign.setName("FOREIGN");
    // Takes whichever of the two drivers the test is not using: with SQLite's under test FOREIGN
    // gets PostgreSQL's, otherwise SQLite's. With the same driver it could not be told from OURS1
    // and OURS2.
    foreign.setDriver(zqtest::kSqliteDriver == std::string(kvtcfgtest::testDriver()) ? zqtest::kPostgresDriver
                                                                                       : zqtest::kSqliteDriver);
    ASSERT_EQ(foreign.add(CFG_CLI_ODBC_SYSTEM, &ca), 0);
    cfgODBC user;
    user.setName("OURUSER");
    ASSERT_EQ(user.add(CFG_CLI_ODBC_USER, &ca), 0);
    // Only the system's sources are reset, so OURUSER stays although it uses our driver.
    ASSERT_EQ(cfgResetOdbcDataSources(CFG_CLI_ODBC_SYSTEM, &ca), 0);
    EXPECT_EQ(namesOf(CFG_CLI_ODBC_SYSTEM), std::vector<std::string>{"FOREIGN"});
    EXPECT_EQ(namesOf(CFG_CLI_ODBC_USER), std::vector<std::string>{"OURUSER"});
}

TEST_F(CfgOdbcStore, DuplicatesMissingSourcesAndUnsafeNamesAnswerTheirCodes) {
    sqlca ca{};
    cfgODBC source;
    source.setName("TWICE");
    ASSERT_EQ(source.add(CFG_CLI_ODBC_USER, &ca), 0);
    // Names are compared without regard to case, so "twice" collides with TWICE, and the list at
    // the end still shows the first spelling.
    source.setName("twice");
    const auto twice = answerOf([&](sqlca* c) { return source.add(CFG_CLI_ODBC_USER, c); });
    EXPECT_EQ(twice.rc, CFG_RC_DSN_EXISTS);
    EXPECT_EQ(twice.ca.sqlcode, CFG_RC_DSN_EXISTS);
    cfgODBC missing;
    missing.setName("NONE");
    EXPECT_EQ(missing.remove(CFG_CLI_ODBC_USER, &ca), CFG_RC_DSN_NOT_FOUND);
    // These characters have a meaning in an ini file: brackets enclose a section, a line break
    // starts a new line, an equals sign splits key from value and a semicolon opens a comment.
    // Such a name could not be read back as the one given.
    for (const char* name : {"", "A]B", "A[B", "X\nY", "A=B", ";X"}) {
        cfgODBC bad;
        bad.setName(name);
        EXPECT_EQ(bad.add(CFG_CLI_ODBC_USER, &ca), SQLE_RC_PARAMETER_NOT_VALID) << name;
    }
    cfgODBC badDriver;
    badDriver.setName("GOOD");
    // The name is good here and only the driver is refused: its line break would open a section Y
    // inside the file.
    badDriver.setDriver("X\r\n[Y]");
    EXPECT_EQ(badDriver.add(CFG_CLI_ODBC_USER, &ca), SQLE_RC_PARAMETER_NOT_VALID);
    EXPECT_EQ(source.add(3, &ca), SQLE_RC_PARAMETER_NOT_VALID);
    // None of the refused calls has left a source behind.
    EXPECT_EQ(namesOf(CFG_CLI_ODBC_USER), std::vector<std::string>{"TWICE"});
}

}  // namespace
