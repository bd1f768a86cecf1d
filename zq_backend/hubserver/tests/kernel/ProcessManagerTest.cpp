// The process table: the process status from its entries' statuses, which
// entry a status change takes, removals, the event semaphore, the reports of
// a missing step or process, the printed table and the mutex's trace lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZQProcessManager.h"
#include "ZQabsFactory.h"
#include "failingmutex.h"
#include "kerneltrace.h"
#include "servercodes.h"
#include "servertesting.h"

namespace {

using servertest::ServerState;
using testing::ElementsAre;
using testing::IsEmpty;

class ProcessManager : public ServerState {
protected:
    static ZQProcessManager& table() { return *ZQProcessManager::getInstance(); }
    // The printed table at kernel trace level 1.
    static std::vector<std::string> printed() {
        // Level 1 is enough to print the table. Afterwards the level is 0, whatever it was before
        // the call, so a test that needs another level sets it after calling this.
        setKernelTraceSettings(1, "hostA", "HUBSERVER");
        CapturedTrace trace;
        table().printProcessTable();
        std::vector<std::string> lines = trace.lines();
        setKernelTraceSettings(0, "hostA", "HUBSERVER");
        return lines;
    }
    static std::string entry(int index, const char* process, const char* source, const char* target, int status) {
        return "\tStep[" + std::to_string(index) + "]: process name=" + process + "; source step name=" + source +
               "; target step name=" + target + "; run status=" + std::to_string(status);
    }
    // The codes of the reports sent since the last call.
    std::vector<int> reported() {
        std::vector<int> codes;
        for (const ZQLogMessage& m : logger->drain()) codes.push_back(m.GetRC().GetCode());
        return codes;
    }
};

TEST_F(ProcessManager, TheProcessStatusFollowsItsEntriesStatuses) {
    constexpr int kNotFound = srvcode::kProcessNotFound;
    // Entries count as unfinished with 0, succeeded with 1 and failed with 2. The process is 0
    // when none has finished, 1 when one failed and others are open, 2 when some succeeded and
    // others are open, 3 when all succeeded, and 4 when all finished and one failed.
    struct Case {
        const char* name;
        // A status outside 0 to 2 drops out of the count: {-1, 1} leaves one success out of one,
        // so 3, while {7} leaves nothing and is reported like a process without entries.
        std::vector<int> statuses;  // one entry each; 0 stays unfinished
        int expected;
        std::vector<int> reports;
    };
    const Case cases[] = {
        {"OK, OK, failed", {1, 1, 2}, 4, {}},
        {"OK, OK, failed and one unfinished", {1, 1, 2, 0}, 1, {}},
        {"one succeeded, one unfinished", {1, 0}, 2, {}},
        {"all succeeded", {1, 1}, 3, {}},
        {"none finished", {0, 0}, 0, {}},
        {"no entry", {}, 0, {kNotFound}},
        {"a status outside 0 to 2 only", {7}, 0, {kNotFound}},
        {"a status outside 0 to 2 is not counted", {-1, 1}, 3, {}},
    };
    for (const Case& c : cases) {
        servertest::resetServerState();
        for (std::size_t i = 0; i < c.statuses.size(); ++i) {
            const ZQSTRING target("S" + std::to_string(i));
            table().addStep("P", "", target, nullptr);
            table().addStep("OTHER", "", target, nullptr);  // never counted for P
            // addStep already leaves an entry at 0, so only the other statuses are set.
            if (c.statuses[i] != 0) table().setStepStatus("P", "", target, c.statuses[i]);
        }
        EXPECT_EQ(table().getProcessStatus("P"), c.expected) << c.name;
        // Compared besides the status, because 0 is returned both for a process with nothing
        // finished and for one not found; only the report tells them apart.
        EXPECT_EQ(reported(), c.reports) << c.name;
    }
}

TEST_F(ProcessManager, AStatusChangeTakesTheFirstUnfinishedEntryOfTheStep) {
    table().addStep("P", "A", "T", nullptr);
    table().addStep("P", "B", "T", nullptr);
    table().addStep("P", "B", "U", nullptr);
    table().setStepStatus("P", "", "T", 2);  // any source: the first entry of T
    // Names its source, so it takes B's entry for T and leaves B's entry for U at 0.
    table().setStepStatus("P", "B", "T", 1);
    EXPECT_THAT(printed(), ElementsAre(entry(0, "P", "A", "T", 2), entry(1, "P", "B", "T", 1),
                                       entry(2, "P", "B", "U", 0)));
    EXPECT_THAT(reported(), IsEmpty());

    // The entry for U is still open, but its target differs, so the change finds nothing and is
    // reported.
    table().setStepStatus("P", "", "T", 1);  // both finished: never changed again
    const auto sent = logger->drain();
    ASSERT_EQ(sent.size(), 1u);
    const ZQRC rc = sent[0].GetRC();
    EXPECT_EQ(rc.GetCode(), srvcode::kProcessStepNotFound);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("ZQProcessManager::setStepStatus"));
    // The target step travels as the message's step name, while the source, empty here, and the
    // process are the report's tokens.
    EXPECT_EQ(sent[0].GetBVName(), ZQSTRING("T"));
    EXPECT_EQ(rc.token(0), ZQSTRING(""));
    EXPECT_EQ(rc.token(1), ZQSTRING("P"));
    EXPECT_EQ(printed()[0], entry(0, "P", "A", "T", 2));

    table().setStepStatus("p", "A", "U", 1);  // names compare exactly
    EXPECT_THAT(reported(), ElementsAre(srvcode::kProcessStepNotFound));
}

TEST_F(ProcessManager, RemovalsTakeTheirEntriesAndLeaveTheOthersInOrder) {
    table().addStep("P", "", "A", nullptr);
    table().addStep("Q", "", "A", nullptr);
    table().addStep("P", "A", "B", nullptr);
    table().addStep("Q", "A", "B", nullptr);
    table().addStep("P", "A", "B", nullptr);
    // Two entries match, the third and the fifth added. One call removes only the first of them:
    // the P entry that stays is printed after Q's, where the fifth was added.
    table().deleteStep("P", "A", "B");
    EXPECT_THAT(printed(), ElementsAre(entry(0, "P", "", "A", 0), entry(1, "Q", "", "A", 0),
                                       entry(2, "Q", "A", "B", 0), entry(3, "P", "A", "B", 0)));
    table().deleteStep("P", "", "B");  // no such entry
    table().deleteProcessSteps("P");
    // The entries left are numbered again from 0.
    EXPECT_THAT(printed(), ElementsAre(entry(0, "Q", "", "A", 0), entry(1, "Q", "A", "B", 0)));
    // Unlike a status change or a status query, no removal here sends a report.
    EXPECT_THAT(reported(), IsEmpty());
}

TEST_F(ProcessManager, TheEventSemaphoreIsTheFirstEntrysOfTheProcess) {
    const std::shared_ptr<ZQabsEventSemaphore> p(ZQabsFactory::Instance()->CreateEventSemaphore(ZQSTRING()));
    const std::shared_ptr<ZQabsEventSemaphore> q(ZQabsFactory::Instance()->CreateEventSemaphore(ZQSTRING()));
    table().addStep("Q", "", "A", q);
    table().addStep("P", "", "A", p);
    // With Q's entry first in the table and q in P's second entry, only a search for P's own first
    // entry can return p.
    table().addStep("P", "A", "B", q);
    EXPECT_EQ(table().getEventSemaphore("P"), p);
    EXPECT_THAT(reported(), IsEmpty());

    table().deleteProcessSteps("P");
    // Q's entry is still in the table, but its semaphore is not handed out for P.
    EXPECT_EQ(table().getEventSemaphore("P"), nullptr);
    const auto sent = logger->drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].GetRC().GetCode(), srvcode::kProcessNotFound);
    EXPECT_EQ(sent[0].GetRC().GetMethodName(), ZQSTRING("ZQProcessManager::getEventSemaphore"));
    EXPECT_EQ(sent[0].GetRC().token(0), ZQSTRING("P"));
    // The report is about a process, so it names no step.
    EXPECT_TRUE(sent[0].GetBVName().empty());
}

TEST_F(ProcessManager, TheTableIsPrintedFromLevelOneAndAfterAStatusFromLevelFive) {
    table().addStep("P", "", "A", nullptr);
    table().addStep("P", "A", "B", nullptr);
    table().setStepStatus("P", "", "A", 1);
    // Written out in full rather than built with entry(), so the format itself is checked once.
    EXPECT_THAT(printed(), ElementsAre("\tStep[0]: process name=P; source step name=; target step name=A; run status=1",
                                       "\tStep[1]: process name=P; source step name=A; target step name=B; run status=0"));
    struct Case {
        int level;
        bool printsTable;
    };
    for (const Case& c : {Case{0, false}, Case{4, false}, Case{5, true}}) {
        setKernelTraceSettings(c.level, "hostA", "HUBSERVER");
        std::vector<std::string> lines;
        {
            CapturedTrace trace;
            // One entry succeeded and one is open, so the status is 2 at every level; at level 5
            // the query prints the table as well.
            EXPECT_EQ(table().getProcessStatus("P"), 2);
            // At level 0 even a direct call to print must write nothing.
            if (c.level == 0) table().printProcessTable();
            lines = trace.lines();
        }
        // Looks for a single table line, since a higher level writes other lines around the table.
        const bool printed = std::find(lines.begin(), lines.end(), entry(1, "P", "A", "B", 0)) != lines.end();
        EXPECT_EQ(printed, c.printsTable) << c.level;
        if (c.level == 0) {
            EXPECT_THAT(lines, IsEmpty());
        }
    }
}

TEST_F(ProcessManager, AboveLevelThreeTheMutexAndAMissingStepAreTraced) {
    zqtest::FailingMutexFactory factory;
    zqtest::ReplacedFactory replaced(factory);
    // Must follow the replacement of the factory, as a table made earlier would keep its old
    // mutex.
    ZQProcessManager::resetForTests();  // the next table takes its mutex from this factory
    setKernelTraceSettings(4, "hostA", "HUBSERVER");
    std::vector<std::string> lines;
    {
        CapturedTrace trace;
        table().addStep("P", "", "A", nullptr);
        // Turned on after addStep, so the first pair of mutex lines shows 0 and the later ones
        // 9015.
        factory.failing = true;
        table().setStepStatus("P", "S", "B", 1);
        table().setStepStatus("P", "", "A", 1);  // goes on without the mutex
        lines = trace.lines();
    }
    factory.failing = false;
    setKernelTraceSettings(0, "hostA", "HUBSERVER");
    // The table's own lines (not the method lines, nor the reporter's).
    const std::string kHead = "Kernel: ts=<ts>: tid=<tid>";
    std::vector<std::string> kernelLines;
    // Method lines have a colon and a space after the head, and the reporter's step read begins
    // with Step name. Markers and dumps lack the head altogether.
    for (const std::string& line : lines)
        if (line.starts_with(kHead) && !line.starts_with(kHead + ": ") && !line.starts_with(kHead + "Step name"))
            kernelLines.push_back(line.substr(kHead.size()));
    // The lines about the missing step come after the release, so they are written once the table
    // has let go of its mutex.
    EXPECT_THAT(kernelLines, ElementsAre("Acquire mutex rc = 0", "Release mutex rc = 0", "Acquire mutex rc = 9015",
                                         "Release mutex rc = 9015", "Step not found, target step = B",
                                         "\tsource step = S", "\tprocess = P", "Acquire mutex rc = 9015",
                                         "Release mutex rc = 9015"));
    // The only entry, A, was marked as succeeded although the mutex failed, which gives 3.
    EXPECT_EQ(table().getProcessStatus("P"), 3);
    EXPECT_THAT(reported(), ElementsAre(srvcode::kProcessStepNotFound));
    // Done while the factory still exists, because the replacement and the factory end with this
    // test.
    ZQProcessManager::resetForTests();  // the table's mutex goes with the factory
}

}  // namespace
