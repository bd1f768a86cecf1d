// A tree of steps end to end: hubserver and hublogger as real processes on
// the test's control database, our test agent started by the hub's agent
// pool, rows moved between scratch databases of the back end under test.
// The diamond in production: D (LOAD of the fixture) fills ITEMS from the
// source, B and C fill their tables from ITEMS, A fills its own from B's
// table and reads C's as well. B, C and D keep no editions (their data is
// consumed by the steps above and purged); A keeps its own.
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

namespace {

using E = ZQBusinessEdition;

class TreeJobRunEndToEnd : public jobtest::EndToEndDatabase {
protected:
    void SetUp() override {
        EndToEndDatabase::SetUp();
        if (HasFatalFailure()) return;
        shapeStep(2, 2);
        ZQRC rc;
        DataResource* items = load->getTargetResource(rc);
        ASSERT_NE(items, nullptr);
        items->makeTransient();
        ASSERT_EQ(items->update(0), 0);
        ASSERT_EQ(db.connection().commit(), 0);
        const std::string itemsTable = scratch.target("ITEMS"), itemsId = idOf(*items);
        std::unique_ptr<BusinessView> b = chained("B", itemsTable, itemsId, false);
        std::unique_ptr<BusinessView> c = chained("C", itemsTable, itemsId, false);
        std::unique_ptr<BusinessView> a = chained("A", scratch.target("B_T"), outputs["B"], true);
        relate("BV_TO_Input_DR", idOf(*a), outputs["C"]);  // A reads C's table too
        exec("UPDATE " + ServerDatabase::table("businessview") + " SET status = 'Production' WHERE name IN ('A', 'B', 'C', 'LOAD')");
        ASSERT_EQ(db.connection().commit(), 0);
    }

    // A step that fills <name>_T (ID, NAME, EDNO) from the table `from` of
    // the target, on LOAD's site.
    std::unique_ptr<BusinessView> chained(const char* name, const std::string& from, const std::string& fromId,
                                          bool keepsEditions) {
        const std::string to = scratch.target(std::string(name) + "_T");
        EXPECT_EQ(scratch.run({"CREATE TABLE " + to + " (ID INTEGER, NAME VARCHAR(40), EDNO INTEGER)"}), "");
        auto output = table(*targetIR, to,
                            {{.name = "ID"}, {.name = "NAME", .type = "VARCHAR", .precision = 40},
                             {.name = "EDNO", .isEditionCol = 1}});
        if (keepsEditions) {
            output->makePersistent();
            EXPECT_EQ(output->setMaxEditions(2), 0);
        } else {
            output->makeTransient();
        }
        EXPECT_EQ(output->update(0), 0);
        outputs[name] = idOf(*output);
        auto made = step(name);
        relate("BV_TO_Input_DR", idOf(*made), fromId);
        writes(*made, *output);
        map(*made, Map::AttributeMap, 1, "", ids[from + ".ID"], ids[to + ".ID"]);
        map(*made, Map::AttributeMap, 2, "", ids[from + ".NAME"], ids[to + ".NAME"]);
        auto stored = reload(name);
        EXPECT_EQ(stored->setAgentSite(loadSite.get()), 0);
        EXPECT_EQ(stored->setCommitRowCount(100), 0);
        stored->makeAtomic();
        stored->setFromPartOfSelect(ZQSTRING(" FROM " + from));
        ZQRC rc;
        const ZQSTRING select = stored->genAutoSelectStmt(rc);
        EXPECT_EQ(rc, 0) << rc.GetComment().toAscii();
        stored->setSelectStmt(select);
        EXPECT_EQ(stored->update(), 0);
        EXPECT_EQ(db.connection().commit(), 0);
        tables.push_back(std::move(output));
        return reload(name);
    }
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
    long long rowsIn(const char* table, const std::string& where = "1 = 1") {
        return scratch.number("SELECT COUNT(*) FROM " + scratch.target(table) + " WHERE " + where);
    }

    std::map<std::string, std::string> outputs;
    std::vector<std::unique_ptr<DataResource>> tables;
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
    EXPECT_LT(at(r, "end PopBusEd LOAD"), at(r, "begin PopBusEd B")) << all;
    EXPECT_LT(at(r, "end PopBusEd LOAD"), at(r, "begin PopBusEd C")) << all;
    EXPECT_LT(at(r, "end PopBusEd B"), at(r, "begin PopBusEd A")) << all;
    EXPECT_LT(at(r, "end PopBusEd C"), at(r, "begin PopBusEd A")) << all;
    EXPECT_GT(at(r, "begin PrgBusEd LOAD"), std::max(at(r, "end PopBusEd B"), at(r, "end PopBusEd C"))) << all;
    EXPECT_EQ(count(r, "begin PrgBusEd LOAD"), 1) << all;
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
        bad = step("BAD");
        relate("BV_TO_TriggeredFrom", idOf(*ok), idOf(*trig));
        relate("BV_TO_TrigFromFail", idOf(*bad), idOf(*trig));
        exec("UPDATE " + ServerDatabase::table("businessview") +
             " SET status = 'Production' WHERE name IN ('LOAD', 'OK', 'BAD')");
        ASSERT_EQ(db.connection().commit(), 0);
    }
    // Whether the log table holds a row naming the step.
    bool logNames(const char* stepName) {
        for (const auto& row : hub->logger.rows("MsgBVName"))
            if (row[0] == stepName) return true;
        return false;
    }
    std::unique_ptr<BusinessView> ok, bad;
};

TEST_F(ConditionalCascadeEndToEnd, AFailedProgramStartsTheFailureSideAndTheTreeSucceeds) {
    ASSERT_NO_FATAL_FAILURE(startServer());
    server->script("26 error 15100\n");
    const int number = newEdition(E::kScheduled);
    ASSERT_EQ(ask(POPULATE_BV, number), 0) << dump();
    EXPECT_EQ(statusOf(number), E::kSuccessful);
    ASSERT_TRUE(zqtest::waitUntil([&] { return logNames("BAD"); }, "a run of BAD")) << dump();
    EXPECT_FALSE(logNames("OK")) << "the success side stays";
    const std::vector<int> numbers = hub->loggedNumbers();
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 7255), numbers.end()) << dump();
}

}  // namespace
