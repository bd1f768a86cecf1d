// Test support of the jobs that work on a step's target table through our
// agent: a step that the promote job can promote on a scratch database of
// the back end under test, with the job runs and the reads of what they left.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AgentSite.h"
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

}  // namespace stepjobtest
