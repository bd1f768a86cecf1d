// scripts/run sample end to end, as a user runs it: the services started on
// a data folder of the test's own, the sample warehouse built, its
// definitions imported into the services' control database, the sample step
// promoted and run through the running server and its local agent, with a
// progress line, then the edition, its status and the rows moved, and the
// step's alias made as a view on its target; a second
// run adds the next edition. On SQLite, or with ZQ_TEST_DB=postgresql on the
// scripts/pg server. The services are stopped whatever the outcome.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "StoreTesting.h"
#include "boundedwait.h"
#include "loopbackports.h"
#include "programrun.h"
#include "targetpaths.h"

namespace {

using kvtstoretest::CliConnection;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;
using Variables = std::vector<std::pair<std::string, std::string>>;

constexpr std::chrono::seconds kRunBound{900};  // the set-up, the catalogue, the sample and the step

// An instance name of this run alone: the PostgreSQL store databases are
// named after it, and a run that was killed leaves its own behind.
std::string runInstance() {
    std::mt19937 random(static_cast<unsigned>(getpid()) ^
                        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::string name = "S";
    for (int i = 0; i < 7; ++i) name += "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[random() % 36];
    return name;
}

class SampleSetupStepRun : public testing::Test {
protected:
    void SetUp() override {
        const unsigned kernel = zqtest::freePort(), logger = zqtest::freePort(), daemon = zqtest::freePort();
        ASSERT_TRUE(kernel && logger && daemon && kernel != logger && logger != daemon && kernel != daemon);
        m_variables = {{"ZQ_DATA", m_data},
                       {"ZQ_BUILD_DIR", ZQ_BUILD_FOLDER},
                       {"ZQ_INSTANCE", m_instance},
                       {"ZQ_KERNEL_PORT", std::to_string(kernel)},
                       {"ZQ_LOGGER_PORT", std::to_string(logger)},
                       {"ZQ_DAEMON_PORT", std::to_string(daemon)},
                       {"ZQ_PASSWORD", ""},
                       {"ZQ_SAMPLE_WAIT", "300"}};
        // This process reads the run's databases through its data sources,
        // which each leg keeps in a folder of its own.
        const std::string odbc = m_data + (m_postgres ? "/odbc-postgresql" : "/odbc");
        setenv("ODBCSYSINI", odbc.c_str(), 1);
        setenv("ODBCINI", (odbc + "/odbc.ini").c_str(), 1);
        setenv("KVT_INSTROOT", (m_data + "/instance").c_str(), 1);
        setenv("KVTINSTANCE", m_instance.c_str(), 1);
        if (m_postgres) {
            // The store's server as the run names it to the engine.
            const zqtest::PostgresServer server = zqtest::postgresServer();
            setenv("KVT_DEFAULT_STORE", "pg", 1);
            setenv("KVT_PG_HOST", server.host.c_str(), 1);
            setenv("KVT_PG_PORT", server.port.c_str(), 1);
            setenv("KVT_PG_USER", server.user.c_str(), 1);
            setenv("KVT_PG_MAINTENANCE_DB", server.database.c_str(), 1);
            setenv("KVT_PG_PASSFILE", (m_data + "/pgpass").c_str(), 1);
        }
        sqlo_force_refresh_env();
    }
    void TearDown() override {
        if (m_started) {
            const zqtest::ProgramEnd stopped = run("stop", {"stop"});
            EXPECT_EQ(stopped.status, 0) << stopped.out << stopped.err << serviceLogs();
        }
        // The store databases of the run, which on PostgreSQL outlive its folder.
        for (const char* alias : {"TKLTBC", "TBC_MD", "ZQDWDB"})
            kvtstoretest::sqlcodeOf([&](sqlca* ca) { return sqledrpd_api(alias, "", ca); });
        for (const char* name : {"ODBCSYSINI", "ODBCINI", "KVT_INSTROOT", "KVTINSTANCE", "KVT_DEFAULT_STORE", "KVT_PG_HOST",
                                 "KVT_PG_PORT", "KVT_PG_USER", "KVT_PG_MAINTENANCE_DB", "KVT_PG_PASSFILE"})
            unsetenv(name);
        sqlo_force_refresh_env();
    }

    // What the services wrote to their service logs, and the end of the
    // server's log: why a service ended without its stop.
    std::string serviceLogs() const {
        std::string text;
        for (const char* log : {"/service/kvtdwserver.log", "/service/kvtdwlogger.log", "/log/HUBSERVER.LOG"}) {
            std::ifstream in(m_data + log, std::ios::binary);
            std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            if (all.size() > 16000) all = all.substr(all.size() - 16000);
            text += std::string("\n--- ") + log + "\n" + all;
        }
        return text;
    }
    // scripts/run with the words (after --postgresql on that back end), its
    // end awaited within the bound.
    zqtest::ProgramEnd run(const std::string& name, const std::vector<std::string>& words) {
        return runOn(m_postgres, name, words);
    }
    zqtest::ProgramEnd runOn(bool postgres, const std::string& name, const std::vector<std::string>& words) {
        return awaitEnd(startOn(postgres, name, words), name);
    }
    // scripts/run started, not awaited: its output goes to <name>.out and .err.
    pid_t startOn(bool postgres, const std::string& name, const std::vector<std::string>& words) {
        std::vector<std::string> args = {"/bin/bash", std::string(ZQ_SOURCE_FOLDER) + "/scripts/run"};
        if (postgres) args.push_back("--postgresql");
        args.insert(args.end(), words.begin(), words.end());
        const zqtest::ProgramRun program(m_scratch, name);
        // The other leg's instance has a name of its own, as without ZQ_INSTANCE.
        Variables variables = m_variables;
        if (postgres != m_postgres)
            for (auto& [variable, value] : variables)
                if (variable == "ZQ_INSTANCE") value = "L" + value.substr(1);
        return program.start(args, variables);
    }
    // The end of a started scripts/run, awaited within the bound (killed after it).
    zqtest::ProgramEnd awaitEnd(pid_t pid, const std::string& name) {
        zqtest::ProgramEnd end;
        int status = 0;
        const bool ended =
            zqtest::waitUntil([&] { return pid > 0 && waitpid(pid, &status, WNOHANG) == pid; }, "scripts/run " + name,
                              kRunBound);
        if (!ended && pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        end.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        end.out = m_scratch.read(name + ".out");
        end.err = m_scratch.read(name + ".err");
        return end;
    }
    zqtest::ProgramEnd sample(const std::string& name) {
        m_started = true;
        return run(name, {"sample"});
    }
    // What a query on a database of the run answers, through the engine's CLI.
    static std::string rows(const std::string& database, const std::string& sql) {
        CliConnection cli;
        EXPECT_TRUE(SQL_SUCCEEDED(cli.connect(database))) << cli.connectState();
        return cli.rows(sql);
    }

    const bool m_postgres = zqtest::testBackend() == zqtest::Backend::PostgreSQL;
    zqtest::ScratchFolder m_scratch{"samplesteprun"};
    const std::string m_data = m_scratch.path().string() + "/data";
    const std::string m_instance = runInstance();
    Variables m_variables;
    bool m_started = false;
};

TEST_F(SampleSetupStepRun, ScriptsRunSampleRunsTheSampleStepThroughTheServerAndItsAgent) {
    const zqtest::ProgramEnd first = sample("first");
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_THAT(first.out, HasSubstr("Promoting Sales history to test\nSales history is in test\n"));
    EXPECT_THAT(first.out, HasSubstr("Populating Sales history\n"));
    EXPECT_THAT(first.out, ContainsRegex("\n  [0-9]+ s: edition 1 (Populating|Successful)\n"));
    EXPECT_THAT(first.out, Not(HasSubstr("rows so far"))) << "the progress messages carry no count";
    EXPECT_THAT(first.out, HasSubstr("\nSales history edition 1: status 4 (Successful), rows moved 5\n"));
    EXPECT_EQ(rows("TBC_MD", "SELECT EDITION, COUNT(*), SUM(SALES) FROM SAMPLTBC.SALES_HISTORY GROUP BY EDITION"),
              rows("TKLTBC", "SELECT 1, COUNT(*), SUM(SALES) FROM SAMPLTBC.SALES"));
    // The step's alias, a view in the target's own schema, reads its rows.
    EXPECT_THAT(first.out, HasSubstr("Sales history is in test\nThe alias SAMPLTBC.SALES_HISTORY_V of Sales history is made\n"));
    EXPECT_EQ(rows("TBC_MD", "SELECT EDITION, COUNT(*), SUM(SALES) FROM SAMPLTBC.SALES_HISTORY_V GROUP BY EDITION"),
              rows("TBC_MD", "SELECT EDITION, COUNT(*), SUM(SALES) FROM SAMPLTBC.SALES_HISTORY GROUP BY EDITION"));

    // The next run keeps what is there and adds the step's next edition.
    const zqtest::ProgramEnd second = sample("second");
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_THAT(second.out, Not(HasSubstr("Promoting")));
    EXPECT_THAT(second.out, Not(HasSubstr("The alias"))) << "made once";
    EXPECT_THAT(second.out, Not(HasSubstr("hubsample")));
    EXPECT_THAT(second.out, HasSubstr("\nSales history edition 2: status 4 (Successful), rows moved 5\n"));
    EXPECT_EQ(rows("TBC_MD", "SELECT EDITION, COUNT(*) FROM SAMPLTBC.SALES_HISTORY GROUP BY EDITION ORDER BY 1"),
              "1|5\n2|5\n");
}

// scripts/run on services that run already: each service is started once,
// so a second start leaves both running as they were (the same processes);
// the status tells the truth with the LSB codes after a kill -9 of the
// server, and the next start starts only what does not run.
class RunScriptOnce : public SampleSetupStepRun {
protected:
    // The process id that the status shows for the service; 0 for none.
    static pid_t pidIn(const std::string& status, const std::string& service) {
        const std::string lead = service + ": running (pid ";
        const std::size_t at = status.find(lead);
        return at == std::string::npos ? 0 : std::atoi(status.c_str() + at + lead.size());
    }
};

TEST_F(RunScriptOnce, ASecondStartLeavesTheRunningServicesAndTheStatusTellsTheTruth) {
    const zqtest::ProgramEnd first = sample("first");
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_THAT(first.out, Not(ContainsRegex("(^|\n)0+\n"))) << "no stray set-up codes";
    const zqtest::ProgramEnd running = run("running", {"status"});
    EXPECT_EQ(running.status, 0) << running.out << running.err;
    const pid_t server = pidIn(running.out, "KVTDWServer"), logger = pidIn(running.out, "KVTDWLogger");
    ASSERT_GT(server, 0) << running.out;
    ASSERT_GT(logger, 0) << running.out;

    const zqtest::ProgramEnd again = run("again", {});
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    const zqtest::ProgramEnd same = run("same", {"status"});
    EXPECT_EQ(same.status, 0) << same.out;
    EXPECT_EQ(pidIn(same.out, "KVTDWServer"), server) << "the server was not started again: " << same.out;
    EXPECT_EQ(pidIn(same.out, "KVTDWLogger"), logger) << same.out;

    ASSERT_EQ(kill(server, SIGKILL), 0);
    ASSERT_TRUE(zqtest::waitUntil([&] { return kill(server, 0) != 0; }, "the server's end"));
    const zqtest::ProgramEnd killed = run("killed", {"status"});
    EXPECT_EQ(killed.status, 3) << "LSB: not running\n" << killed.out;
    EXPECT_THAT(killed.out, HasSubstr("KVTDWServer: ended without stopping"));

    const zqtest::ProgramEnd restart = run("restart", {});
    ASSERT_EQ(restart.status, 0) << restart.out << restart.err;
    const zqtest::ProgramEnd back = run("back", {"status"});
    EXPECT_EQ(back.status, 0) << back.out;
    EXPECT_NE(pidIn(back.out, "KVTDWServer"), 0) << back.out;
    EXPECT_EQ(pidIn(back.out, "KVTDWLogger"), logger) << "the logger ran on: " << back.out;
}

// scripts/run while the sample step runs (its fetch slowed to about ten
// seconds by the test agent's script): the services it finds running are
// left as they are, so the step goes on and its edition ends Successful with
// every row.
TEST_F(RunScriptOnce, AStartWhileTheStepRunsLeavesItsEditionSuccessfulWithItsRows) {
    m_scratch.write("agent.script", "15 rowdelay 2000\n");
    m_variables.emplace_back("ZQ_TESTAGENT_SCRIPT", m_scratch.file("agent.script"));
    m_started = true;
    const pid_t running = startOn(m_postgres, "during", {"sample"});
    ASSERT_TRUE(zqtest::waitUntil([&] { return m_scratch.read("during.out").find("Populating Sales history\n") !=
                                               std::string::npos; },
                                  "the step's population", kRunBound))
        << m_scratch.read("during.out") << m_scratch.read("during.err");
    const zqtest::ProgramEnd again = run("again", {});
    EXPECT_EQ(again.status, 0) << again.out << again.err;

    const zqtest::ProgramEnd first = awaitEnd(running, "during");
    ASSERT_EQ(first.status, 0) << first.out << first.err << serviceLogs();
    // The edition's status and the rows its command records count, as the
    // control database has them (this program's own data sources may be
    // another leg's after the shared-folder test: see CMakeLists.txt).
    EXPECT_THAT(first.out, HasSubstr("\nSales history edition 1: status 4 (Successful), rows moved 5\n"));
}

// One data folder serves both legs: a PostgreSQL run, then an SQLite run in
// the same folder, each ends as on a folder of its own, and the services
// then run on the SQLite leg's files; the PostgreSQL leg's data sources and
// password stay its own.
TEST_F(RunScriptOnce, ThePostgresqlLegAndThenTheSqliteLegShareOneDataFolder) {
    if (!m_postgres) GTEST_SKIP() << "the PostgreSQL leg comes first: run with ZQ_TEST_DB=postgresql";
    const zqtest::ProgramEnd onPostgres = sample("postgresql");
    ASSERT_EQ(onPostgres.status, 0) << onPostgres.out << onPostgres.err;
    EXPECT_THAT(onPostgres.out, HasSubstr("\nSales history edition 1: status 4 (Successful), rows moved 5\n"));
    const std::string pgSources = m_scratch.read("data/odbc-postgresql/odbc.ini");

    const zqtest::ProgramEnd onSqlite = runOn(false, "sqlite", {"sample"});
    ASSERT_EQ(onSqlite.status, 0) << onSqlite.out << onSqlite.err;
    EXPECT_THAT(onSqlite.out, HasSubstr("\nSales history edition 1: status 4 (Successful), rows moved 5\n"));
    const zqtest::ProgramEnd status = runOn(false, "status", {"status"});
    EXPECT_EQ(status.status, 0) << status.out;
    EXPECT_EQ(m_scratch.read("data/odbc-postgresql/odbc.ini"), pgSources) << "the PostgreSQL leg's entries stay";
    EXPECT_THAT(m_scratch.read("data/odbc/odbc.ini"), Not(HasSubstr("Servername")));
    // The services run on the SQLite leg now; TearDown's stop stops them on either.
    const zqtest::ProgramEnd stopped = runOn(false, "stop-sqlite", {"stop"});
    EXPECT_EQ(stopped.status, 0) << stopped.out << stopped.err;
}

}  // namespace
