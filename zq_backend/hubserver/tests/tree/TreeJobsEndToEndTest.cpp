// A tree of steps end to end: hubserver and hublogger as real processes on
// the test's control database, our test agent started by the hub's agent
// pool, rows moved between scratch databases of the back end under test.
// The diamond of steps (jobtest::DiamondDatabase) and a step whose
// triggered program decides what runs next.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "TrigFunc.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "editionjobtesting.h"
#include "masking.h"

namespace {

using E = ZQBusinessEdition;

class TreeJobRunEndToEnd : public jobtest::DiamondDatabase {
protected:
    // The log table's job records: "<begin|end> <job type> <step>", in order.
    std::vector<std::string> jobRecords() {
        std::vector<std::string> records;
        for (const auto& row : hub->logger.rows("MsgType, JobCommand, MsgBVName")) {
            if (row[0] == "RuntimeJobBegin") records.push_back("begin " + row[1] + " " + row[2]);
            if (row[0] == "RuntimeJobEnd") records.push_back("end " + row[1] + " " + row[2]);
        }
        return records;
    }
    static std::size_t at(const std::vector<std::string>& records, const std::string& record) {
        return static_cast<std::size_t>(std::find(records.begin(), records.end(), record) - records.begin());
    }
    static long count(const std::vector<std::string>& records, const std::string& record) {
        return std::count(records.begin(), records.end(), record);
    }
};

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

TEST_F(TreeJobRunEndToEnd, TheDiamondRunsChildrenFirstAndFillsTheRootsTarget) {
    const long long itemsBefore = rowsIn("ITEMS");
    ASSERT_NO_FATAL_FAILURE(startServer());
    std::optional<ZQKernelMessage> reply;
    ASSERT_EQ(ask(POPULATE_BV, 0, &reply, "A"), 0) << dump();
    const long long aEdition = fresh("SELECT MAX(editionnumber) FROM " + ServerDatabase::table("edition") +
                                     " WHERE businessview = 'A'");
    EXPECT_EQ(static_cast<long long>(reply->GetBENumber()), aEdition);
    EXPECT_EQ(statusOf(static_cast<int>(aEdition)), E::kSuccessful);
    EXPECT_EQ(rowsIn("A_T", "EDNO = " + std::to_string(aEdition)), itemsBefore + 1000)
        << "A holds what D added to ITEMS and B copied";
    ASSERT_TRUE(zqtest::waitUntil([&] { return count(jobRecords(), "end PrgBusEd LOAD") == 1; }, "D's purge"));
    const std::vector<std::string> r = jobRecords();
    const std::string all = joined(r);
    // A job's end record is written after its reply has gone, so the job
    // that the reply lets start may log its begin first: the order of begin
    // records is the order of the starts. That each population ended before
    // the next read its data, the rows of A's target show.
    const auto before = [&](const char* first, const char* then) {
        EXPECT_LT(at(r, std::string("begin ") + first), at(r, std::string("begin ") + then))
            << first << " before " << then << "\n" << all;
    };
    before("PopBusEd LOAD", "PopBusEd B");
    before("PopBusEd LOAD", "PopBusEd C");
    before("PopBusEd B", "PopBusEd A");
    before("PopBusEd C", "PopBusEd A");
    before("PopBusEd B", "PrgBusEd LOAD");
    before("PopBusEd C", "PrgBusEd LOAD");
    EXPECT_EQ(count(r, "begin PrgBusEd LOAD"), 1) << all;
    EXPECT_EQ(count(r, "end PopBusEd B") + count(r, "end PopBusEd C") + count(r, "end PopBusEd A"), 3) << all;
    EXPECT_EQ(rowsIn("ITEMS"), itemsBefore) << "D's edition was purged";
}

TEST_F(TreeJobRunEndToEnd, AFailedPopulationOfDFailsTheTreeAndStartsNothingAboveIt) {
    server->script("15 error 15100\n");
    ASSERT_NO_FATAL_FAILURE(startServer());
    std::optional<ZQKernelMessage> reply;
    const int code = ask(POPULATE_BV, 0, &reply, "A");
    EXPECT_EQ(code, 15100) << "the reply carries D's failure " << dump();
    const long long aEdition = fresh("SELECT MAX(editionnumber) FROM " + ServerDatabase::table("edition") +
                                     " WHERE businessview = 'A'");
    EXPECT_EQ(statusOf(static_cast<int>(aEdition)), E::kFailed);
    EXPECT_EQ(fresh("SELECT COUNT(*) FROM " + ServerDatabase::table("edition") + " WHERE businessview IN ('B', 'C')"), 0)
        << "B and C never started";
    const std::vector<std::string> r = jobRecords();
    EXPECT_EQ(count(r, "begin PopBusEd B") + count(r, "begin PopBusEd C") + count(r, "begin PopBusEd A"), 0)
        << joined(r);
}

// A production step whose triggered program fails on our agent: the steps
// it triggers on failure are started through the server's own kernel, the
// tree succeeds all the same.
class ConditionalCascadeEndToEnd : public jobtest::EndToEndDatabase {
protected:
    void SetUp() override {
        EndToEndDatabase::SetUp();
        if (HasFatalFailure()) return;
        shapeStep(2, 2);
        program(*load, 3, {.programName = "decide", .triggered = true});
        ASSERT_EQ(db.connection().commit(), 0);
        load = reload("LOAD");
        ZQRC rc;
        TrigFunc* trig = load->getTrigFunc(rc);
        ASSERT_NE(trig, nullptr);
        ok = step("OK");
        bad = runsItsParentsName("BAD");
        // A step of BV type 6 on the success side stands for the process of
        // its name; the process has no step in production, so its run
        // completes at once.
        okProcess = step("OKPROC");
        runs = process("OKPROC");
        ASSERT_EQ(runs->setScheduleActivated(1), 0);
        ASSERT_EQ(runs->update(), 0);
        relate("BV_TO_TriggeredFrom", idOf(*ok), idOf(*trig));
        relate("BV_TO_TriggeredFrom", idOf(*okProcess), idOf(*trig));
        relate("BV_TO_TrigFromFail", idOf(*bad), idOf(*trig));
        exec("UPDATE " + ServerDatabase::table("businessview") +
             " SET status = 'Production' WHERE name IN ('LOAD', 'OK', 'BAD', 'OKPROC')");
        exec("UPDATE " + ServerDatabase::table("businessview") + " SET bvtype = 6 WHERE name = 'OKPROC'");
        ASSERT_EQ(db.connection().commit(), 0);
    }
    // A step whose own program (run on LOAD's site, writing a table of
    // its own) takes its parent's name as its one argument: the
    // argument can only be made from the ParentID of the step's request. A
    // step started on its own keeps editions.
    std::unique_ptr<BusinessView> runsItsParentsName(const char* name) {
        const std::string to = scratch.target(std::string(name) + "_T");
        EXPECT_EQ(scratch.run({"CREATE TABLE " + to + " (ID INTEGER, EDNO INTEGER)"}), "");
        auto output = table(*targetIR, to, {{.name = "ID"}, {.name = "EDNO", .isEditionCol = 1}});
        output->makePersistent();
        EXPECT_EQ(output->setMaxEditions(2), 0);
        EXPECT_EQ(output->update(0), 0);
        auto made = step(name);
        writes(*made, *output);
        program(*made, 3, {.parms = {{"&PARENT.STEPNAME"}}, .programName = "after"});
        auto stored = reload(name);
        EXPECT_EQ(stored->setAgentSite(loadSite.get()), 0);
        stored->makeAtomic();
        EXPECT_EQ(stored->update(), 0);
        EXPECT_EQ(db.connection().commit(), 0);
        tables.push_back(std::move(output));
        return reload(name);
    }
    // Whether the log table holds a row naming the step.
    bool logNames(const char* stepName) {
        for (const auto& row : hub->logger.rows("MsgBVName"))
            if (row[0] == stepName) return true;
        return false;
    }
    // The runs of the process OKPROC that the server recorded, in the status.
    long long processRuns(int status) {
        return fresh("SELECT COUNT(*) FROM " + ServerDatabase::table("edition") +
                     " WHERE processname = 'OKPROC' AND bvtype = 6 AND stepgrouptype = 17 AND status = " +
                     std::to_string(status));
    }
    std::unique_ptr<BusinessView> ok, bad, okProcess;
    std::unique_ptr<Process> runs;
    std::vector<std::unique_ptr<DataResource>> tables;
};

TEST_F(ConditionalCascadeEndToEnd, AFailedProgramStartsTheFailureSideAndTheTreeSucceeds) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    server->script("26 error 15100\n");
    const int number = newEdition(E::kScheduled);
    ASSERT_EQ(ask(POPULATE_BV, number), 0) << dump();
    EXPECT_EQ(statusOf(number), E::kSuccessful);
    ASSERT_TRUE(zqtest::waitUntil([&] { return logNames("BAD"); }, "a run of BAD")) << dump();
    EXPECT_FALSE(logNames("OK")) << "the success side stays";
    EXPECT_EQ(processRuns(E::kSuccessful), 0) << "the success side's process stays";
    const std::vector<int> numbers = hub->loggedNumbers();
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 7255), numbers.end()) << dump();
    // BAD's request went through the server's kernel and BAD's own job to
    // our agent: its program's argument is its parent's name, which only the
    // request's ParentID (LOAD's object id) gives. The journal masks the
    // argument string at its length.
    ASSERT_TRUE(zqtest::waitUntil(
        [&] {
            for (const auto& r : requests(AGENT_RUN_UDP))
                if (r.at("step") == "BAD") return true;
            return false;
        },
        "BAD's program run on our agent"))
        << dump();
    for (const auto& r : requests(AGENT_RUN_UDP))
        if (r.at("step") == "BAD") {
            EXPECT_EQ(r.at("programargs"), maskText(u"LOAD").toAscii()) << "LOAD's name";
        }
}

TEST_F(ConditionalCascadeEndToEnd, ASucceededProgramStartsTheSuccessSideAndAProcessAsAProcessRun) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    server->script("26 reply\n");
    const int number = newEdition(E::kScheduled);
    ASSERT_EQ(ask(POPULATE_BV, number), 0) << dump();
    EXPECT_EQ(statusOf(number), E::kSuccessful);
    ASSERT_TRUE(zqtest::waitUntil([&] { return logNames("OK"); }, "a run of OK")) << dump();
    ASSERT_TRUE(zqtest::waitUntil([&] { return processRuns(E::kSuccessful) == 1; }, "a completed run of OKPROC"))
        << dump();
    EXPECT_FALSE(logNames("BAD")) << "the failure side stays";
}

}  // namespace
