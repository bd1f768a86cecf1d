// The kernel under load in this process: 8 clients send 500 job requests each
// through the kernel's port with replies wanted (a job of the test that runs
// a few milliseconds), cancels in between, and a shutdown comes during the
// traffic. Every request sent before the shutdown gets exactly one answer,
// none gets two, and the shutdown's answer comes after the kernel's end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "ZQJobTable.h"
#include "ZQKernel.h"
#include "commandcodes.h"
#include "kerneltesting.h"
#include "kerneltests.h"
#include "loopbackports.h"
#include "servercodes.h"

namespace {

constexpr int kClients = 8;
constexpr int kJobsEach = 500;
constexpr int kCancelEvery = 10;

// The system's count of handshakes dropped at a full listen backlog
// (TcpExt ListenOverflows), -1 where it cannot be read.
long long listenOverflows() {
    std::ifstream in("/proc/net/netstat");
    std::string names, values;
    while (std::getline(in, names) && std::getline(in, values)) {
        if (!names.starts_with("TcpExt:")) continue;
        std::istringstream n(names), v(values);
        std::string name, value;
        while (n >> name && v >> value)
            if (name == "ListenOverflows") return std::stoll(value);
    }
    return -1;
}

// Runs a few milliseconds, leaves the job table and answers its requester.
class ShortJob : public ZQabsJob {
public:
    using ZQabsJob::ZQabsJob;
    ZQRC Execute() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        return end(ZQRC());
    }
    ZQRC Run() override { return ZQRC(); }  // Execute does the work
    ZQRC Cancel() override { return ZQRC(); }
    ZQRC HandleAbnormalEndOfJob(ZQRC result) override { return end(result); }
    int GetJobKind() const override { return 0; }

private:
    ZQRC end(ZQRC result) {
        (void)ZQJobTable::Instance()->RemoveJob(this);
        if (request) (void)request->NfyDone(result);
        return result;
    }
};

class KernelLoopStress : public servertest::KernelRun {
protected:
    void SetUp() override {
        KernelRun::SetUp();
        kernel->configureStart();
    }
};

// What one client sent and got: per request (command, edition), whether
// its send ended before the shutdown was sent, and its answers.
struct Traffic {
    struct Request {
        bool beforeShutdown = false;
        int answers = 0;
    };
    std::map<std::pair<int, int>, Request> requests;
};

TEST_F(KernelLoopStress, EveryRequestGetsOneAnswerAndAShutdownDuringTheTrafficEndsIt) {
    servertest::ScopedJobMaker maker(
        JobRow{.command = POPULATE_BE},
        [](const ZQAddress& address, const ZQKernelMessage& request, ZQRequest* reply) -> std::unique_ptr<ZQabsJob> {
            return std::make_unique<ShortJob>(address, request.GetBVName(), static_cast<int>(request.GetBENumber()),
                                              reply);
        });
    ASSERT_TRUE(kernel->start());
    const long long overflowsBefore = listenOverflows();
    const unsigned kernelPort = kernel->port();
    std::atomic<int> sent{0};
    std::atomic<bool> shutdownSending{false};
    std::vector<Traffic> traffic(kClients);
    std::vector<std::unique_ptr<KernelClient>> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.push_back(std::make_unique<KernelClient>(kernelPort));
        clients.back()->proveAsServer();  // clients in the kernel's own process
    }

    std::vector<std::thread> senders;
    for (int c = 0; c < kClients; ++c) {
        senders.emplace_back([&, c] {
            KernelClient& client = *clients[static_cast<std::size_t>(c)];
            for (int i = 1; i <= kJobsEach; ++i) {
                const int edition = c * 10000 + i;
                const auto sendOne = [&](int command) {
                    const bool before = !shutdownSending.load();
                    const ZQRC rc = client.send(command, true, [&](ZQKernelMessage& m) {
                        m.SetBVName("Stress" + std::to_string(c));
                        m.SetBENumber(static_cast<std::uint32_t>(edition));
                    });
                    if (rc != 0) return false;  // the port is closed: the kernel has ended
                    traffic[static_cast<std::size_t>(c)].requests[{command, edition}].beforeShutdown = before;
                    ++sent;
                    return true;
                };
                if (!sendOne(POPULATE_BE)) return;
                if (i % kCancelEvery == 0 && !sendOne(CANCEL_BE)) return;
            }
        });
    }
    // The shutdown comes when about half the traffic is out.
    KernelClient stopper(kernelPort);
    stopper.proveAsServer();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (sent.load() < kClients * kJobsEach / 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    shutdownSending = true;
    ASSERT_EQ(stopper.send(SHUTDOWN_KERNEL, true), 0);
    for (std::thread& t : senders) t.join();

    const auto stopAnswer = stopper.answer(60000);
    ASSERT_TRUE(stopAnswer.has_value()) << "the shutdown was answered";
    EXPECT_EQ(KernelClient::codeOf(*stopAnswer), 0);
    EXPECT_FALSE(zqtest::listening(kernelPort)) << "after the kernel's end";
    const auto result = kernel->awaitEnd();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->GetCode(), 0);

    // Jobs still running answer when they end.
    const auto jobsEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ZQKernel::Instance()->RunningJobs() > 0 && std::chrono::steady_clock::now() < jobsEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(ZQKernel::Instance()->RunningJobs(), 0u) << "every job ended";

    int before = 0, answeredAfter = 0;
    for (int c = 0; c < kClients; ++c) {
        Traffic& t = traffic[static_cast<std::size_t>(c)];
        std::size_t expected = 0;
        for (const auto& [key, request] : t.requests) expected += request.beforeShutdown ? 1 : 0;
        std::size_t answered = 0;
        while (const auto answer = clients[static_cast<std::size_t>(c)]->answer(answered >= expected ? 300 : 30000)) {
            const auto key = std::make_pair(answer->GetCommand(), static_cast<int>(answer->GetBENumber()));
            auto found = t.requests.find(key);
            ASSERT_NE(found, t.requests.end()) << "an answer to no request of client " << c;
            const int code = KernelClient::codeOf(*answer);
            EXPECT_TRUE(code == 0 || code == srvcode::kShuttingDown || code == srvcode::kNoJobToCancel)
                << "code " << code;
            if (found->second.answers++ == 0) ++answered;
        }
        for (const auto& [key, request] : t.requests) {
            EXPECT_LE(request.answers, 1) << "command " << key.first << " edition " << key.second;
            if (request.beforeShutdown) {
                ++before;
                EXPECT_EQ(request.answers, 1) << "command " << key.first << " edition " << key.second;
            } else if (request.answers == 1) {
                ++answeredAfter;
            }
        }
    }
    EXPECT_GT(before, kClients * kJobsEach / 4);
    RecordProperty("requestsBeforeShutdown", before);
    RecordProperty("answeredAfterShutdown", answeredAfter);
    // The system's count, for every socket of the machine: a measure, not a check.
    RecordProperty("listenOverflows", static_cast<int>(listenOverflows() - overflowsBefore));
}

}  // namespace
