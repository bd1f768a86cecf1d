// The control database made on an engine instance of the test's own: its
// creation with every path and territory combination, its catalogue entry,
// its preparation (the directory match, the application heap, the schema)
// and the test of its credentials, in process and as hubsetup 10, 11, 15
// and 13.
#include <filesystem>
#include <string>

#include "ZQConfiguration.h"
#include "ZQOdbc.h"
#include "controldbcreation.h"
#include "controldbtesting.h"
#include "exitstatus.h"
#include "sqlf.h"
#include "strayhandle.h"

namespace {

namespace fs = std::filesystem;
using cdbtest::ControlDbStore;

std::string text(const ZQSTRING& s) { return s.toAscii().c_str(); }

// A text item of an alias's database configuration.
std::string configText(const std::string& alias, uint16_t token) {
    char value[16] = {};
    sqlfupd item{.token = token, .ptrvalue = value};
    EXPECT_EQ(kvtapptest::sqlcodeOf([&](sqlca* ca) { return sqlfxdb(alias.c_str(), 1, &item, ca); }), 0);
    return value;
}
uint16_t heapOf(const std::string& alias) {
    uint16_t heap = 0;
    sqlfupd item{.token = 51, .ptrvalue = reinterpret_cast<char*>(&heap)};
    EXPECT_EQ(kvtapptest::sqlcodeOf([&](sqlca* ca) { return sqlfxdb(alias.c_str(), 1, &item, ca); }), 0);
    return heap;
}
void setHeap(const std::string& alias, uint16_t heap) {
    sqlfupd item{.token = 51, .ptrvalue = reinterpret_cast<char*>(&heap)};
    EXPECT_EQ(kvtapptest::sqlcodeOf([&](sqlca* ca) { return sqlfudb(alias.c_str(), 1, &item, ca); }), 0);
}

class ControlDbCreate : public ControlDbStore {
protected:
    void TearDown() override {
        (void)freeEnvironment();  // a failed operation leaves its connection open
        ZQConfiguration::resetForTests();
    }
};

// The path and territory that reach the engine for each combination of
// the three optional words; "@" stands for a folder of the test's own.
struct CreateCase {
    const char* path;
    const char* codeSet;
    const char* territory;
    bool atRoot;                 // the database on the instance's root, else on the folder
    const char* storedCodeSet;   // the engine's defaults are "UTF-8" and "US"
    const char* storedTerritory;
};

const CreateCase kCreateCases[] = {
    {.path = "NULL", .codeSet = "NULL", .territory = "NULL", .atRoot = true, .storedCodeSet = "UTF-8",
     .storedTerritory = "US"},
    {.path = "@", .codeSet = "NULL", .territory = "NULL", .atRoot = false, .storedCodeSet = "UTF-8",
     .storedTerritory = "US"},
    {.path = "NULL", .codeSet = "ISO8859-1", .territory = "De_DE", .atRoot = true, .storedCodeSet = "ISO8859-1",
     .storedTerritory = "De_DE"},
    {.path = "@", .codeSet = "ISO8859-1", .territory = "NULL", .atRoot = false, .storedCodeSet = "ISO8859-1",
     .storedTerritory = "En_US"},
    {.path = "@", .codeSet = "NULL", .territory = "Fr_FR", .atRoot = false, .storedCodeSet = "CP437",
     .storedTerritory = "Fr_FR"},
    {.path = "@", .codeSet = "UTF-8", .territory = "En_GB", .atRoot = false, .storedCodeSet = "UTF-8",
     .storedTerritory = "En_GB"},
};

TEST_F(ControlDbCreate, EveryPathAndTerritoryCombinationReachesTheEngineAsChosen) {
    int n = 0;
    for (const CreateCase& c : kCreateCases) {
        const std::string alias = "CTLDB" + std::to_string(++n);
        const std::string folder = scratch.folder("on" + std::to_string(n));
        const std::string path = std::string(c.path) == "@" ? folder : c.path;
        SCOPED_TRACE(std::string(c.path) + " " + c.codeSet + " " + c.territory);
        const ZQRC rc = CreateControlDatabase(alias.c_str(), alias.c_str(), path.c_str(), c.codeSet, c.territory);
        ASSERT_EQ(rc, 0) << text(rc.GetSystemMessage());
        EXPECT_EQ(pathOf(alias), c.atRoot ? store.layout().root() : folder);
        EXPECT_TRUE(kvtstoretest::hasDataSource(alias));
        EXPECT_EQ(configText(alias, 120), c.storedCodeSet);
        EXPECT_EQ(configText(alias, 121), c.storedTerritory);
    }
}

// A code set with the path "NULL" and no territory passes the word "NULL"
// as the path: a folder that is not there, which the engine refuses; the
// failure record is built from the engine's sqlca.
TEST_F(ControlDbCreate, TheWordNullAsPathReachesTheEngineAndItsRefusalIsTheResult) {
    const ZQRC rc = CreateControlDatabase("CTLDB", "CTLDB", "NULL", "1252", "NULL");
    EXPECT_EQ(rc.GetCode(), SQLE_RC_BAD_DB_PATH);
    EXPECT_EQ(rc.GetSecondaryCode(), SQLE_RC_BAD_DB_PATH);
    EXPECT_EQ(rc.GetDomain(), ZQRC::ODBC);
    EXPECT_EQ(text(rc.GetSQLState()).size(), 5u);
    EXPECT_FALSE(rc.GetSystemMessage().empty()) << text(rc.GetSQLState());
    sqledinfo entry;
    EXPECT_FALSE(entryOf("CTLDB", entry));
}

TEST_F(ControlDbCreate, ASecondCreationIsTheEnginesDuplicateAndTooLongTerritoriesAreRefused) {
    ASSERT_EQ(CreateControlDatabase("CTLDB", "CTLDB", "NULL", "NULL", "NULL"), 0);
    const ZQRC again = CreateControlDatabase("CTLDB", "CTLDB", "NULL", "NULL", "NULL");
    EXPECT_EQ(again.GetCode(), SQLE_RC_DUPLICATE_ALIAS);
    EXPECT_EQ(again.GetSecondaryCode(), SQLE_RC_DUPLICATE_ALIAS);
    EXPECT_FALSE(again.GetSystemMessage().empty()) << text(again.GetSQLState());

    struct {
        const char* codeSet;
        const char* territory;
    } const tooLong[] = {{"ISO8859-15X", "NULL"}, {"NULL", "En_USA"}, {"UTF-8", "Deutsch"}};
    for (const auto& c : tooLong) {
        SCOPED_TRACE(std::string(c.codeSet) + " " + c.territory);
        const ZQRC rc = CreateControlDatabase("CTLLONG", "CTLLONG", "NULL", c.codeSet, c.territory);
        EXPECT_EQ(rc.GetCode(), 9206);
        sqledinfo entry;
        EXPECT_FALSE(entryOf("CTLLONG", entry));
    }
}

// Another alias of the database: a remote entry without node is the local
// database's, with its data source; a second one is 9205 with the engine's code.
TEST_F(ControlDbCreate, CatalogueAddsAnAliasWithItsDataSourceOnceAndRefusesASecond) {
    ASSERT_EQ(CreateControlDatabase("CTLDB", "CTLDB", "NULL", "NULL", "NULL"), 0);
    ASSERT_EQ(CatalogControlDatabase("CTLDB", "ZQCTL", "NULL", "NULL"), 0);
    sqledinfo entry;
    ASSERT_TRUE(entryOf("ZQCTL", entry));
    EXPECT_EQ(kvtapptest::paddedText(entry.comment, sizeof entry.comment), "ZQ Control Database Cataloged");
    EXPECT_TRUE(kvtstoretest::hasDataSource("ZQCTL"));
    const ZQRC again = CatalogControlDatabase("CTLDB", "ZQCTL", "NULL", "NULL");
    EXPECT_EQ(again.GetCode(), 9205);
    EXPECT_EQ(again.GetSecondaryCode(), SQLE_RC_DUPLICATE_ALIAS);
    EXPECT_EQ(again.GetDomain(), ZQRC::ODBC);
}

class PrepareControlDb : public ControlDbStore {
protected:
    void TearDown() override {
        (void)freeEnvironment();  // a failed operation leaves its connection open
        ZQConfiguration::resetForTests();
    }
    ZQRC prepare(const char* database) {
        const cdbtest::Credentials c = credentials();
        return PrepareControlDatabase(database, "RZT", c.user.c_str(), c.password.c_str(), 0);
    }
};

TEST_F(PrepareControlDb, TheHeapIsRaisedTo4096OnlyWhenLowerAndASecondRunSucceeds) {
    ASSERT_EQ(CreateControlDatabase("CTLDB", "CTLDB", "NULL", "NULL", "NULL"), 0);
    ASSERT_EQ(CreateControlDatabase("BIGHEAP", "BIGHEAP", "NULL", "NULL", "NULL"), 0);
    setHeap("CTLDB", 2048);
    setHeap("BIGHEAP", 5000);
    for (const char* database : {"CTLDB", "BIGHEAP"}) {
        const ZQRC rc = prepare(database);
        ASSERT_EQ(rc, 0) << text(rc.GetSystemMessage());
    }
    EXPECT_EQ(heapOf("CTLDB"), 4096);
    EXPECT_EQ(heapOf("BIGHEAP"), 5000);
    EXPECT_EQ(prepare("CTLDB"), 0);
    EXPECT_EQ(heapOf("CTLDB"), 4096);
    EXPECT_EQ(ZQOdbc::getEnv()->connections[0].state(), ZQOdbcConnect::Nothing);  // the environment was freed
}

// The name is matched upper-cased against the directory: a lower-case name
// finds its entry, and an entry at a node makes the preparation attach
// there, whose failure is the result.
TEST_F(PrepareControlDb, ALowerCaseNameFindsItsEntryAndAnEntryAtANodeIsAttached) {
    ASSERT_EQ(CreateControlDatabase("CTLDB", "CTLDB", "NULL", "NULL", "NULL"), 0);
    setHeap("CTLDB", 256);
    // The PostgreSQL driver reads a data source by its exact name, so only
    // the directory's part is case-blind there.
    const ZQRC lower = prepare("ctldb");
    if (!postgres()) {
        EXPECT_EQ(lower, 0);
    }
    EXPECT_EQ(heapOf("CTLDB"), 4096);

    ASSERT_EQ(kvtapptest::catalogTcpip("FARNODE", "127.0.0.1", "1"), 0);
    ASSERT_EQ(CatalogControlDatabase("CTLDB", "FARDB", "FARNODE", "NULL"), 0);
    const ZQRC rc = prepare("fardb");
    EXPECT_LT(rc.GetCode(), 0);
    EXPECT_EQ(rc.GetSecondaryCode(), rc.GetCode());
    EXPECT_EQ(rc.GetDomain(), ZQRC::ODBC);
}

TEST_F(PrepareControlDb, APrefixThatIsNoIdentifierIsRefusedAfterTheConnect) {
    ASSERT_EQ(CreateControlDatabase("CTLDB", "CTLDB", "NULL", "NULL", "NULL"), 0);
    const cdbtest::Credentials c = credentials();
    const ZQRC rc = PrepareControlDatabase("CTLDB", "RZT;DROP", c.user.c_str(), c.password.c_str(), 0);
    EXPECT_EQ(rc.GetCode(), 2012);
}

// An environment that cannot be freed (a handle of someone else's still
// on it) is the operation's failure, 2004, not an exception.
TEST_F(PrepareControlDb, AnEnvironmentThatCannotBeFreedIsTheResult) {
    ASSERT_EQ(CreateControlDatabase("CTLDB", "CTLDB", "NULL", "NULL", "NULL"), 0);
    SQLHENV env = SQL_NULL_HENV;
    ASSERT_EQ(ZQOdbc::getEnv()->environment(env), 0);
    const SQLHDBC stray = cdbtest::strayConnection(env);
    ASSERT_TRUE(stray != nullptr);
    const cdbtest::Credentials c = credentials();
    ZQRC rc;
    EXPECT_NO_THROW(rc = TestConnection("CTLDB", c.user.c_str(), c.password.c_str()));
    EXPECT_EQ(rc.GetCode(), 2004);
    cdbtest::freeStray(stray, env);
}

// The four functions as the program runs them on an empty instance.
TEST_F(PrepareControlDb, FunctionCodes10_11_15And13MakeAReachableControlDatabase) {
    const cdbtest::Credentials c = credentials();
    zqtest::ProgramEnd end = hubsetup({"10", "ZQCTLDB", "ZQCTLDB", "NULL", "NULL", "NULL"});
    ASSERT_EQ(end.status, 0) << end.err << report;
    end = hubsetup({"11", "ZQCTLDB", "ZQDWCTL", "NULL", "NULL"});
    ASSERT_EQ(end.status, 0) << end.err << report;
    sqledinfo entry;
    EXPECT_TRUE(entryOf("ZQCTLDB", entry));
    EXPECT_TRUE(entryOf("ZQDWCTL", entry));
    EXPECT_TRUE(kvtstoretest::hasDataSource("ZQCTLDB"));
    EXPECT_TRUE(kvtstoretest::hasDataSource("ZQDWCTL"));
    for (int run = 0; run < 2; ++run) {
        end = hubsetup({"15", "ZQDWCTL", "RZT", c.user, c.password});
        EXPECT_EQ(end.status, 0) << end.err << report;
    }
    EXPECT_EQ(heapOf("ZQDWCTL"), 4096);
    EXPECT_EQ(report.find(c.password.empty() ? "\x01" : c.password), std::string::npos);
    end = hubsetup({"13", "ZQDWCTL", c.user, ""}, {{"ZQ_PASSWORD", c.password}});
    EXPECT_EQ(end.status, 0) << end.err << report;
    // The database is there: a table of the prefix is made and read.
    kvtstoretest::CliConnection cli;
    connect(cli, "ZQDWCTL");
    ASSERT_TRUE(SQL_SUCCEEDED(cli.exec("CREATE TABLE RZT.PROBE (ID INTEGER)"))) << cli.lastState();
    EXPECT_EQ(cli.rows("SELECT count(*) FROM RZT.PROBE"), "0\n");
    if (postgres()) {
        end = hubsetup({"13", "ZQDWCTL", c.user, "wrong" + c.password});
        EXPECT_EQ(end.status, exitStatusFor(2009)) << end.err << report;
        EXPECT_NE(report.find("2009"), std::string::npos) << report;
    }
    // No password in any data-source entry.
    if (!c.password.empty()) {
        EXPECT_EQ(kvtstoretest::fileText(getenv("ODBCINI")).find(c.password), std::string::npos);
    }
}

}  // namespace
