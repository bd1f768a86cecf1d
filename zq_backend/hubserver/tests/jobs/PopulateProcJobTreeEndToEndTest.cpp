// A whole process run end to end: hubserver and hublogger as real processes
// on the test's control database, our test agent started by the hub's agent
// pool, each step's run a tree run that moves rows between scratch databases
// of the back end under test. P1 (the fixture's process) holds the root
// steps S1 and S2 in production and S3, which S2 starts on success inside
// the run; Q is cascaded on P1's success and R on its failure (neither has a
// root step, so each run of them completes at once); the notification steps
// N1 (on success), N2 (on failure) and N3 (both) run a program each, which
// the agent's script answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Process.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "editionjobtesting.h"

namespace {

using E = ZQBusinessEdition;

class PopulateProcJobThroughTreeRuns : public jobtest::EndToEndDatabase {
protected:
    void SetUp() override {
        EndToEndDatabase::SetUp();
        if (HasFatalFailure()) return;
        const std::string seedsTable = scratch.source("SEEDS");
        ASSERT_EQ(scratch.run({"CREATE TABLE " + seedsTable + " (ID INTEGER, NAME VARCHAR(40))",
                               "INSERT INTO " + seedsTable + " VALUES (1, 'one'), (2, 'two'), (3, 'three')"}),
                  "");
        seeds = table(*sourceIR, seedsTable, {{.name = "ID"}, {.name = "NAME", .type = "VARCHAR", .precision = 40}});
        ASSERT_EQ(db.connection().commit(), 0);
        for (const char* name : {"S1", "S2", "S3"}) members.push_back(chained(name, seedsTable, idOf(*seeds), true));
        relate("BV_POSTCASCADE_TO_BV", idOf(*members[1]), idOf(*members[2]));  // S2 starts S3
        Process p;
        ASSERT_EQ(p.retrieve(u"P1"), 0);
        ASSERT_EQ(p.setScheduleActivated(1), 0);
        ASSERT_EQ(p.update(), 0);
        for (const char* name : {"Q", "R"}) {
            cascaded.push_back(ServerDatabase::process(name));
            ASSERT_EQ(cascaded.back()->setScheduleActivated(1), 0);
            ASSERT_EQ(cascaded.back()->update(), 0);
        }
        ASSERT_EQ(p.insertPostCascadeToPR(cascaded[0].get()), 0);
        ASSERT_EQ(p.insertPostCascadeToPRFail(cascaded[1].get()), 0);
        // The notification steps: a step program of program type 6 each; in
        // test, so that none is a root step of P1.
        struct Link {
            const char* name;
            bool onSuccess, onFailure;
        };
        for (const Link& l : {Link{"N1", true, false}, Link{"N2", false, true}, Link{"N3", true, true}}) {
            notifications.push_back(chained(l.name, seedsTable, idOf(*seeds), true));
            program(*notifications.back(), 6, {.programName = "notify"});
            if (l.onSuccess) {
                ASSERT_EQ(p.insertPostCascadeToBV(notifications.back().get()), 0);
            }
            if (l.onFailure) {
                ASSERT_EQ(p.insertPostCascadeToBVFail(notifications.back().get()), 0);
            }
        }
        exec("UPDATE " + ServerDatabase::table("businessview") +
             " SET status = 'Production' WHERE name IN ('S1', 'S2', 'S3')");
        exec("UPDATE " + ServerDatabase::table("businessview") + " SET status = 'Test' WHERE name IN ('N1', 'N2', 'N3')");
        ASSERT_EQ(db.connection().commit(), 0);
        server->script("26 reply\n");  // the notification programs run
    }

    std::string editions() const { return ServerDatabase::table("edition"); }
    // The process editions of the process (bvType 6, step group type 17).
    long long processEditions(const char* process, const std::string& also = "1 = 1") {
        return fresh("SELECT COUNT(*) FROM " + editions() + " WHERE bvtype = 6 AND stepgrouptype = 17 AND processName = '" +
                     process + "' AND " + also);
    }
    long long newestProcessEdition(const char* process) {
        return fresh("SELECT MAX(editionnumber) FROM " + editions() + " WHERE bvtype = 6 AND processName = '" +
                     process + "'");
    }
    // "editions, in status, as steps of the process edition" of the step.
    std::string stepEditions(const char* step, long long processEdition) {
        const std::string of = " FROM " + editions() + " WHERE businessview = '" + step + "'";
        return std::to_string(fresh("SELECT COUNT(*)" + of)) + " " +
               std::to_string(fresh("SELECT MAX(status)" + of)) + " " +
               std::to_string(fresh("SELECT COUNT(*)" + of + " AND editionprocess = " +
                                    std::to_string(processEdition)));
    }
    // Whether a run of the cascaded process began within the bound.
    ::testing::AssertionResult started(const char* process) {
        return zqtest::waitUntil([&] { return processEditions(process, "status = 4") == 1; },
                                 std::string("a completed run of ") + process);
    }

    // The notification steps that ran (a successful edition each, outside
    // the process run), once `count` runs have ended; "N1 N3" for instance.
    std::string notified(std::size_t count) {
        std::string ran;
        const auto ended = [&] {
            ran.clear();
            std::size_t n = 0;
            for (const char* step : {"N1", "N2", "N3"}) {
                const long long editionsOf = fresh("SELECT COUNT(*) FROM " + editions() + " WHERE businessview = '" +
                                                   step + "' AND status = 4 AND editionprocess = 0");
                for (long long i = 0; i < editionsOf; ++i, ++n) ran += std::string(ran.empty() ? "" : " ") + step;
            }
            return n >= count;
        };
        EXPECT_TRUE(zqtest::waitUntil(ended, "the notification steps' runs")) << ran << dump();
        return ran;
    }

    std::unique_ptr<DataResource> seeds;
    std::vector<std::unique_ptr<BusinessView>> notifications;
    std::vector<std::unique_ptr<BusinessView>> members;
    std::vector<std::unique_ptr<Process>> cascaded;
};

TEST_F(PopulateProcJobThroughTreeRuns, TheRootStepsAndTheCascadedStepRunAsStepsOfOneProcessEdition) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_EQ(ask(POPULATE_PROCESS, 0, nullptr, "P1"), 0) << dump();
    ASSERT_EQ(processEditions("P1"), 1);
    const long long edition = newestProcessEdition("P1");
    EXPECT_EQ(statusOf(static_cast<int>(edition)), E::kSuccessful);
    EXPECT_EQ(processEditions("P1", "editionprocess = 0"), 1);
    const std::string one = "1 " + std::to_string(E::kSuccessful) + " 1";
    for (const char* step : {"S1", "S2", "S3"}) EXPECT_EQ(stepEditions(step, edition), one) << step << dump();
    EXPECT_EQ(scratch.number("SELECT COUNT(*) FROM " + scratch.target("S3_T")), 3);
    EXPECT_TRUE(started("Q")) << dump();
    EXPECT_EQ(processEditions("R"), 0) << "the failure side stays";
    EXPECT_EQ(notified(2), "N1 N3");
    // The process table holds no entry of P1: a second run is not refused
    // and runs its steps again (its success replaces the earlier edition).
    ASSERT_EQ(ask(POPULATE_PROCESS, 0, nullptr, "P1"), 0) << dump();
    const long long second = newestProcessEdition("P1");
    EXPECT_GT(second, edition);
    EXPECT_EQ(statusOf(static_cast<int>(second)), E::kSuccessful);
    EXPECT_EQ(fresh("SELECT COUNT(*) FROM " + editions() + " WHERE editionprocess = " + std::to_string(second)), 3);
}

TEST_F(PopulateProcJobThroughTreeRuns, AStepThatTheAgentFailsFailsTheProcessAndStartsTheFailureSide) {
    // S1's insert fails on the agent: its target table is gone.
    ASSERT_EQ(scratch.run({"DROP TABLE " + scratch.target("S1_T")}), "");
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_EQ(ask(POPULATE_PROCESS, 0, nullptr, "P1"), 7070) << dump();
    const long long edition = newestProcessEdition("P1");
    EXPECT_EQ(statusOf(static_cast<int>(edition)), E::kFailed);
    EXPECT_EQ(stepEditions("S1", edition), "1 " + std::to_string(E::kFailed) + " 1") << dump();
    const std::string one = "1 " + std::to_string(E::kSuccessful) + " 1";
    EXPECT_EQ(stepEditions("S2", edition), one) << dump();
    EXPECT_EQ(stepEditions("S3", edition), one) << dump();
    EXPECT_TRUE(started("R")) << dump();
    EXPECT_EQ(processEditions("Q"), 0) << "the success side stays";
    EXPECT_EQ(notified(2), "N2 N3");
}

TEST_F(PopulateProcJobThroughTreeRuns, TwoRequestsSentTogetherRunOneProcess) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_EQ(db.connection().commit(), 0);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(hub->client().send(POPULATE_PROCESS, true, [](ZQKernelMessage& m) { m.SetBVName("P1"); }), 0);
    std::vector<int> codes;
    for (int i = 0; i < 2; ++i) {
        const auto reply = hub->client().answer(60000);
        ASSERT_TRUE(reply) << "answer " << i << dump();
        codes.push_back(KernelClient::codeOf(*reply));
    }
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int>{0, 7903})) << dump();
    EXPECT_EQ(processEditions("P1", "status = 4"), 1);
    EXPECT_EQ(processEditions("P1", "status = 5"), 1) << "the refused run's own edition";
    for (const char* step : {"S1", "S2", "S3"})
        EXPECT_EQ(fresh("SELECT COUNT(*) FROM " + editions() + " WHERE businessview = '" + step + "'"), 1) << step;
}

}  // namespace

namespace {

// A tree of three steps in P1: S3 (its only root step) reads S2's table, S2
// reads S1's, both transient, so S3's tree holds S2 and S1 as children.
// S1's select fails on the agent: it reads a table that is not there. S2 and
// S3 are never requested; S3's edition (the process step) ends failed.
class TreeChildFailure : public jobtest::EndToEndDatabase {
protected:
    void SetUp() override {
        EndToEndDatabase::SetUp();
        if (HasFatalFailure()) return;
        const std::string seedsTable = scratch.source("SEEDS");
        ASSERT_EQ(scratch.run({"CREATE TABLE " + seedsTable + " (ID INTEGER, NAME VARCHAR(40))",
                               "INSERT INTO " + seedsTable + " VALUES (1, 'one'), (2, 'two'), (3, 'three')"}),
                  "");
        seeds = table(*sourceIR, seedsTable, {{.name = "ID"}, {.name = "NAME", .type = "VARCHAR", .precision = 40}});
        ASSERT_EQ(db.connection().commit(), 0);
        members.push_back(chained("S1", seedsTable, idOf(*seeds), false));
        members.push_back(chained("S2", scratch.target("S1_T"), outputs["S1"], false));
        members.push_back(chained("S3", scratch.target("S2_T"), outputs["S2"], true));
        Process p;
        ASSERT_EQ(p.retrieve(u"P1"), 0);
        ASSERT_EQ(p.setScheduleActivated(1), 0);
        ASSERT_EQ(p.update(), 0);
        exec("UPDATE " + ServerDatabase::table("businessview") +
             " SET status = 'Production' WHERE name IN ('S1', 'S2', 'S3')");
        auto s1 = reload("S1");
        s1->setSelectStmt(ZQSTRING("SELECT ID, NAME FROM " + scratch.source("NOT_THERE")));
        ASSERT_EQ(s1->update(), 0);
        ASSERT_EQ(db.connection().commit(), 0);
    }
    std::string editions() const { return ServerDatabase::table("edition"); }
    long long newestProcessEdition() {
        return fresh("SELECT MAX(editionnumber) FROM " + editions() + " WHERE bvtype = 6 AND processName = 'P1'");
    }
    long long editionsOf(const char* step, const std::string& also = "1 = 1") {
        return fresh("SELECT COUNT(*) FROM " + editions() + " WHERE businessview = '" + step + "' AND " + also);
    }

    std::unique_ptr<DataResource> seeds;
    std::vector<std::unique_ptr<BusinessView>> members;
};

TEST_F(TreeChildFailure, AFailedFirstStepEndsTheProcessRunAndTheNextRunStarts) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(ask(POPULATE_PROCESS, 0, nullptr, "P1"), 7070) << "run " << run << dump();
        const std::string edition = std::to_string(newestProcessEdition());
        EXPECT_EQ(statusOf(std::stoi(edition)), E::kFailed) << "run " << run << dump();
        // S3's tree released S1's failed edition: it was purged, rows and row.
        EXPECT_EQ(editionsOf("S1"), 0) << "run " << run << dump();
        EXPECT_EQ(editionsOf("S3", "status = 5 AND editionprocess = " + edition), 1) << "run " << run << dump();
        EXPECT_EQ(editionsOf("S2"), 0) << "S2 was never requested" << dump();
        EXPECT_EQ(editionsOf("S1", "status = 2") + editionsOf("S2", "status = 2") + editionsOf("S3", "status = 2"), 0)
            << dump();
    }
    EXPECT_EQ(scratch.number("SELECT COUNT(*) FROM " + scratch.target("S3_T")), 0);
}

}  // namespace
