// hubsample as a process on a test instance: with the database manager
// stopped it starts it, builds and loads "TKLTBC", has the real set-up
// program set up "TBC_MD" and the real import load the sample tag file,
// creates the history tables and stops the manager again; a manager that
// runs already is used and left running; and the run's failures undo what
// it made.
#include <gmock/gmock.h>

#include <filesystem>
#include <optional>

#include "PamTestService.h"
#include "PamInstanceStart.h"
#include "StoreTesting.h"
#include "exitstatus.h"
#include "programrun.h"
#include "sqle.h"
#include "targetpaths.h"

namespace {

using namespace kvtstoretest;
using testing::HasSubstr;
using testing::Not;
using Variables = std::vector<std::pair<std::string, std::string>>;

const std::string kSamples = ZQ_SAMPLE_FILES;
constexpr int32_t kInstanceVersion = 8010000;

int createDatabase(const char* name) {
    return sqlcodeOf([&](sqlca* ca) { return sqlecrea(name, nullptr, nullptr, nullptr, nullptr, 0, nullptr, ca); });
}

class SampleSetup : public testing::Test {
protected:
    SampleSetup() : m_store({KVT_INSTD, ZQ_SERVICE_TOOL}, {KVT_SYS_LIBRARY}) {}

    void SetUp() override {
        namespace fs = std::filesystem;
        const fs::path samples = fs::path(m_store.install().install()) / "samples" / "kvtsampl";
        fs::create_directories(samples);
        fs::copy(kSamples, samples, fs::copy_options::recursive);
        // The programs the run starts, found on PATH: the real set-up and
        // import programs. With SETUP_LOSES_CONTROL_FILE set, the set-up
        // program's data source of "TBC_MD" names a control file in a folder
        // that does not exist; the import ends with IMPORT_CODE when it is
        // set. The arguments of both are recorded.
        const std::string bin = m_scratch.folder("bin");
        const std::string lost = m_scratch.file("setup-odbc.ini");
        m_setupArgs = m_scratch.file("setup.args");
        writeProgram("bin/hubsetup", "printf '%s\\n' \"$@\" > '" + m_setupArgs + "'\n"
                                     "if [ -n \"$SETUP_LOSES_CONTROL_FILE\" ]; then\n"
                                     "  sed '/^\\[TBC_MD\\]/,/^\\[/s|^Database *=.*|Database=" +
                                         m_scratch.file("missing") + "/main.db|' \"$ODBCINI\" > '" + lost +
                                         "'\n  ODBCINI='" + lost + "'; export ODBCINI\nfi\nexec '" + ZQ_HUBSETUP +
                                         "' \"$@\"\n");
        m_importArgs = m_scratch.file("import.args");
        writeProgram("bin/tagimport", "printf '%s\\n' \"$@\" > '" + m_importArgs +
                                          "'\n[ -n \"$IMPORT_CODE\" ] && exit \"$IMPORT_CODE\"\nexec '" + ZQ_TAGIMPORT +
                                          "' \"$@\"\n");
        m_path = bin + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
        m_log = m_scratch.folder("log");
        m_temp = m_scratch.folder("tmp");
        // On PostgreSQL the run's user is a role of the test's own: the test
        // role's password is longer than the run's password field. As a
        // member of the test role it may build in the databases the store
        // makes for the instance.
        if (postgres()) {
            const zqtest::PostgresServer server = zqtest::postgresServer();
            zqtest::runStatements(StoreInstance::kServerSource, server.user, server.password,
                                  {"DROP ROLE IF EXISTS " + user(),
                                   "CREATE ROLE " + user() + " LOGIN PASSWORD '" + password() + "'",
                                   "GRANT \"" + server.user + "\" TO " + user()});
        }
    }
    void TearDown() override {
        dropDatabases();
        if (postgres()) {
            const zqtest::PostgresServer server = zqtest::postgresServer();
            zqtest::runStatements(StoreInstance::kServerSource, server.user, server.password,
                                  {"DROP ROLE IF EXISTS " + user()});
        }
    }

    bool postgres() const { return m_store.backend() == zqtest::Backend::PostgreSQL; }
    void writeProgram(const std::string& name, const std::string& body) {
        chmod(m_scratch.write(name, "#!/bin/sh\n" + body).c_str(), 0700);
    }
    // The databases a run or a case made, so that the role owns nothing.
    // Every database of the instance dropped, so that the next case starts
    // without them; a drop that fails says so with its code.
    static void dropDatabases() {
        for (const std::string& alias : StoreInstance::aliases())
            EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqledrpd_api(alias.c_str(), "", ca); }), 0) << alias;
    }

    // hubsample <user> <password word>, by default the run's password.
    zqtest::ProgramEnd hubsample(Variables variables = {}, std::optional<std::string> password = std::nullopt) {
        variables.insert(variables.end(), {{"PATH", m_path}, {"ZQS_LOGGING", m_log}, {"TMPDIR", m_temp}});
        return zqtest::ProgramRun(m_scratch, "hubsample")
            .run({ZQ_HUBSAMPLE, user(), password.value_or(this->password())}, variables);
    }
    // The run's log-on: on PostgreSQL the role of the test's own, an
    // account of the test's own for the database manager's log-on check.
    static std::string user() { return "zqsample_" + std::to_string(getpid()); }
    static std::string password() { return "Sample#Word1"; }
    std::string logText() const { return fileText(m_log + "/hubsample.log"); }
    std::string rows(const std::string& database, const std::string& sql) {
        CliConnection cli;
        EXPECT_TRUE(SQL_SUCCEEDED(cli.connect(database, user(), password()))) << cli.connectState();
        return cli.rows(sql);
    }
    static bool catalogued(const std::string& alias) {
        const std::vector<std::string> aliases = StoreInstance::aliases();
        return std::count(aliases.begin(), aliases.end(), alias) == 1;
    }
    // The files under folder that hold text.
    static std::vector<std::string> filesHolding(const std::string& folder, const std::string& text) {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && fileText(entry.path().string()).find(text) != std::string::npos)
                found.push_back(entry.path().string());
        return found;
    }
    // Whether the instance's database manager runs: an attach of the
    // process's own account answers 0, else -1032.
    bool managerRuns() const {
        const int attached =
            sqlcodeOf([&](sqlca* ca) { return sqleatin_api(m_store.layout().name().c_str(), nullptr, nullptr, ca); });
        if (attached == 0) sqlcodeOf([](sqlca* ca) { return sqledtin_api(ca); });
        EXPECT_TRUE(attached == 0 || attached == -1032) << attached;
        return attached == 0;
    }

    StoreInstance m_store;
    zqtest::ScratchFolder m_scratch{"hubsample"};
    std::string m_setupArgs, m_importArgs, m_path, m_log, m_temp;
};

TEST_F(SampleSetup, ARunBuildsBothDatabasesAndStopsTheManagerItStarted) {
    const zqtest::ProgramEnd end = hubsample();
    const std::string log = logText();
    ASSERT_EQ(end.status, 0) << end.out << end.err << log;
    EXPECT_THAT(log, HasSubstr("Starting HUBSAMPLE " + user() + " X   ......\n\n"));
    EXPECT_THAT(log, HasSubstr("** sqleatin:  sqlcode = -1032\n"));
    EXPECT_THAT(log, HasSubstr("  database manager started successfully\n"));
    EXPECT_THAT(log, HasSubstr("Initializing database tbc_md, command = hubsetup 12 TBC_MD RZT " + user() +
                               " X NULL NULL \n"));
    EXPECT_THAT(log, HasSubstr("TBC_MD initialization done, rc = 0\n"));
    EXPECT_THAT(log, HasSubstr("crtTable TBC_MD rc = 0"));
    EXPECT_THAT(log, HasSubstr("Database Manager was stopped\n"));
    EXPECT_THAT(log, HasSubstr("All done... rc = 0"));
    EXPECT_FALSE(managerRuns());
    // The children's words, with an empty password word.
    EXPECT_EQ(fileText(m_setupArgs), "12\nTBC_MD\nRZT\n" + user() + "\n\nNULL\nNULL\n");
    const std::string tag = m_store.install().install() + "/samples/kvtsampl/tbcmd/tklsample.tag";
    EXPECT_EQ(fileText(m_importArgs), tag + "\n" + m_log + "/\nTBC_MD\n" + user() + "\n\n");
    // No file of the run holds the password: the logs, the instance, the
    // install, the run's temporary folder (its password file is gone).
    for (const std::string& folder : {m_scratch.path().string(), m_store.install().root()})
        EXPECT_THAT(filesHolding(folder, password()), testing::IsEmpty());
    EXPECT_TRUE(std::filesystem::is_empty(m_temp));
    // Every row of the data files, the control tables, the history tables.
    EXPECT_EQ(rows("TKLTBC", "SELECT COUNT(*) FROM SAMPLTBC.SALES"), "5\n");
    EXPECT_EQ(rows("TKLTBC", "SELECT SCENARIO_NAME FROM SAMPLTBC.SCENARIO ORDER BY SCENARIO_KEY"),
              "Actual\nBudget\nForecast, revised\n");
    EXPECT_NE(rows("TBC_MD", "SELECT COUNT(*) FROM RZT.configuration"), "0\n");
    EXPECT_EQ(rows("TBC_MD", "SELECT COUNT(*) FROM SAMPLTBC.SALES_HISTORY"), "0\n");
    // The sample definitions of the tag file, imported.
    EXPECT_EQ(rows("TBC_MD", "SELECT name FROM RZT.inforesource WHERE name LIKE 'Sample %' ORDER BY name"),
              "Sample source\nSample warehouse\n");
    EXPECT_EQ(rows("TBC_MD", "SELECT name FROM RZT.businessview"), "Sales history\n");
}

// A failing run: the full code on its last line, what it logged, which of
// the two databases is left.
struct FailureCase {
    const char* what;
    Variables variables = {};
    const char* missingFile = nullptr;  // a sample file taken away
    bool sourceExists = false;          // "TKLTBC" made before the run
    bool controlExists = false;         // "TBC_MD" made before the run
    bool setupCannotConnect = false;    // hubsetup's connect fails
    int code = 0;                       // the full exit code; 0: any negative code
    bool sourceKept = false, controlKept = false;
    std::vector<const char*> logged = {};
    const char* notLogged = nullptr;
};

TEST_F(SampleSetup, FailuresUndoWhatTheRunMade) {
    const FailureCase cases[] = {
        {.what = "the fourth load fails",
         .missingFile = "tkl/geographies.txt",
         .logged = {"Database TKLTBC will be rolled back.  Database will be dropped.\n"}},
        {.what = "hubsetup cannot connect",
         .setupCannotConnect = true,
         .code = 2009,
         .logged = {"Cannot connect to database TBC_MD.  Please verify that the userid and password entered are "
                    "valid. \n",
                    "Database TBC_MD has been dropped.\n"}},
        {.what = "the import fails",
         .variables = {{"IMPORT_CODE", "7"}},
         .code = 7,
         .logged = {"Cannot import sample data into database TBC_MD.  tagimport rc = 7\n"}},
        {.what = "TBC_MD exists and the import fails",
         .variables = {{"IMPORT_CODE", "7"}},
         .controlExists = true,
         .code = 7,
         .controlKept = true,
         .logged = {"Database TKLTBC  has been dropped.\n"},
         .notLogged = "Database TBC_MD has been dropped."},
        {.what = "TKLTBC exists",
         .sourceExists = true,
         .code = -1005,
         .sourceKept = true,
         .logged = {"Database creation failed, sqlcode = -1005\nProgram is terminated\n",
                    "Database manager is being stopped\nProgram is terminated\n"},
         .notLogged = "creating database TBC_MD"},
    };
    const std::string samples = m_store.install().install() + "/samples/kvtsampl/";
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.missingFile) std::filesystem::rename(samples + c.missingFile, samples + c.missingFile + ".away");
        if (c.sourceExists) {
            ASSERT_EQ(createDatabase("TKLTBC"), 0);
        }
        if (c.controlExists) {
            ASSERT_EQ(createDatabase("TBC_MD"), 0);
        }
        Variables variables = c.variables;
        std::optional<std::string> password;
        // A wrong password on PostgreSQL; on SQLite, which takes any, a
        // control file that cannot be opened.
        if (c.setupCannotConnect && postgres()) password = "Wrong#Word2";
        if (c.setupCannotConnect && !postgres()) variables.emplace_back("SETUP_LOSES_CONTROL_FILE", "1");
        const zqtest::ProgramEnd end = hubsample(variables, password);
        if (c.missingFile) std::filesystem::rename(samples + c.missingFile + ".away", samples + c.missingFile);
        const std::string log = logText();
        EXPECT_NE(end.status, 0);
        int code = 0;
        EXPECT_TRUE(lastExitCode(end.err, code)) << end.err;
        if (c.code != 0) {
            EXPECT_EQ(code, c.code) << log;
        } else {
            EXPECT_LT(code, 0) << log;
        }
        for (const char* line : c.logged) EXPECT_THAT(log, HasSubstr(line)) << log;
        if (c.missingFile) {
            EXPECT_THAT(log, HasSubstr("geographies.txt completed, rc = "));
            EXPECT_THAT(log, Not(HasSubstr("product.txt completed")));
            EXPECT_THAT(log, Not(HasSubstr("creating database TBC_MD")));
        } else if (c.notLogged) {
            EXPECT_THAT(log, Not(HasSubstr(c.notLogged))) << log;
        }
        // No history tables in a control database that was there before.
        if (c.controlExists) {
            EXPECT_THAT(log, Not(HasSubstr("calling crtTable to create HIS tables")));
        }
        EXPECT_EQ(catalogued("TKLTBC"), c.sourceKept);
        EXPECT_EQ(catalogued("TBC_MD"), c.controlKept);
        // The manager this run started is stopped on every way out.
        EXPECT_FALSE(managerRuns());
        dropDatabases();
    }
}

TEST_F(SampleSetup, ARowTheImportRejectsIsLeftOutAndTheRunGoesOn) {
    const std::string sales = m_store.install().install() + "/samples/kvtsampl/tkl/sales.txt";
    std::ofstream(sales, std::ios::app) << "x,1,1,1,1.00,\"not a city\"\n";
    const zqtest::ProgramEnd end = hubsample();
    const std::string log = logText();
    ASSERT_EQ(end.status, 0) << end.out << end.err << log;
    EXPECT_THAT(log, HasSubstr("Import to table SAMPLTBC.SALES was successful\n"));
    EXPECT_THAT(log, HasSubstr("sales.txt completed, rc = 3107\n"));
    EXPECT_EQ(rows("TKLTBC", "SELECT COUNT(*) FROM SAMPLTBC.SALES"), "5\n");
}

// A password from the run's password file has no field of 19 characters:
// it is taken whole (on PostgreSQL the set-up program logs on with it).
TEST_F(SampleSetup, APasswordFromThePasswordFileIsTakenWhole) {
    const std::string longer = "Sample#Word1, longer than its field";
    if (postgres()) {
        const zqtest::PostgresServer server = zqtest::postgresServer();
        zqtest::runStatements(StoreInstance::kServerSource, server.user, server.password,
                              {"ALTER ROLE " + user() + " PASSWORD '" + longer + "'"});
    }
    const std::string file = m_scratch.write("run.pw", longer + "\n");
    chmod(file.c_str(), 0600);
    const zqtest::ProgramEnd end = hubsample({{"ZQ_PASSWORD_FILE", file}}, "");
    const std::string log = logText();
    ASSERT_EQ(end.status, 0) << end.out << end.err << log;
    EXPECT_THAT(log, HasSubstr("TBC_MD initialization done, rc = 0\n"));
    EXPECT_THAT(filesHolding(m_log, "longer than"), testing::IsEmpty());
}

// A database manager that runs before the run: its node checks the run's
// log-on through a PAM service of the test's own.
TEST_F(SampleSetup, AManagerThatRunsAlreadyIsUsedAndLeftRunning) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "pam_wrapper's preloading and ThreadSanitizer's runtime exclude each other";
#endif
    // The service's files stay while the node runs.
    const zqtest::PamTestService pam({{.user = user(), .password = password(), .made = true}});
    ASSERT_EQ(zqtest::startInstanceUnderPam(pam, m_store.install().serviceFolder()), 0);
    const struct {
        const char* what;
        std::string password;
        int code;
        const char* logged;
    } cases[] = {
        {"a wrong password", "Wrong#Word2", -30082,
         "** sqleatin:  sqlcode = -30082\n** sqleatin failed.  rc = 0, sqlcode = -30082\nProgram terminated\n"},
        {"the right password", password(), 0, "  sqleatin and sqledtin was successful\nCreating database TKLTBC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const zqtest::ProgramEnd end = hubsample({}, c.password);
        const std::string log = logText();
        int code = 0;
        if (c.code != 0) {
            EXPECT_TRUE(lastExitCode(end.err, code)) << end.err;
        }
        EXPECT_EQ(code, c.code) << end.out << end.err << log;
        EXPECT_THAT(log, HasSubstr(c.logged)) << log;
        EXPECT_THAT(log, Not(HasSubstr("kvtInstanceStart")));
        EXPECT_THAT(log, Not(HasSubstr("Database Manager was stopped")));
        EXPECT_EQ(catalogued("TKLTBC"), c.code == 0);
        EXPECT_EQ(catalogued("TBC_MD"), c.code == 0);
        EXPECT_TRUE(managerRuns());
    }
    EXPECT_THAT(logText(), HasSubstr("All done... rc = 0"));
    EXPECT_EQ(rows("TBC_MD", "SELECT COUNT(*) FROM SAMPLTBC.SALES_HISTORY"), "0\n");
    dropDatabases();
    kvtStopRequest stop{};
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return kvtInstanceStop(kInstanceVersion, &stop, ca); }), 0);
}

}  // namespace
