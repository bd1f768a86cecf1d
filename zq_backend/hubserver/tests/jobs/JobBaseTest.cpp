// The job base's run sequence on a running kernel beside a real logger: the
// job records in the log table, the reply and its edition number, no reply
// when none was asked for, a failed run, a queue that cannot be opened
// because the port range is used up, a job refused at its validation, a run
// that throws; and, without the kernel, the copy of a job and its equality.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ZQJobTable.h"
#include "ZQabsFactory.h"
#include "jobtesting.h"
#include "loopbackports.h"
#include "servercodes.h"

namespace {

using jobtest::JobScript;
using jobtest::ScriptedJob;
using testing::Contains;
using testing::Not;
using Rows = std::vector<std::vector<std::string>>;

class JobBase : public jobtest::JobServer {
protected:
    // The job records among the settled log rows: type, step, edition, process, group type.
    Rows jobRecords() {
        Rows records;
        for (auto& row : logRows("MsgType, MsgBVName, MsgBENumber, processName, StepGroupType"))
            if (row[0].find("RuntimeJob") == 0 || row[0].find("RuntimeProcess") == 0) records.push_back(row);
        return records;
    }
};

TEST_F(JobBase, StartAndEndRecordsNameTheStepsProcessAndGroupTypeOrNoneWhenItCannotBeRead) {
    const auto sales = process("sales");
    const auto s = step("S", 5, sales.get());
    EXPECT_EQ(runJob("S", nullptr, 42), 0);
    EXPECT_EQ(runJob("Nowhere", nullptr, 43), 0);
    const Rows expected = {
        {"RuntimeJobBegin", "S", "42", "sales", "5"},
        {"RuntimeJobEnd", "S", "42", "sales", "5"},
        {"RuntimeJobBegin", "Nowhere", "43", "", "0"},
        {"RuntimeJobEnd", "Nowhere", "43", "", "0"},
    };
    EXPECT_EQ(jobRecords(), expected);
}

TEST_F(JobBase, AProcessJobWritesTheProcessRecords) {
    const auto sales = process("sales");
    ScriptedJob::setScript("sales", {.shortName = "PopProcess"});
    ASSERT_EQ(request("sales", 9), 0);
    const auto reply = answer();
    ASSERT_TRUE(reply);
    EXPECT_EQ(KernelClient::codeOf(*reply), 0);
    ASSERT_TRUE(jobsEnded());
    const Rows expected = {
        {"RuntimeProcessBegin", "", "9", "sales", "17"},
        {"RuntimeProcessEnd", "", "9", "sales", "17"},
    };
    EXPECT_EQ(jobRecords(), expected);
}

TEST_F(JobBase, TheReplyNamesTheJobsEditionWhenTheRequestNamedNone) {
    struct Case {
        int requested;
        int answered;
    };
    // The validation gives the job edition 77, as a job that makes its edition does.
    for (const Case c : {Case{.requested = 0, .answered = 77}, Case{.requested = 5, .answered = 5}}) {
        SCOPED_TRACE(c.requested);
        ScriptedJob::setScript("S", {.validate = [](ScriptedJob& job) {
                                         job.setEditionNumber(77);
                                         return ZQRC();
                                     }});
        ASSERT_EQ(request("S", c.requested), 0);
        const auto reply = answer();
        ASSERT_TRUE(reply);
        EXPECT_EQ(KernelClient::codeOf(*reply), 0);
        EXPECT_EQ(reply->GetBENumber(), static_cast<std::uint32_t>(c.answered));
        ASSERT_TRUE(jobsEnded());
    }
}

TEST_F(JobBase, TheJobsQueueTakesAPortOfTheRangeWhichItsAddressNames) {
    unsigned queuePort = 0, addressPort = 0;
    EXPECT_EQ(runJob("S",
                     [&](ScriptedJob& job) {
                         queuePort = job.jobQueue().GetPort();
                         addressPort = static_cast<unsigned>(job.jobAddress().getPort());
                         return ZQRC();
                     }),
              0);
    EXPECT_EQ(addressPort, queuePort);
    EXPECT_GE(queuePort, kernel->rangeLow());
    EXPECT_LE(queuePort, kernel->rangeHigh());
}

TEST_F(JobBase, ARequestThatWantsNoReplyGetsNone) {
    std::atomic<bool> ran{false}, hadRequest{true};
    ScriptedJob::setScript("S", {.run = [&](ScriptedJob& job) {
                                     hadRequest = job.hasRequest();
                                     ran = true;
                                     return ZQRC();
                                 }});
    ASSERT_EQ(request("S", 3, false), 0);
    ASSERT_TRUE(zqtest::eventually([&] { return ran.load(); }));
    ASSERT_TRUE(jobsEnded());
    EXPECT_FALSE(hadRequest);
    // The job has ended: a reply would have been sent before.
    EXPECT_FALSE(answer(200));
    EXPECT_EQ(jobRecords().size(), 2u);
}

TEST_F(JobBase, AFailingRunIsAnsweredWithItsOwnCodeAnd7251IsLogged) {
    constexpr int kRunFailure = 9117;
    EXPECT_EQ(runJob("S", [](ScriptedJob&) { return ZQRC(kRunFailure); }), kRunFailure);
    const Rows errors = logRows("ErrorRC1, ErrorRC2");
    EXPECT_THAT(errors, Contains(std::vector<std::string>{"7251", std::to_string(kRunFailure)}));
}

TEST_F(JobBase, ARunThatThrowsIsEndedAbnormallyAnsweredAndLeavesTheTable) {
    EXPECT_EQ(runJob("S", [](ScriptedJob&) -> ZQRC { throw std::runtime_error("run"); }),
              srvcode::kJobNotStarted);
    EXPECT_EQ(ZQJobTable::Instance()->GetNumberOfJobs(), 0u);
}

TEST_F(JobBase, AJobRefusedAtItsValidationClosesNoQueue) {
    constexpr int kRefusal = srvcode::kCancelNotPossible;
    ScriptedJob::setScript("S", {.validate = [](ScriptedJob&) { return ZQRC(kRefusal); }});
    ASSERT_EQ(request("S", 4), 0);
    const auto reply = answer();
    ASSERT_TRUE(reply);
    EXPECT_EQ(KernelClient::codeOf(*reply), kRefusal);
    ASSERT_TRUE(jobsEnded());
    EXPECT_THAT(loggedErrors(), Not(Contains(srvcode::kJobQueueNotDestroyed)));
    EXPECT_TRUE(jobRecords().empty()) << "a refused job never ran";
}

// A listener on the port, as a queue makes one; -1 when the port cannot be had.
int listenOn(unsigned port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(s, 1) == 0) return s;
    close(s);
    return -1;
}

// Listeners of the test on every port of the range that nobody listens on,
// until released: no queue of this process can take a port of it, and no
// send either.
class RangeHold {
public:
    RangeHold(unsigned low, unsigned high) {
        for (unsigned port = low; port <= high; ++port)
            if (const int s = listenOn(port); s >= 0) held_.push_back(s);
        usedUp_ = true;
        for (unsigned port = low; port <= high; ++port) {
            const int s = listenOn(port);
            if (s >= 0) close(s);
            usedUp_ = usedUp_ && s < 0;
        }
    }
    ~RangeHold() {
        for (int s : held_) close(s);
    }
    // Whether no port of the range could be listened on after the hold.
    bool usedUp() const { return usedUp_; }
    RangeHold(const RangeHold&) = delete;
    RangeHold& operator=(const RangeHold&) = delete;

private:
    std::vector<int> held_;
    bool usedUp_ = false;
};

// The objects of the factory it stands in front of, but the job table's
// mutex is watched: once armed on a thread, the first take of it by another
// thread runs the action, once.
class WatchedTableFactory : public ZQabsFactory {
public:
    void standInFront(ZQabsFactory* platform) { platform_ = platform; }

    ZQabsProcess* CreateProcessW(const ZQSTRING& program, const ZQSTRING& folder, const ZQSTRING& arguments,
                                 int newConsole) const override {
        return platform_->CreateProcessW(program, folder, arguments, newConsole);
    }
    ZQabsThread* CreateThread(ZQThreadRoutine routine, void* argument) const override {
        return platform_->CreateThread(routine, argument);
    }
    ZQabsEventSemaphore* CreateEventSemaphore(const ZQSTRING& name) const override {
        return platform_->CreateEventSemaphore(name);
    }
    ZQabsThreadControl* CreateThreadControl() const override { return platform_->CreateThreadControl(); }
    ZQabsMutexSemaphore* CreateMutexSemaphore(const ZQSTRING& name) const override {
        ZQabsMutexSemaphore* made = platform_->CreateMutexSemaphore(name);
        if (name != u"ZQJobTableMutex") return made;
        return new Watched(made, *this);
    }
    void arm(std::function<void()> action) {
        std::lock_guard lock(mutex_);
        armedOn_ = std::this_thread::get_id();
        action_ = std::move(action);
    }

private:
    class Watched : public ZQabsMutexSemaphore {
    public:
        Watched(ZQabsMutexSemaphore* inner, const WatchedTableFactory& factory)
            : ZQabsMutexSemaphore(ZQSTRING()), inner_(inner), factory_(factory) {
            state = inner->state.load();
        }
        ZQRC Acquire() override {
            ZQRC rc = inner_->Acquire();
            factory_.taken();
            return rc;
        }
        ZQRC Release() override { return inner_->Release(); }

    private:
        std::unique_ptr<ZQabsMutexSemaphore> inner_;
        const WatchedTableFactory& factory_;
    };

    void taken() const {
        std::function<void()> action;
        {
            std::lock_guard lock(mutex_);
            if (!action_ || std::this_thread::get_id() == armedOn_) return;
            action = std::move(action_);
            action_ = nullptr;
        }
        action();
    }

    ZQabsFactory* platform_ = nullptr;
    mutable std::mutex mutex_;
    std::thread::id armedOn_;
    mutable std::function<void()> action_;
};

class JobBaseRangeUsedUp : public JobBase {
protected:
    void SetUp() override {
        factory.standInFront(ZQabsFactory::Instance());
        before_ = ZQabsFactory::ReplaceInstance(&factory);
        JobBase::SetUp();
    }
    void TearDown() override {
        JobBase::TearDown();
        (void)ZQabsFactory::ReplaceInstance(before_);
    }

    WatchedTableFactory factory;

private:
    ZQabsFactory* before_ = nullptr;
};

TEST_F(JobBaseRangeUsedUp, TheJobAnswers7153WithoutRunningAndLeavesTheJobTable) {
    std::optional<RangeHold> hold;
    std::atomic<bool> usedUp{false}, ran{false};
    // On the kernel's thread, before the job's own starts: the range is
    // taken; once the job leaves the job table (on its thread, after its
    // queue failed) it is given back, so that the reply can be sent.
    ScriptedJob::setScript("S", {.validate =
                                     [&](ScriptedJob&) {
                                         hold.emplace(kernel->rangeLow(), kernel->rangeHigh());
                                         usedUp = hold->usedUp();
                                         factory.arm([&] { hold.reset(); });
                                         return ZQRC();
                                     },
                                 .run =
                                     [&](ScriptedJob&) {
                                         ran = true;
                                         return ZQRC();
                                     }});
    ASSERT_EQ(request("S", 6), 0);
    const auto reply = answer();
    ASSERT_TRUE(reply);
    ASSERT_TRUE(jobsEnded());
    EXPECT_TRUE(usedUp) << "a port of the range was still free";
    EXPECT_EQ(KernelClient::codeOf(*reply), srvcode::kJobQueueNotCreated);
    EXPECT_FALSE(ran);
    EXPECT_EQ(ZQJobTable::Instance()->GetNumberOfJobs(), 0u);
}

// Without the kernel: the copy of a job and the equality of jobs.
class JobBaseCopy : public servertest::ServerDatabase {
protected:
    void SetUp() override {
        ServerDatabase::SetUp();
        servertest::resetServerState();
    }
    void TearDown() override {
        servertest::resetServerState();
        ServerDatabase::TearDown();
    }
    static std::unique_ptr<ScriptedJob> job(const char* name, int edition, bool withReply) {
        ZQKernelMessage m;
        m.SetBVName(name);
        return std::make_unique<ScriptedJob>(ZQAddress(1000 + edition, "hostA", ""), name, edition,
                                             withReply ? new ZQRequest(m, "127.0.0.1") : nullptr);
    }
};

TEST_F(JobBaseCopy, TakesTheOtherJobsValuesAndStepButNeverItsRequest) {
    const auto s = step("S", 5);
    for (const bool targetHasReply : {false, true}) {
        SCOPED_TRACE(targetHasReply);
        auto source = job("S", 8, true);
        ASSERT_EQ(source->readStep(), 0);
        source->setThreadId(4711);
        auto target = job("T", 2, targetHasReply);
        target->AssignmentOperator(*source);
        EXPECT_EQ(target->getName(), ZQSTRING("S"));
        EXPECT_EQ(target->getEditionNumber(), 8);
        EXPECT_EQ(target->jobAddress().getPort(), 1008);
        EXPECT_EQ(target->getThreadId(), 4711u);
        EXPECT_TRUE(target->EqualityTest(*source));
        // A step of its own, read again: nothing is shared with the source's.
        EXPECT_EQ(target->jobStep().getName(), ZQSTRING("S"));
        EXPECT_NE(&target->jobStep(), &source->jobStep());
        EXPECT_EQ(target->hasRequest(), targetHasReply);
        EXPECT_TRUE(source->hasRequest());
        // Both go, each with its own request: none is deleted twice.
    }
}

TEST_F(JobBaseCopy, JobsAreEqualExactlyWhenTheirThreadIdsAre) {
    auto a = job("A", 1, false);
    auto b = job("B", 2, true);
    for (const auto& [idA, idB, equal] : {std::tuple{0u, 0u, true}, {5u, 5u, true}, {5u, 6u, false}}) {
        a->setThreadId(idA);
        b->setThreadId(idB);
        EXPECT_EQ(a->EqualityTest(*b), equal) << idA << " " << idB;
        EXPECT_EQ(b->EqualityTest(*a), equal) << idA << " " << idB;
    }
    // Self-assignment changes nothing.
    a->AssignmentOperator(*a);
    EXPECT_EQ(a->getName(), ZQSTRING("A"));
}

}  // namespace
