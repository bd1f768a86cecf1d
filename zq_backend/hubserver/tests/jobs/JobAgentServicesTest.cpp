// The job's agent and edition services, run by a job of the tests on a
// running kernel beside a real logger: our test agent started by the
// server's agent pool with the step's four start values, polled on the job's
// queue and ended by its release; no site and a pool that fails; the edition
// record filled from a step, its sources, table, site and process, and the
// default agent site of a step of group type 12.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "AgentServerSide.h"
#include "AgentSite.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "ZQDispatcher.h"
#include "ZQLocalAgent.h"
#include "jobtesting.h"
#include "servercodes.h"

namespace {

using jobtest::ScriptedJob;
using testing::Contains;

bool gone(int processId) { return processId > 0 && kill(processId, 0) != 0 && errno == ESRCH; }

class JobAgentServices : public jobtest::JobServer {
protected:
    // A site stored in the control database and read back by name: no host
    // (a local agent), no module (AGENTMODULE).
    std::unique_ptr<AgentSite> site(const char* name, bool isDefault = false) {
        AgentSite stored;
        EXPECT_EQ(stored.setName(name), 0);
        EXPECT_EQ(stored.setSiteHostName(""), 0);
        EXPECT_EQ(stored.setModuleName(""), 0);
        EXPECT_EQ(stored.setZQdefault(isDefault ? 1 : 0), 0);
        EXPECT_EQ(stored.create(1), 0) << name;
        EXPECT_EQ(db.connection().commit(), 0);
        auto loaded = std::make_unique<AgentSite>();
        EXPECT_EQ(loaded->retrieve(name), 0) << name;
        return loaded;
    }
    // A warehouse source of sub-type 120 with its real database type.
    InformationResource& resource(const char* name, sdbType realType, const char* dbName) {
        auto ir = std::make_unique<InformationResource>();
        const sdbType subType = IR_SDBTYPE_WEB;
        EXPECT_EQ(ir->setName(name), 0);
        EXPECT_EQ(ir->setDbType(IR_DBTYPE_WEB), 0);
        EXPECT_EQ(ir->setSubdbType(subType), 0);
        EXPECT_EQ(ir->setRealDBType(realType), 0);
        EXPECT_EQ(ir->setDbName(dbName), 0);
        EXPECT_EQ(ir->create(1), 0) << name;
        warehouses.push_back(std::move(ir));
        return *warehouses.back();
    }
    // The record that GatherBusinessEditionData fills for the step, by a job
    // of it; the job answers with the gathering's code.
    int gather(const ZQSTRING& stepName, ZQBusinessEdition& record) {
        return runJob(stepName, [&](ScriptedJob& job) {
            if (ZQRC rc = job.readStep(); rc != 0) return rc;
            return job.GatherBusinessEditionData(record, job.jobStep());
        });
    }

    AgentServerSide agentSide;  // the test agent's journal and script
};

struct StartCase {
    const char* title;
    int enableTrace;
    const char* traceOption;  // the agent's -D option
};

TEST_F(JobAgentServices, AnAgentStartsWithTheStepsValuesIsPolledAndEndsWhenReleased) {
    const StartCase cases[] = {
        {.title = "trace enabled", .enableTrace = 1, .traceOption = "-D5"},
        {.title = "trace off: the configured level", .enableTrace = 0, .traceOption = "-D0"},
    };
    const auto s = step("S", 5);
    ASSERT_EQ(s->setDataNotPresentBehavior(1), 0);
    ASSERT_EQ(s->setSQLWarningBehavior(2), 0);
    ASSERT_EQ(s->setTraceLevel(5), 0);
    const auto local = site("local");
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.title);
        settle();
        ASSERT_EQ(s->setEnableTrace(c.enableTrace), 0);
        ASSERT_EQ(s->update(), 0);
        ASSERT_EQ(db.connection().commit(), 0);
        const int stepType = static_cast<int>(s->getBVTypeKernel());
        int pid = 0, polled = 0;
        std::size_t pooled = 0, pooledAfter = 1;
        bool released = false;
        EXPECT_EQ(runJob("S",
                         [&](ScriptedJob& job) {
                             if (ZQRC rc = job.readStep(); rc != 0) return rc;
                             if (ZQRC rc = job.GetAgentForJob(local.get()); rc != 0) return rc;
                             pid = dynamic_cast<const ZQLocalAgent&>(*job.jobAgent()).GetProcessId();
                             pooled = ZQDispatcher::Instance()->AgentCount();
                             if (c.enableTrace == 0) {
                                 // The job's queue polls it: a killed agent is noticed there.
                                 kill(pid, SIGKILL);
                                 ZQAgentMessage m;
                                 polled = job.jobQueue().Receive(m, 30000).GetCode();
                             }
                             const ZQRC rc = job.ReleaseAgentForJob();
                             released = job.jobAgent() == nullptr;
                             pooledAfter = ZQDispatcher::Instance()->AgentCount();
                             return rc;
                         }),
                  0);
        EXPECT_EQ(pooled, 1u);
        EXPECT_TRUE(released);
        EXPECT_EQ(pooledAfter, 0u);
        EXPECT_TRUE(zqtest::eventually([pid] { return gone(pid); })) << "the released agent's process still runs";
        if (c.enableTrace == 0) {
            EXPECT_EQ(polled, zqcode::kPollClientDead);
        }
        const auto started = agentSide.journal("start");
        ASSERT_FALSE(started.empty());
        const auto& start = started.back();
        EXPECT_EQ(start.at("T"), std::to_string(stepType));
        EXPECT_EQ(start.at("P"), "1");
        EXPECT_EQ(start.at("W"), "2");
        EXPECT_EQ(start.at("option"), c.traceOption);
    }
}

TEST_F(JobAgentServices, NoSiteIs7354AndAFailingPoolIs7350WithThePoolsCode) {
    const auto s = step("S", 5);
    const auto local = site("local");
    RunningKernel::configure("AGENTMODULE", "/nonexistent/zqnoagent");
    ZQRC noSite, failed, release;
    bool noAgent = false;
    // Edition 0: a report of an edition that has no row is only traced.
    EXPECT_EQ(runJob("S",
                     [&](ScriptedJob& job) {
                         if (ZQRC rc = job.readStep(); rc != 0) return rc;
                         noSite = job.GetAgentForJob(nullptr);
                         failed = job.GetAgentForJob(local.get());
                         noAgent = job.jobAgent() == nullptr;
                         release = job.ReleaseAgentForJob();
                         return ZQRC();
                     },
                     0),
              0);
    EXPECT_EQ(noSite.GetCode(), srvcode::kNoAgentSite);
    EXPECT_NE(failed, 0);
    EXPECT_NE(failed.GetCode(), srvcode::kAgentNotObtained) << "the pool's own code is returned";
    EXPECT_TRUE(noAgent);
    EXPECT_EQ(release, 0) << "no agent, nothing to give back";
    const auto rows = logRows("ErrorRC1, ErrorRC2");
    EXPECT_THAT(rows, Contains(std::vector<std::string>{"7354", "0"}));
    EXPECT_THAT(rows, Contains(std::vector<std::string>{"7350", std::to_string(failed.GetCode())}));
}

TEST_F(JobAgentServices, TheEditionRecordTakesTheStepsSourcesTableSiteAndProcess) {
    const auto p = process("P");
    const auto s = step("S", 5);
    ASSERT_EQ(s->setRetryCount(3), 0);
    ASSERT_EQ(s->setRetryInterval(7), 0);
    ASSERT_EQ(s->update(), 0);
    // Both of sub-type 120: the source's real type stands in its place, the target's does not.
    InformationResource& source = resource("SRC", IR_SDBTYPE_ORACLE, "SRCDB");
    InformationResource& target = resource("TGT", IR_SDBTYPE_SYBASE, "TGTDB");
    DataResource table;
    ASSERT_EQ(table.setName("DWH.T"), 0);
    ASSERT_EQ(target.createDataResource(&table), 0);
    ASSERT_EQ(s->setSourceIR(&source), 0);
    ASSERT_EQ(s->setTargetIR(&target), 0);
    ASSERT_EQ(s->setTargetResource(&table), 0);
    const auto runsOn = site("site1");
    ASSERT_EQ(s->setAgentSite(runsOn.get()), 0);
    // In the process once it has its target: a step in a process may only
    // take a table of the process as its target.
    ASSERT_EQ(p->addBusinessView(s.get()), 0);
    ASSERT_EQ(db.connection().commit(), 0);

    ZQBusinessEdition record;
    ASSERT_EQ(gather("S", record), 0);
    EXPECT_EQ(record.getBusinessView(), ZQSTRING("S"));
    EXPECT_EQ(record.getBusinessViewId(), s->getDIRId().toString());
    EXPECT_EQ(record.getNumberOfRetries(), 3);
    EXPECT_EQ(record.getRetryDelay(), 7);
    EXPECT_EQ(record.getSourceIRName(), ZQSTRING("SRCDB"));
    EXPECT_EQ(record.getSourceIRType(), IR_SDBTYPE_ORACLE);
    EXPECT_EQ(record.getTargetTableID(), table.getDIRId().toString());
    EXPECT_EQ(record.getTargetIRName(), ZQSTRING("TGTDB"));
    EXPECT_EQ(record.getTargetIRType(), IR_SDBTYPE_WEB);
    EXPECT_EQ(record.getTargetIRQMDName(), ZQSTRING("TGT"));
    EXPECT_EQ(record.getAgentSiteName(), ZQSTRING("site1"));
    BusinessView stored;
    ASSERT_EQ(stored.retrieve("S"), 0);
    EXPECT_EQ(record.getBVType(), static_cast<std::int32_t>(stored.getBVType()));
    EXPECT_EQ(record.getStepGroupType(), stored.getStepType());
    EXPECT_EQ(record.getProcessName(), ZQSTRING("P"));
}

TEST_F(JobAgentServices, AStepWithoutSourceOrTargetGivesEmptyValuesAndNoFailure) {
    const auto s = step("S", 5);
    const auto runsOn = site("site1");
    ASSERT_EQ(s->setAgentSite(runsOn.get()), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    ZQBusinessEdition record;
    record.setSourceIRName("old");
    record.setTargetIRName("old");
    record.setTargetIRQMDName("old");
    record.setTargetTableID("old");
    ASSERT_EQ(gather("S", record), 0);
    EXPECT_EQ(record.getSourceIRName(), ZQSTRING());
    EXPECT_EQ(record.getSourceIRType(), 0);
    EXPECT_EQ(record.getTargetIRName(), ZQSTRING());
    EXPECT_EQ(record.getTargetIRQMDName(), ZQSTRING());
    EXPECT_EQ(record.getTargetIRType(), 0);
    EXPECT_EQ(record.getTargetTableID(), ZQSTRING());
    EXPECT_EQ(record.getAgentSiteName(), ZQSTRING("site1"));
    EXPECT_EQ(record.getProcessName(), ZQSTRING());
}

struct DefaultSiteCase {
    const char* title;
    int groupType;
    bool defaultSite;
    int result;
};

TEST_F(JobAgentServices, OnlyAStepOfGroupType12WithoutSiteRunsOnTheDefaultSite) {
    const DefaultSiteCase cases[] = {
        {.title = "group 12", .groupType = 12, .defaultSite = true, .result = 0},
        {.title = "group 5", .groupType = 5, .defaultSite = true, .result = srvcode::kNoAgentSite},
        {.title = "no default", .groupType = 12, .defaultSite = false, .result = srvcode::kNoAgentSite},
    };
    std::unique_ptr<AgentSite> plain = site("plain");
    std::unique_ptr<AgentSite> byDefault;
    int n = 0;
    for (const DefaultSiteCase& c : cases) {
        SCOPED_TRACE(c.title);
        settle();
        if (c.defaultSite && !byDefault) byDefault = site("default", true);
        if (!c.defaultSite && byDefault) {
            // No site is the default any more.
            ASSERT_EQ(byDefault->setZQdefault(0), 0);
            ASSERT_EQ(byDefault->update(), 0);
            ASSERT_EQ(db.connection().commit(), 0);
        }
        const std::string name = "S" + std::to_string(++n);
        const auto s = step(name.c_str(), c.groupType);
        ZQBusinessEdition record;
        EXPECT_EQ(gather(name, record), c.result);
        EXPECT_EQ(record.getAgentSiteName(), ZQSTRING(c.result == 0 ? "default" : ""));
        // The step keeps the site it was given.
        BusinessView again;
        ASSERT_EQ(again.retrieve(name), 0);
        ZQRC rc;
        const AgentSite* kept = again.getAgentSite(rc);
        EXPECT_EQ(kept != nullptr, c.result == 0);
    }
    EXPECT_THAT(loggedErrors(), Contains(srvcode::kNoAgentSite));
}

}  // namespace
