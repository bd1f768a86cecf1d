// Test support of the jobs that work on a step's target table through our
// agent: a step that the promote job can promote on a scratch database of
// the back end under test, with the job runs and the reads of what they left.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AgentSite.h"
#include "BVSchedule.h"
#include "ServerHarness.h"
#include "ZQConfiguration.h"
#include "commandcodes.h"
#include "wipqueue.h"
#include "ZQJobTable.h"
#include "ZQPromoteBVJob.h"
#include "boundedwait.h"
#include "commandtesting.h"
#include "enumTable.h"
#include "queries.h"

namespace stepjobtest {

// Through our agent: TSTEP writes T of the scratch target TGT and reads S
// of a source in the same database with the same sub-type, so that its list
// is the composite one; it runs on the local site.
class PromotableStep : public commandtest::TargetStepDatabase {
protected:
    void SetUp() override {
        TargetStepDatabase::SetUp();
        sourceIR = resource({.name = "SRC", .dbName = scratch.dataSource(), .subType = IR_SDBTYPE_KYLAR,
                             .userId = scratch.userId(), .password = scratch.password()});
        auto input = table(*sourceIR, "S", {{.name = "A"}, {.name = "B", .type = "CHAR", .precision = 10}});
        auto s = reload("TSTEP");
        reads(*s, *input);
        map(*s, Map::AttributeMap, 1, "", ids["S.A"], ids["T.A"]);
        map(*s, Map::AttributeMap, 2, "", ids["S.B"], ids["T.B"]);
        // The scratch back ends know no GRANT: the step has no grants to give.
        ASSERT_EQ(targetTable->setGrantToPublic(0), 0);
        ASSERT_EQ(targetTable->update(0), 0);
        site = localSite();
        ASSERT_EQ(s->setAgentSite(site.get()), 0);
        ASSERT_EQ(db.connection().commit(), 0);
        collect();
        logged.clear();
    }
    // Validate and Execute on this thread, as the kernel runs a job.
    static ZQRC runJob(ZQabsJob& job) {
        ZQRC rc = job.Validate();
        if (rc == 0) rc = ZQJobTable::Instance()->AddJob(&job);
        return rc != 0 ? rc : zqtest::within("the job's run", [&] { return job.Execute(); });
    }
    ZQRC promote(ZQPromoteBVJob& job) { return runJob(job); }
    ZQRC promote() {
        ZQPromoteBVJob job(ZQAddress(), u"TSTEP", nullptr);
        return promote(job);
    }
    int status() { return reload("TSTEP")->getStatus(); }
    int tableCreated() {
        DataResource t;
        DIRId id(ZQSTRING(idOf(*targetTable)));
        EXPECT_EQ(t.retrieveId(id), 0);
        return t.getTableCreated();
    }
    long long statisticsRows(const std::string& where = "1 = 1") {
        return zqtest::queryNumber(db.connection(), ZQSTRING("SELECT COUNT(*) FROM " + ServerDatabase::table("statistics") +
                                                              " WHERE BVName = 'TSTEP' AND " + where));
    }
    // The short names that the job's and the list's records carry.
    std::vector<std::string> recordNames() {
        collect();
        std::vector<std::string> names;
        for (const ZQLogMessage& m : logged) {
            if (!m.GetCLCommand().empty()) names.push_back(m.GetCLCommand().toAscii());  // a job's record
            if (!m.GetCLType().empty()) names.push_back(m.GetCLType().toAscii());        // a list's
        }
        return names;
    }

    // Makes the step a replication step (its type) whose replication
    // program (type 7, of the program name) keeps its control database in
    // the scratch data source, logged on as the agent.
    void replicates(const BusinessView& s, const char* programName, bool replicationStepType = true) {
        const std::string subType = enumTable::enumToString(zqenum::sdbType, IR_SDBTYPE_KYLAR, 0).toAscii();
        program(s, 7,
                {.parms = {{scratch.dataSource().toAscii()}, {subType}, {scratch.userId().toAscii()},
                           {scratch.password().toAscii(), PASSWORD}},
                 .programName = programName});
        if (replicationStepType)
            exec("UPDATE " + ServerDatabase::table("businessview") + " SET bvType = 131072 WHERE name = '" +
                 s.getName().toAscii() + "'");
        ASSERT_EQ(db.connection().commit(), 0);
    }

    std::unique_ptr<InformationResource> sourceIR;
    std::unique_ptr<AgentSite> site;
};

// hubserver and hublogger as real processes on the test's control database,
// hubserver's agent pool starting our agent: a client promotes TSTEP,
// activates its schedules and suspends them again, and a work-in-progress
// client of the test hears its edition scheduled and deleted.
class PromotableStepThroughServer : public PromotableStep {
protected:
    void SetUp() override {
        PromotableStep::SetUp();
        // One run, a day from now: nothing falls due during the test.
        (void)scheduleFrom(1, nullptr);
        hub = std::make_unique<ServerHarness>(db.database());
        ASSERT_TRUE(hub->prepare());
        // The rows that this process holds in memory only: the control
        // tables' prefix, which the connects to the target send, and the
        // agent pool's.
        ZQConfiguration* configuration = ZQConfiguration::getInstance();
        ASSERT_EQ(configuration->writeVariable(COMP_QMD, "prefix"), 0);
        for (const char* row : {"AGENTMODULE", "AGENTSTARTSTOPTO", "DAEMONSERVICENAME"}) {
            ASSERT_EQ(configuration->writeVariable(COMP_RTK, row), 0) << row;
        }
        ASSERT_EQ(db.connection().commit(), 0);
        ASSERT_EQ(hub->logger.startService(), 0) << hub->logFile("HUBLOGGER.LOG");
        ASSERT_GT(hub->startConsole(hub->consoleArguments()), 0);
        ASSERT_TRUE(hub->awaitOutput("ZQKernel::Initialize: Server Started")) << hub->output();
        ASSERT_EQ(hub->client().send(REGISTER_CLIENT, false,
                                     [&](ZQKernelMessage& m) { m.SetOriginQueuePort(wip.port()); }),
                  0);
    }
    void TearDown() override {
        if (hub && hub->client().send(SHUTDOWN_KERNEL, true) == 0) {
            (void)hub->client().answer(30000);
            int code = 0;
            EXPECT_EQ(hub->awaitConsoleEnd(code), 0) << hub->output();
        }
        hub.reset();
        PromotableStep::TearDown();
    }
    // A schedule of TSTEP that starts `days` from now at this hour: one run,
    // or runs every day up to the end date when it has one ("YYYY-MM-DD").
    std::unique_ptr<BVSchedule> scheduleFrom(int days, const char* endDate) {
        // A write of this process runs on a transaction begun after the server's.
        EXPECT_EQ(db.connection().commit(), 0);
        const std::time_t start = std::time(nullptr) + days * 86400L;
        std::tm t{};
        EXPECT_NE(localtime_r(&start, &t), nullptr);
        auto s = std::make_unique<BVSchedule>();
        EXPECT_EQ(s->setSchedType(endDate ? BVSchedule::daily : BVSchedule::selectDates), 0);
        (void)s->setFrequencyType(1);  // refused by the types without one
        EXPECT_EQ(s->setYear(t.tm_year + 1900), 0);
        EXPECT_EQ(s->setMonthOfYear(t.tm_mon + 1), 0);
        EXPECT_EQ(s->setDayOfMonth(t.tm_mday), 0);
        EXPECT_EQ(s->setHour(t.tm_hour), 0);
        if (endDate) {
            int year = 0, month = 0, day = 0;
            EXPECT_EQ(std::sscanf(endDate, "%d-%d-%d", &year, &month, &day), 3);
            EXPECT_EQ(s->setEndDateYear(year), 0);
            EXPECT_EQ(s->setEndDateMonth(month), 0);
            EXPECT_EQ(s->setEndDateDay(day), 0);
        }
        EXPECT_EQ(s->setName("from day " + std::to_string(days)), 0);
        EXPECT_EQ(s->create(1), 0);
        relate("BV_TO_Schedule", idOf(*tstep), idOf(*s));
        EXPECT_EQ(db.connection().commit(), 0);
        return s;
    }
    // The code the server answers the request for TSTEP with; -1 for none.
    int ask(int command, const std::function<void(ZQKernelMessage&)>& shape = {}) {
        const auto shaped = [&](ZQKernelMessage& m) {
            m.SetBVName(u"TSTEP");
            if (shape) shape(m);
        };
        if (hub->client().send(command, true, shaped) != 0) return -1;
        const auto answer = hub->client().answer(120000);
        // What the server wrote is read on a transaction of this process's own.
        EXPECT_EQ(db.connection().commit(), 0);
        return answer ? KernelClient::codeOf(*answer) : -1;
    }
    std::vector<std::vector<std::string>> scheduledRows() {
        return zqtest::queryRows(db.connection(), ZQSTRING("SELECT editionnumber, status FROM " +
                                                           ServerDatabase::table("edition") +
                                                           " WHERE businessview = 'TSTEP' AND status = 1"));
    }
    // Whether the log table came to hold the text in the column.
    bool logged(const std::string& column, const std::string& text) {
        return zqtest::eventually([&] {
            for (const auto& row : hub->logger.rows(column))
                if (row[0] == text) return true;
            return false;
        });
    }
    std::vector<int> heard() {
        std::vector<int> statuses;
        for (const ZQWipMessage& m : wip.drain()) statuses.push_back(m.BEStatus);
        return statuses;
    }

    WipQueue wip;
    std::unique_ptr<ServerHarness> hub;
};

}  // namespace stepjobtest
