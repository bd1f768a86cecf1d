// The allow-list of peers whose requests may change what the server does,
// and the notice the kernel sends itself when the last job ends after a
// shutdown, on the test's control database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AgentSite.h"
#include "KernelPort.h"
#include "ZQConfiguration.h"
#include "ZQKernel.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "kerneltesting.h"
#include "peerallowlist.h"
#include "servercodes.h"
#include "servertesting.h"

namespace {

// Asks ZQKernel::AcceptPeer about a command from a sender's address and reads the code it returns,
// then runs jobs on a kernel that is shutting down and reads what arrives at a port held by the
// test. The peers come from the configuration row PEERALLOWLIST or, without that row, from the
// agent sites in the control database. Kernel and configuration are single instances of the
// process, so the server state is reset before and after each test.
class KernelJobPeers : public servertest::ReportingDatabase {
protected:
    void SetUp() override {
        ReportingDatabase::SetUp();
        servertest::resetServerState();
    }
    void TearDown() override {
        servertest::resetServerState();
        ReportingDatabase::TearDown();
    }
    // The step name and the password are marker texts that the log check below searches for.
    static ZQRC accept(int command, const char* sender) {
        ZQKernelMessage m;
        m.SetCommand(command);
        m.SetBVName("SECRET STEP");
        m.Password = "s3cret";
        return ZQKernel::Instance()->AcceptPeer(m, sender);
    }
    void site(const char* name, const char* host) {
        AgentSite s;
        ASSERT_EQ(s.setName(name), 0);
        ASSERT_EQ(s.setSiteHostName(host), 0);
        ASSERT_EQ(s.create(1), 0);
        ASSERT_EQ(db.connection().commit(), 0);
    }
};

TEST_F(KernelJobPeers, OnlyRequestsThatChangeSomethingAreChecked) {
    for (const int command : {1, 2, 3, 4, 8, 16, 21, 25, 27, 30, 32, 33, 45, 46}) EXPECT_TRUE(changesServerState(command)) << command;
    for (const int command : {0, 17, 18, 19, 20, 22, 23, 24, 26, 31, 47, -1}) EXPECT_FALSE(changesServerState(command)) << command;
    // CANCEL_BE from this same address is refused in the next test, so the 0 comes from the
    // command and not from the sender.
    EXPECT_EQ(accept(AUTHENTICATE_USER, "10.1.2.3"), 0);
    EXPECT_EQ(accept(FETCH_CONFIG, "10.1.2.3"), 0);
}

TEST_F(KernelJobPeers, WithoutTheRowTheLoopbackAndTheAgentSitesArePeers) {
    EXPECT_EQ(accept(POPULATE_BV, "127.0.0.1"), 0);
    // The whole 127 network is loopback, not just 127.0.0.1.
    EXPECT_EQ(accept(SHUTDOWN_KERNEL, "127.3.2.1"), 0);
    const ZQRC refused = accept(CANCEL_BE, "10.1.2.3");
    EXPECT_EQ(refused, srvcode::kPeerRefused);
    EXPECT_EQ(refused.token(0), ZQSTRING("10.1.2.3"));
    // The second token is the command number as text: CANCEL_BE is 3, one of the checked commands
    // above.
    EXPECT_EQ(refused.token(1), ZQSTRING("3"));
    EXPECT_EQ(accept(UPDATE_CONFIG, ""), srvcode::kPeerRefused) << "an unknown sender";
    site("REMOTE", "10.1.2.3");
    site("LOCAL", "");
    EXPECT_EQ(accept(CANCEL_BE, "10.1.2.3"), 0);
    EXPECT_EQ(accept(CANCEL_BE, "10.1.2.4"), srvcode::kPeerRefused);
    // The log holds who asked and the command, nothing of the request.
    bool logged = false;
    for (const ZQLogMessage& m : logger->drain()) {
        if (m.GetRC().GetCode() != srvcode::kPeerRefused) continue;
        logged = true;
        EXPECT_TRUE(m.GetBVName().empty());
        for (int i = 0; i < ZQRC::kTokens; ++i) {
            EXPECT_EQ(m.GetRC().token(i).toAscii().find("SECRET"), std::string::npos);
            EXPECT_EQ(m.GetRC().token(i).toAscii().find("s3cret"), std::string::npos);
        }
    }
    // Without this the checks in the loop would pass on a log that holds no refusal.
    EXPECT_TRUE(logged);
}

TEST_F(KernelJobPeers, TheRowNamesThePeers) {
    site("REMOTE", "10.1.2.3");
    ASSERT_EQ(ZQConfiguration::getInstance()->setValueString(COMP_RTK, "PEERALLOWLIST", "10.9.9.9, localhost", ""), 0);
    EXPECT_EQ(accept(POPULATE_BV, "10.9.9.9"), 0);
    EXPECT_EQ(accept(POPULATE_BV, "127.0.0.1"), 0) << "localhost by its address";
    EXPECT_EQ(accept(POPULATE_BV, "10.1.2.3"), srvcode::kPeerRefused) << "the row replaces the agent sites";
    // An empty row is not the same as no row: the agent sites do not come back, and what remains
    // is the loopback.
    ASSERT_EQ(ZQConfiguration::getInstance()->setValueString(COMP_RTK, "PEERALLOWLIST", "", ""), 0);
    EXPECT_EQ(accept(POPULATE_BV, "10.9.9.9"), srvcode::kPeerRefused) << "an empty row allows no other host";
    // The server's own requests (scheduler, jobs, service stop) come from
    // its own host, whatever the row says.
    EXPECT_EQ(accept(POPULATE_BE, "127.0.0.1"), 0);
    EXPECT_EQ(accept(SHUTDOWN_KERNEL, "127.0.0.1"), 0);
}

using KernelJobShutdownNotice = KernelJobPeers;

TEST_F(KernelJobShutdownNotice, TheLastJobAfterAShutdownNotifiesTheKernel) {
    KernelPort port(logger->folder(), logger->port());
    servertest::JobJournal journal;
    ZQKernel& kernel = *ZQKernel::Instance();
    kernel.SetRunState(ZQKernel::kShuttingDown);
    // Both jobs are held until the journal opens. Otherwise "first" could end before "last" starts
    // and be the last running job itself.
    for (const char* name : {"first", "last"}) {
        std::unique_ptr<ZQabsJob> job = std::make_unique<servertest::KernelTestJob>(
            kernel.GetKernelAddress(), name, 1, nullptr, servertest::KernelJobSpec{.held = true}, journal);
        ASSERT_EQ(kernel.StartJob(job), 0);
    }
    journal.open();
    ASSERT_TRUE(zqtest::waitUntil([&] { return kernel.RunningJobs() == 0; }, "the end of both jobs"));
    const auto notice = port.next(10000);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->command, TERMINATE_KERNEL_JOB);
    // The kernel sends this to itself, so nobody waits for an answer.
    EXPECT_EQ(notice->replyNeeded, 0);

    // With the kernel's queue gone the notice cannot be sent.
    port.close();
    (void)logger->drain();
    // This job is not held and ends by itself. The log was drained just before, so a report found
    // below belongs to this job's end.
    std::unique_ptr<ZQabsJob> job = std::make_unique<servertest::KernelTestJob>(
        kernel.GetKernelAddress(), "after", 1, nullptr, servertest::KernelJobSpec{}, journal);
    ASSERT_EQ(kernel.StartJob(job), 0);
    ASSERT_TRUE(zqtest::waitUntil([&] { return kernel.RunningJobs() == 0; }, "the end of the job"));
    bool reported = false;
    for (const ZQLogMessage& m : logger->drain()) reported = reported || m.GetRC().GetCode() == srvcode::kSelfNoticeNotSent;
    EXPECT_TRUE(reported);
}

}  // namespace
