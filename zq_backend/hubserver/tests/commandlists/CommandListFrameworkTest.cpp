// The command list's run rules as one table of cases, with commands that
// answer as scripted (no agent): which commands run, the list's result and
// its warning flag, the 7700 reports, the start and end records and the
// statistics call. Then the two Builds against a control database: the
// agent site and the first command that cannot be built.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZQMessageQ.h"
#include "commandlisttesting.h"
#include "commandtesting.h"
#include "loggermessage.h"
#include "servercodes.h"
#include "servertesting.h"

namespace {

using namespace commandlisttest;

// Runs command lists whose commands answer from a script and note their position in a Journal, so
// the rules are checked without any real work. The first test feeds each RuleCase to Execute and
// compares the journal, the result, the statistics call and the logged records. The Build tests
// use a control database and watch how far the list gets before it stops. In both halves a
// command's position in the list, not its command code, identifies it.
constexpr int kFailed = 7356;

struct RuleCase {
    const char* name;
    std::vector<Spec> commands;
    // Positions in commands, in the order they ran: {0, 1, 5, 6, 7} in the first case means that
    // command 24, at position 5, followed the failure at position 1.
    std::vector<int> ran;
    int code;
    int warning;
    bool freshCode;  // the list's own return code rather than a command's
    int warnings;    // 7700 reports
    int listFailed;
};

// A spec gives the command code, its mode, whether it is essential, its answer and, for a fetch,
// the commit row count. Mode 0 is skipped once the list has failed, mode 1 runs only then and mode
// 2 runs either way. Mode 3 runs after a failed fetch only if that count is not 0: with 500 the
// command at position 1 runs, with 0 it is skipped, and the commit after it is skipped in both
// cases.
const std::vector<RuleCase>& ruleCases() {
    // Code 7500 from a non-essential command is judged by the command right after it. If that one
    // is essential, it is skipped and the list fails with 7500. If it is non-essential, it runs,
    // and so does the essential command 2 behind it, with result 0.
    static const std::vector<RuleCase> cases = {
        {"an essential failure in the middle",
         {{4, 0, 1}, {28, 0, 1, {kFailed}}, {15, 0, 1}, {9, 0, 1}, {2, 0, 1}, {24, 1, 1}, {13, 2, 0}, {14, 2, 0}},
         {0, 1, 5, 6, 7}, kFailed, 0, false, 0, 1},
        {"two essential failures keep the first",
         {{4, 0, 1}, {28, 0, 1, {701}}, {2, 0, 1}, {24, 1, 1, {702}}, {14, 2, 0}},
         {0, 1, 3, 4}, 701, 0, false, 0, 1},
        {"non-essential failures change nothing",
         {{4, 0, 1}, {25, 0, 0, {kFailed}}, {2, 0, 1}, {24, 1, 1}, {14, 2, 0, {15003}}},
         {0, 1, 2, 4}, 0, 0, true, 0, 0},
        {"a cancel followed by an essential command fails the list",
         {{4, 0, 1}, {9, 0, 0, {7500}}, {28, 0, 1}, {24, 1, 1}, {14, 2, 0}},
         {0, 1, 3, 4}, 7500, 0, true, 0, 1},
        {"a cancel followed by a non-essential command does not",
         {{9, 0, 0, {7500}}, {25, 0, 0}, {2, 0, 1}},
         {0, 1, 2}, 0, 0, true, 0, 0},
        {"a cancel as the last command does not",
         {{2, 0, 1}, {25, 0, 0, {7500}}},
         {0, 1}, 0, 0, true, 0, 0},
        {"an essential cancel is the command's own failure",
         {{9, 0, 1, {7500}}, {2, 0, 1}, {24, 1, 1}},
         {0, 2}, 7500, 0, false, 0, 1},
        {"a warning with code 0 from an essential command",
         {{4, 0, 1, {0, 1}}, {2, 0, 1}},
         {0, 1}, 0, 1, false, 1, 0},
        {"a warning with code 0 from a non-essential command",
         {{4, 0, 1}, {25, 0, 0, {0, 1}}, {2, 0, 1}},
         {0, 1, 2}, 0, 1, true, 1, 0},
        {"a warning on a later failure is reported and flags the failure",
         {{28, 0, 1, {kFailed}}, {24, 1, 1, {0, 1}}, {14, 2, 0}},
         {0, 1, 2}, kFailed, 1, false, 1, 1},
        {"a failed fetch with a commit row count runs the mode-3 commands",
         {{15, 0, 1, {15001}, 500}, {9, 3, 1}, {2, 0, 1}, {24, 1, 1}, {14, 2, 0}},
         {0, 1, 3, 4}, 15001, 0, false, 0, 1},
        {"a failed fetch without a commit row count does not",
         {{15, 0, 1, {15001}, 0}, {9, 3, 1}, {2, 0, 1}, {24, 1, 1}, {14, 2, 0}},
         {0, 3, 4}, 15001, 0, false, 0, 1},
        {"an empty list", {}, {}, 0, 0, true, 0, 0},
    };
    return cases;
}

class CommandListFramework : public servertest::ServerState {};

TEST_F(CommandListFramework, TheRunRulesAsATableOfCases) {
    for (const RuleCase& c : ruleCases()) {
        SCOPED_TRACE(c.name);
        (void)logger->drain();
        Journal journal;
        TestBVList list(journal, c.commands);
        ZQMessageQ queue;
        commandtest::AddressAgent agent(1);

        const ZQRC result = list.Execute(&queue, &agent);

        EXPECT_EQ(journal.ran, c.ran);
        EXPECT_EQ(result.GetCode(), c.code);
        EXPECT_EQ(result.GetWarning(), c.warning);
        EXPECT_EQ(result.GetDomain(), ZQRC::WhsSrv);
        // The method name tells two equal codes apart. A 7500 that the list raises itself has an
        // empty name, while a 7500 from an essential command keeps the name that came with the
        // command's return code.
        EXPECT_EQ(result.GetMethodName().empty(), c.freshCode) << result.GetMethodName().toAscii();
        EXPECT_EQ(list.GetListFailed(), c.listFailed);
        EXPECT_EQ(list.statistics, 1) << "LogStatistics once at the end of every run";
        // Statistics must see the final result, so a list that failed halfway passes on the code
        // that Execute returns.
        EXPECT_EQ(list.statisticsResult.GetCode(), c.code);

        int warnings = 0;
        std::vector<int> records;
        for (const ZQLogMessage& m : logger->drain()) {
            if (m.LogMessageType == kLogWarning && m.GetRC().GetCode() == srvcode::kCommandWarning) ++warnings;
            if (m.LogMessageType == kLogCommandListStart || m.LogMessageType == kLogCommandListEnd)
                records.push_back(m.LogMessageType);
        }
        EXPECT_EQ(warnings, c.warnings);
        const std::vector<int> framed = {kLogCommandListStart, kLogCommandListEnd};
        // An empty list writes neither record, though its statistics call is still expected above.
        // Any other list writes exactly one start and then one end, even when it fails.
        EXPECT_EQ(records, c.commands.empty() ? std::vector<int>{} : framed);
    }
}

// The records name the list and what its first command and its connects recorded.
class CommandListFrameworkBuild : public commandtest::CommandDatabase {
protected:
    void SetUp() override {
        CommandDatabase::SetUp();
        site = localSite();
        ASSERT_TRUE(site);
    }
    std::unique_ptr<AgentSite> site;
};

TEST_F(CommandListFrameworkBuild, AStepListTakesTheStepsSiteAndStopsAtTheFirstCommandThatCannotBeBuilt) {
    auto s = step("S1");
    ASSERT_EQ(s->setAgentSite(site.get()), 0);
    // Build gets the step as reloaded, so the site it finds is the one stored for S1.
    auto read = reload("S1");
    ZQBusinessEdition edition = editionOf("S1", 3);
    Journal journal;
    // The third command is scripted to fail its build. The journal notes the attempt, hence {0, 1,
    // 2}, and positions 3 and 4 are never tried.
    TestBVList list(journal, {{4, 0, 1}, {28, 0, 1}, {15, 0, 1, {0, 0, true}}, {2, 0, 1}, {14, 2, 0}});

    const ZQRC rc = list.Build(read.get(), &edition);

    EXPECT_EQ(rc.GetCode(), 9999) << "the failing command's own code";
    EXPECT_EQ(journal.built, (std::vector<int>{0, 1, 2}));
    ASSERT_NE(list.GetAgentSite(), nullptr);
    EXPECT_EQ(list.GetAgentSite()->getName(), site->getName());
    // Position 1 was built before the failure, so it already carries the step's name and the
    // edition passed to Build.
    EXPECT_EQ(list.command(1).GetStepName(), u"S1");
    EXPECT_EQ(list.command(1).GetEditionNumber(), 3u);
    // The log gets the list's own code, while the caller gets the command's 9999.
    EXPECT_EQ(errorCodes(), std::vector<int>{srvcode::kCommandNotBuilt});
}

TEST_F(CommandListFrameworkBuild, AStepWithoutASiteIs7354AndNothingIsBuilt) {
    auto s = step("S2");
    ZQBusinessEdition edition = editionOf("S2", 1);
    Journal journal;
    TestBVList list(journal, {{4, 0, 1}, {2, 0, 1}});

    // S2 was never given a site, and the list must find that out before it builds its first
    // command.
    EXPECT_EQ(list.Build(s.get(), &edition).GetCode(), srvcode::kNoAgentSite);
    EXPECT_EQ(list.GetAgentSite(), nullptr);
    EXPECT_TRUE(journal.built.empty());
}

TEST_F(CommandListFrameworkBuild, AResourceListTakesTheFirstSiteAndStopsAtTheFirstCommandThatCannotBeBuilt) {
    struct Case {
        const char* name;
        bool withSite;
        std::vector<bool> buildFails;
        int code;
        std::vector<int> built;
        // The last code expected in the log, with 0 for no report at all.
        int reported;
    } cases[] = {
        {"no site", false, {false, false}, srvcode::kResourceHasNoSite, {}, srvcode::kResourceHasNoSite},
        {"the second of three fails", true, {false, true, false}, 9999, {0, 1}, srvcode::kResourceCommandNotBuilt},
        {"all build", true, {false, false}, 0, {0, 1}, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case stores its resource under a new name, IR1 to IR3, because all of them share
        // one database.
        const std::string name = "IR" + std::to_string(++n);
        auto ir = resource({.name = name.c_str(), .dbName = u"DB1"});
        if (c.withSite) {
            ASSERT_EQ(ir->addAgentSite(site.get()), 0);
        }
        auto read = reread(name.c_str());
        Journal journal;
        TestIRList list(journal, c.buildFails);
        (void)errorCodes();
        // Drops what storing the resource may have logged, so the codes read below come from
        // Build.
        logged.clear();

        EXPECT_EQ(list.Build(read.get()).GetCode(), c.code);
        EXPECT_EQ(journal.built, c.built);
        // The site is taken before any command is built, so it is set even in the case whose
        // second command fails.
        EXPECT_EQ(list.GetAgentSite() != nullptr, c.withSite);
        if (c.code == 0) {
            EXPECT_EQ(static_cast<ZQabsIRCommand&>(list.command(1)).GetResourceName(), ZQSTRING(name));
        }
        const std::vector<int> codes = errorCodes();
        EXPECT_EQ(codes.empty() ? 0 : codes.back(), c.reported);
    }
}

}  // namespace
