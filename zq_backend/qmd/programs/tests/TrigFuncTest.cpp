// Triggered programs: the steps started on success and on failure, deletion
// by id and the list of all triggered programs.
#include <set>
#include <string>

#include "TrigFunc.h"
#include "progtesting.h"
#include "qmdfailure.h"

namespace {

using progtest::idOf;
using progtest::text;

// Each test starts with one stored definition, from which triggered() makes programs. The fixture
// keeps their steps in a vector, so the step objects live until the test ends although the caller
// receives just the program.
class TrigFuncStore : public progtest::ProgramDatabase {
protected:
    void SetUp() override { makeDefinition(definition, "definition"); }

    // A triggered program of the definition owned by a new step.
    std::unique_ptr<TrigFunc> triggered(const char* stepId, const char* status = "Development") {
        steps.push_back(step(stepId, status));
        auto made = std::make_unique<TrigFunc>();
        DIRId id = steps.back()->getDIRId();
        // EXPECT is used here because the ASSERT macros return without a value and cannot stand in
        // a function that returns one.
        EXPECT_EQ(made->create(&definition, id, 0), 0);
        // The step's link can be written only once the program has its id. Without this link the
        // program has no owner, which is the ownerless case in the first test.
        relate("BV_TO_TrigFunc", id, made->getDIRId());
        return made;
    }

    ProgFunc definition;
    std::vector<std::unique_ptr<BusinessView>> steps;
};

// Three different causes share the code kNotStored: the program has no row, the step is null, or
// no step owns the program. The final count shows that none of the refused calls left a link
// behind.
TEST_F(TrigFuncStore, TheStepListsNeedAStoredProgramAStepAndAnOwner) {
    TrigFunc unstored;
    auto other = step("O000000001");
    EXPECT_EQ(unstored.addTriggeredBV(other.get()), qmd::kNotStored);
    auto program = triggered("S000000001");
    EXPECT_EQ(program->addTriggeredBV(nullptr), qmd::kNotStored);
    TrigFunc ownerless;
    DIRId id = other->getDIRId();
    ASSERT_EQ(ownerless.create(&definition, id, 0), 0);  // its step never linked it
    EXPECT_EQ(ownerless.addTriggeredBVFail(other.get()), qmd::kNotStored);
    EXPECT_EQ(count("relationship", "WHERE relation_name IN ('BV_TO_TriggeredFrom', "
                                    "'BV_TO_TrigFromFail')"),
              0);
}

TEST_F(TrigFuncStore, AStepOnBothListsHasOneRowOfEach) {
    auto program = triggered("S000000001");
    auto next = step("N000000001");
    ASSERT_EQ(program->addTriggeredBV(next.get()), 0);
    ASSERT_EQ(program->addTriggeredBVFail(next.get()), 0);
    // The step is the source of the link and the program its target, in both relations.
    EXPECT_EQ(links("BV_TO_TriggeredFrom", "N000000001", idOf(*program)), 1);
    EXPECT_EQ(links("BV_TO_TrigFromFail", "N000000001", idOf(*program)), 1);
    // Removing the step from the success list must leave its link on the failure list alone,
    // although step and program are the same in both.
    ASSERT_EQ(program->removeTriggeredBV(next.get()), 0);
    EXPECT_EQ(links("BV_TO_TriggeredFrom"), 0);
    EXPECT_EQ(links("BV_TO_TrigFromFail"), 1);
}

// Production blocks removal but not addition. Both lists are tried, and after the refused removal
// the link is counted to show that it is still there.
TEST_F(TrigFuncStore, AStepInProductionKeepsItsListsButMayGainSteps) {
    auto program = triggered("S000000001", "Production");
    auto next = step("N000000001");
    ASSERT_EQ(program->addTriggeredBVFail(next.get()), 0);
    EXPECT_EQ(program->removeTriggeredBVFail(next.get()), qmd::kStepInProduction);
    EXPECT_EQ(links("BV_TO_TrigFromFail"), 1);
    ASSERT_EQ(program->addTriggeredBV(next.get()), 0);
    EXPECT_EQ(program->removeTriggeredBV(next.get()), qmd::kStepInProduction);
}

TEST_F(TrigFuncStore, DestroyIdWithoutParametersStillTakesLinksAndRow) {
    auto program = triggered("S000000001");
    auto next = step("N000000001");
    ASSERT_EQ(program->addTriggeredBV(next.get()), 0);
    DIRId id = program->getDIRId();
    ASSERT_EQ(TrigFunc::destroyId(id, true), 0);
    // No link of any relation is left: those to the owning step, to the definition and to the
    // triggered step are all gone.
    EXPECT_EQ(count("relationship"), 0);
    EXPECT_EQ(count("progfunc2"), 1);  // the definition

    // Without its definition the program cannot be read: nothing is deleted.
    auto orphan = triggered("S000000002");
    // Cuts the program off from its definition, while its own row and the step's link stay in
    // place.
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("relationship") +
                      " WHERE relation_name = 'UDP_TO_TrigFuncs'"),
              0);
    DIRId orphanId = orphan->getDIRId();
    EXPECT_EQ(TrigFunc::destroyId(orphanId, true), qmd::kNotFound);
    // The definition and the orphan's row. The failed call has not touched the step's link either.
    EXPECT_EQ(count("progfunc2"), 2);
    EXPECT_EQ(links("BV_TO_TrigFunc"), 1);
}

TEST_F(TrigFuncStore, DestroyIdIsAllOrNothing) {
    // The definition gets its parameter before the program is made, so that the program receives a
    // copy and destroyId has parameter rows to delete.
    ASSERT_EQ(definition.setProgParmList(parmList({1})), 0);
    auto program = triggered("S000000001");
    const long long parmsBefore = count("progparm");
    // Makes the database refuse to delete links whose source is the owning step, so that destroyId
    // fails partway. The parameters and both program rows must then be as they were.
    ASSERT_EQ(db.refuseLinks("DELETE", "source_rztid", "businessview", "step S000000001"), 0);
    DIRId id = program->getDIRId();
    EXPECT_NE(TrigFunc::destroyId(id, true), 0);
    EXPECT_EQ(count("progparm"), parmsBefore);
    EXPECT_EQ(count("progfunc2"), 2);
}

TEST_F(TrigFuncStore, ListFirstOfNoneLeavesNoListOpen) {
    TrigFunc list;
    // The name has no part in the search; it comes back as the second token of the failure.
    ASSERT_EQ(list.setName("asking"), 0);
    const ZQRC rc = list.listFirst();
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.token(0)), "UDPInstance");
    EXPECT_EQ(text(rc.token(1)), "asking");
    // A search that finds nothing closes the list, so the next call reports that no list is open
    // and not a second end of list.
    EXPECT_EQ(list.listNext(), qmd::kNoListing);
}

TEST_F(TrigFuncStore, EveryRowOfTheListCarriesItsOwnRelations) {
    auto first = triggered("S000000001");
    auto second = triggered("S000000002");
    auto next = step("N000000001");
    ASSERT_EQ(second->addTriggeredBV(next.get()), 0);
    TrigFunc list;
    ASSERT_EQ(list.listFirst(), 0);
    std::set<std::string> seen;
    ZQRC rc;
    // rc starts as 0, so the row loaded by listFirst is checked before listNext moves on. The
    // getters inside use rc as well, but listNext sets it again before the loop tests it.
    for (; rc == 0; rc = list.listNext()) {
        seen.insert(idOf(list));
        EXPECT_EQ(list.getProgFuncId(), definition.getDIRId());  // joined with the definition
        // The list promises no order, so each row is recognised by its id. The second program has
        // one triggered step and the first none, so relations left over from the previous row
        // would show here.
        const bool isSecond = idOf(list) == idOf(*second);
        EXPECT_EQ(list.getTriggeredBVList()->entries(rc), isSecond ? 1 : 0);
        EXPECT_EQ(idOf(*list.getBusinessView(rc)), isSecond ? "S000000002" : "S000000001");
        ASSERT_NE(list.getProgFunc(rc), nullptr);
    }
    EXPECT_EQ(rc, qmd::kNotFound);
    // A set ignores the order of the rows but shows a missing or a foreign program.
    EXPECT_EQ(seen, (std::set<std::string>{idOf(*first), idOf(*second)}));
}

TEST_F(TrigFuncStore, LoadedByKind) {
    auto made = triggered("S000000001");
    DIRId id = made->getDIRId();
    ZQRC rc;
    std::unique_ptr<DIRBase> loaded(DIRBase::retrieveIdBase(id, DIRBase::TrigFuncType, rc));
    ASSERT_EQ(rc, 0);
    // The loader returns the common base type. The cast shows that an object of the right kind was
    // made, and loaded remains its owner.
    auto* instance = dynamic_cast<TrigFunc*>(loaded.get());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getProgFuncId(), definition.getDIRId());
}

}  // namespace
