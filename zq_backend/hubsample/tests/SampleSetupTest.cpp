// hubsample as a process on a test instance whose database manager is
// stopped: it starts it, builds and loads "TKLTBC", has the real set-up
// program set up "TBC_MD", starts the import's stand-in, creates the history
// tables and stops the manager again; and its failures undo what it made.
#include <gmock/gmock.h>

#include <filesystem>

#include "StoreTesting.h"
#include "exitstatus.h"
#include "programrun.h"

namespace {

using namespace kvtstoretest;
using testing::HasSubstr;

const std::string kSamples = ZQ_SAMPLE_FILES;

class SampleSetup : public testing::Test {
protected:
    SampleSetup() : m_store({KVT_INSTD, ZQ_SERVICE_TOOL}, {KVT_SYS_LIBRARY}) {}

    void SetUp() override {
        // The run's password has a field of 19 characters, and the scripts/pg
        // server's role has a longer one: the PostgreSQL run needs a role of
        // its own, which is not made yet.
        if (m_store.backend() == zqtest::Backend::PostgreSQL)
            GTEST_SKIP() << "no PostgreSQL role with a password of at most 19 characters yet";
        namespace fs = std::filesystem;
        const fs::path samples = fs::path(m_store.install().install()) / "samples" / "kvtsampl";
        fs::create_directories(samples);
        fs::copy(kSamples, samples, fs::copy_options::recursive);
        // The programs the run starts, found on PATH: the real set-up program
        // and a stand-in of the import that records its arguments.
        const std::string bin = m_scratch.folder("bin");
        fs::create_symlink(ZQ_HUBSETUP, bin + "/hubsetup");
        m_importArgs = m_scratch.file("import.args");
        const std::string standIn = m_scratch.write("bin/tagimport", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" +
                                                                         m_importArgs + "'\nexit ${IMPORT_CODE:-0}\n");
        chmod(standIn.c_str(), 0700);
        m_path = bin + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
        m_log = m_scratch.folder("log");
    }

    zqtest::ProgramEnd hubsample(std::vector<std::pair<std::string, std::string>> variables = {}) {
        variables.emplace_back("PATH", m_path);
        variables.emplace_back("ZQS_LOGGING", m_log);
        return zqtest::ProgramRun(m_scratch, "hubsample").run({ZQ_HUBSAMPLE, user(), password()}, variables);
    }
    // The run's log-on: the server's role on PostgreSQL; on SQLite any word.
    std::string user() const {
        if (m_store.backend() == zqtest::Backend::PostgreSQL) return zqtest::postgresServer().user;
        return getenv("USER") ? getenv("USER") : "sample";
    }
    std::string password() const {
        if (m_store.backend() == zqtest::Backend::PostgreSQL) return zqtest::postgresServer().password;
        return "Sample#Word1";
    }
    std::string logText() const { return fileText(m_log + "/hubsample.log"); }
    std::string rows(const std::string& database, const std::string& sql) {
        CliConnection cli;
        EXPECT_TRUE(SQL_SUCCEEDED(cli.connect(database))) << cli.connectState();
        return cli.rows(sql);
    }

    StoreInstance m_store;
    zqtest::ScratchFolder m_scratch{"hubsample"};
    std::string m_importArgs, m_path, m_log;
};

TEST_F(SampleSetup, ARunBuildsBothDatabasesAndStopsTheManagerItStarted) {
    const zqtest::ProgramEnd end = hubsample();
    const std::string log = logText();
    ASSERT_EQ(end.status, 0) << end.out << end.err << log;
    EXPECT_THAT(log, HasSubstr("Starting HUBSAMPLE " + user() + " X   ......\n\n"));
    EXPECT_THAT(log, HasSubstr("  database manager started successfully\n"));
    EXPECT_THAT(log, HasSubstr("Initializing database tbc_md, command = hubsetup 12 TBC_MD RZT " + user() +
                               " X NULL NULL \n"));
    EXPECT_THAT(log, HasSubstr("TBC_MD initialization done, rc = 0\n"));
    EXPECT_THAT(log, HasSubstr("Database Manager was stopped\n"));
    EXPECT_THAT(log, HasSubstr("All done... rc = 0"));
    EXPECT_THAT(log, testing::Not(HasSubstr(password())));
    EXPECT_THAT(fileText(m_importArgs), testing::Not(HasSubstr(password())));
    EXPECT_THAT(fileText(m_importArgs), HasSubstr("TBC_MD\n" + user() + "\n\n"));
    // Every row of the data files, the control tables, the history tables.
    EXPECT_EQ(rows("TKLTBC", "SELECT COUNT(*) FROM SAMPLTBC.SALES"), "5\n");
    EXPECT_EQ(rows("TKLTBC", "SELECT SCENARIO_NAME FROM SAMPLTBC.SCENARIO ORDER BY SCENARIO_KEY"),
              "Actual\nBudget\nForecast, revised\n");
    EXPECT_NE(rows("TBC_MD", "SELECT COUNT(*) FROM RZT.configuration"), "0\n");
    EXPECT_EQ(rows("TBC_MD", "SELECT COUNT(*) FROM SAMPLTBC.SALES_HISTORY"), "0\n");
}

struct FailureCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> variables;
    const char* missingFile;  // a sample file taken away, or null
    int code;                 // the full exit code
    bool sourceKept, controlKept;
    const char* logged;
    bool controlExists = false;  // "TBC_MD" made before the run
};

TEST_F(SampleSetup, FailuresUndoWhatTheRunMade) {
    const FailureCase cases[] = {
        {"the fourth load fails", {}, "tkl/geographies.txt", 0, false, false,
         "Database TKLTBC will be rolled back.  Database will be dropped.\n"},
        {"the import fails", {{"IMPORT_CODE", "7"}}, nullptr, 7, false, false,
         "Cannot import sample data into database TBC_MD.  tagimport rc = 7\n"},
        {"TBC_MD exists and the import fails", {{"IMPORT_CODE", "7"}}, nullptr, 7, false, true,
         "Database TKLTBC  has been dropped.\n", true},
    };
    for (const FailureCase& c : cases) {
        const std::string samples = m_store.install().install() + "/samples/kvtsampl/";
        if (c.missingFile) std::filesystem::rename(samples + c.missingFile, samples + c.missingFile + ".away");
        if (c.controlExists)
            ASSERT_EQ(sqlcodeOf([](sqlca* ca) { return sqlecrea("TBC_MD", nullptr, nullptr, nullptr, nullptr, 0, nullptr, ca); }),
                      0);
        const zqtest::ProgramEnd end = hubsample(c.variables);
        if (c.missingFile) std::filesystem::rename(samples + c.missingFile + ".away", samples + c.missingFile);
        const std::string log = logText();
        EXPECT_NE(end.status, 0) << c.what;
        int code = 0;
        EXPECT_TRUE(lastExitCode(end.err, code)) << c.what << end.err;
        if (c.code != 0) EXPECT_EQ(code, c.code) << c.what;
        else EXPECT_LT(code, 0) << c.what;
        EXPECT_THAT(log, HasSubstr(c.logged)) << c.what << log;
        const std::vector<std::string> aliases = StoreInstance::aliases();
        EXPECT_EQ(std::count(aliases.begin(), aliases.end(), "TKLTBC") == 1, c.sourceKept) << c.what;
        EXPECT_EQ(std::count(aliases.begin(), aliases.end(), "TBC_MD") == 1, c.controlKept) << c.what;
        if (c.controlKept) EXPECT_THAT(log, testing::Not(HasSubstr("Database TBC_MD has been dropped."))) << c.what;
        sqlcodeOf([](sqlca* ca) { return sqledrpd_api("TBC_MD", "", ca); });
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

}  // namespace
