// The tables of a new control database on an engine instance of the
// test's own: the common tables and their configuration rows, the metadata
// tables with the engine's identity and the level, code 12's choice
// between filling a new database and migrating an existing one, and the
// default warehouse target.
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "RegistryKey.h"
#include "ZQConfiguration.h"
#include "ZQOdbc.h"
#include "controldbcreation.h"
#include "controldbtesting.h"
#include "exitstatus.h"
#include "passwordcipher.h"
#include "tableinit.h"

namespace {

using cdbtest::ControlDbStore;

std::string text(const ZQSTRING& s) { return s.toAscii().c_str(); }

constexpr const char* kDb = "ZQCTLDB";

class InitTables : public ControlDbStore {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateControlDatabase(kDb, kDb, "NULL", "NULL", "NULL"), 0);
        ASSERT_EQ(PrepareControlDatabase(kDb, "RZT", user(), password(), 0), 0);
    }
    void TearDown() override {
        (void)freeEnvironment();  // a failed operation leaves its connection open
        ZQConfiguration::resetForTests();
    }
    ZQSTRING user() const { return credentials().user.c_str(); }
    ZQSTRING password() const { return credentials().password.c_str(); }

    ZQRC commonTables(const char* logDirectory = "NULL") {
        return InitCommonTables(kDb, "RZT", user(), password(), logDirectory, 0);
    }
    ZQRC qmdTables() { return InitQMDTables(kDb, "RZT", user(), password(), "NULL", 0); }

    // The text of a configuration row ("-" when it is NULL, "" when there is none).
    std::string row(const char* component, const char* name) {
        std::string r = rows(kDb, "SELECT value_char FROM RZT.configuration WHERE component = '" +
                                      std::string(component) + "' AND name = '" + name + "'");
        if (!r.empty() && r.back() == '\n') r.pop_back();
        return r;
    }
    void exec(const std::string& sql) {
        kvtstoretest::CliConnection cli;
        connect(cli, kDb);
        const SQLRETURN rc = cli.exec(sql);
        ASSERT_TRUE(SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA) << sql << ": " << cli.lastState();
        ASSERT_TRUE(SQL_SUCCEEDED(cli.commit()));
    }
    void setRow(const char* name, const std::string& value) {
        exec("UPDATE RZT.configuration SET value_char = '" + value + "' WHERE component = 'QMD' AND name = '" +
             name + "'");
    }
    void deleteRow(const char* name) {
        exec("DELETE FROM RZT.configuration WHERE component = 'QMD' AND name = '" + std::string(name) + "'");
    }
};

TEST_F(InitTables, CommonTablesGetTheDefaultRowsAndTheLogFolderOnlyWhenGiven) {
    ASSERT_EQ(commonTables(), 0);
    const std::string defaultFolder = row("Log", "LOGDIRECTORY");
    EXPECT_FALSE(defaultFolder.empty());
    EXPECT_EQ(number(kDb, "SELECT count(*) FROM RZT.configuration"), 124);
    EXPECT_EQ(number(kDb, "SELECT count(*) FROM RZT.logmsgs"), 0);
    ASSERT_EQ(commonTables("/var/zqlog"), 0);
    EXPECT_EQ(row("Log", "LOGDIRECTORY"), "/var/zqlog");
    ASSERT_EQ(commonTables(), 0);  // the tables anew: the default again
    EXPECT_EQ(row("Log", "LOGDIRECTORY"), defaultFolder);
}

// The identity rows against the engine's: what InitQMDTables makes of each
// recorded state. "=" is the engine's own value.
struct IdentityCase {
    const char* name;
    const char* type;     // nullptr: no row
    const char* version;  // nullptr: no row
    bool updated;         // both rows get the engine's values, the identity rows are forgotten
};

const IdentityCase kIdentityCases[] = {
    {.name = "same engine and version", .type = "=", .version = "=", .updated = false},
    {.name = "another engine", .type = "OtherEngine", .version = "07.02.0000", .updated = false},
    {.name = "an older version", .type = "=", .version = "07.02.0000", .updated = true},
    {.name = "no version row", .type = "=", .version = nullptr, .updated = true},
    {.name = "no type row", .type = nullptr, .version = "=", .updated = true},
};

TEST_F(InitTables, TheEngineIdentityIsRecordedByEachRowsOwnExistence) {
    ASSERT_EQ(commonTables(), 0);
    // Neither row is among the defaults: the first run inserts both.
    EXPECT_EQ(row("QMD", "DBTYPE"), "");
    ASSERT_EQ(qmdTables(), 0);
    const std::string engine = row("QMD", "DBTYPE"), version = row("QMD", "DBVERSION");
    ASSERT_FALSE(engine.empty());
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(row("QMD", "MIGRATELEVEL"), "MIGRATELEVEL80");
    EXPECT_FALSE(row("QMD", "CONTROLDATABASEID").empty());

    for (const IdentityCase& c : kIdentityCases) {
        SCOPED_TRACE(c.name);
        const auto value = [&](const char* v, const std::string& own) { return std::string(v) == "=" ? own : v; };
        for (const auto& [name, v, own] : {std::tuple{"DBTYPE", c.type, engine}, {"DBVERSION", c.version, version}}) {
            deleteRow(name);
            if (v)
                exec("INSERT INTO RZT.configuration (component, name, short_name, type, value_char, value_int) "
                     "VALUES ('QMD', '" + std::string(name) + "', '', 'C', '" + value(v, own) + "', 0)");
        }
        // A second identity row, of another component: only the forgetting deletes it.
        exec("DELETE FROM RZT.configuration WHERE component = 'RTK' AND name = 'CONTROLDATABASEID'");
        exec("INSERT INTO RZT.configuration (component, name, short_name, type, value_char, value_int) "
             "VALUES ('RTK', 'CONTROLDATABASEID', '', 'C', 'earlier', 0)");
        deleteRow("MIGRATELEVEL");
        ZQConfiguration::resetForTests();

        const ZQRC rc = qmdTables();
        ASSERT_EQ(rc, 0) << text(rc.GetSystemMessage());
        EXPECT_EQ(row("QMD", "DBTYPE"), c.updated ? engine : c.type ? value(c.type, engine) : "");
        EXPECT_EQ(row("QMD", "DBVERSION"), c.updated ? version : c.version ? value(c.version, version) : "");
        EXPECT_EQ(row("RTK", "CONTROLDATABASEID"), c.updated ? "" : "earlier");
        EXPECT_EQ(row("QMD", "MIGRATELEVEL"), "MIGRATELEVEL80");
    }
}

// A DBTYPE row without a text stops the initialisation before any table is made.
TEST_F(InitTables, ADbTypeRowWithoutTextStopsBeforeTheTables) {
    ASSERT_EQ(commonTables(), 0);
    exec("INSERT INTO RZT.configuration (component, name, short_name, type, value_char, value_int) "
         "VALUES ('QMD', 'DBTYPE', '', 'N', NULL, 3)");
    ZQConfiguration::resetForTests();
    EXPECT_EQ(qmdTables().GetCode(), 9164);
    kvtstoretest::CliConnection cli;
    connect(cli, kDb);
    EXPECT_EQ(cli.rows("SELECT count(*) FROM RZT.businessview"), "");  // no step table
}

// Code 12 as the program runs it, on a new database and then on the same one.
class SetupNewDatabase : public InitTables {
protected:
    void SetUp() override { createDatabase(kDb); }
    std::vector<std::string> code12(const std::string& logDirectory) {
        const cdbtest::Credentials c = credentials();
        return {"12", kDb, "RZT", c.user, "", logDirectory, postgres() ? "NEW" : "INSTALL"};
    }
    zqtest::ProgramEnd run12(const std::string& logDirectory, const std::string& secret) {
        return hubsetup(code12(logDirectory), {{"ZQ_PASSWORD", secret}});
    }
    // The number of rows of each of the tables that the test watches.
    std::string counts() {
        std::string out;
        for (const char* table : {"configuration", "businessview", "udpgroup", "progfunc2", "zquser", "agentsite",
                                  "inforesource", "relationship", "logmsgs"})
            out += std::string(table) + "=" +
                   std::to_string(number(kDb, std::string("SELECT count(*) FROM RZT.") + table)) + " ";
        return out;
    }
};

TEST_F(SetupNewDatabase, FunctionCode12FillsANewDatabaseAndMigratesItTheSecondTime) {
    const std::string logs = scratch.folder("logs");
    zqtest::ProgramEnd end = run12(logs, credentials().password);
    ASSERT_EQ(end.status, 0) << end.err << report;

    EXPECT_EQ(row("Log", "LOGDIRECTORY"), logs);
    EXPECT_EQ(row("QMD", "MIGRATELEVEL"), "MIGRATELEVEL80");
    EXPECT_FALSE(row("QMD", "CONTROLDATABASEID").empty());
    EXPECT_FALSE(row("QMD", "DBTYPE").empty());
    EXPECT_FALSE(row("QMD", "DBVERSION").empty());
    // The 124 defaults (the level among them), the identity and the engine's two rows.
    EXPECT_EQ(number(kDb, "SELECT count(*) FROM RZT.configuration"), 127);
    EXPECT_EQ(number(kDb, "SELECT count(*) FROM RZT.businessview"), 0);
    // The default objects and the whole built-in catalogue.
    EXPECT_EQ(number(kDb, "SELECT count(*) FROM RZT.udpgroup"), 17);
    EXPECT_EQ(number(kDb, "SELECT count(*) FROM RZT.progfunc2 WHERE uniqueKey = 'ProgFunc'"), 57);
    EXPECT_EQ(number(kDb, "SELECT count(*) FROM RZT.zquser"), 1);
    EXPECT_EQ(number(kDb, "SELECT count(*) FROM RZT.agentsite"), 1);

    // The second run migrates: nothing is dropped, a row of the user's stays.
    exec("INSERT INTO RZT.logmsgs (MsgRecNum) VALUES (1)");
    const std::string before = counts();
    end = run12(logs, credentials().password);
    ASSERT_EQ(end.status, 0) << end.err << report;
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(row("QMD", "MIGRATELEVEL"), "MIGRATELEVEL80");

    if (postgres()) {
        // A wrong password stops the run at its first connect, with nothing changed.
        end = run12(logs, "wrong" + credentials().password);
        EXPECT_EQ(end.status, exitStatusFor(2009)) << end.err << report;
        EXPECT_EQ(counts(), before);
    }
    if (!credentials().password.empty()) {
        EXPECT_EQ(report.find(credentials().password), std::string::npos);
    }
}

// Mode REMOTE: the user id and password of the service parameters replace
// the words; the default user of the new database is the registry's.
TEST_F(SetupNewDatabase, RemoteModeTakesTheServiceParametersCredentials) {
    const cdbtest::Credentials c = credentials();
    const std::string user = postgres() ? c.user : "zqregistry";
    zqtest::ProgramEnd end = hubsetup({"9", kDb, "RZT", user, "", "NULL"}, {{"ZQ_PASSWORD", c.password}});
    ASSERT_EQ(end.status, 0) << end.err << report;
    end = hubsetup({"12", kDb, "RZT", "nobody", "wrong", "NULL", "REMOTE"});
    ASSERT_EQ(end.status, 0) << end.err << report;
    EXPECT_EQ(number(kDb, "SELECT count(*) FROM RZT.zquser WHERE userid = '" + user + "'"), 1);
    EXPECT_EQ(row("QMD", "MIGRATELEVEL"), "MIGRATELEVEL80");
}

// The default warehouse target is added once.
class DefaultWarehouseResource : public SetupNewDatabase {};

TEST_F(DefaultWarehouseResource, FunctionCode14AddsTheTargetOnce) {
    ASSERT_EQ(run12(scratch.folder("logs"), credentials().password).status, 0) << report;
    const long long before = number(kDb, "SELECT count(*) FROM RZT.inforesource");
    const cdbtest::Credentials c = credentials();
    for (int run = 0; run < 2; ++run) {
        const zqtest::ProgramEnd end =
            hubsetup({"14", kDb, "RZT", c.user, "", "WHSDB", "whsuser", "", "localhost"},
                     {{"ZQ_PASSWORD", c.password.empty() ? "target-secret" : c.password}});
        ASSERT_EQ(end.status, 0) << end.err << report;
        EXPECT_EQ(number(kDb, "SELECT count(*) FROM RZT.inforesource"), before + 1);
    }
    EXPECT_EQ(report.find("target-secret"), std::string::npos);
}

// A database of the current release whose level row is gone is no older
// one: code 8 and code 12 refuse it with 99 and a report line that says why,
// and change nothing (its sources' types and its tables' flags among it).
class MigrateWithoutLevel : public SetupNewDatabase {
protected:
    // A registry of the test's own holding the install folder, so that the
    // full upgrade, were it chosen, would run to its end.
    std::string registryWithInstallPath() {
        const std::string root = scratch.folder("registry");
        const char* before = std::getenv("ZQ_REGISTRY_ROOT");
        const std::string saved = before ? before : "";
        setenv("ZQ_REGISTRY_ROOT", root.c_str(), 1);
        zqwin::RegistryKey key;
        EXPECT_EQ(key.create(u"SOFTWARE\\JQZ\\KVT\\Tarnel\\CurrentVersion"), 0);
        const std::string path = littleEndianBytes(std::u16string(u"/opt/tarnel") + u'\0');
        EXPECT_EQ(key.setValue(u"Install Path", zqwin::RegType::String, path.data(), path.size()), 0);
        if (before) setenv("ZQ_REGISTRY_ROOT", saved.c_str(), 1);
        else unsetenv("ZQ_REGISTRY_ROOT");
        return root;
    }
    std::string contents() {
        std::string out;
        for (const char* query :
             {"SELECT component, name, value_char FROM RZT.configuration ORDER BY component, name",
              "SELECT name, dbtype, subdbtype FROM RZT.inforesource ORDER BY name",
              "SELECT name, persistentflag, max_editions, autogencreatestmt FROM RZT.dataresource ORDER BY name"})
            out += rows(kDb, query) + "--\n";
        return out + counts();
    }
};

TEST_F(MigrateWithoutLevel, IsRefusedWithNothingChanged) {
    const cdbtest::Credentials c = credentials();
    ASSERT_EQ(run12(scratch.folder("logs"), c.password).status, 0) << report;
    const zqtest::ProgramEnd target = hubsetup({"14", kDb, "RZT", c.user, "", "WHSDB", "whsuser", "", "localhost"},
                                               {{"ZQ_PASSWORD", c.password.empty() ? "target-secret" : c.password}});
    ASSERT_EQ(target.status, 0) << target.err << report;
    deleteRow("MIGRATELEVEL");
    const std::string registry = registryWithInstallPath();
    const std::string before = contents();
    ASSERT_NE(before.find("|KVT Family|"), std::string::npos) << before;  // the type that S9 would rewrite
    const std::string mode = postgres() ? "NEW" : "INSTALL";
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"8", kDb, "RZT", c.user, "", mode}, code12(scratch.folder("logs"))}) {
        SCOPED_TRACE("code " + words[0]);
        const zqtest::ProgramEnd end = hubsetup(words, {{"ZQ_PASSWORD", c.password}, {"ZQ_REGISTRY_ROOT", registry}});
        EXPECT_EQ(end.status, exitStatusFor(99)) << end.err << report;
        EXPECT_NE(end.err.find("99"), std::string::npos) << end.err;
        EXPECT_NE(report.find("the control database has the current layout"), std::string::npos) << report;
        EXPECT_EQ(contents(), before);
    }
}

}  // namespace
