// The run of the tree jobs as the kernel starts them: the tree built from
// the step's child steps, the requests of its nodes answered by a recording
// kernel at the kernel's address, the retries of a failed tree after the
// retry delay (on a manual runtime clock that the test steps), the cancel of
// a job waiting to retry, the reply pump's handling of stray messages, and
// the conflict wait of a job started on 7313.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "RecordingKernel.h"
#include "RuntimeClock.h"
#include "ZQJobTable.h"
#include "ZQPopulateTreeJob.h"
#include "ZQabsTreeJob.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "editionjobtesting.h"
#include "loggermessage.h"
#include "servercodes.h"
#include "testjobs.h"

namespace {

using E = ZQBusinessEdition;
using namespace std::chrono_literals;

class TreeRunDatabase : public jobtest::EditionJobDatabase {
protected:
    void SetUp() override {
        EditionJobDatabase::SetUp();
        if (HasFatalFailure()) return;
        shapeStep(2, 2);
        recording = std::make_unique<RecordingKernel>(logger->folder(), logger->port());
        RuntimeClock::setManual(RuntimeClock::now());
    }
    void TearDown() override {
        // A job left sleeping wakes, whatever the test did.
        RuntimeClock::step(24h * 365);
        EditionJobDatabase::TearDown();
        recording.reset();
        RuntimeClock::resetForTests();
    }

    // A step of the name whose (transient) table `reader` reads; on LOAD's
    // agent site unless told otherwise.
    std::unique_ptr<BusinessView> childOf(const char* name, const BusinessView& reader, bool withSite = true) {
        auto child = step(name);
        auto output = table(*targetIR, scratch.target(std::string("T_") + name), {{.name = "ID"}});
        output->makeTransient();
        EXPECT_EQ(output->update(0), 0);
        writes(*child, *output);
        reads(reader, *output);
        if (withSite) {
            EXPECT_EQ(child->setAgentSite(loadSite.get()), 0);
            EXPECT_EQ(child->update(), 0);
        }
        EXPECT_EQ(db.connection().commit(), 0);
        tables.push_back(std::move(output));
        return child;
    }
    // LOAD reads D's table through B and C: the diamond below LOAD.
    void diamond() {
        auto b = childOf("B", *load);
        auto c = childOf("C", *load);
        auto d = childOf("D", *b);
        reads(*c, *tables.back());
        ASSERT_EQ(db.connection().commit(), 0);
    }
    // A scheduled edition of LOAD with the retry limit and delay (minutes).
    int edition(int retries = 0, int delay = 1) {
        const int number = newEdition(E::kScheduled);
        exec("UPDATE " + ServerDatabase::table("edition") + " SET numberofretries = " + std::to_string(retries) +
             ", retrydelay = " + std::to_string(delay) + " WHERE editionNumber = " + std::to_string(number));
        EXPECT_EQ(db.connection().commit(), 0);
        return number;
    }
    long long column(const char* name, int number) {
        return db.number(std::string("SELECT ") + name + " FROM " + ServerDatabase::table("edition") +
                         " WHERE editionNumber = " + std::to_string(number));
    }
    // The requests of the command as "step" names, in order.
    std::vector<std::string> requested(int command) const {
        std::vector<std::string> names;
        for (const auto& r : recording->requests())
            if (r.command == command) names.push_back(r.name);
        return names;
    }
    ::testing::AssertionResult statusBecomes(int number, int status) {
        return zqtest::waitUntil([&] { return statusOf(number) == status; },
                                 "edition " + std::to_string(number) + " in status " + std::to_string(status));
    }
    // Runs the action on the running tree job of LOAD's edition, as the
    // kernel's cancel does; false when there is none in the job table.
    bool onJob(int number, const std::function<void(ZQabsJob&)>& action) {
        return ZQJobTable::Instance()->FindJob(jobkind::kPopulateTree, u"LOAD", number, action);
    }
    std::vector<int> reportedSince() {
        collect();
        std::vector<int> codes = errorCodes();
        logged.clear();
        return codes;
    }
    // The next answer, the runtime clock stepped past a retry delay meanwhile
    // (the job may not have begun its wait yet).
    std::optional<ZQKernelMessage> answerAfterDelays() {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            RuntimeClock::step(61s);
            if (auto reply = answer(50)) return reply;
        }
        return std::nullopt;
    }
    std::size_t treeRetries() {
        collect();
        return ofKind(kLogTreeRetry).size();
    }

    std::unique_ptr<RecordingKernel> recording;
    std::vector<std::unique_ptr<DataResource>> tables;
};

class TreeJobRun : public TreeRunDatabase {};
class TreeExplosion : public TreeRunDatabase {};

bool contains(const std::vector<int>& codes, int code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// --- the run ------------------------------------------------------------------------------------

TEST_F(TreeJobRun, TheDiamondRunsChildrenFirstAndTheRootsEditionCompletes) {
    diamond();
    const int number = edition();
    ASSERT_EQ(run(POPULATE_BV, number), 0);
    EXPECT_EQ(statusOf(number), E::kSuccessful);
    const std::vector<std::string> runs = requested(POPULATE_BE);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs.front(), "D");
    EXPECT_EQ(runs.back(), "LOAD");
    std::vector<std::string> purged = requested(PURGE_BE);
    std::sort(purged.begin(), purged.end());
    EXPECT_EQ(purged, (std::vector<std::string>{"B", "C", "D"})) << "each consumed child edition purged once";
    EXPECT_EQ(std::count(runs.begin(), runs.end(), "D"), 1) << "the shared step is one node";
}

// The job base puts the drawn number into the reply of a request that
// carried 0.
TEST_F(TreeJobRun, TheReplyOfARequestForEditionZeroCarriesTheNewNumber) {
    ASSERT_EQ(start(request(POPULATE_BV, 0)), 0);
    const auto reply = answer();
    ASSERT_TRUE(reply) << "no reply came";
    ASSERT_TRUE(jobsEnded());
    EXPECT_EQ(KernelClient::codeOf(*reply), 0);
    const long long newest = db.number("SELECT MAX(editionNumber) FROM " + ServerDatabase::table("edition"));
    EXPECT_EQ(static_cast<long long>(reply->GetBENumber()), newest);
    EXPECT_EQ(statusOf(static_cast<int>(newest)), E::kSuccessful);
}

// A transient failure of a child: the requester is answered at once, the
// tree waits the delay and is built and run again.
TEST_F(TreeJobRun, ATransientFailureRunsTheTreeAgainAfterTheDelay) {
    diamond();
    recording->answer("D", {{.code = 7180}});
    const int number = edition(2, 1);
    ASSERT_EQ(start(request(POPULATE_BV, number)), 0);
    const auto early = answer();
    ASSERT_TRUE(early) << "the requester was not answered when the wait began";
    EXPECT_EQ(KernelClient::codeOf(*early), 0);
    ASSERT_TRUE(statusBecomes(number, E::kRetryPending));
    EXPECT_EQ(column("retries", number), 1);
    EXPECT_EQ(requested(POPULATE_BE), std::vector<std::string>{"D"}) << "nothing above D ran";
    const auto last = answerAfterDelays();
    ASSERT_TRUE(last);
    EXPECT_EQ(KernelClient::codeOf(*last), 0);
    ASSERT_TRUE(jobsEnded());
    EXPECT_EQ(statusOf(number), E::kSuccessful);
    EXPECT_EQ(column("retries", number), 1);
    EXPECT_EQ(treeRetries(), 1u);
    const std::vector<std::string> runs = requested(POPULATE_BE);
    EXPECT_EQ(std::count(runs.begin(), runs.end(), "D"), 2) << "the tree was built again";
    EXPECT_EQ(runs.back(), "LOAD");
}

TEST_F(TreeJobRun, TheRetryLimitBoundsTheAttempts) {
    struct Case {
        int limit;
        int failures;
        int result;
        std::size_t waits;
    };
    for (const Case c : {Case{0, 1, 7180, 0}, Case{2, 3, 7180, 2}, Case{2, 2, 0, 2}}) {
        SCOPED_TRACE("limit " + std::to_string(c.limit) + ", failures " + std::to_string(c.failures));
        recording->answer("LOAD", std::vector<RecordingKernel::Answer>(c.failures, {.code = 7180}));
        const int number = edition(c.limit, 1);
        ASSERT_EQ(start(request(POPULATE_BV, number)), 0);
        // An early answer at each wait, then the job's own.
        std::optional<ZQKernelMessage> last;
        for (std::size_t i = 0; i <= c.waits; ++i) {
            last = answerAfterDelays();
            ASSERT_TRUE(last) << "answer " << i;
        }
        EXPECT_EQ(KernelClient::codeOf(*last), c.result);
        ASSERT_TRUE(jobsEnded());
        EXPECT_EQ(column("retries", number), static_cast<long long>(c.waits));
        EXPECT_EQ(statusOf(number), c.result == 0 ? E::kSuccessful : E::kFailed);
        EXPECT_EQ(treeRetries(), c.waits);
        logged.clear();
    }
}

TEST_F(TreeJobRun, ACancelWhileWaitingToRetryEndsTheJobWith7500AndStatus6) {
    recording->answer("LOAD", {{.code = 7180}});
    const int number = edition(2, 1);
    ASSERT_EQ(start(request(POPULATE_BV, number)), 0);
    ASSERT_TRUE(answer()) << "no early answer";
    ASSERT_TRUE(statusBecomes(number, E::kRetryPending));
    ZQRC cancelled(-1);
    ASSERT_TRUE(onJob(number, [&](ZQabsJob& job) { cancelled = job.Cancel(); })) << "the waiting job is registered";
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(statusOf(number), E::kCancelled);
    EXPECT_FALSE(onJob(number, [](ZQabsJob&) {})) << "the job left the job table at once";
    const auto last = answerAfterDelays();
    ASSERT_TRUE(last);
    EXPECT_EQ(KernelClient::codeOf(*last), 7500);
    ASSERT_TRUE(jobsEnded());
    EXPECT_EQ(statusOf(number), E::kCancelled) << "no status 5 after the cancel";
    EXPECT_EQ(requested(POPULATE_BE).size(), 1u) << "the tree did not run again";
}

TEST_F(TreeJobRun, ACancelWhileTheTreeRunsIs7300AndTheTreeGoesOn) {
    recording->answer("LOAD", {{.none = true}});
    const int number = edition(2, 1);
    ASSERT_EQ(start(request(POPULATE_BV, number)), 0);
    ASSERT_TRUE(recording->waitForCount(1, 10000));
    (void)reportedSince();
    ZQRC cancelled;
    ASSERT_TRUE(onJob(number, [&](ZQabsJob& job) { cancelled = job.Cancel(); }));
    EXPECT_EQ(cancelled, 7300);
    EXPECT_TRUE(contains(reportedSince(), 7300));
    ASSERT_TRUE(recording->answerHeld("LOAD", {}));
    const auto last = answer();
    ASSERT_TRUE(last);
    EXPECT_EQ(KernelClient::codeOf(*last), 0);
    ASSERT_TRUE(jobsEnded());
    EXPECT_EQ(statusOf(number), E::kSuccessful);
}

// A message on the job's queue that is no reply to an edition request is
// reported, and the wait goes on.
TEST_F(TreeJobRun, AStrayMessageIs7186AndTheWaitGoesOn) {
    recording->answer("LOAD", {{.none = true}});
    const int number = edition();
    ASSERT_EQ(start(request(POPULATE_BV, number)), 0);
    ASSERT_TRUE(recording->waitForCount(1, 10000));
    const unsigned jobQueue = recording->requests().front().originPort;
    ASSERT_NE(jobQueue, 0u);
    (void)reportedSince();
    struct Stray {
        int command;
        int isRequest;
    };
    for (const Stray s : {Stray{CANCEL_BE, 0}, Stray{POPULATE_BE, 1}}) {
        ZQKernelMessage m;
        // A reply goes to the origin, a request to the destination: both are the job's queue.
        ASSERT_EQ(m.SetRouting(ZQCharUnicode, 0, jobQueue, "127.0.0.1", jobQueue, 0), 0);
        m.SetCommand(s.command);
        m.SetIsRequest(s.isRequest);
        m.SetOrigInetAddr(u"127.0.0.1");
        m.SetBVName("LOAD");
        ASSERT_EQ(m.Send(), 0);
    }
    ASSERT_TRUE(zqtest::waitUntil(
        [&] {
            collect();
            const std::vector<int> codes = errorCodes();
            return std::count(codes.begin(), codes.end(), 7186) == 2;
        },
        "two reports of 7186"));
    ASSERT_TRUE(recording->answerHeld("LOAD", {}));
    const auto last = answer();
    ASSERT_TRUE(last);
    EXPECT_EQ(KernelClient::codeOf(*last), 0);
    EXPECT_EQ(statusOf(number), E::kSuccessful);
}

// A tree job whose queue can no longer receive ends its wait with the failure.
class PumpOnly : public ZQPopulateTreeJob {
public:
    PumpOnly() : ZQPopulateTreeJob(ZQAddress(0, "localhost", ""), u"LOAD", 1, 0, ZQSTRING(), 0, 0, nullptr) {}
    using ZQabsTreeJob::WaitForCompletion;
};

TEST_F(TreeJobRun, AQueueThatCannotReceiveEndsTheWait) {
    PumpOnly job;  // its queue was never opened
    const ZQRC rc = job.WaitForCompletion();
    EXPECT_EQ(rc, 7182);
    EXPECT_EQ(rc.GetSecondaryCode(), 9112);
}

// --- the conflict wait --------------------------------------------------------------------------

// A running populate tree job of LOAD populating another edition.
class Populating : public servertest::TestJob {
public:
    explicit Populating(int editionNo) : TestJob("LOAD", editionNo, jobkind::kPopulateTree) {
        edition.setStatus(E::kPopulating);
    }
};

TEST_F(TreeJobRun, AConflictWithoutRetriesFailsTheEditionAt7313) {
    Populating other(99999);
    ASSERT_EQ(ZQJobTable::Instance()->AddJob(&other), 0);
    const int number = edition(0, 1);
    ASSERT_EQ(start(request(POPULATE_BV, number)), 0) << "started to wait out the conflict";
    const auto last = answer();
    (void)ZQJobTable::Instance()->RemoveJob(&other);
    ASSERT_TRUE(last);
    EXPECT_EQ(KernelClient::codeOf(*last), 7313);
    ASSERT_TRUE(jobsEnded());
    EXPECT_EQ(statusOf(number), E::kFailed);
    EXPECT_TRUE(recording->requests().empty());
}

TEST_F(TreeJobRun, AConflictThatClearsAfterOneWaitRunsTheTree) {
    Populating other(99999);
    ASSERT_EQ(ZQJobTable::Instance()->AddJob(&other), 0);
    const int number = edition(2, 1);
    ASSERT_EQ(start(request(POPULATE_BV, number)), 0);
    ASSERT_TRUE(statusBecomes(number, E::kRetryPending));
    EXPECT_TRUE(onJob(number, [](ZQabsJob&) {})) << "registered for the wait, so that a cancel finds it";
    const auto early = answer();
    ASSERT_TRUE(early);
    EXPECT_EQ(KernelClient::codeOf(*early), 0);
    (void)ZQJobTable::Instance()->RemoveJob(&other);
    const auto last = answerAfterDelays();
    ASSERT_TRUE(last);
    EXPECT_EQ(KernelClient::codeOf(*last), 0);
    ASSERT_TRUE(jobsEnded());
    EXPECT_EQ(statusOf(number), E::kSuccessful);
    EXPECT_EQ(column("retries", number), 1);
    EXPECT_EQ(treeRetries(), 1u);
    EXPECT_EQ(requested(POPULATE_BE), std::vector<std::string>{"LOAD"});
}

// --- the explosion ------------------------------------------------------------------------------

TEST_F(TreeExplosion, AChildWithoutAnAgentSiteFailsTheRunWith7012AndSendsNothing) {
    auto b = childOf("B", *load, false);
    const int number = edition();
    EXPECT_EQ(run(POPULATE_BV, number), 7012);
    EXPECT_TRUE(recording->requests().empty());
    EXPECT_EQ(statusOf(number), E::kFailed);
}

TEST_F(TreeExplosion, ACycleOfTwoStepsIsRefusedWith7012) {
    auto b = childOf("B", *load);
    auto c = childOf("C", *b);
    reads(*c, *tables.front());  // C reads B's table: B and C depend on each other
    ASSERT_EQ(db.connection().commit(), 0);
    const int number = edition();
    EXPECT_EQ(run(POPULATE_BV, number), 7012);
    EXPECT_TRUE(recording->requests().empty());
}

}  // namespace
