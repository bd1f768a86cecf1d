// The checks before a run: whether a source step's table is current for a
// dependent step, whether a step or a process is already populating or
// purging, and the editions left in progress.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "editiontesting.h"
#include "servercodes.h"

namespace {

using servertest::EditionDatabase;
using servertest::EditionSpec;

class EditionCheck : public EditionDatabase {
protected:
    // The one report a check made: its code, step, edition and first two tokens.
    struct Report {
        int code = 0;
        std::string step;
        int edition = 0;
        std::string token1, token2;
        bool operator==(const Report&) const = default;
        friend std::ostream& operator<<(std::ostream& os, const Report& r) {
            return os << r.code << " " << r.step << " " << r.edition << " [" << r.token1 << "] [" << r.token2 << "]";
        }
    };
    std::vector<Report> reports() {
        std::vector<Report> found;
        for (const ZQLogMessage& m : logger->drain())
            found.push_back({m.GetRC().GetCode(), m.GetBVName().toAscii(), static_cast<int>(m.GetBENumber()),
                             m.GetRC().token(0).toAscii(), m.GetRC().token(1).toAscii()});
        return found;
    }
};

// An edition on the source's table: of the step "OTHER" or of the
// dependent step "DEP" itself.
struct TableEdition {
    bool ofDependent;
    EditionSpec spec;
};

struct CurrencyCase {
    const char* name;
    std::vector<TableEdition> editions;
    int dependencyFlag;
    int expected;
    int named = -1;          // the edition whose step and number the report names; -1: the dependent run
    const char* token1 = "";  // "<schedule>": the named edition's time
    int token2Of = -1;       // the edition whose number is token 2
};

std::vector<CurrencyCase> currencyCases() {
    using E = ZQBusinessEdition;
    return {
        {"another step's edition scheduled a minute ago", {{false, {.status = E::kScheduled, .scheduledIn = -60}}},
         0, srvcode::kTableScheduled, 0, "<schedule>"},
        {"another step's edition scheduled a minute ahead", {{false, {.status = E::kScheduled, .scheduledIn = 60}}},
         0, 0},
        {"another step populating", {{false, {.status = E::kPopulating}}}, 0, srvcode::kEditionPopulating, 0},
        {"another step waiting to retry", {{false, {.status = E::kRetryPending}}}, 0, srvcode::kEditionRetryPending,
         0},
        {"another step purging", {{false, {.status = E::kPurging}}}, 0, srvcode::kEditionPurging, 0},
        {"only the dependent step's own editions at work",
         {{true, {.status = E::kPopulating}}, {true, {.status = E::kScheduled, .scheduledIn = -60}}}, 0, 0},
        {"flag 1: the latest completion cancelled, an older one successful",
         {{false, {.status = E::kSuccessful, .completedIn = -600}},
          {false, {.status = E::kCancelled, .completedIn = -60}}},
         1, srvcode::kTableLastFailed, -1, "OTHER", 1},
        {"flag 1: the latest completion by another step failed, the dependent step's own later",
         {{false, {.status = E::kFailed, .completedIn = -60}}, {true, {.status = E::kSuccessful, .completedIn = -10}}},
         1, srvcode::kTableLastFailed, -1, "OTHER", 0},
        {"flag 1: no other step ever completed the table", {{true, {.status = E::kSuccessful}}}, 1,
         srvcode::kTableNeverCompleted, -1, "SRC"},
        {"flag 1: the latest completion a warning",
         {{false, {.status = E::kFailed, .completedIn = -600}}, {false, {.status = E::kWarning, .completedIn = -60}}},
         1, 0},
        {"flag 0: the latest completion failed", {{false, {.status = E::kFailed}}}, 0, 0},
    };
}

TEST_F(EditionCheck, TheSourceTableIsCurrentUnlessWorkBlocksItOrItsLastCompletionFailed) {
    auto source = step("SRC", 5);
    auto other = step("OTHER", 5);
    auto dependent = step("DEP", 5);
    auto target = targetOf(*source);
    for (const CurrencyCase& c : currencyCases()) {
        ASSERT_EQ(db.exec("DELETE FROM " + table("edition")), 0);
        ASSERT_EQ(dependent->setDependencyFlag(c.dependencyFlag), 0);
        ASSERT_EQ(dependent->update(), 0);
        std::vector<ZQBusinessEdition> written;
        for (const TableEdition& e : c.editions)
            written.push_back(stored(e.ofDependent ? dependent.get() : other.get(), e.spec, target.get()));
        // The dependent run, whose report names it.
        const int run = stored(dependent.get(), {.status = ZQBusinessEdition::kPopulating}).getEditionNumber();
        (void)reports();

        const ZQRC rc = ZQBusinessEdition::isCurrent(source.get(), "DEP", run);
        EXPECT_EQ(rc.GetCode(), c.expected) << c.name;
        if (c.expected == 0) {
            EXPECT_TRUE(reports().empty()) << c.name;
            continue;
        }
        EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQBusinessEdition::isCurrent")) << c.name;
        Report expected{.code = c.expected, .step = "DEP", .edition = run, .token1 = c.token1, .token2 = ""};
        if (c.named >= 0) {
            const ZQBusinessEdition& named = written[static_cast<std::size_t>(c.named)];
            expected.step = named.getBusinessView().toAscii();
            expected.edition = named.getEditionNumber();
            if (expected.token1 == "<schedule>") expected.token1 = named.getScheduleTS().toString().toAscii();
        }
        if (c.token2Of >= 0)
            expected.token2 = std::to_string(written[static_cast<std::size_t>(c.token2Of)].getEditionNumber());
        EXPECT_EQ(reports(), std::vector<Report>{expected}) << c.name;
    }
}

TEST_F(EditionCheck, ACompletionWithoutTimeCountsAsTheOldestOnEveryBackEnd) {
    auto source = step("SRC", 5);
    auto other = step("OTHER", 5);
    auto dependent = step("DEP", 5);
    auto target = targetOf(*source);
    ASSERT_EQ(dependent->setDependencyFlag(1), 0);
    ASSERT_EQ(dependent->update(), 0);
    const ZQBusinessEdition undated = stored(other.get(), {.status = ZQBusinessEdition::kFailed}, target.get());
    stored(other.get(), {.status = ZQBusinessEdition::kSuccessful, .completedIn = -60}, target.get());
    exec("UPDATE " + table("edition") + " SET completedts = NULL WHERE editionnumber = " +
         std::to_string(undated.getEditionNumber()));
    EXPECT_EQ(ZQBusinessEdition::isCurrent(source.get(), "DEP", 900), 0);
}

TEST_F(EditionCheck, ADependentStepThatCannotBeReadIs7000) {
    auto source = step("SRC", 5);
    auto target = targetOf(*source);
    const ZQRC rc = ZQBusinessEdition::isCurrent(source.get(), "MISSING", 901);
    EXPECT_EQ(rc.GetCode(), srvcode::kStepNotRead);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
    EXPECT_NE(rc.GetSecondaryCode(), 0);
    const auto sent = reports();
    ASSERT_EQ(sent.size(), 2u);  // the metadata library's failure, then the server's report
    EXPECT_EQ(sent[1].code, srvcode::kStepNotRead);
    EXPECT_EQ(sent[1].step, "MISSING");
    EXPECT_EQ(sent[1].edition, 901);
}

TEST_F(EditionCheck, AStepOrProcessPopulatingOrPurgingIsAConflict) {
    using E = ZQBusinessEdition;
    auto nightly = process("nightly");
    auto s = step("S", 5, nightly.get());
    struct Case {
        const char* name;
        std::vector<int> stepStatuses, processStatuses;
        int stepExpected, processExpected;
    };
    const Case cases[] = {
        {"nothing at work", {E::kSuccessful, E::kScheduled, E::kRetryPending}, {E::kFailed, E::kCancelRequested}, 0, 0},
        {"purging only", {E::kPurging, E::kSuccessful}, {E::kPurging}, srvcode::kEditionPurging,
         srvcode::kEditionPurging},
        {"populating", {E::kPopulating}, {E::kPopulating, E::kSuccessful}, srvcode::kEditionPopulating,
         srvcode::kEditionPopulating},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(db.exec("DELETE FROM " + table("edition")), 0);
        for (int status : c.stepStatuses) stored(s.get(), {.status = status});
        for (int status : c.processStatuses) stored(nullptr, {.status = status}, nullptr, nightly.get());
        (void)reports();
        EXPECT_EQ(ZQBusinessEdition::isBVConflict(s.get()).GetCode(), c.stepExpected) << c.name;
        EXPECT_EQ(ZQBusinessEdition::isProcessConflict(nightly.get()).GetCode(), c.processExpected) << c.name;
        std::vector<int> codes;
        for (const Report& r : reports()) codes.push_back(r.code);
        std::vector<int> expected;
        for (int code : {c.stepExpected, c.processExpected})
            if (code != 0) expected.push_back(code);
        EXPECT_EQ(codes, expected) << c.name;
    }
}

TEST_F(EditionCheck, TheEditionsInProgressAreListedAndTheInvalidRowsDeleted) {
    using E = ZQBusinessEdition;
    auto s = step("S", 5);
    std::vector<int> inProgress;
    for (int status : {E::kNew, E::kPopulating, E::kSuccessful, E::kRetryPending, E::kNew, E::kCancelRequested,
                       E::kPurging, E::kScheduled, E::kInterrupted}) {
        const ZQBusinessEdition e = stored(s.get(), {.status = status});
        if (status == 2 || status == 3 || status == 9 || status == 10) inProgress.push_back(e.getEditionNumber());
    }
    ZQLIST<ZQBusinessEdition> listed;
    listed.append(ZQBusinessEdition());  // the list is appended to
    ASSERT_EQ(ZQBusinessEdition::GetInProgressEditions(listed), 0);
    std::vector<int> numbers;
    for (std::size_t i = 1; i < listed.entries(); ++i) numbers.push_back(listed[i].getEditionNumber());
    EXPECT_THAT(numbers, testing::UnorderedElementsAreArray(inProgress));
    EXPECT_EQ(editions("status = 0"), 0);
    EXPECT_EQ(editions(), 7);
}

}  // namespace
