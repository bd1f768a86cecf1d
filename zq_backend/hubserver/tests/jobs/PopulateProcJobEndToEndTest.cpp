// The populate-process job in the real server: hubserver and hublogger as
// processes on the test's control database (ServerHarness); a client asks
// for processes to run. The runs that end without a step's end (refusals, a
// process without a root step) are answered; a process with a root step
// starts that step's run as a step of the process edition.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "AgentSite.h"
#include "BVSchedule.h"
#include "ZQBusinessEdition.h"
#include "ServerHarness.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "hubconsole.h"
#include "servercodes.h"
#include "servertesting.h"

namespace {

class PopulateProcJobEndToEnd : public servertest::ServerDatabase {
protected:
    void SetUp() override {
        ServerDatabase::SetUp();
        ASSERT_TRUE(DIRBase::registerKind<AgentSite>(DIRBase::AgentSiteType));
        ASSERT_EQ(site.setName("processes"), 0);
        ASSERT_EQ(site.setSiteHostName(""), 0);
        ASSERT_EQ(site.setModuleName(""), 0);
        ASSERT_EQ(site.create(1), 0);

        steps.push_back(memberOf(activated("P"), "S1", "Production"));
        steps.push_back(memberOf(activated("EMPTY"), "T1", "Test"));
        processes.push_back(process("IDLE"));
        activated("BUSY");
        ASSERT_EQ(db.connection().commit(), 0);
        ASSERT_NO_FATAL_FAILURE(servertest::startHubConsole(hub, db));
    }
    void TearDown() override {
        // The console's end is checked, not its status: the shutdown can
        // meet P's step still running.
        servertest::stopHubConsole(hub, std::nullopt);
        ServerDatabase::TearDown();
    }

    Process& activated(const char* name) {
        processes.push_back(process(name));
        EXPECT_EQ(processes.back()->setScheduleActivated(1), 0);
        EXPECT_EQ(processes.back()->update(), 0) << name;
        return *processes.back();
    }
    Process& idle() {
        for (const auto& p : processes)
            if (p->getName() == ZQSTRING("IDLE")) return *p;
        throw std::logic_error("no process IDLE");
    }
    std::unique_ptr<BusinessView> memberOf(Process& p, const char* name, const char* status) {
        auto s = step(name, 0, &p);
        EXPECT_EQ(s->setAgentSite(&site), 0) << name;
        EXPECT_EQ(s->update(), 0) << name;
        exec("UPDATE " + table("businessview") + " SET status = '" + status + "' WHERE name = '" + name + "'");
        return s;
    }
    // The answer's code to a POPULATE_PROCESS for the process; -1 for none.
    int run(const char* process) {
        EXPECT_EQ(hub->client().send(POPULATE_PROCESS, true, [&](ZQKernelMessage& m) { m.SetBVName(process); }), 0);
        const std::optional<ZQKernelMessage> reply = hub->client().answer(60000);
        return reply ? KernelClient::codeOf(*reply) : -1;
    }
    // A number that a query answers, on a transaction of its own (the
    // server's processes write meanwhile).
    long long number(const std::string& sql) {
        EXPECT_EQ(db.connection().commit(), 0);
        const long long n = db.number(sql);
        EXPECT_EQ(db.connection().commit(), 0);
        return n;
    }
    long long processEditions(const char* process, const std::string& more = "") {
        return number("SELECT COUNT(*) FROM " + table("edition") + " WHERE processname = '" + process +
                      "' AND bvtype = 6 AND stepgrouptype = 17" + more);
    }

    AgentSite site;
    std::vector<std::unique_ptr<Process>> processes;
    std::vector<std::unique_ptr<BusinessView>> steps;
    std::unique_ptr<ServerHarness> hub;
};

TEST_F(PopulateProcJobEndToEnd, TheServerRunsRefusesAndStartsProcesses) {
    EXPECT_EQ(run("EMPTY"), 0) << hub->output();
    EXPECT_EQ(processEditions("EMPTY", " AND status = 4 AND editionprocess = 0"), 1)
        << "a process without a root step in production completes at once";

    EXPECT_EQ(run("IDLE"), srvcode::kProcessNotActivated);
    EXPECT_EQ(processEditions("IDLE"), 0);

    // In progress now (the server's start closed those an earlier run left).
    exec("INSERT INTO " + table("edition") +
         " (businessview, editionNumber, status, reschedule, retries, bvtype, processName, StepGroupType)"
         " VALUES ('', 900, 2, 0, 0, 6, 'BUSY', 17)");
    ASSERT_EQ(db.connection().commit(), 0);
    EXPECT_EQ(run("BUSY"), srvcode::kEditionPopulating);
    EXPECT_EQ(processEditions("BUSY", " AND status = 5"), 1) << "the refused run's own edition ends failed";

    ASSERT_EQ(hub->client().send(POPULATE_PROCESS, false, [](ZQKernelMessage& m) { m.SetBVName("P"); }), 0);
    ASSERT_TRUE(zqtest::waitUntil([&] { return processEditions("P", " AND status = 2") == 1; },
                                  "P's edition in progress"));
    const long long p = number("SELECT editionnumber FROM " + table("edition") + " WHERE processname = 'P'");
    ASSERT_TRUE(zqtest::waitUntil(
        [&] {
            return number("SELECT COUNT(*) FROM " + table("edition") + " WHERE businessview = 'S1' AND editionprocess = " +
                          std::to_string(p)) == 1;
        },
        "S1's edition as a step of P's edition"));
}

// A process's schedule every minute that starts at the activation's minute
// (second 0) first runs one minute after the activation, its seconds kept,
// as a step's does, on both back ends.
TEST_F(PopulateProcJobEndToEnd, FirstRunAfterActivationOfAProcessScheduleEveryMinute) {
    std::time_t now = std::time(nullptr);
    while (now % 60 > 50 || now % 60 < 1) {  // the start minute is the activation's
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        now = std::time(nullptr);
    }
    std::tm t{};
    ASSERT_NE(localtime_r(&now, &t), nullptr);
    BVSchedule s;
    ASSERT_EQ(s.setSchedType(BVSchedule::everyMinutes), 0);
    ASSERT_EQ(s.setFrequencyType(1), 0);
    ASSERT_EQ(s.setYear(t.tm_year + 1900), 0);
    ASSERT_EQ(s.setMonthOfYear(t.tm_mon + 1), 0);
    ASSERT_EQ(s.setDayOfMonth(t.tm_mday), 0);
    ASSERT_EQ(s.setHour(t.tm_hour), 0);
    ASSERT_EQ(s.setMinute(t.tm_min), 0);
    ASSERT_EQ(s.setSecond(0), 0);
    ASSERT_EQ(s.setName("every minute"), 0);
    ASSERT_EQ(s.create(1), 0);
    exec("INSERT INTO " + table("relationship") + " (relation_name, source_rztid, target_rztid) VALUES "
         "('Process_TO_BVSchedul', '" + std::string(idle().getDIRId().getValue()) + "', '" +
         s.getDIRId().getValue() + "')");
    ASSERT_EQ(db.connection().commit(), 0);
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(hub->client().send(ACTIVATE_PROCESS_SCHEDULES, true, [](ZQKernelMessage& m) { m.SetBVName("IDLE"); }), 0);
    const std::optional<ZQKernelMessage> reply = hub->client().answer(60000);
    ASSERT_TRUE(reply.has_value()) << hub->output();
    EXPECT_EQ(KernelClient::codeOf(*reply), 0);
    // From the system clock the server read: std::time may lag it by a tick.
    const std::time_t after = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    const long long e = number("SELECT MAX(editionnumber) FROM " + table("edition") +
                               " WHERE processname = 'IDLE' AND status = 1");
    ZQBusinessEdition scheduled;
    ASSERT_EQ(scheduled.Retrieve(static_cast<int>(e)), 0) << e;
    const long long planned = scheduled.getScheduleTS().get_Stamp();
    EXPECT_GE(planned, before + 60) << "a minute after the activation";
    EXPECT_LE(planned, after + 60) << "a minute after the activation, its seconds kept";
}

}  // namespace
