// Databases of the SQL store: create with their data sources, the directory
// entry, a connection through the CLI without user and password (schemas
// made as the engine makes them), catalogue and uncatalogue of more
// aliases, drop, and the refusals, each leaving nothing behind.
#include <filesystem>
#include <optional>

#include <unistd.h>

#include "StoreTesting.h"
#include "loopbackports.h"
#include "cfgfile.h"
#include "kvtnumbers.h"
#include "passfile.h"
#include "sqlerrors.h"

namespace {

using namespace kvtstoretest;
namespace fs = std::filesystem;

class KvtCreateDrop : public testing::Test {
protected:
    StoreInstance m_store;

    static int32_t create(const char* name, const char* alias = nullptr, const char* path = nullptr,
                          sqledbterritoryinfo* territory = nullptr, sqledbdesc* descriptor = nullptr) {
        return sqlcodeOf([&](sqlca* ca) { return sqlecrea(name, alias, path, descriptor, territory, 0, nullptr, ca); });
    }
    static int32_t drop(const char* alias) {
        return sqlcodeOf([&](sqlca* ca) { return sqledrpd_api(alias, "", ca); });
    }
    // The extended scan entry of an alias; false when there is none.
    static bool entryOf(const std::string& alias, sqledinfo_dx& found) {
        bool seen = false;
        uint16_t handle = 0, count = 0;
        EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqledosd_dx("", &handle, 8, &count, ca); }), 0);
        for (uint16_t i = 0; i < count; ++i) {
            sqledinfo_dx* entry = nullptr;
            EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqledgne_dx(handle, &entry, ca); }), 0);
            if (kvtapptest::paddedText(entry->entry.alias, 8) == alias) {
                found = *entry;
                seen = true;
            }
        }
        EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqledcls_dx(handle, ca); }), 0);
        return seen;
    }
    // Whether the store holds the database: its folder, or its database on the server.
    bool storeHas(const std::string& name) {
        if (m_store.backend() == zqtest::Backend::SQLite)
            return fs::exists(m_store.layout().databaseFolder(0, 1) + "/main.db");
        const zqtest::PostgresServer server = zqtest::postgresServer();
        CliConnection admin;
        EXPECT_TRUE(SQL_SUCCEEDED(admin.connect(StoreInstance::kServerSource, server.user, server.password)));
        return admin.rows("SELECT datname FROM pg_database WHERE datname = '" + m_store.postgresName(name) + "'") !=
               "";
    }
    // Nothing of the database is left: entry, data source, folder, store.
    void expectGone(const std::string& name) {
        sqledinfo_dx entry;
        EXPECT_FALSE(entryOf(name, entry));
        EXPECT_FALSE(hasDataSource(name));
        EXPECT_FALSE(fs::exists(m_store.layout().databaseFolder(0, 1)));
        EXPECT_FALSE(storeHas(name));
    }
};

TEST_F(KvtCreateDrop, CreatedDatabaseIsReachedThroughTheCliAndDroppedWhole) {
    ASSERT_EQ(create("sample"), 0);

    sqledinfo_dx entry;
    ASSERT_TRUE(entryOf("SAMPLE", entry));
    EXPECT_EQ(sizeof entry, 1964u);
    EXPECT_EQ(kvtapptest::paddedText(entry.entry.dbname, 8), "SAMPLE");
    EXPECT_EQ(entry.entry.type, SQLE_INDIRECT);
    EXPECT_EQ(std::string(entry.path), m_store.layout().root());
    EXPECT_TRUE(hasDataSource("SAMPLE"));
    // The data-source file stays the user's own; the drivers it names are
    // added to the ODBC folder's driver file, their logs off.
    struct stat st {};
    ASSERT_EQ(stat(getenv("ODBCINI"), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string drivers = fileText(std::string(getenv("ODBCSYSINI")) + "/odbcinst.ini");
    for (const char* section : {"[KVT SQLite3]", "[KVT PostgreSQL]"}) {
        const size_t at = drivers.find(section);
        ASSERT_NE(at, std::string::npos) << drivers;
        const std::string entries = drivers.substr(at, drivers.find("\n[", at) - at);
        EXPECT_NE(entries.find("CommLog=0"), std::string::npos) << entries;
        EXPECT_NE(entries.find("Debug=0"), std::string::npos) << entries;
    }
    // The data source holds no password.
    if (m_store.backend() == zqtest::Backend::PostgreSQL) {
        EXPECT_EQ(fileText(getenv("ODBCINI")).find(zqtest::postgresServer().password), std::string::npos);
    }

    {
        CliConnection first;
        ASSERT_TRUE(SQL_SUCCEEDED(first.connect("SAMPLE"))) << first.connectState();
        ASSERT_TRUE(SQL_SUCCEEDED(first.exec("CREATE TABLE SAMPLTBC.T (ID INTEGER, NAME VARCHAR(20))")))
            << first.lastState();
        ASSERT_TRUE(SQL_SUCCEEDED(first.exec("INSERT INTO SAMPLTBC.T VALUES (1, 'one')"))) << first.lastState();
        ASSERT_TRUE(SQL_SUCCEEDED(first.commit()));
        // Another statement that fails for its schema is not run twice.
        EXPECT_FALSE(SQL_SUCCEEDED(first.exec("INSERT INTO NOSCHEMA.T VALUES (1, 'x')")));
        CliConnection second;
        ASSERT_TRUE(SQL_SUCCEEDED(second.connect("SAMPLE"))) << second.connectState();
        EXPECT_EQ(second.rows("SELECT ID, NAME FROM SAMPLTBC.T"), "1|one\n");
    }

    ASSERT_EQ(drop("SAMPLE"), 0);
    expectGone("SAMPLE");
}

// A CREATE that is prepared, then executed, makes its schema as a direct
// one does; schema files whose names are no upper-case identifiers are
// never attached (their contents would spoil the connection).
TEST_F(KvtCreateDrop, PreparedCreateMakesItsSchemaAndOnlyIdentifierFilesAreAttached) {
    ASSERT_EQ(create("SAMPLE"), 0);
    {
        CliConnection cli;
        ASSERT_TRUE(SQL_SUCCEEDED(cli.connect("SAMPLE"))) << cli.connectState();
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, cli.dbc(), &stmt)));
        SQLCHAR sql[] = "CREATE TABLE PREPSCH.T (ID INTEGER)";
        const bool prepared = SQL_SUCCEEDED(SQLPrepare(stmt, sql, SQL_NTS));
        const bool executed = prepared && SQL_SUCCEEDED(SQLExecute(stmt));
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        ASSERT_TRUE(executed) << cli.connectState();
        ASSERT_TRUE(SQL_SUCCEEDED(cli.exec("INSERT INTO PREPSCH.T VALUES (5)"))) << cli.lastState();
        ASSERT_TRUE(SQL_SUCCEEDED(cli.commit()));
    }
    if (m_store.backend() == zqtest::Backend::SQLite) {
        const std::string folder = m_store.layout().databaseFolder(0, 1);
        const std::string garbage = m_store.scratch().write("garbage", "this is no SQLite file");
        for (const char* name : {"lower.db", "not-an-id.db", "1ABC.db", "MAIN2.txt"})
            fs::copy_file(garbage, folder + "/" + name);
    }
    CliConnection again;
    ASSERT_TRUE(SQL_SUCCEEDED(again.connect("SAMPLE"))) << again.connectState();
    EXPECT_EQ(again.rows("SELECT ID FROM PREPSCH.T"), "5\n") << again.lastState();
    again.disconnect();
    EXPECT_EQ(drop("SAMPLE"), 0);
    expectGone("SAMPLE");
}

// A drop ends the connections that are open on the database, as the
// engine forces its applications off.
TEST_F(KvtCreateDrop, DropEndsTheConnectionsThatAreOpen) {
    ASSERT_EQ(create("SAMPLE"), 0);
    CliConnection open;
    ASSERT_TRUE(SQL_SUCCEEDED(open.connect("SAMPLE"))) << open.connectState();
    ASSERT_TRUE(SQL_SUCCEEDED(open.exec("CREATE TABLE SAMPLTBC.T (ID INTEGER)"))) << open.lastState();
    ASSERT_TRUE(SQL_SUCCEEDED(open.commit()));
    EXPECT_EQ(drop("SAMPLE"), 0);
    expectGone("SAMPLE");
}

// When the store cannot be removed, the database stays whole in the
// directories, its data source and its folder, and a later drop succeeds.
TEST_F(KvtCreateDrop, FailedStoreRemovalRemovesNothingElse) {
    ASSERT_EQ(create("SAMPLE"), 0);
    const std::string folder = m_store.layout().databaseFolder(0, 1);
    const std::string stuck = folder + "/STUCK.db";
    const std::string port = getenv("KVT_PG_PORT") ? getenv("KVT_PG_PORT") : "";
    if (m_store.backend() == zqtest::Backend::SQLite) {
        // A folder where a schema file would be: unlinking it fails, also as root.
        ASSERT_TRUE(fs::create_directory(stuck));
    } else {
        setenv("KVT_PG_PORT", std::to_string(zqtest::freePort()).c_str(), 1);
        sqlo_force_refresh_env();
    }
    EXPECT_LT(drop("SAMPLE"), 0);
    sqledinfo_dx entry;
    EXPECT_TRUE(entryOf("SAMPLE", entry));
    EXPECT_TRUE(hasDataSource("SAMPLE"));
    EXPECT_TRUE(fs::exists(folder + "/db.cfg"));
    if (m_store.backend() == zqtest::Backend::SQLite) {
        fs::remove(stuck);
    } else {
        EXPECT_TRUE(storeHas("SAMPLE"));
        setenv("KVT_PG_PORT", port.c_str(), 1);
        sqlo_force_refresh_env();
    }
    EXPECT_EQ(drop("SAMPLE"), 0);
    expectGone("SAMPLE");
}

TEST_F(KvtCreateDrop, SecondCreateAndSecondDropAreRefused) {
    ASSERT_EQ(create("SAMPLE"), 0);
    EXPECT_EQ(create("SAMPLE"), SQLE_RC_DUPLICATE_ALIAS);
    ASSERT_EQ(drop("SAMPLE"), 0);
    EXPECT_EQ(drop("SAMPLE"), SQLE_RC_ALIAS_NOT_FOUND);
    EXPECT_EQ(drop("NEVER"), SQLE_RC_ALIAS_NOT_FOUND);
}

TEST_F(KvtCreateDrop, FailedDataSourceWriteLeavesNothingBehind) {
    // A data-source file that cannot be written: a folder in its place.
    const std::string odbcIni = getenv("ODBCINI");
    const std::string blocked = m_store.scratch().folder("blocked.ini");
    setenv("ODBCINI", blocked.c_str(), 1);
    const int32_t code = create("SAMPLE");
    setenv("ODBCINI", odbcIni.c_str(), 1);
    EXPECT_LT(code, 0);
    expectGone("SAMPLE");
    // The name is free again.
    ASSERT_EQ(create("SAMPLE"), 0);
    EXPECT_EQ(drop("SAMPLE"), 0);
}

TEST_F(KvtCreateDrop, RequestsThatAreNotValidAreRefusedAndChangeNothing) {
    sqledbterritoryinfo longCodeSet;
    std::memset(&longCodeSet, 'X', sizeof longCodeSet);  // no field ends
    sqledbdesc wrongEye;
    std::memset(&wrongEye, 0, sizeof wrongEye);
    std::memcpy(wrongEye.sqldbdid, "SQLDBD01", 8);
    const std::string file = m_store.scratch().write("notafolder", "x");
    struct Case {
        const char* what;
        const char* name;
        const char* path;
        sqledbterritoryinfo* territory;
        sqledbdesc* descriptor;
        int32_t code;
    } cases[] = {
        {"a name that is no directory name", "1SAMPLE", nullptr, nullptr, nullptr, SQLE_RC_INVALID_NAME},
        {"no name", nullptr, nullptr, nullptr, nullptr, SQLE_RC_INVALID_NAME},
        {"a path that is a file", "SAMPLE", file.c_str(), nullptr, nullptr, SQLE_RC_BAD_DB_PATH},
        {"a path that does not exist", "SAMPLE", "/nonexistent/kvt", nullptr, nullptr, SQLE_RC_BAD_DB_PATH},
        {"a code set longer than its field", "SAMPLE", nullptr, &longCodeSet, nullptr, SQLE_RC_PARAMETER_NOT_VALID},
        {"a descriptor of another kind", "SAMPLE", nullptr, nullptr, &wrongEye, SQLE_RC_PARAMETER_NOT_VALID},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(create(c.name, nullptr, c.path, c.territory, c.descriptor), c.code) << c.what;
        expectGone("SAMPLE");
    }
}

// A page-store database is made by the instance's node, which must run.
TEST_F(KvtCreateDrop, PageStoreNeedsTheInstanceStarted) {
    setenv("KVT_DEFAULT_STORE", "page", 1);
    sqlo_force_refresh_env();
    sqlca ca;
    EXPECT_EQ(sqlecrea("SAMPLE", nullptr, nullptr, nullptr, nullptr, 0, nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_NOT_STARTED);
    expectGone("SAMPLE");
}

TEST_F(KvtCreateDrop, PageStoreRefusesTableSpaceRecordsByTheirField) {
    setenv("KVT_DEFAULT_STORE", "page", 1);
    sqlo_force_refresh_env();
    sqledbdesc descriptor{};
    std::memcpy(descriptor.sqldbdid, SQLE_DBDESC_EYECATCHER, 8);
    unsigned char record[SQLE_TSDESC_BYTES(1)] = {};
    auto* tableSpace = reinterpret_cast<sqletsdesc*>(record);
    std::memcpy(tableSpace->sqltsdid, SQLE_TSDESC_EYECATCHER, 8);
    tableSpace->sqlextnt = tableSpace->sqlprftc = -1;
    tableSpace->sqlpovhd = tableSpace->sqltrfrt = -1.0;
    tableSpace->sqltstyp = 'S';
    tableSpace->sqltsccnt = 1;
    tableSpace->containr[0].sqlctype = 'P';
    std::memcpy(tableSpace->containr[0].sqlcontr, "CATDATA", 8);
    tableSpace->containr[0].sqlclen = 8;
    descriptor.sqlcatts = record;
    sqlca ca;
    EXPECT_EQ(sqlecrea("SAMPLE", nullptr, nullptr, &descriptor, nullptr, 0, nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, -270);
    EXPECT_EQ(std::string(ca.sqlerrmc, 8), "sqlcatts");
    expectGone("SAMPLE");
}

TEST_F(KvtCreateDrop, TerritoryAndCommentGoToTheConfigurationAndTheEntry) {
    sqledbterritoryinfo territory{};
    std::strcpy(territory.sqldbcodeset, "ISO8859-1");
    std::strcpy(territory.sqldblocale, "DE");
    sqledbdesc descriptor{};
    std::memcpy(descriptor.sqldbdid, SQLE_DBDESC_EYECATCHER, 8);
    std::strcpy(descriptor.sqldbcmt, "Sample database");
    descriptor.sqldbnsg = -1;
    descriptor.sqltsext = -1;
    // What the store cannot use is noted in the diagnostic log; the user
    // table space's record (a path container) is honoured.
    descriptor.sqldbcss = -1;
    unsigned char tableSpace[36 + 268] = {};
    std::memcpy(tableSpace, "SQLTS001", 8);
    const int32_t notGiven = -1;
    const double unset = -1.0;
    std::memcpy(tableSpace + 8, &notGiven, 4);
    std::memcpy(tableSpace + 12, &notGiven, 4);
    std::memcpy(tableSpace + 16, &unset, 8);
    std::memcpy(tableSpace + 24, &unset, 8);
    tableSpace[32] = 'S';
    const int16_t containers = 1;
    std::memcpy(tableSpace + 34, &containers, 2);
    tableSpace[36] = 'P';
    std::memcpy(tableSpace + 36 + 10, "USERDATA", 9);
    descriptor.sqlusrts = tableSpace;
    ASSERT_EQ(create("SAMPLE", "SAMPALIA", nullptr, &territory, &descriptor), 0);
    sqledinfo_dx entry;
    ASSERT_TRUE(entryOf("SAMPALIA", entry));
    EXPECT_EQ(kvtapptest::paddedText(entry.entry.comment, 30), "Sample database");
    const std::string diagnostics = fileText(m_store.layout().logFolder() + "/kvtdiag.log");
    EXPECT_NE(diagnostics.find("collating sequence source -1"), std::string::npos) << diagnostics;
    EXPECT_TRUE(fs::is_directory(m_store.layout().databaseFolder(0, 1) + "/USERDATA"));
    EXPECT_TRUE(hasDataSource("SAMPALIA"));
    kvt::inst::ConfigBlock block(kvt::inst::ConfigScope::Database);
    ASSERT_EQ(kvt::inst::readConfig(m_store.layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database, block), 0);
    std::string value;
    ASSERT_EQ(block.get("CODESET", value), 0);
    EXPECT_EQ(value, "ISO8859-1");
    ASSERT_EQ(block.get("TERRITORY", value), 0);
    EXPECT_EQ(value, "DE");
    EXPECT_EQ(drop("SAMPALIA"), 0);
    expectGone("SAMPALIA");
}

// A database on a path of its own: its folder under <path>/<instance>, the
// local directory there, the entry's path; the drop removes it from there.
TEST_F(KvtCreateDrop, DatabaseOnAPathOfItsOwn) {
    const std::string root = m_store.scratch().folder("drive");
    ASSERT_EQ(create("SAMPLE", nullptr, root.c_str()), 0);
    const std::optional<kvt::inst::InstanceLayout> there = kvt::inst::InstanceLayout::make(root, m_store.layout().name());
    ASSERT_TRUE(there);
    const std::string folder = there->databaseFolder(0, 1);
    EXPECT_TRUE(fs::exists(folder + "/db.cfg"));
    EXPECT_TRUE(fs::exists(there->localDatabaseDirectoryFile(0)));
    EXPECT_FALSE(fs::exists(m_store.layout().databaseFolder(0, 1)));
    sqledinfo_dx entry;
    ASSERT_TRUE(entryOf("SAMPLE", entry));
    EXPECT_EQ(std::string(entry.path), root);
    {
        CliConnection cli;
        ASSERT_TRUE(SQL_SUCCEEDED(cli.connect("SAMPLE"))) << cli.connectState();
        ASSERT_TRUE(SQL_SUCCEEDED(cli.exec("CREATE TABLE SAMPLTBC.T (ID INTEGER)"))) << cli.lastState();
        ASSERT_TRUE(SQL_SUCCEEDED(cli.commit()));
    }
    if (m_store.backend() == zqtest::Backend::SQLite) {
        EXPECT_TRUE(fs::exists(folder + "/SAMPLTBC.db"));
    }
    ASSERT_EQ(drop("SAMPLE"), 0);
    EXPECT_FALSE(fs::exists(folder));
    expectGone("SAMPLE");
}

TEST_F(KvtCreateDrop, CataloguedAliasesGetDataSourcesAndGoWithTheDrop) {
    ASSERT_EQ(create("SAMPLE"), 0);
    // As the control database's set-up catalogues it: type '1' without a node.
    ASSERT_EQ(sqlcodeOf([](sqlca* ca) {
                  return sqlectdd("SAMPLE", "CTLDB", SQLE_REMOTE, nullptr, nullptr, "ZQ Control Database Cataloged", 0,
                                  ca);
              }),
              0);
    ASSERT_EQ(sqlcodeOf([](sqlca* ca) {
                  return sqlecadb_api("SAMPLE", "OTHER", SQLE_INDIRECT, nullptr, nullptr, nullptr, 0, nullptr, ca);
              }),
              0);
    // Type '1' at a LOCAL node of this instance names its database; at a
    // node of another instance, a database there.
    ASSERT_EQ(kvtapptest::catalogLocal("HERE", m_store.layout().name()), 0);
    ASSERT_EQ(kvtapptest::catalogLocal("ELSEWH", "OTHERINS"), 0);
    for (const auto& [alias, node] : {std::pair{"ATHERE", "HERE"}, std::pair{"AWAY", "ELSEWH"}})
        ASSERT_EQ(sqlcodeOf([&](sqlca* ca) {
                      return sqlectdd("SAMPLE", alias, SQLE_REMOTE, node, nullptr, nullptr, 0, ca);
                  }),
                  0)
            << alias;
    EXPECT_TRUE(hasDataSource("CTLDB"));
    EXPECT_TRUE(hasDataSource("OTHER"));
    EXPECT_TRUE(hasDataSource("ATHERE"));
    EXPECT_FALSE(hasDataSource("AWAY"));
    ASSERT_EQ(sqlcodeOf([](sqlca* ca) { return sqleuncd_api("AWAY", ca); }), 0);
    {
        CliConnection through;
        ASSERT_TRUE(SQL_SUCCEEDED(through.connect("CTLDB"))) << through.connectState();
        EXPECT_TRUE(SQL_SUCCEEDED(through.exec("CREATE TABLE T1 (A INTEGER)"))) << through.lastState();
    }
    ASSERT_EQ(sqlcodeOf([](sqlca* ca) { return sqleuncd_api("OTHER", ca); }), 0);
    EXPECT_FALSE(hasDataSource("OTHER"));
    // A remote entry without a node names no database of the instance.
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) {
                  return sqlectdd("NOSUCH", "NOSUCH", SQLE_REMOTE, nullptr, nullptr, nullptr, 0, ca);
              }),
              SQLE_RC_ALIAS_NOT_FOUND);
    ASSERT_EQ(drop("CTLDB"), 0);
    EXPECT_FALSE(hasDataSource("CTLDB"));
    EXPECT_FALSE(hasDataSource("ATHERE"));
    expectGone("SAMPLE");
}

TEST_F(KvtCreateDrop, PassFileOpenToOthersIsNeverUsed) {
    if (m_store.backend() != zqtest::Backend::PostgreSQL) GTEST_SKIP() << "the pass file belongs to the PostgreSQL store";
    ASSERT_EQ(create("SAMPLE"), 0);
    const char* passFile = getenv("KVT_PG_PASSFILE");
    ASSERT_EQ(chmod(passFile, 0644), 0);
    CliConnection refused;
    EXPECT_FALSE(SQL_SUCCEEDED(refused.connect("SAMPLE")));
    EXPECT_EQ(refused.connectState().substr(0, 5), "28000");
    EXPECT_LT(create("OTHER"), 0);
    ASSERT_EQ(chmod(passFile, 0600), 0);
    EXPECT_EQ(drop("SAMPLE"), 0);
}

// The server keeps what an earlier program of the same process id (and so
// the same instance name) left: the next instance starts without it, and a
// database the server already holds is refused as existing, not as an
// unknown failure, and is not dropped by the refused create.
TEST(KvtCreateDropLeftovers, AnEarlierProgramsStoreIsDroppedWhenTheNextInstanceStarts) {
    if (zqtest::testBackend() != zqtest::Backend::PostgreSQL) GTEST_SKIP() << "PostgreSQL store only";
    const zqtest::PostgresServer server = zqtest::postgresServer();
    const auto count = [&](const std::string& name) {
        CliConnection admin;
        EXPECT_TRUE(SQL_SUCCEEDED(admin.connect(StoreInstance::kServerSource, server.user, server.password)));
        return admin.rows("SELECT count(*) FROM pg_database WHERE datname = '" + name + "'");
    };
    std::string left;
    {
        StoreInstance earlier;
        left = earlier.postgresName("LEFT");
        CliConnection admin;
        ASSERT_TRUE(SQL_SUCCEEDED(admin.connect(StoreInstance::kServerSource, server.user, server.password)));
        SQLSetConnectAttr(admin.dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        ASSERT_TRUE(SQL_SUCCEEDED(admin.exec("CREATE DATABASE " + left))) << admin.lastState();
        EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqlecrea("LEFT", nullptr, nullptr, nullptr, nullptr, 0, nullptr, ca); }),
                  kSqlObjectExists);
        EXPECT_EQ(count(left), "1\n");
    }
    StoreInstance next;
    EXPECT_EQ(count(left), "0\n");
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqlecrea("LEFT", nullptr, nullptr, nullptr, nullptr, 0, nullptr, ca); }), 0);
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqledrpd_api("LEFT", "", ca); }), 0);
}

// A program of an earlier test may still be connected to what it left, as
// a role of its own: the next instance's forced drop ends that connection
// and drops the database all the same.
TEST(KvtCreateDropLeftovers, ALeftoverThatAnotherRoleStillHoldsOpenIsDroppedToo) {
    if (zqtest::testBackend() != zqtest::Backend::PostgreSQL) GTEST_SKIP() << "PostgreSQL store only";
    zqtest::odbcFolder();  // before the first ODBC call: the connection below comes before any instance
    const zqtest::PostgresServer server = zqtest::postgresServer();
    const std::string role = "kvt_holder_" + std::to_string(getpid());
    const std::string rolePassword = "Holder-" + std::to_string(getpid());
    CliConnection admin;
    std::string left;
    std::optional<CliConnection> holder;
    {
        StoreInstance earlier;
        left = earlier.postgresName("HELD");
        ASSERT_TRUE(SQL_SUCCEEDED(admin.connect(StoreInstance::kServerSource, server.user, server.password)));
        SQLSetConnectAttr(admin.dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        admin.exec("DROP ROLE IF EXISTS " + role);
        ASSERT_TRUE(SQL_SUCCEEDED(admin.exec("CREATE ROLE " + role + " LOGIN PASSWORD '" + rolePassword + "'")))
            << admin.lastState();
        ASSERT_TRUE(SQL_SUCCEEDED(admin.exec("CREATE DATABASE " + left))) << admin.lastState();
        zqtest::DataSourceEntries entries = zqtest::postgresEntries(server);
        for (auto& [key, value] : entries)
            if (key == "Database") value = left;
        zqtest::addDataSource("KVTHELDLEFTOVER", entries);
        holder.emplace();
        ASSERT_TRUE(SQL_SUCCEEDED(holder->connect("KVTHELDLEFTOVER", role, rolePassword))) << holder->connectState();
    }
    StoreInstance next;
    EXPECT_EQ(admin.rows("SELECT count(*) FROM pg_database WHERE datname = '" + left + "'"), "0\n");
    holder.reset();
    EXPECT_TRUE(SQL_SUCCEEDED(admin.exec("DROP ROLE " + role))) << admin.lastState();
}

TEST(KvtCreateDropPassFile, OnlyTheOwnersClosedFileIsRead) {
    zqtest::ScratchFolder scratch("kvtpass");
    const std::string file = scratch.write("pass", "secret\nsecond line\n");
    std::string password;
    chmod(file.c_str(), 0600);
    ASSERT_EQ(kvt::inst::readPassFile(file, password), 0);
    EXPECT_EQ(password, "secret");
    chmod(file.c_str(), 0640);
    EXPECT_EQ(kvt::inst::readPassFile(file, password), SQLO_ACCESS_DENIED);
    const std::string link = scratch.file("link");
    chmod(file.c_str(), 0600);
    fs::create_symlink(file, link);
    EXPECT_EQ(kvt::inst::readPassFile(link, password), SQLO_ACCESS_DENIED);
    EXPECT_EQ(kvt::inst::readPassFile(scratch.file("missing"), password), SQLO_NOT_FOUND);
}

}  // namespace
