// Requests of outside trigger programs through CreateJob, with users,
// groups, user functions and steps of the metadata library on the test's
// control database, makers of the test for the jobs, and the handler of
// the tests in the replication step handler's place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SecurityGroup.h"
#include "UserFunction.h"
#include "ZQConfiguration.h"
#include "ZQKernel.h"
#include "ZQUser.h"
#include "commandcodes.h"
#include "kerneltesting.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "servertesting.h"

namespace {

using servertest::HandlerRecorder;
using servertest::JobJournal;
using servertest::KernelTestJob;
using servertest::ScopedJobMaker;

std::string idOf(const DIRBase& object) { return object.getDIRId().toString().toAscii(); }

// Sets up two users whose rights differ only through their groups, and sends single trigger
// messages through CreateJob. The makers record which job was asked for; the jobs themselves are
// dropped without being started.
class ExternalTrigger : public servertest::ReportingDatabase {
protected:
    void SetUp() override {
        ReportingDatabase::SetUp();
        servertest::resetServerState();
        ASSERT_EQ(ZQConfiguration::getInstance()->setValueString(COMP_RTK, "KERNELSERVICENAME", "zqkernel", ""), 0);
        // "op" operates and updates the steps of NIGHTLY; "viewer" does neither.
        auto op = user("op");
        auto viewer = user("viewer");
        auto operators = group("operators");
        auto viewers = group("viewers");
        UserFunction operations;
        ASSERT_EQ(operations.setName("UFOperations"), 0);
        ASSERT_EQ(operations.create(1), 0);
        // Rights run from user to group and from there to the function or process. The group
        // "viewers" has no further link, so "viewer" can be read but may do nothing, unlike a user
        // who is not stored at all.
        relate("User_TO_SecGr_Rel", idOf(*op), idOf(*operators));
        relate("User_TO_SecGr_Rel", idOf(*viewer), idOf(*viewers));
        relate("UserFun_TO_SecGr_Rel", idOf(operations), idOf(*operators));
        nightly = process("NIGHTLY");
        relate("Process_TO_SG", idOf(*nightly), idOf(*operators));
        // The quotes, blank and semicolon in the second name would split or end a command line put
        // together carelessly; the handler test checks that the name arrives whole.
        for (const char* name : {"PLAIN", "REP DEV \"x\";y", "REP TEST"}) steps.push_back(step(name, 2, nightly.get()));
        // This type makes the two REP steps replication steps; PLAIN does not match the pattern
        // and keeps its own.
        exec("UPDATE " + table("businessview") + " SET bvType = 131072 WHERE name LIKE 'REP%'");
        // "REP DEV" keeps the status it was created with, so there is one replication step on each
        // side of a promotion.
        exec("UPDATE " + table("businessview") + " SET status = 'Test' WHERE name = 'REP TEST'");
    }
    void TearDown() override {
        servertest::resetServerState();
        ReportingDatabase::TearDown();
    }

    std::unique_ptr<ZQUser> user(const char* id) {
        auto u = std::make_unique<ZQUser>();
        EXPECT_EQ(u->setName(ZQSTRING("user ") + id), 0);
        EXPECT_EQ(u->setUserid(id), 0);
        EXPECT_EQ(u->create(1), 0);
        return u;
    }
    std::unique_ptr<SecurityGroup> group(const char* name) {
        auto g = std::make_unique<SecurityGroup>();
        EXPECT_EQ(g->setName(name), 0);
        EXPECT_EQ(g->create(1), 0);
        return g;
    }
    void relate(const char* relation, const std::string& source, const std::string& target) {
        exec("INSERT INTO " + table("relationship") + " (relation_name, source_rztid, target_rztid) VALUES ('" +
             relation + "', '" + source + "', '" + target + "')");
    }
    JobMaker recorder(const char* kind) {
        return [this, kind](const ZQAddress& address, const ZQKernelMessage& m, ZQRequest* reply) {
            made.push_back(std::string(kind) + " " + m.GetBVName().toAscii());
            return std::make_unique<KernelTestJob>(address, m.GetBVName(), 0, reply, servertest::KernelJobSpec{},
                                                   journal);
        };
    }
    // The job CreateJob made ("" for none) and the result code it left.
    std::pair<std::string, ZQRC> trigger(int command, const char* user, const char* step = "PLAIN") {
        ZQKernelMessage m;
        m.SetCommand(command);
        m.SetReplyNeeded(1);
        m.ExternalTriggerFlag = 1;
        m.Userid = user;
        m.SetBVName(step);
        m.SetOriginQueueHost("triggerhost");
        // Emptied for each call, so that the record speaks of this trigger only.
        made.clear();
        ZQRC rc;
        auto job = ZQKernel::Instance()->CreateJob(ZQAddress(0, "hostK", ""), m, "127.0.0.1", rc);
        // A job must come back exactly when one maker ran: a job made and then lost, or made
        // twice, fails here.
        EXPECT_EQ(job != nullptr, made.size() == 1);
        return {job ? made.front() : "", rc};
    }
    std::vector<int> reported() { return servertest::serverReports(*logger); }

    std::unique_ptr<Process> nightly;
    std::vector<std::unique_ptr<BusinessView>> steps;
    JobJournal journal;
    std::vector<std::string> made;
    HandlerRecorder handler;
    ScopedJobMaker populate{{.command = POPULATE_BV}, recorder("populate")};
    ScopedJobMaker populateProcess{{.command = POPULATE_PROCESS}, recorder("process")};
    // CreateJob must not reach this maker for a trigger. It is there so that a call would show up
    // in made.
    ScopedJobMaker populateEdition{{.command = POPULATE_BE}, recorder("edition")};
    ScopedJobMaker promote{{.command = CREATE_BV_TABLE}, recorder("promote")};
    ScopedJobMaker demote{{.command = DROP_BV_TABLE}, recorder("demote")};
    ScopedJobMaker activate{{.command = ACTIVATE_BV_SCHEDULES}, recorder("activate")};
};

TEST_F(ExternalTrigger, PopulationsNeedTheRightToRunOperations) {
    EXPECT_EQ(trigger(POPULATE_BV, "op").first, "populate PLAIN");
    EXPECT_EQ(trigger(POPULATE_PROCESS, "op", "NIGHTLY").first, "process NIGHTLY");
    auto [job, rc] = trigger(POPULATE_BV, "viewer");
    EXPECT_EQ(job, "");
    EXPECT_EQ(rc, srvcode::kNotAuthorised);
    // "nobody" is not stored, so the failure is in reading the user, not in the rights; the tokens
    // name the user and the host the trigger came from.
    std::tie(job, rc) = trigger(POPULATE_PROCESS, "nobody", "NIGHTLY");
    EXPECT_EQ(job, "");
    EXPECT_EQ(rc, srvcode::kUserNotRead);
    EXPECT_EQ(rc.token(0), ZQSTRING("nobody"));
    EXPECT_EQ(rc.token(1), ZQSTRING("triggerhost"));
    // Two codes for four triggers: the two that were accepted reported nothing.
    EXPECT_THAT(reported(), testing::ElementsAre(srvcode::kNotAuthorised, srvcode::kUserNotRead));
}

TEST_F(ExternalTrigger, OtherCommandsNeedTheUpdateAuthorityOnTheStep) {
    EXPECT_EQ(trigger(ACTIVATE_BV_SCHEDULES, "op").first, "activate PLAIN");
    EXPECT_EQ(trigger(ACTIVATE_BV_SCHEDULES, "viewer").second, srvcode::kNotAuthorised);
    // The step is missing here, not the right: the same user passes for PLAIN.
    EXPECT_EQ(trigger(ACTIVATE_BV_SCHEDULES, "op", "NO STEP").second, srvcode::kStepNotRead);
    // An unknown user has no authority that could be read.
    const ZQRC unread = trigger(SUSPEND_BV_SCHEDULES, "nobody").second;
    // The same unknown user gives kUserNotRead on a population; the check of the step's authority
    // has a code of its own, in the WhsQMD domain.
    EXPECT_EQ(unread, srvcode::kAuthorityNotRead);
    EXPECT_EQ(unread.GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(unread.token(0), ZQSTRING("nobody"));
    // Past the checks, a command a trigger may not send has no job and no report.
    (void)reported();
    auto [job, rc] = trigger(POPULATE_BE, "op");
    EXPECT_EQ(job, "");
    // No job and yet result 0: a caller has to test the job pointer, as the code alone does not
    // tell that nothing will run.
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(reported().empty());
    EXPECT_FALSE(handler.ran());
}

TEST_F(ExternalTrigger, PromotionOfAReplicationStepRunsTheHandlerFirst) {
    // A step of another kind: no handler, its status not checked.
    EXPECT_EQ(trigger(CREATE_BV_TABLE, "op").first, "promote PLAIN");
    EXPECT_FALSE(handler.ran());

    // Tracing is turned on before the handler starts, so the lines captured below cover its whole
    // call.
    setKernelTraceSettings(4, "hostK", "HUBSERVER");
    CapturedTrace trace;
    EXPECT_EQ(trigger(CREATE_BV_TABLE, "op", "REP DEV \"x\";y").first, "promote REP DEV \"x\";y");
    ASSERT_TRUE(handler.ran());
    const std::vector<std::string> items = handler.items();
    // A promotion hands over nine items and a demotion eight. In both, item 6 is followed by a
    // flag, "1" to promote and "0" to demote.
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[6], "REP DEV \"x\";y") << "one item";
    EXPECT_EQ(items[7], "1");
    for (const std::string& line : trace.lines()) EXPECT_EQ(line.find("Se;cret9"), std::string::npos) << line;

    // With a nonzero exit code no job is made, which shows that the handler's result is awaited
    // before the maker is called.
    handler.exitWith(1);
    EXPECT_EQ(trigger(CREATE_BV_TABLE, "op", "REP DEV \"x\";y").first, "") << "the handler failed";
}

TEST_F(ExternalTrigger, AReplicationStepChangesStatusOnlyFromItsOwn) {
    auto [job, rc] = trigger(CREATE_BV_TABLE, "op", "REP TEST");
    EXPECT_EQ(job, "");
    EXPECT_EQ(rc, srvcode::kPromoteNotInDevelopment);
    // Token 0 is the status the step was found in, as a number: 2 for Test here, and 1 for
    // Development in the demotion below.
    EXPECT_EQ(rc.token(0), ZQSTRING("2"));
    EXPECT_EQ(rc.token(1), ZQSTRING("CrBusViewTbl"));
    std::tie(job, rc) = trigger(DROP_BV_TABLE, "op", "REP DEV \"x\";y");
    EXPECT_EQ(rc, srvcode::kDemoteNotInTest);
    EXPECT_EQ(rc.token(0), ZQSTRING("1"));
    // Both refusals came before the handler was started, so a step in the wrong status has no
    // outside effect.
    EXPECT_FALSE(handler.ran());
    EXPECT_EQ(trigger(DROP_BV_TABLE, "op", "REP TEST").first, "demote REP TEST");
    ASSERT_EQ(handler.items().size(), 8u);
    EXPECT_EQ(handler.items()[7], "0");
}

}  // namespace
