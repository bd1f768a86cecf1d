// The edition jobs end to end: hubserver and hublogger as real processes on
// the test's control database (ServerHarness), our test agent started by the
// hub, LOAD's 1,000 rows moved between scratch databases of the back end
// under test; a client sends POPULATE_BE, PURGE_BE, QUERY_ROW_COUNT and
// CANCEL_BE and reads the answers, the target, the statistics and the log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "boundedwait.h"
#include "commandcodes.h"
#include "editionjobtesting.h"
#include "servercodes.h"

namespace {

using E = ZQBusinessEdition;

class EditionJobsEndToEnd : public jobtest::EndToEndDatabase {};

struct RunCase {
    const char* what;
    int bvType;
    int maxEditions;
    int runs;  // the first edition's rows and row go with the last run
    int commands;  // of the first run's list
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.what; }

class EditionJobsEndToEndRuns : public EditionJobsEndToEnd, public testing::WithParamInterface<RunCase> {};

// A step of type 2 keeping two editions runs as type 0; one of type 1 keeps one.
INSTANTIATE_TEST_SUITE_P(, EditionJobsEndToEndRuns,
                         testing::Values(RunCase{"type 0 keeping two", 2, 2, 3, 7},
                                         // its list deletes the edition it populates first
                                         RunCase{"type 1 keeping one", 1, 3, 2, 8}),
                         [](const auto& info) { return "type" + std::to_string(info.param.bvType == 1 ? 1 : 0); });

TEST_P(EditionJobsEndToEndRuns, PopulateBEJobMovesTheRowsAndLogsTheRunThenPurgeBEJobRemovesAnEdition) {
    const RunCase c = GetParam();
    shapeStep(c.bvType, c.maxEditions);
    ASSERT_NO_FATAL_FAILURE(startServer());
    std::vector<int> editions;
    for (int run = 0; run < c.runs; ++run) {
        const int e = newEdition(E::kPopulating);
        std::optional<ZQKernelMessage> reply;
        ASSERT_EQ(ask(POPULATE_BE, e, &reply), 0) << hub->output();
        EXPECT_EQ(reply->GetBENumber(), static_cast<std::uint32_t>(e));
        EXPECT_EQ(rowsOf(e), 1000);
        setStatus(e, E::kSuccessful);
        editions.push_back(e);
        if (run + 1 < c.runs) {
            EXPECT_EQ(rowsOf(editions[0]), 1000) << "kept before the last run";
        }
        if (run != 0) continue;
        EXPECT_EQ(fresh("SELECT TotalGoodPulls FROM " + db.table("statistics").toAscii() + " WHERE BVName = 'LOAD'"), 1);
        EXPECT_EQ(fresh("SELECT TotalRowCountB FROM " + db.table("statistics").toAscii() + " WHERE BVName = 'LOAD'"),
                  1000);
        std::vector<std::string> expected{"RuntimeJobBegin", "RuntimeCmdListBegin"};
        for (int command = 0; command < c.commands; ++command) {
            expected.push_back("RuntimeCmdListStepBegin");
            expected.push_back("RuntimeCmdListStepEnd");
        }
        expected.push_back("RuntimeCmdListEnd");
        expected.push_back("RuntimeJobEnd");
        ASSERT_TRUE(zqtest::waitUntil([&] { return logged(e).size() >= expected.size(); }, "the run's records"));
        EXPECT_EQ(logged(e), expected) << dump();
    }
    EXPECT_EQ(rowsOf(editions[0]), 0) << c.what;
    EXPECT_EQ(statusOf(editions[0]), -1) << c.what;
    // A purge whose delete the agent fails: the edition keeps its rows and
    // gets its status back.
    server->script("9 error 15003\n");
    EXPECT_EQ(ask(PURGE_BE, editions[1]), 15003);
    EXPECT_EQ(statusOf(editions[1]), E::kSuccessful);
    EXPECT_EQ(rowsOf(editions[1]), 1000);
    server->script("");
    const long long before = targetRows("1 = 1");
    EXPECT_EQ(ask(PURGE_BE, editions[1]), 0);
    EXPECT_EQ(rowsOf(editions[1]), 0);
    EXPECT_EQ(targetRows("1 = 1"), before - 1000) << "exactly its rows";
    EXPECT_EQ(statusOf(editions[1]), -1);
}

TEST_F(EditionJobsEndToEnd, QueryRowCountJobCountsARunningPopulationAndCancelEndsIt) {
    EXPECT_EQ(sourceIR->setHostName(u"127.0.0.1"), 0);
    EXPECT_EQ(sourceIR->update(), 0);
    shapeStep(2, 3, 0);
    ASSERT_TRUE(load->isAtomic());
    ASSERT_NO_FATAL_FAILURE(startServer());
    server->script("15 rowdelay 10\n15 cancelok\n");
    const int e = newEdition(E::kPopulating);
    ASSERT_EQ(send(POPULATE_BE, e), 0);
    ASSERT_TRUE(awaitReceived(AGENT_FETCH_AND_INSERT));
    std::optional<ZQKernelMessage> counted;
    EXPECT_EQ(ask(QUERY_ROW_COUNT, e, &counted), 0);
    ASSERT_TRUE(counted.has_value());
    EXPECT_GE(counted->RowCount, 0);
    EXPECT_LE(counted->RowCount, 1000);
    EXPECT_EQ(ask(CANCEL_BE, e), 0);
    const auto ended = hub->client().answer(60000);
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(KernelClient::codeOf(*ended), 7500);
    EXPECT_EQ(ask(CANCEL_BE, e), 7501) << "the job has ended";
    EXPECT_EQ(statusOf(e), E::kCancelRequested);
    EXPECT_EQ(rowsOf(e), 0);
}

// A server that is killed while an edition populates, started again in the
// manual mode (the configuration's default): what it left running is closed
// and nothing runs again.
class ServerRestart : public EditionJobsEndToEnd {
protected:
    // Kills the server and its one agent, as a stop of their process group
    // would, while the edition populates: it is left running.
    void killServerAndAgent(int edition) {
        const std::vector<pid_t> agents = agentPids();
        ASSERT_EQ(agents.size(), 1u);
        ASSERT_EQ(kill(serverPid, SIGKILL), 0);
        for (const pid_t agent : agents) ASSERT_EQ(kill(agent, SIGKILL), 0);
        int code = 0;
        EXPECT_NE(hub->awaitConsoleEnd(code), 0) << "killed, not ended";
        ASSERT_TRUE(zqtest::waitUntil([&] { return agentPids().empty(); }, "the killed agent's end"));
        EXPECT_EQ(statusOf(edition), E::kPopulating) << "left running";
    }
};

TEST_F(ServerRestart, AServerKilledWhileAnEditionPopulatesClosesItsEditionsInManualMode) {
    shapeStep(2, 3);
    // A cancel that an earlier run left.
    const int cancelled = newEdition(E::kCancelRequested);
    ASSERT_NO_FATAL_FAILURE(startServer());
    server->script("15 rowdelay 10\n");  // the fetch takes about ten seconds
    const int e = newEdition(E::kPopulating);
    ASSERT_EQ(send(POPULATE_BE, e), 0);
    ASSERT_TRUE(awaitReceived(AGENT_FETCH_AND_INSERT));
    ASSERT_NO_FATAL_FAILURE(killServerAndAgent(e));
    const std::size_t received = server->journal("received").size();
    // A run whose time passes while the server is down.
    const int overdue = newEdition(E::kScheduled, -60);

    ASSERT_GT(serverPid = hub->startConsole(hub->consoleArguments()), 0);
    ASSERT_TRUE(hub->awaitOutput("ZQKernel::Initialize: Server Started")) << hub->output();
    // Each look on a transaction of this process's own.
    const auto freshStatus = [&](int edition) {
        EXPECT_EQ(db.connection().commit(), 0);
        return statusOf(edition);
    };
    ASSERT_TRUE(zqtest::waitUntil([&] { return freshStatus(e) == E::kInterrupted; }, "the populating edition closed"))
        << freshStatus(e);
    EXPECT_EQ(freshStatus(cancelled), E::kInterrupted);
    ASSERT_TRUE(zqtest::waitUntil([&] { return freshStatus(overdue) == E::kFailed; }, "the overdue run failed"))
        << freshStatus(overdue);
    ASSERT_TRUE(zqtest::waitUntil(
        [&] {
            const std::vector<int> numbers = hub->loggedNumbers();
            return std::count(numbers.begin(), numbers.end(), srvcode::kPopulationClosed) > 0 &&
                   std::count(numbers.begin(), numbers.end(), srvcode::kCancelClosed) > 0 &&
                   std::count(numbers.begin(), numbers.end(), srvcode::kEditionOverdue) > 0;
        },
        "7066, 7069 and 7068 in the log table"))
        << dump();
    EXPECT_EQ(server->journal("received").size(), received) << "nothing ran again";
}

// A population that a killed server left running is closed with 11 at the
// restart in the automatic mode, and its replace job populates it again.
// The edition names its source and target apart, as two databases would:
// one database would make the replacement an INSERT ... SELECT of the
// step's own statement, which LOAD does not define.
TEST_F(ServerRestart, InTheAutomaticModeAPopulationLeftRunningIsPopulatedAgainExactlyOnce) {
    shapeStep(2, 3);
    ASSERT_NO_FATAL_FAILURE(startServer("AUTOMATIC"));
    server->script("15 rowdelay 10\n");  // the fetch takes about ten seconds
    const long long before = targetRows("1 = 1");
    const int e = newEdition(E::kPopulating);
    exec("UPDATE " + ServerDatabase::table("edition") + " SET sourceirname = 'SOURCE' WHERE editionNumber = " +
         std::to_string(e));
    ASSERT_EQ(send(POPULATE_BE, e), 0);
    ASSERT_TRUE(awaitReceived(AGENT_FETCH_AND_INSERT));
    // Some of its rows committed before the kill.
    ASSERT_TRUE(zqtest::waitUntil([&] { return rowsOf(e) > 0; }, "a first commit of the population"));
    ASSERT_NO_FATAL_FAILURE(killServerAndAgent(e));
    server->script("");

    ASSERT_GT(serverPid = hub->startConsole(hub->consoleArguments()), 0);
    ASSERT_TRUE(hub->awaitOutput("ZQKernel::Initialize: Server Started")) << hub->output();
    ASSERT_TRUE(awaitReceived(AGENT_FETCH_AND_INSERT, 2)) << "the population ran again " << dump();
    // The replace job's end: its records are the edition's last.
    ASSERT_TRUE(zqtest::waitUntil(
        [&] {
            EXPECT_EQ(db.connection().commit(), 0);
            const std::vector<std::string> records = logged(e);
            return statusOf(e) == E::kSuccessful && !records.empty() && records.back() == "RuntimeJobEnd";
        },
        "the edition populated again"))
        << statusOf(e) << " " << rowsOf(e) << dump();
    EXPECT_EQ(rowsOf(e), 1000) << "its rows exactly once";
    EXPECT_EQ(targetRows("1 = 1"), before + 1000);
}

// An interrupted population whose re-run does not succeed: it never shows
// as successful without its rows. The restart closes it with 11, and the
// re-run that fails (the agent's fetch fails) or is cut off by a shutdown
// leaves it there.
class EditionRestartFailure : public ServerRestart {
protected:
    // Starts a population in the automatic mode, lets it commit some rows,
    // kills the server and its agent, and starts the server again with the
    // agent's script for the re-run; the edition's number.
    int interruptAndRestart(const std::string& rerunScript) {
        shapeStep(2, 3);
        startServer("AUTOMATIC");
        server->script("15 rowdelay 10\n");
        const int e = newEdition(E::kPopulating);
        exec("UPDATE " + ServerDatabase::table("edition") + " SET sourceirname = 'SOURCE' WHERE editionNumber = " +
             std::to_string(e));
        EXPECT_EQ(send(POPULATE_BE, e), 0);
        EXPECT_TRUE(awaitReceived(AGENT_FETCH_AND_INSERT));
        EXPECT_TRUE(zqtest::waitUntil([&] { return rowsOf(e) > 0; }, "a first commit of the population"));
        killServerAndAgent(e);
        server->script(rerunScript);
        serverPid = hub->startConsole(hub->consoleArguments());
        EXPECT_GT(serverPid, 0);
        EXPECT_TRUE(hub->awaitOutput("ZQKernel::Initialize: Server Started")) << hub->output();
        return e;
    }
    long long freshStatus(int edition) {
        EXPECT_EQ(db.connection().commit(), 0);
        return statusOf(edition);
    }
};

TEST_F(EditionRestartFailure, AReRunThatFailsLeavesTheEditionInterrupted) {
    const int e = interruptAndRestart("15 error 15003\n");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(awaitReceived(AGENT_FETCH_AND_INSERT, 2)) << "the population ran again " << dump();
    ASSERT_TRUE(zqtest::waitUntil(
        [&] {
            const std::vector<std::string> records = logged(e);
            return freshStatus(e) != E::kPopulating && !records.empty() && records.back() == "RuntimeJobEnd";
        },
        "the re-run's end"))
        << freshStatus(e) << dump();
    EXPECT_EQ(freshStatus(e), E::kInterrupted) << "rows " << rowsOf(e) << dump();
}

TEST_F(EditionRestartFailure, AReRunCutOffByAShutdownIsNotSuccessful) {
    const int e = interruptAndRestart("15 rowdelay 10\n");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(awaitReceived(AGENT_FETCH_AND_INSERT, 2)) << "the population ran again " << dump();
    ASSERT_NO_FATAL_FAILURE(stopServer());
    const long long status = freshStatus(e);
    EXPECT_NE(status, E::kSuccessful) << "with " << rowsOf(e) << " of its 1000 rows";
    EXPECT_NE(status, E::kWarning);
}

TEST_F(ServerRestart, InTheAutomaticModeAnInterruptedPurgeRunsAgainAndAnInterruptedCancelIsClosed) {
    shapeStep(2, 3);
    const int cancelled = newEdition(E::kCancelRequested);
    const int purging = newEdition(E::kPurging);
    ASSERT_NO_FATAL_FAILURE(startServer("AUTOMATIC"));
    const auto freshStatus = [&](int edition) {
        EXPECT_EQ(db.connection().commit(), 0);
        return statusOf(edition);
    };
    ASSERT_TRUE(zqtest::waitUntil([&] { return freshStatus(purging) == -1; }, "the purge's end")) << freshStatus(purging);
    EXPECT_EQ(freshStatus(cancelled), E::kInterrupted);
    ASSERT_TRUE(zqtest::waitUntil(
        [&] {
            const std::vector<int> numbers = hub->loggedNumbers();
            return std::count(numbers.begin(), numbers.end(), srvcode::kCancelClosed) > 0;
        },
        "7069 in the log table"))
        << dump();
}

}  // namespace

namespace {

// An edition whose run was killed after some of its commits: the purge has
// the agent delete the rows that the run committed, then drops the row.
class PurgeDeletesRows : public jobtest::EndToEndDatabase {};

TEST_F(PurgeDeletesRows, APurgeOfAKilledRunDeletesTheRowsItCommitted) {
    shapeStep(2, 3, 100);
    ASSERT_NO_FATAL_FAILURE(startServer());
    server->script("15 rowdelay 10\n");  // the fetch takes about ten seconds
    const long long before = targetRows("1 = 1");
    ASSERT_EQ(send(POPULATE_BV, 0), 0);
    ASSERT_TRUE(awaitReceived(AGENT_FETCH_AND_INSERT));
    const int e = static_cast<int>(fresh("SELECT MAX(editionnumber) FROM " + ServerDatabase::table("edition") +
                                         " WHERE businessview = 'LOAD'"));
    ASSERT_TRUE(zqtest::waitUntil([&] { return rowsOf(e) >= 200; }, "two commits of the population"));
    const std::vector<pid_t> agents = agentPids();
    ASSERT_EQ(agents.size(), 1u);
    ASSERT_EQ(kill(agents[0], SIGKILL), 0);
    const auto ended = hub->client().answer(120000);
    ASSERT_TRUE(ended.has_value()) << dump();
    EXPECT_NE(KernelClient::codeOf(*ended), 0);
    ASSERT_TRUE(zqtest::waitUntil([&] { return fresh("SELECT status FROM " + ServerDatabase::table("edition") +
                                                     " WHERE editionnumber = " + std::to_string(e)) == E::kFailed; },
                                  "the killed run failed"))
        << dump();
    const long long committed = rowsOf(e);
    ASSERT_GE(committed, 200);
    server->script("");

    std::optional<ZQKernelMessage> reply;
    EXPECT_EQ(ask(PURGE_BE, e, &reply), 0) << dump();
    EXPECT_EQ(rowsOf(e), 0) << "no row of the purged edition is left";
    EXPECT_EQ(targetRows("1 = 1"), before);
    EXPECT_EQ(statusOf(e), -1);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->RowCount, committed) << "the answer says how many rows went";
}

}  // namespace

namespace {

// Two writers of LOAD's table: LOAD (1,000 rows, slowed to about four
// seconds) runs while LOAD2 (50 rows of a source table of its own) starts;
// LOAD2 is of type 2 and scans for conflicts only when a writer of the
// table is of another type.
class ConflictScan : public jobtest::EndToEndDatabase {
protected:
    void SetUp() override {
        EndToEndDatabase::SetUp();
        if (HasFatalFailure()) return;
        const std::string from = scratch.source("ITEMS2"), to = scratch.target("ITEMS");
        ASSERT_EQ(scratch.run({"CREATE TABLE " + from + " (ID INTEGER, NAME VARCHAR(40))",
                               "INSERT INTO " + from + " SELECT ID, NAME FROM " + scratch.source("ITEMS") +
                                   " WHERE ID <= 50"}),
                  "");
        auto input = table(*sourceIR, from, {{.name = "ID"}, {.name = "NAME", .type = "VARCHAR", .precision = 40}});
        ZQRC rc;
        DataResource* output = load->getTargetResource(rc);
        ASSERT_NE(output, nullptr);
        auto made = step("LOAD2");
        reads(*made, *input);
        writes(*made, *output);
        map(*made, Map::AttributeMap, 1, "", ids[from + ".ID"], ids[to + ".ID"]);
        map(*made, Map::AttributeMap, 2, "", ids[from + ".NAME"], ids[to + ".NAME"]);
        auto stored = reload("LOAD2");
        ASSERT_EQ(stored->setAgentSite(loadSite.get()), 0);
        ASSERT_EQ(stored->setCommitRowCount(100), 0);
        ASSERT_EQ(stored->setStatus(BusinessView::Test), 0);
        stored->makeAtomic();
        stored->setBVType(2);
        stored->setFromPartOfSelect(ZQSTRING(" FROM " + from));
        const ZQSTRING select = stored->genAutoSelectStmt(rc);
        ASSERT_EQ(rc, 0);
        stored->setSelectStmt(select);
        ASSERT_EQ(stored->update(), 0);
        ASSERT_EQ(db.connection().commit(), 0);
        load = reload("LOAD");  // its table's row changed with the new relation
        ASSERT_NO_FATAL_FAILURE(shapeStep(2, 1));
    }
    // The answers' codes by step name, once both came.
    std::map<std::string, int> answers() {
        std::map<std::string, int> codes;
        for (int i = 0; i < 2; ++i) {
            const auto reply = hub->client().answer(60000);
            if (!reply) break;
            codes[reply->GetBVName().toAscii()] = KernelClient::codeOf(*reply);
        }
        return codes;
    }
};

TEST_F(ConflictScan, AWriterOfTypeTwoMeetsARunningWriterOnlyWhenOneIsOfAnotherType) {
    struct Case {
        int runningType;  // LOAD's
        int loadTwo;      // LOAD2's answer
    };
    for (const Case c : {Case{2, 0}, Case{1, srvcode::kEditionPopulating}}) {
        // The row as the server reads it; the server may still be writing
        // the step's row after an earlier answer.
        exec("UPDATE " + ServerDatabase::table("businessview") + " SET bvType = " + std::to_string(c.runningType) +
             " WHERE name = 'LOAD'");
        ASSERT_EQ(db.connection().commit(), 0);
        (void)newEdition(E::kSuccessful);  // an edition that a type-1 run marks for deletion first
        if (!hub) {
            ASSERT_NO_FATAL_FAILURE(startServer());
        }
        server->script("15 rowdelay 4\n");  // LOAD's fetch takes about four seconds
        const std::size_t fetches = received(AGENT_FETCH_AND_INSERT);
        ASSERT_EQ(send(POPULATE_BV, 0), 0);
        ASSERT_TRUE(awaitReceived(AGENT_FETCH_AND_INSERT, fetches + 1));
        server->script("");
        ASSERT_EQ(send(POPULATE_BV, 0, "LOAD2"), 0);
        const std::map<std::string, int> codes = answers();
        EXPECT_EQ(codes, (std::map<std::string, int>{{"LOAD", 0}, {"LOAD2", c.loadTwo}}))
            << "LOAD of type " << c.runningType << dump();
    }
}

}  // namespace

namespace {

// LOAD in production with two retries and no delay, whose every start fails
// (its agent site's daemon cannot be reached), with N as its failure cascade: one failed run of LOAD
// (three attempts) starts N once.
class NotifyOncePerRun : public jobtest::EndToEndDatabase {};

TEST_F(NotifyOncePerRun, AFailureCascadeRunsOnceForARunWhoseAttemptsAllFailed) {
    ASSERT_NO_FATAL_FAILURE(shapeStep(2, 3));
    const std::string seeds = scratch.source("SEEDS");
    ASSERT_EQ(scratch.run({"CREATE TABLE " + seeds + " (ID INTEGER, NAME VARCHAR(40))"}), "");
    auto input = table(*sourceIR, seeds, {{.name = "ID"}, {.name = "NAME", .type = "VARCHAR", .precision = 40}});
    ASSERT_EQ(db.connection().commit(), 0);
    auto n = chained("N", seeds, idOf(*input), true);
    relate("BV_POSTCAS_TO_BVFAIL", idOf(*load), idOf(*n));
    ASSERT_EQ(load->setRetryCount(2), 0);
    ASSERT_EQ(load->setRetryInterval(0), 0);
    ASSERT_EQ(load->update(), 0);
    exec("UPDATE " + ServerDatabase::table("businessview") + " SET status = 'Production' WHERE name IN ('LOAD', 'N')");
    ASSERT_EQ(db.connection().commit(), 0);
    // The site's agent daemon is on a host where none listens: each start
    // of an agent fails to send its spawn request (7174, retried).
    ASSERT_EQ(loadSite->setSiteHostName(u"127.0.0.2"), 0);
    ASSERT_EQ(loadSite->update(), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_EQ(send(POPULATE_BV, 0), 0);
    const auto editionsOf = [&](const char* step, const std::string& also) {
        return fresh("SELECT COUNT(*) FROM " + ServerDatabase::table("edition") + " WHERE businessview = '" + step +
                     "' AND " + also);
    };
    ASSERT_TRUE(zqtest::waitUntil([&] { return editionsOf("LOAD", "status = 5 AND retries = 2") == 1; },
                                  "LOAD's run failed after two retries"))
        << dump();
    ASSERT_TRUE(zqtest::waitUntil([&] { return editionsOf("N", "1 = 1") >= 1; }, "N's run")) << dump();
    // N's own run ends (it cannot start either); no later start of N follows.
    ASSERT_TRUE(zqtest::waitUntil([&] { return editionsOf("N", "status = 5") == 1; }, "N's run ended")) << dump();
    EXPECT_EQ(editionsOf("N", "1 = 1"), 1) << "once per failed run of LOAD" << dump();
    // The request is answered once, with the run's failure, not at each retry.
    const auto reply = hub->client().answer(60000);
    ASSERT_TRUE(reply.has_value()) << dump();
    EXPECT_NE(KernelClient::codeOf(*reply), 0);
    EXPECT_FALSE(hub->client().answer(500).has_value()) << "a second answer to one request";
}

}  // namespace

namespace {

// The retention of a step of type 2: with a maximum of editions it runs as
// type 0 and keeps that many; without one it keeps one, and without a
// commit row count the older edition's rows go before the new rows come
// (one unit of work).
class RetentionTypeTwo : public jobtest::EndToEndDatabase {};

TEST_F(RetentionTypeTwo, AStepOfTypeTwoKeepsItsMaximumOrOneEdition) {
    struct Case {
        int maxEditions;
        int kept;  // editions with rows after three runs
    };
    bool started = false;
    for (const Case c : {Case{0, 1}, Case{2, 2}}) {
        ASSERT_EQ(db.connection().commit(), 0);
        load = reload("LOAD");
        ASSERT_NO_FATAL_FAILURE(shapeStep(2, c.maxEditions, 0));
        if (!started) {
            ASSERT_NO_FATAL_FAILURE(startServer());
        }
        started = true;
        std::vector<int> editions;
        for (int run = 0; run < 3; ++run) {
            const int e = newEdition(E::kPopulating);
            ASSERT_EQ(ask(POPULATE_BE, e), 0) << dump();
            setStatus(e, E::kSuccessful);
            editions.push_back(e);
        }
        // The server and the logger are done with the last run before the
        // next case writes the step: on SQLite a write that meets theirs can
        // be refused (2011).
        ASSERT_TRUE(zqtest::waitUntil(
            [&] {
                const std::vector<std::string> kinds = logged(editions.back());
                return !kinds.empty() && kinds.back() == "RuntimeJobEnd";
            },
            "the last run's end record"))
            << dump();
        int withRows = 0;
        for (const int e : editions) withRows += rowsOf(e) == 1000 ? 1 : 0;
        EXPECT_EQ(withRows, c.kept) << "maximum " << c.maxEditions;
        EXPECT_EQ(rowsOf(editions.back()), 1000);
        for (std::size_t i = 0; i + c.kept < editions.size(); ++i) {
            EXPECT_EQ(rowsOf(editions[i]), 0) << "maximum " << c.maxEditions << ", run " << i;
            EXPECT_EQ(statusOf(editions[i]), -1) << "maximum " << c.maxEditions << ", run " << i;
        }
        if (c.maxEditions == 0) {
            // The last run's delete of the edition it replaced came before
            // its data moved (one database: an INSERT ... SELECT).
            const std::vector<std::string> codes = receivedCodes();
            const auto select = std::find_if(codes.rbegin(), codes.rend(), [](const std::string& code) {
                return code == std::to_string(AGENT_SELECT_EDITION) ||
                       code == std::to_string(AGENT_SELECT_AND_INSERT_EDITION);
            });
            ASSERT_NE(select, codes.rend());
            EXPECT_NE(std::find(select, codes.rend(), std::to_string(AGENT_DELETE_EDITION)), codes.rend());
            EXPECT_EQ(std::find(codes.rbegin(), select, std::to_string(AGENT_DELETE_EDITION)), select)
                << "no delete after the select";
        }
    }
}

}  // namespace

namespace {

// A failure goes into the log table once: a second run of LOAD while one
// runs, with no retry left, is refused with one 7313 record.
class OneRecordPerFailure : public jobtest::EndToEndDatabase {};

TEST_F(OneRecordPerFailure, AKilledAgentIsReportedOnceNotOncePerCommandAfterIt) {
    shapeStep(2, 3, 100);
    ASSERT_NO_FATAL_FAILURE(startServer());
    server->script("15 rowdelay 10\n");
    ASSERT_EQ(send(POPULATE_BE, newEdition(E::kPopulating)), 0);
    ASSERT_TRUE(awaitReceived(AGENT_FETCH_AND_INSERT));
    const std::vector<pid_t> agents = agentPids();
    ASSERT_EQ(agents.size(), 1u);
    ASSERT_EQ(kill(agents[0], SIGKILL), 0);
    const auto ended = hub->client().answer(120000);
    ASSERT_TRUE(ended.has_value()) << dump();
    EXPECT_EQ(KernelClient::codeOf(*ended), srvcode::kReplyWaitFailed) << dump();
    // The job's failure is its last record.
    std::vector<int> numbers;
    ASSERT_TRUE(zqtest::waitUntil(
        [&] {
            numbers = hub->loggedNumbers();
            return std::count(numbers.begin(), numbers.end(), srvcode::kJobRunFailed) > 0;
        },
        "the job's failure record"));
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), srvcode::kCommandNotSent), 0)
        << "no command is sent to the killed agent" << dump();
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), srvcode::kReplyWaitFailed), 1) << dump();
}

TEST_F(OneRecordPerFailure, AConflictWithoutRetriesIsOneRecord) {
    ASSERT_NO_FATAL_FAILURE(shapeStep(2, 3));
    ASSERT_NO_FATAL_FAILURE(startServer());
    server->script("15 rowdelay 3\n");  // the first run's fetch takes about three seconds
    ASSERT_EQ(send(POPULATE_BV, 0), 0);
    ASSERT_TRUE(awaitReceived(AGENT_FETCH_AND_INSERT));
    ASSERT_EQ(send(POPULATE_BV, 0), 0);
    std::vector<int> codes;
    for (int i = 0; i < 2; ++i) {
        const auto reply = hub->client().answer(60000);
        ASSERT_TRUE(reply) << "answer " << i << dump();
        codes.push_back(KernelClient::codeOf(*reply));
    }
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int>{0, srvcode::kWaitsOutConflict})) << dump();
    std::vector<int> numbers;
    ASSERT_TRUE(zqtest::waitUntil(
        [&] {
            numbers = hub->loggedNumbers();
            return std::count(numbers.begin(), numbers.end(), srvcode::kWaitsOutConflict) > 0;
        },
        "the conflict's record"));
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), srvcode::kWaitsOutConflict), 1) << dump();
}

}  // namespace
