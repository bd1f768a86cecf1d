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

#include "ControlWork.h"
#include "RecordingKernel.h"
#include "RuntimeClock.h"
#include "TrigFunc.h"
#include "ZQJobTable.h"
#include "ZQKernel.h"
#include "ZQProcessManager.h"
#include "ZQabsFactory.h"
#include "ZQabsThread.h"
#include "ZQPopulateTreeJob.h"
#include "ZQabsTreeJob.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "editionjobtesting.h"
#include "editiontesting.h"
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
        ControlWork lock(ControlWork::LockOnly);
        EXPECT_EQ(lock.start(), 0);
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
    // Polled while a job's thread uses the control connection: under the
    // metadata lock, as every server operation on it.
    ::testing::AssertionResult statusBecomes(int number, int status) {
        return zqtest::waitUntil(
            [&] {
                ControlWork lock(ControlWork::LockOnly);
                return lock.start() == 0 && statusOf(number) == status;
            },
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

    void setStatus(const char* stepName, const char* status) {
        exec("UPDATE " + ServerDatabase::table("businessview") + " SET status = '" + status + "' WHERE name = '" +
             stepName + "'");
        ASSERT_EQ(db.connection().commit(), 0);
    }
    // The populate requests that a cascade sent (no reply wanted): "step parentId".
    std::vector<std::string> cascaded(int command = POPULATE_BV) const {
        std::vector<std::string> started;
        for (const auto& r : recording->requests())
            if (r.command == command) started.push_back(r.name + " " + r.parentId);
        return started;
    }

    std::unique_ptr<RecordingKernel> recording;
    std::vector<std::unique_ptr<DataResource>> tables;
};

class TreeJobRun : public TreeRunDatabase {};
class TreeExplosion : public TreeRunDatabase {};
class ConditionalCascade : public TreeRunDatabase {};
class ReplaceTreeJobWait : public TreeRunDatabase {};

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

// A transient failure of a child: the tree waits the delay and is built and
// run again; the requester is answered once, at the end.
TEST_F(TreeJobRun, ATransientFailureRunsTheTreeAgainAfterTheDelay) {
    diamond();
    recording->answer("D", {{.code = 7180}});
    const int number = edition(2, 1);
    ASSERT_EQ(start(request(POPULATE_BV, number)), 0);
    ASSERT_TRUE(statusBecomes(number, E::kRetryPending));
    EXPECT_FALSE(answer(200)) << "an answer while the run waits to retry";
    EXPECT_EQ(column("retries", number), 1);
    EXPECT_EQ(requested(POPULATE_BE), std::vector<std::string>{"D"}) << "nothing above D ran";
    const auto last = answerAfterDelays();
    ASSERT_TRUE(last);
    EXPECT_EQ(KernelClient::codeOf(*last), 0);
    ASSERT_TRUE(jobsEnded());
    EXPECT_FALSE(answer(200)) << "a second answer";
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
        // One answer, the job's own, whatever the waits.
        const std::optional<ZQKernelMessage> last = answerAfterDelays();
        ASSERT_TRUE(last);
        EXPECT_EQ(KernelClient::codeOf(*last), c.result);
        ASSERT_TRUE(jobsEnded());
        EXPECT_FALSE(answer(200)) << "a second answer";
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
    EXPECT_FALSE(answer(200)) << "an answer while the conflict is waited out";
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

// --- what may be retried ------------------------------------------------------------------------

class EditionHolder : public ZQPopulateTreeJob {
public:
    EditionHolder(int limit, int retries)
        : ZQPopulateTreeJob(ZQAddress(0, "localhost", ""), u"LOAD", 1, 0, ZQSTRING(), 0, 0, nullptr) {
        edition.setNumberOfRetries(limit);
        edition.setRetries(static_cast<std::int16_t>(retries));
    }
    using ZQabsTreeJob::Retry;
    ZQRC load(int number) { return edition.Retrieve(number); }
};

TEST(TreeJobRunRetryable, TransientCodesWithRetriesLeft) {
    struct Case {
        int code;
        bool retryable;
    };
    const Case kCodes[] = {{7169, true},  {7174, true},  {7180, true},  {7190, true},  {7229, true},
                           {7313, true},  {7902, true},  {7907, true},  {7901, false}, {7908, false},
                           {7500, false}, {7012, false}, {0, false}};
    const EditionHolder open(2, 1), usedUp(2, 2), none(0, 0), negative(-1, 0);
    for (const Case c : kCodes) {
        const ZQRC code(c.code);
        EXPECT_EQ(open.isRetryable(code), c.retryable) << c.code;
        EXPECT_FALSE(usedUp.isRetryable(code)) << c.code << ": no retries left";
        EXPECT_FALSE(none.isRetryable(code)) << c.code << ": a limit of 0";
        EXPECT_FALSE(negative.isRetryable(code)) << c.code << ": a limit below 0";
    }
    // The count is 16-bit unsigned: a stored -1 counts as 65535.
    EXPECT_FALSE(EditionHolder(65535, -1).isRetryable(ZQRC(7180)));
    EXPECT_TRUE(EditionHolder(65536, -1).isRetryable(ZQRC(7180)));
}

// A delay of more than 71582 minutes does not overflow into a short sleep.
TEST_F(TreeJobRun, ALongDelayIsSleptInFull) {
    recording->answer("LOAD", {{.code = 7180}});
    const int number = edition(1, 71583);
    ASSERT_EQ(start(request(POPULATE_BV, number)), 0);
    ASSERT_TRUE(statusBecomes(number, E::kRetryPending));
    RuntimeClock::step(std::chrono::minutes(71582));
    EXPECT_FALSE(answer(300)) << "the job woke before its delay";
    EXPECT_EQ(statusOf(number), E::kRetryPending);
    RuntimeClock::step(std::chrono::minutes(2));
    const auto last = answer(20000);
    ASSERT_TRUE(last) << statusOf(number) << " " << recording->requests().size();
    EXPECT_EQ(KernelClient::codeOf(*last), 0);
}

// A shutdown during the wait (the thread asked to stop) ends it with 7500
// and leaves the edition waiting to retry; the restart runs it once.
TEST_F(TreeJobRun, AShutdownDuringTheWaitLeavesTheEditionForTheRestart) {
    const int number = edition(2, 1);
    EditionHolder job(0, 0);
    ASSERT_EQ(job.load(number), 0);
    struct Run {
        EditionHolder* job;
        ZQRC result;
    } run{&job, ZQRC(-1)};
    std::unique_ptr<ZQabsThread> thread(ZQabsFactory::Instance()->CreateThread(
        [](void* argument) -> std::uint32_t {
            auto* r = static_cast<Run*>(argument);
            r->result = r->job->Retry();
            return 0;
        },
        &run));
    ASSERT_EQ(thread->StartThread(), 0);
    // The record goes once the wait has begun; the control database is
    // left to the job's thread meanwhile.
    ASSERT_TRUE(zqtest::waitUntil([&] { return treeRetries() == 1; }, "the tree-retry record"));
    ASSERT_EQ(thread->TerminateThread(), 0) << "the sleep ends at the stop";
    EXPECT_EQ(run.result, 7500);
    EXPECT_EQ(statusOf(number), E::kRetryPending);
    ASSERT_EQ(ZQKernel::Instance()->RestartJobs(), 0);
    ASSERT_TRUE(statusBecomes(number, E::kSuccessful));
    ASSERT_TRUE(jobsEnded());
    EXPECT_EQ(requested(POPULATE_BE), std::vector<std::string>{"LOAD"}) << "run again once";
}

// --- the explosion, further -----------------------------------------------------------------------

// A persistent child is only checked: no edition, no request, its own
// children not listed.
TEST_F(TreeExplosion, APersistentChildIsALeafThatIsNotRun) {
    auto b = childOf("B", *load);
    auto below = childOf("BELOW", *b);
    DataResource& bTable = *tables.front();
    bTable.makePersistent();
    ASSERT_EQ(bTable.update(0), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    const int number = edition();
    ASSERT_EQ(run(POPULATE_BV, number), 0);
    EXPECT_EQ(requested(POPULATE_BE), std::vector<std::string>{"LOAD"});
    EXPECT_TRUE(requested(PURGE_BE).empty());
    EXPECT_EQ(statusOf(number), E::kSuccessful);
}

// Only the requested step is replaced; the steps below it are populated.
TEST_F(TreeExplosion, AReplaceTreeReplacesTheRootAndPopulatesTheChildren) {
    auto b = childOf("B", *load);
    const int number = newEdition(E::kSuccessful);
    ASSERT_EQ(run(REPLACE_BV, number), 0);
    EXPECT_EQ(requested(REPLACE_BE), std::vector<std::string>{"LOAD"});
    EXPECT_EQ(requested(POPULATE_BE), std::vector<std::string>{"B"});
    EXPECT_EQ(statusOf(number), E::kSuccessful);
}

// A production step starts its pre-cascades (first attempt only) and, by
// the outcome of the run, its post-cascades (persistent production steps
// only; an attempt that is retried starts no failure cascade).
TEST_F(TreeExplosion, TheRootsCascadesByMomentStatusAndAttempt) {
    setStatus("LOAD", "Production");
    struct Cascaded {
        const char* name;
        const char* relation;
        const char* status;
    };
    const Cascaded kSteps[] = {{"PRE", "BV_PRECASCADE_TO_BV", "Production"},
                               {"PRETEST", "BV_PRECASCADE_TO_BV", "Test"},
                               {"POST", "BV_POSTCASCADE_TO_BV", "Production"},
                               {"POSTTEST", "BV_POSTCASCADE_TO_BV", "Test"},
                               {"FAIL", "BV_POSTCAS_TO_BVFAIL", "Production"}};
    std::vector<std::unique_ptr<BusinessView>> made;
    for (const Cascaded& c : kSteps) {
        made.push_back(step(c.name));
        relate(c.relation, idOf(*load), idOf(*made.back()));
        setStatus(c.name, c.status);
    }
    ASSERT_EQ(db.connection().commit(), 0);
    auto onlyNames = [&] {
        std::vector<std::string> names;
        for (const auto& r : recording->requests())
            if (r.command == POPULATE_BV) names.push_back(r.name);
        return names;
    };
    const std::string loadId = idOf(*load);
    // A success after one retry: the pre-cascade once, the post-cascade.
    recording->answer("LOAD", {{.code = 7180}});
    const int number = edition(1, 1);
    ASSERT_EQ(start(request(POPULATE_BV, number)), 0);
    ASSERT_TRUE(answerAfterDelays());
    ASSERT_TRUE(jobsEnded());
    ASSERT_TRUE(recording->waitFor([](const auto& all) { return all.size() >= 4; }, 10000));
    EXPECT_EQ(onlyNames(), (std::vector<std::string>{"PRE", "POST"}))
        << "PRE on the first attempt, no FAIL for the attempt that was retried, POST after the retry succeeded";
    for (const auto& r : recording->requests()) {
        if (r.command == POPULATE_BV) {
            EXPECT_EQ(r.parentId, loadId) << r.name;
        }
    }
}

TEST_F(TreeExplosion, AStepInTestHasNoCascades) {
    auto post = step("POST");
    relate("BV_POSTCASCADE_TO_BV", idOf(*load), idOf(*post));
    setStatus("POST", "Production");
    ASSERT_EQ(run(POPULATE_BV, edition()), 0);
    EXPECT_TRUE(cascaded().empty());
}

// --- the conditional cascade ----------------------------------------------------------------------

// LOAD in production with a triggered program (type 3, run alone on the
// agent); the steps it triggers on success and on failure.
class ConditionalCascadeSteps : public ConditionalCascade {
protected:
    void SetUp() override {
        ConditionalCascade::SetUp();
        if (HasFatalFailure()) return;
        setStatus("LOAD", "Production");
        program(*load, 3, {.programName = "decide", .triggered = true});
        ASSERT_EQ(db.connection().commit(), 0);
        load = reload("LOAD");
        ZQRC rc;
        TrigFunc* trig = load->getTrigFunc(rc);
        ASSERT_NE(trig, nullptr);
        const std::string trigId = idOf(*trig);
        const struct {
            const char* name;
            const char* relation;
            const char* status;
            int bvType;
        } kTriggered[] = {{"OK", "BV_TO_TriggeredFrom", "Production", 2},
                          {"OKPROC", "BV_TO_TriggeredFrom", "Production", 6},
                          {"OKTEST", "BV_TO_TriggeredFrom", "Test", 2},
                          {"BAD", "BV_TO_TrigFromFail", "Production", 2}};
        for (const auto& t : kTriggered) {
            made.push_back(step(t.name));
            relate(t.relation, idOf(*made.back()), trigId);
            setStatus(t.name, t.status);
            exec("UPDATE " + ServerDatabase::table("businessview") + " SET bvtype = " + std::to_string(t.bvType) +
                 " WHERE name = '" + t.name + "'");
        }
        ASSERT_EQ(db.connection().commit(), 0);
    }
    std::vector<std::unique_ptr<BusinessView>> made;
};

TEST_F(ConditionalCascadeSteps, AFailedProgramStartsTheFailureSideAndTheTreeSucceeds) {
    server->script("26 error 15100\n");
    const int number = edition();
    (void)reportedSince();
    ASSERT_EQ(run(POPULATE_BV, number), 0);
    EXPECT_EQ(statusOf(number), E::kSuccessful);
    ASSERT_TRUE(recording->waitFor([](const auto& all) { return all.size() >= 2; }, 10000));
    EXPECT_EQ(cascaded(), std::vector<std::string>{"BAD " + idOf(*load)}) << "the step's object id as parent";
    EXPECT_TRUE(cascaded(POPULATE_PROCESS).empty());
    EXPECT_TRUE(contains(reportedSince(), 7255));
    EXPECT_EQ(received(26), 1u) << "the program ran once";
}

TEST_F(ConditionalCascadeSteps, ASucceededProgramStartsTheSuccessSideAProcessAsAProcessRun) {
    server->script("26 reply\n");
    const int number = edition();
    ASSERT_EQ(run(POPULATE_BV, number), 0);
    ASSERT_TRUE(recording->waitFor([](const auto& all) { return all.size() >= 3; }, 10000));
    EXPECT_EQ(cascaded(), std::vector<std::string>{"OK " + idOf(*load)}) << "OKTEST is in test";
    EXPECT_EQ(cascaded(POPULATE_PROCESS), std::vector<std::string>{"OKPROC " + idOf(*load)});
    for (const auto& r : recording->requests()) {
        if (r.command == POPULATE_BV || r.command == POPULATE_PROCESS) {
            EXPECT_EQ(r.edition, 0);
        }
    }
}

TEST_F(ConditionalCascadeSteps, AStepInTestRunsNoProgram) {
    setStatus("LOAD", "Test");
    ASSERT_EQ(run(POPULATE_BV, edition()), 0);
    EXPECT_EQ(received(26), 0u);
    EXPECT_TRUE(cascaded().empty());
}

// --- the replace tree job's conflict wait (then one run) -------------------------------------------

TEST_F(ReplaceTreeJobWait, AConflictIsWaitedOutThenTheTreeRunsOnceAndTheEditionKeepsItsStatus) {
    Populating other(99999);
    ASSERT_EQ(ZQJobTable::Instance()->AddJob(&other), 0);
    const int number = newEdition(E::kSuccessful);
    exec("UPDATE " + ServerDatabase::table("edition") + " SET numberofretries = 2, retrydelay = 1 WHERE editionNumber = " +
         std::to_string(number));
    ASSERT_EQ(start(request(REPLACE_BV, number)), 0) << "started to wait";
    ASSERT_TRUE(statusBecomes(number, E::kRetryPending));
    EXPECT_TRUE(recording->requests().empty()) << "nothing runs beside the conflicting job";
    (void)ZQJobTable::Instance()->RemoveJob(&other);
    recording->answer("LOAD", {{.code = 7180}});
    const auto last = answerAfterDelays();
    ASSERT_TRUE(last);
    EXPECT_EQ(KernelClient::codeOf(*last), 7180) << "no retries of the tree";
    ASSERT_TRUE(jobsEnded());
    EXPECT_EQ(requested(REPLACE_BE), std::vector<std::string>{"LOAD"});
    EXPECT_EQ(statusOf(number), E::kSuccessful) << "a failed replace leaves the completed edition as it was";
}

TEST_F(ReplaceTreeJobWait, AFailedWaitLeavesTheCompletedEditionAlone) {
    Populating other(99999);
    ASSERT_EQ(ZQJobTable::Instance()->AddJob(&other), 0);
    const int number = newEdition(E::kSuccessful);
    ASSERT_EQ(start(request(REPLACE_BV, number)), 0);
    const auto last = answer();
    (void)ZQJobTable::Instance()->RemoveJob(&other);
    ASSERT_TRUE(last);
    EXPECT_EQ(KernelClient::codeOf(*last), 7313);
    ASSERT_TRUE(jobsEnded());
    EXPECT_EQ(statusOf(number), E::kSuccessful);
}

// --- inside a process run -----------------------------------------------------------------------

// LOAD as a step of the process run of PROC, started from SOURCE.
class TreeJobRunInProcess : public TreeRunDatabase {
protected:
    void SetUp() override {
        TreeRunDatabase::SetUp();
        if (HasFatalFailure()) return;
        process_ = ServerDatabase::process("PROC");
        processEdition =
            servertest::storeEdition(nullptr, {.status = E::kPopulating}, nullptr, process_.get()).getEditionNumber();
        source_ = CommandDatabase::step("SOURCE");
        ASSERT_EQ(db.connection().commit(), 0);
        event.reset(ZQabsFactory::Instance()->CreateEventSemaphore(ZQSTRING()));
        ZQProcessManager::getInstance()->addStep(u"PROC", u"SOURCE", u"LOAD", event);
        ASSERT_EQ(event->ResetSignal(), 0);
    }
    void TearDown() override {
        ZQProcessManager::getInstance()->deleteProcessSteps(u"PROC");
        TreeRunDatabase::TearDown();
    }
    ZQKernelMessage fromTheProcess(int number) {
        const std::string parent = source_->getDIRId().toString().toAscii();
        return request(POPULATE_BV, number, "LOAD", [&](ZQKernelMessage& m) {
            m.ProcessStepEdition = processEdition;
            m.ParentID = ZQSTRING(parent);
        });
    }
    // 0 while the step's entry is open, 1 once it ended without success.
    int processStatus() { return ZQProcessManager::getInstance()->getProcessStatus(u"PROC"); }

    std::unique_ptr<Process> process_;
    std::unique_ptr<BusinessView> source_;
    int processEdition = 0;
    std::shared_ptr<ZQabsEventSemaphore> event;
};

TEST_F(TreeJobRunInProcess, AConflictWithoutRetriesReleasesTheProcessStep) {
    Populating other(99999);
    ASSERT_EQ(ZQJobTable::Instance()->AddJob(&other), 0);
    const int number = edition(0, 1);
    ASSERT_EQ(start(fromTheProcess(number)), 0);
    const auto last = answer();
    (void)ZQJobTable::Instance()->RemoveJob(&other);
    ASSERT_TRUE(last);
    EXPECT_EQ(KernelClient::codeOf(*last), 7313);
    ASSERT_TRUE(jobsEnded());
    EXPECT_EQ(statusOf(number), E::kFailed);
    EXPECT_EQ(event->Wait(0), 0) << "the process job is woken";
    EXPECT_NE(processStatus(), 0) << "the step's entry ended";
}

// A tree that cannot be built fails for good before its root ends: no node
// tells the process run, so the job does, or the process run would wait for
// the step until shutdown.
TEST_F(TreeJobRunInProcess, ATreeThatCannotBeBuiltReleasesTheProcessStep) {
    auto b = childOf("B", *load);
    auto c = childOf("C", *b);
    reads(*c, *tables.front());  // a cycle: B and C depend on each other
    ASSERT_EQ(db.connection().commit(), 0);
    const int number = edition();
    ASSERT_EQ(start(fromTheProcess(number)), 0);
    const auto last = answer();
    ASSERT_TRUE(last);
    EXPECT_EQ(KernelClient::codeOf(*last), 7012);
    ASSERT_TRUE(jobsEnded());
    EXPECT_EQ(statusOf(number), E::kFailed);
    EXPECT_EQ(event->Wait(0), 0) << "the process job is woken";
    EXPECT_EQ(processStatus(), 4) << "the step's entry ended as failed";
}

// A failed attempt that the job retries is not the step's end: the process
// run waits on, and only the attempt that ends the job tells it, once.
TEST_F(TreeJobRunInProcess, ARetriedAttemptKeepsTheProcessStepOpenUntilTheJobEnds) {
    struct Case {
        int failures;
        int limit;
        int processStatus;  // 3: the step ended well, 4: it failed
    };
    for (const Case c : {Case{1, 1, 3}, Case{2, 1, 4}}) {
        SCOPED_TRACE("failures " + std::to_string(c.failures) + ", limit " + std::to_string(c.limit));
        recording->answer("LOAD", std::vector<RecordingKernel::Answer>(c.failures, {.code = 7180}));
        const int number = edition(c.limit, 1);
        ASSERT_EQ(start(fromTheProcess(number)), 0);
        ASSERT_TRUE(statusBecomes(number, E::kRetryPending));
        EXPECT_EQ(processStatus(), 0) << "the step's entry stays open while the job waits to retry";
        EXPECT_NE(event->Wait(0), 0) << "the process job is not woken by the retried attempt";
        const auto last = answerAfterDelays();
        ASSERT_TRUE(last);
        EXPECT_EQ(KernelClient::codeOf(*last), c.failures > c.limit ? 7180 : 0);
        ASSERT_TRUE(jobsEnded());
        EXPECT_EQ(event->Wait(0), 0) << "the job's end wakes the process job";
        EXPECT_EQ(processStatus(), c.processStatus);
        const std::vector<int> reported = reportedSince();
        EXPECT_EQ(std::count(reported.begin(), reported.end(), 7600), 0) << "the step's entry was open when told";
        ZQProcessManager::getInstance()->deleteProcessSteps(u"PROC");
        ZQProcessManager::getInstance()->addStep(u"PROC", u"SOURCE", u"LOAD", event);
        ASSERT_EQ(event->ResetSignal(), 0);
    }
}

TEST_F(TreeJobRunInProcess, ACancelDuringTheWaitReleasesTheProcessStep) {
    recording->answer("LOAD", {{.code = 7180}});
    const int number = edition(2, 1);
    exec("UPDATE " + ServerDatabase::table("edition") + " SET editionprocess = " + std::to_string(processEdition) +
         " WHERE editionNumber = " + std::to_string(number));
    ASSERT_EQ(db.connection().commit(), 0);
    ASSERT_EQ(start(fromTheProcess(number)), 0);
    ASSERT_TRUE(statusBecomes(number, E::kRetryPending));
    EXPECT_EQ(processStatus(), 0) << "a retried attempt leaves the step's entry open";
    ZQRC cancelled(-1);
    ASSERT_TRUE(onJob(number, [&](ZQabsJob& job) { cancelled = job.Cancel(); }));
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(event->Wait(0), 0) << "the process job is woken";
    const auto last = answerAfterDelays();
    ASSERT_TRUE(last);
    EXPECT_EQ(KernelClient::codeOf(*last), 7500);
    ASSERT_TRUE(jobsEnded());
}

}  // namespace
