// The lists of steps run by a warehouse program: each list's composition
// under every condition of its constructor against a table written from the
// lists' definitions, and the parent step that the program command names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "ZQAlterUDPCommandList.h"
#include "ZQPromoteUDPCommandList.h"
#include "ZQReplaceUDPCommandList.h"
#include "ZQRunUserExitCommand.h"
#include "ZQUDPCommandList.h"
#include "commandlisttesting.h"
#include "commandtesting.h"

namespace {

using commandlisttest::describeConnects;
using EditionList = ZQabsBVCommandList::EditionList;
using Rows = std::vector<std::string>;

EditionList editions(std::initializer_list<int> numbers) {
    EditionList list;
    for (const int n : numbers) {
        ZQBusinessEdition e;
        e.setEditionNumber(n);
        list.append(e);
    }
    return list;
}

struct CompositionCase {
    const char* name;
    std::function<std::unique_ptr<ZQabsCommandList>()> make;
    Rows expected;
};

std::unique_ptr<ZQabsCommandList> populate(std::initializer_list<int> old, int runType, int programType) {
    return std::make_unique<ZQUDPCommandList>(editions(old), runType, programType, u"", 0);
}

std::unique_ptr<ZQabsCommandList> replace(std::initializer_list<int> old, int runType, int programType) {
    return std::make_unique<ZQReplaceUDPCommandList>(editions(old), runType, programType);
}

TEST(ProgramStepCommandLists, ThePopulationListByRunTypeAndProgramType) {
    const CompositionCase cases[] = {
        {"run type 3, program type 2: the program alone", [] { return populate({5, 6}, 3, 2); },
         {"2 PopUDPCmdLst", "26 (0,1)"}},
        {"run type 3, type 9: in the target", [] { return populate({}, 3, 9); },
         {"2 PopUDPCmdLst", "4 (0,1)", "26 (0,1)", "14 (2,0)"}},
        {"run type 3, type 8: in the source", [] { return populate({}, 3, 8); },
         {"2 PopUDPCmdLst", "3 (0,1)", "26 (0,1)", "13 (2,0)"}},
        {"run type 3, type 4: the procedure's unit of work", [] { return populate({5}, 3, 4); },
         {"2 PopUDPCmdLst", "4 (0,1)", "26 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)"}},
        {"run type 1, type 3, two editions: deleted and committed before the program",
         [] { return populate({5, 6}, 1, 3); },
         {"2 PopUDPCmdLst", "4 (0,1)", "9 #5 (0,1)", "9 #6 (0,1)", "2 (0,1)", "24 (1,1)", "26 (0,1)", "14 (2,0)"}},
        {"run type 1, type 4, two editions: deleted in the procedure's unit of work",
         [] { return populate({5, 6}, 1, 4); },
         {"2 PopUDPCmdLst", "4 (0,1)", "9 #5 (0,1)", "9 #6 (0,1)", "26 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)"}},
        {"run type 0, type 4, no editions", [] { return populate({}, 0, 4); },
         {"2 PopUDPCmdLst", "4 (0,1)", "26 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)"}},
        {"run type 0, type 3, two editions: deleted after the program", [] { return populate({5, 6}, 0, 3); },
         {"2 PopUDPCmdLst", "4 (0,1)", "26 (0,1)", "9 #5 (0,1)", "9 #6 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)"}},
        {"run type 131072 takes the same way", [] { return populate({5}, 131072, 9); },
         {"2 PopUDPCmdLst", "4 (0,1)", "26 (0,1)", "9 #5 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(describeConnects(*c.make()), c.expected) << c.name;
}

TEST(ProgramStepCommandLists, TheReplaceListByRunTypeAndProgramType) {
    const Rows current = {"4 (0,1)", "9 #0 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)"};
    const auto join = [](std::initializer_list<Rows> parts) {
        Rows all{"7 RepUDPCmdLst"};
        for (const Rows& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const CompositionCase cases[] = {
        {"run type 3, type 4: connect to the procedure's database, program, disconnect",
         [] { return replace({5, 6}, 3, 4); }, join({{"4 (0,1) sp", "26 (0,1)", "13 (0,1)"}})},
        {"run type 3, type 3: the program alone", [] { return replace({5}, 3, 3); }, join({{"26 (0,1)"}})},
        {"run type 0, type 3: the edition's rows go first, the old editions after",
         [] { return replace({5, 6}, 0, 3); },
         join({current, {"26 (0,1)"}, {"4 (0,1)", "9 #5 (0,1)", "9 #6 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)"}})},
        {"run type 2, type 4, no editions", [] { return replace({}, 2, 4); },
         join({current, {"4 (0,1) sp", "26 (0,1)", "13 (0,1)"}, {"4 (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)"}})},
    };
    for (const auto& c : cases) EXPECT_EQ(describeConnects(*c.make()), c.expected) << c.name;
}

TEST(ProgramStepCommandLists, ThePromoteListOnlyWhenItCreatesTheTableAndTheAlterList) {
    const Rows created = {"4 (0,1)", "7 (0,1)", "16 (0,1)"};
    const Rows closed = {"2 (0,1)", "24 (1,1)", "14 (2,0)"};
    const auto promote = [](int type, int noCreate, int tableCreated) {
        return [=] { return std::make_unique<ZQPromoteUDPCommandList>(type, noCreate, tableCreated); };
    };
    const auto join = [](std::initializer_list<Rows> parts) {
        Rows all{"13 PromUDPBusView"};
        for (const Rows& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const CompositionCase cases[] = {
        {"type 3, creates the table", promote(3, 0, 0), join({created, closed})},
        {"type 4, creates the table: the procedure prepared", promote(4, 0, 0),
         join({created, {"35 (0,1)"}, closed})},
        {"the step does not create its table", promote(4, 1, 0), join({})},
        {"the table exists", promote(3, 0, 1), join({})},
        {"both", promote(4, 1, 1), join({})},
        {"alter", [] { return std::make_unique<ZQAlterUDPCommandList>(); },
         {"25 AltUDPBusView", "4 (0,1)", "32 bv (0,1)", "2 (0,1)", "24 (1,1)", "14 (2,0)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(describeConnects(*c.make()), c.expected) << c.name;
}

TEST(ProgramStepCommandLists, TheAlterListsConstructorTracesItsOwnText) {
    zqtest::ScratchFolder folder("zqtrace");
    commandtest::TraceLevelFive five(folder.path());
    { const ZQAlterUDPCommandList list; }
    five.stop();
    EXPECT_THAT(five.traced(), testing::HasSubstr("FN_ZQAlterUDPCommandList::Constructor"));
    EXPECT_THAT(five.traced(), testing::HasSubstr("ZQAlterUDPCommandList::Destructor"));
}

// The program command of a list.
const ZQRunUserExitCommand& programOf(const ZQabsCommandList& list) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (const auto* p = dynamic_cast<const ZQRunUserExitCommand*>(&list.command(i))) return *p;
    throw std::logic_error("no program command");
}

TEST(ProgramStepCommandLists, ThePopulationsProgramNamesTheJobsParentTheReplacementsNone) {
    for (const int runType : {0, 1, 3}) {
        SCOPED_TRACE(runType);
        const ZQUDPCommandList populate(editions({5}), runType, 3, u"0000000123", 9);
        EXPECT_EQ(programOf(populate).GetParentStepId().toAscii(), "0000000123");
        EXPECT_EQ(programOf(populate).GetParentEditionNumber(), 9);
        const ZQReplaceUDPCommandList replace(editions({5}), runType, 4);
        EXPECT_EQ(programOf(replace).GetParentStepId().toAscii(), "0000000000");
        EXPECT_EQ(programOf(replace).GetParentEditionNumber(), 0);
    }
}

}  // namespace
