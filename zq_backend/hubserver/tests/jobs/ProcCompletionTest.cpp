// The completion of a process run: the processes that cascade from it, read
// when the run starts, and what the end does by the run's result (the
// edition's status, the cascades started, the process table, the
// notification steps), against a recording kernel at the kernel's address.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "ZQProcessManager.h"
#include "commandcodes.h"
#include "processjobtesting.h"
#include "servercodes.h"

namespace {

using proctest::ProcessRunDatabase;
using Names = std::vector<std::string>;

class ProcCompletion : public ProcessRunDatabase {
protected:
    // P: Q follows on success, R on failure, BOTH on either, IDLE (schedules
    // not activated) on success; N1 notifies on success, N2 on failure, N3 on
    // both.
    void SetUp() override {
        ProcessRunDatabase::SetUp();
        if (HasFatalFailure()) return;
        Process& p = runProcess("P");
        member("S1", p);
        cascade(p, runProcess("Q"), true, false);
        cascade(p, runProcess("R"), false, true);
        cascade(p, runProcess("BOTH"), true, true);
        cascade(p, runProcess("IDLE", false), true, false);
        notification("N1", p, true, false);
        notification("N2", p, false, true);
        notification("N3", p, true, true);
    }

    // The names that the kernel's requests of the command carry, sorted,
    // once `count` came.
    Names requested(int command, std::size_t count) {
        Names names;
        for (const auto& r : requestsOf(command, count)) names.push_back(r.name);
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ProcCompletion, TheCascadeListHoldsTheSuccessEntriesThenTheFailureEntries) {
    auto j = job("P");
    ASSERT_EQ(j->Validate(), 0);
    EXPECT_EQ(j->ExploreCascadeTree(), 0);
    std::vector<std::string> entries;
    for (const ZQCascade& c : j->getCascades()) {
        EXPECT_EQ(c.stepType, ZQCascade::kProcessType);
        entries.push_back(std::to_string(c.cascadeKind) + ":" + c.stepName.toAscii());
    }
    // Within a kind the query sets no order.
    ASSERT_EQ(entries.size(), 4u) << "IDLE's schedules are not activated";
    std::sort(entries.begin(), entries.begin() + 2);
    std::sort(entries.begin() + 2, entries.end());
    EXPECT_EQ(entries, (Names{"1:BOTH", "1:Q", "3:BOTH", "3:R"}));
}

TEST_F(ProcCompletion, CascadesThatCannotBeListedAreReportedAndTheRunGoesOn) {
    auto j = job("P");
    ASSERT_EQ(j->Validate(), 0);
    (void)reported();
    exec("DROP TABLE " + table("process"));
    const ZQRC rc = j->ExploreCascadeTree();
    EXPECT_EQ(rc, srvcode::kProcessFailureCascadesNotListed) << "the last failure";
    EXPECT_TRUE(j->getCascades().isEmpty());
    const std::vector<int> codes = reported();
    for (const int code : {int{srvcode::kProcessSuccessCascadesNotListed}, int{srvcode::kProcessFailureCascadesNotListed}})
        EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
}

struct Ending {
    const char* name;
    int result;
    int status;
    Names processes;
    Names notifications;
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class ProcCompletionByResult : public ProcCompletion, public testing::WithParamInterface<Ending> {};

TEST_P(ProcCompletionByResult, EndsTheEditionStartsTheOutcomesCascadesAndNotifications) {
    const Ending& e = GetParam();
    auto j = job("P");
    ASSERT_EQ(j->Validate(), 0);
    (void)j->ExploreCascadeTree();
    const int edition = j->getEditionNumber();
    ZQProcessManager::getInstance()->addStep("P", "", "S1", nullptr);
    ZQBusinessEdition record;
    ASSERT_EQ(record.Retrieve(edition), 0);
    EXPECT_EQ(j->HandleCompletion(record, ZQRC(e.result)), 0) << "always success";

    EXPECT_EQ(editionColumn(edition, "status"), e.status);
    EXPECT_FALSE(inProcessTable("P"));
    EXPECT_EQ(requested(POPULATE_PROCESS, e.processes.size()), e.processes);
    EXPECT_EQ(requested(POPULATE_BV, e.notifications.size()), e.notifications);
    for (const auto& r : kernel->requests()) {
        EXPECT_EQ(r.edition, 0) << r.name;
        EXPECT_EQ(r.parentId, "") << r.name;
        EXPECT_EQ(r.parentEdition, edition) << r.name;
        EXPECT_EQ(r.replyNeeded, 0) << r.name;
        // A cascaded process names the finished run; a notification runs as
        // a step run of its own.
        EXPECT_EQ(r.processStepEdition, r.command == POPULATE_PROCESS ? edition : 0) << r.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Results, ProcCompletionByResult,
    testing::Values(Ending{"success", 0, ZQBusinessEdition::kSuccessful, {"BOTH", "Q"}, {"N1", "N3"}},
                    Ending{"failure", srvcode::kProcessRunFailed, ZQBusinessEdition::kFailed, {"BOTH", "R"},
                           {"N2", "N3"}},
                    Ending{"cancelled", srvcode::kEditionCancelled, ZQBusinessEdition::kFailed, {}, {"N3"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProcCompletion, AProcessWithoutCascadesOrNotificationsOnlyEndsItsEdition) {
    Process& lone = runProcess("LONE");
    member("L1", lone);
    auto j = job("LONE");
    ASSERT_EQ(j->Validate(), 0);
    EXPECT_EQ(j->ExploreCascadeTree(), 0);
    EXPECT_TRUE(j->getCascades().isEmpty());
    ZQBusinessEdition record;
    ASSERT_EQ(record.Retrieve(j->getEditionNumber()), 0);
    EXPECT_EQ(j->HandleCompletion(record, ZQRC()), 0);
    EXPECT_EQ(editionColumn(j->getEditionNumber(), "status"), ZQBusinessEdition::kSuccessful);
    EXPECT_EQ(kernel->requests().size(), 0u);
}

}  // namespace
