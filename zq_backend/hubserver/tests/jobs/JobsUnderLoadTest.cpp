// The server under load, end to end: hubserver and hublogger as real
// processes, ten steps each on an agent site of its own (so ten of our test
// agents), all populated at once through POPULATE_BV while row-count
// queries, a cancel and registrations of work-in-progress clients race them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "boundedwait.h"
#include "commandcodes.h"
#include "editionjobtesting.h"
#include "queries.h"
#include "wipqueue.h"

namespace {

using E = ZQBusinessEdition;

constexpr int kSteps = 10;

class JobsUnderLoad : public jobtest::EndToEndDatabase {
protected:
    void SetUp() override {
        EndToEndDatabase::SetUp();
        if (HasFatalFailure()) return;
        // Each step has queues in the range at once (its tree job's, its
        // edition job's, its agent's, a row count's), and every send binds a
        // port of the range while its connection lasts.
        queuePorts = 10 * kSteps;
        const std::string from = scratch.source("ITEMS");
        const auto read = zqtest::queryRows(
            db.connection(), ZQSTRING("SELECT target_rztid FROM " + ServerDatabase::table("relationship") +
                                      " WHERE relation_name = 'BV_TO_Input_DR' AND source_rztid = '" + idOf(*load) + "'"));
        ASSERT_EQ(read.size(), 1u) << "LOAD's source table";
        const std::string sourceId = read[0][0];
        for (int i = 0; i < kSteps; ++i) ASSERT_NO_FATAL_FAILURE(addStep("L" + std::to_string(i), from, sourceId));
        exec("UPDATE " + ServerDatabase::table("businessview") + " SET status = 'Production' WHERE name LIKE 'L_'");
        ASSERT_EQ(db.connection().commit(), 0);
    }

    // A step that moves the source's rows into <name>_T (ID, NAME, EDNO),
    // keeping two editions, on a site of its own.
    void addStep(const std::string& name, const std::string& from, const std::string& sourceId) {
        const std::string to = scratch.target(name + "_T");
        ASSERT_EQ(scratch.run({"CREATE TABLE " + to + " (ID INTEGER, NAME VARCHAR(40), EDNO INTEGER)"}), "");
        auto output = table(*targetIR, to,
                            {{.name = "ID"}, {.name = "NAME", .type = "VARCHAR", .precision = 40},
                             {.name = "EDNO", .isEditionCol = 1}});
        output->makePersistent();
        ASSERT_EQ(output->setMaxEditions(2), 0);
        ASSERT_EQ(output->update(0), 0);
        auto made = step(name.c_str());
        relate("BV_TO_Input_DR", idOf(*made), sourceId);
        writes(*made, *output);
        map(*made, Map::AttributeMap, 1, "", ids[from + ".ID"], ids[to + ".ID"]);
        map(*made, Map::AttributeMap, 2, "", ids[from + ".NAME"], ids[to + ".NAME"]);
        sites.push_back(AgentPoolDatabase::site(("site " + name).c_str(), ""));
        auto stored = reload(name.c_str());
        ASSERT_EQ(stored->setAgentSite(sites.back().get()), 0);
        ASSERT_EQ(stored->setCommitRowCount(100), 0);
        stored->makeAtomic();
        stored->setFromPartOfSelect(ZQSTRING(" FROM " + from));
        ZQRC rc;
        const ZQSTRING select = stored->genAutoSelectStmt(rc);
        ASSERT_EQ(rc, 0) << rc.GetComment().toAscii();
        stored->setSelectStmt(select);
        ASSERT_EQ(stored->update(), 0);
        ASSERT_EQ(db.connection().commit(), 0);
        tables.push_back(std::move(output));
    }
    // The step's newest edition; 0 before it has one.
    int editionOf(int i) {
        return static_cast<int>(fresh("SELECT COALESCE(MAX(editionnumber), 0) FROM " + ServerDatabase::table("edition") +
                                      " WHERE businessview = 'L" + std::to_string(i) + "'"));
    }
    long long rowsIn(int i, int edition) {
        return scratch.number("SELECT COUNT(*) FROM " + scratch.target("L" + std::to_string(i) + "_T") +
                              " WHERE EDNO = " + std::to_string(edition));
    }
    // Sends the command for step Li's edition, asking for an answer.
    void sendFor(int command, int i, int edition) {
        EXPECT_EQ(send(command, edition, ("L" + std::to_string(i)).c_str()), 0);
    }

    std::vector<std::unique_ptr<AgentSite>> sites;
    std::vector<std::unique_ptr<DataResource>> tables;
};

TEST_F(JobsUnderLoad, TenStepsPopulateAtOnceWhileCountsACancelAndRegistrationsRaceThem) {
    // About three seconds a fetch; a cancel is answered.
    server->script("15 rowdelay 3\n15 cancelok\n");
    ASSERT_NO_FATAL_FAILURE(startServer());
    std::vector<std::unique_ptr<WipQueue>> clients;
    int asked = 0;
    for (int i = 0; i < kSteps; ++i) {
        sendFor(POPULATE_BV, i, 0);
        ++asked;
        if (i % 3 == 0) {
            clients.push_back(std::make_unique<WipQueue>());
            const unsigned port = clients.back()->port();
            ASSERT_EQ(hub->client().send(REGISTER_CLIENT, false, [&](ZQKernelMessage& m) { m.SetOriginQueuePort(port); }),
                      0);
        }
    }
    std::vector<int> editions(kSteps, 0);
    ASSERT_TRUE(zqtest::waitUntil(
        [&] {
            for (int i = 0; i < kSteps; ++i)
                if (editions[i] == 0) editions[i] = editionOf(i);
            return std::count(editions.begin(), editions.end(), 0) == 0;
        },
        "an edition of every step"))
        << dump();
    for (int i = 0; i < kSteps; ++i) {
        sendFor(QUERY_ROW_COUNT, i, editions[i]);
        ++asked;
    }
    constexpr int kCancelled = 3;
    constexpr int kAgentCancelled = 15007;  // our test agent's answer to a command it stopped
    sendFor(CANCEL_BE, kCancelled, editions[kCancelled]);
    ++asked;

    // Every request answered once: the answers name their command and step.
    std::map<std::string, std::vector<int>> answers;
    for (int n = 0; n < asked; ++n) {
        const auto answer = hub->client().answer(120000);
        ASSERT_TRUE(answer.has_value()) << "answer " << n << " of " << asked << dump();
        answers[std::to_string(answer->GetCommand()) + " " + answer->GetBVName().toAscii()].push_back(
            KernelClient::codeOf(*answer));
    }
    EXPECT_FALSE(hub->client().answer(1000).has_value()) << "an answer too many";
    const auto codes = [&](int command, int i) { return answers[std::to_string(command) + " L" + std::to_string(i)]; };
    for (int i = 0; i < kSteps; ++i) {
        const std::vector<int> populated = codes(POPULATE_BV, i), counted = codes(QUERY_ROW_COUNT, i);
        ASSERT_EQ(populated.size(), 1u) << "L" << i;
        ASSERT_EQ(counted.size(), 1u) << "L" << i;
        // The cancelled population ends cancelled unless it was done first.
        // A cancel that meets a command the agent stops (a connect, say)
        // gets the agent's own cancel code as that command's failure; only
        // a command that still reports success becomes 7500.
        if (i != kCancelled || (populated[0] != 7500 && populated[0] != kAgentCancelled)) {
            EXPECT_EQ(populated[0], 0) << "L" << i << dump();
        }
        // A count that came before the agent's start or after the run finds no agent.
        EXPECT_TRUE(counted[0] == 0 || counted[0] == 7315) << "L" << i << ": " << counted[0];
    }
    const std::vector<int> cancelled = codes(CANCEL_BE, kCancelled);
    ASSERT_EQ(cancelled.size(), 1u);
    EXPECT_TRUE(cancelled[0] == 0 || cancelled[0] == 7501) << cancelled[0];

    for (int i = 0; i < kSteps; ++i) {
        const long long status = statusOf(editions[i]);
        if (i == kCancelled && status != E::kSuccessful) {
            const bool failedByTheAgentsCancel =
                codes(POPULATE_BV, i)[0] == kAgentCancelled && status == E::kFailed;
            EXPECT_TRUE(status == E::kCancelRequested || status == E::kCancelled || failedByTheAgentsCancel) << status;
            continue;
        }
        EXPECT_EQ(status, E::kSuccessful) << "L" << i;
        EXPECT_EQ(rowsIn(i, editions[i]), 1000) << "L" << i;
    }
    // No job of any edition is left in the job table.
    for (int i = 0; i < kSteps; ++i) {
        sendFor(CANCEL_BE, i, editions[i]);
        const auto answer = hub->client().answer(60000);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(KernelClient::codeOf(*answer), 7501) << "L" << i << " has a job still";
    }
    for (const auto& client : clients) EXPECT_FALSE(client->drain().empty()) << "a client heard the runs";
    // Every error record names its message.
    for (const auto& row : hub->logger.rows("MsgType, ErrorRC1, MsgBVName"))
        EXPECT_FALSE(row[0] == "RuntimeError" && row[1] == "0") << "an error record without a code, " << row[2];

    stopServer();
    EXPECT_TRUE(zqtest::waitUntil([&] { return agentPids().empty(); }, "the agents' end"));
}

}  // namespace
