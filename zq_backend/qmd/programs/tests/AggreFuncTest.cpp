// Step programs: the object, deletion by id, the lists of a definition's
// step programs and of those whose parameters no longer match.
#include <set>
#include <string>

#include "AggreFunc.h"
#include "progtesting.h"
#include "qmdfailure.h"

namespace {

using progtest::idOf;
using progtest::text;

// Adds step programs to the program database. The steps made for them are kept in the fixture, so
// they last until the test ends.
class AggreFuncStore : public progtest::ProgramDatabase {
protected:
    // A step program of the definition on a new step with that id.
    std::unique_ptr<AggreFunc> stepProgram(ProgFunc& definition, const char* stepId) {
        steps.push_back(step(stepId));
        auto made = std::make_unique<AggreFunc>();
        DIRId id = steps.back()->getDIRId();
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. A failed create is reported and the test goes on.
        EXPECT_EQ(made->create(&definition, id, 0), 0);
        // The link from the step to its program is written here by the helper, with the step as
        // source and the program as target.
        relate("BV_TO_AggregFunc", id, made->getDIRId());
        return made;
    }
    std::vector<std::unique_ptr<BusinessView>> steps;
};

TEST(AggreFuncObject, ANewStepProgramIsOfKind13AndCounted) {
    // The count is compared with its value before the object was made, so the test does not depend
    // on instances alive elsewhere.
    const unsigned before = DIRBase::getInstCounter(DIRBase::AggreFuncType);
    {
        // The inner block ends the object's life before the last check, which expects the counter
        // to fall back.
        AggreFunc instance;
        EXPECT_EQ(instance.getType(), DIRBase::AggreFuncType);
        EXPECT_EQ(DIRBase::getInstCounter(DIRBase::AggreFuncType), before + 1);
        EXPECT_EQ(instance.isValid(), 0);
        EXPECT_NE(instance.getCollection("BV_TO_AggregFunc", 1), nullptr);
        EXPECT_NE(instance.getCollection("UDP_TO_AggreFuncs", 0), nullptr);
        EXPECT_NE(instance.getCollection("ProgParm_TOAggreFunc", 0), nullptr);
    }
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::AggreFuncType), before);
}

TEST_F(AggreFuncStore, DestroyIdWithRelationsTakesParametersAndLinksButLeavesLongTexts) {
    ProgFunc definition;
    makeDefinition(definition, "definition");
    // The definition gets its two parameters before the step programs are made, and each of those
    // then has two of its own: 3 owners with 2 each, 6 rows in all. Deleting one step program with
    // its relations leaves the 4 expected below.
    ASSERT_EQ(definition.setProgParmList(parmList({1, 2})), 0);
    auto kept = stepProgram(definition, "S000000001");
    auto gone = stepProgram(definition, "S000000002");
    gone->setLongDescription("about it");
    ASSERT_EQ(gone->update(), 0);
    DIRId keptId = kept->getDIRId(), goneId = gone->getDIRId();

    ASSERT_EQ(AggreFunc::destroyId(goneId, 1), 0);
    EXPECT_EQ(count("progfunc2", "WHERE rztid = '" + idOf(*gone) + "'"), 0);
    EXPECT_EQ(count("relationship", "WHERE source_rztid = '" + idOf(*gone) +
                                        "' OR target_rztid = '" + idOf(*gone) + "'"),
              0);
    EXPECT_EQ(count("progparm"), 4);  // the definition's and the kept step program's
    EXPECT_EQ(count("rztstrings", "WHERE rztid = '" + idOf(*gone) + "'"), 1);

    ASSERT_EQ(AggreFunc::destroyId(keptId, 0), 0);  // the row alone
    // With destroyRel 0 neither parameters nor relations are touched, so the 4 parameter rows and
    // the definition's link to the deleted program are still there.
    EXPECT_EQ(count("progparm"), 4);
    EXPECT_EQ(links("UDP_TO_AggreFuncs", idOf(*kept)), 1);

    // The row is already gone. With destroyRel the instance is loaded first, so the missing row
    // comes back as a failure carrying the method's name in its comment.
    const ZQRC rc = AggreFunc::destroyId(goneId, 1);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_NE(text(rc.GetComment()).find("AggreFunc::destroyId"), std::string::npos);
}

TEST_F(AggreFuncStore, TheStepProgramsOfADefinitionOneByOne) {
    ProgFunc definition, other;
    makeDefinition(definition, "definition");
    makeDefinition(other, "other");
    auto first = stepProgram(definition, "S000000001");
    auto second = stepProgram(definition, "S000000002");
    // A program of another definition, which must not turn up in the list.
    auto elsewhere = stepProgram(other, "S000000003");
    DIRId id = definition.getDIRId();
    AggreFunc list;
    ASSERT_EQ(list.listFirstByProgFunc(id), 0);
    // The ids are gathered in a set because the test does not rely on the order in which the two
    // programs are listed.
    std::set<std::string> seen{idOf(list)};
    ZQRC rc;
    const std::string firstStep = idOf(*list.getBusinessView(rc));
    ASSERT_EQ(list.listNext(), 0);
    seen.insert(idOf(list));
    // The relations answer for the new row.
    const std::string secondStep = idOf(*list.getBusinessView(rc));
    EXPECT_NE(firstStep, secondStep);
    // The unique key begins with the step's id, which is ten characters long, as in S000000001.
    EXPECT_EQ(secondStep, text(list.getUniqueKey()).substr(0, 10));
    EXPECT_EQ(seen, (std::set<std::string>{idOf(*first), idOf(*second)}));
    // Reaching the end gives kNotFound once and closes the listing. A further listNext then has
    // nothing to continue and gives kNoListing.
    const ZQRC end = list.listNext();
    EXPECT_EQ(end, qmd::kNotFound);
    EXPECT_EQ(text(end.token(0)), "");
    EXPECT_EQ(list.listNext(), qmd::kNoListing);

    ProgFunc unused;
    makeDefinition(unused, "unused");
    DIRId unusedId = unused.getDIRId();
    EXPECT_EQ(list.listFirstByProgFunc(unusedId), qmd::kNotFound);
    // A first call that finds nothing leaves no listing open either.
    EXPECT_EQ(list.listNext(), qmd::kNoListing);
}

TEST_F(AggreFuncStore, NotMatchListsOnlyUserDefinedDefinitionsWithAnotherParameterCount) {
    ProgFunc grown, same, builtIn;
    makeDefinition(grown, "grown");
    makeDefinition(same, "same");
    makeDefinition(builtIn, "built in");
    ASSERT_EQ(builtIn.setJQZDefined(1), 0);
    ASSERT_EQ(builtIn.update(), 0);
    // Each definition has one parameter before its step program is made, so every count matches at
    // first and the list below must be empty.
    for (ProgFunc* d : {&grown, &same, &builtIn}) ASSERT_EQ(d->setProgParmList(parmList({1})), 0);
    auto grownProgram = stepProgram(grown, "S000000001");
    auto sameProgram = stepProgram(same, "S000000002");
    auto builtInProgram = stepProgram(builtIn, "S000000003");
    AggreFunc list;
    // The object is named so that the not-found failure can be checked for its two tokens, the
    // class and this name.
    ASSERT_EQ(list.setName("asking"), 0);
    ZQRC rc = list.listFirstNotMatchProgFunc();
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.token(0)), "AggreFunc");
    EXPECT_EQ(text(rc.token(1)), "asking");

    // Two definitions now have 2 parameters while their step programs still have 1. Only the
    // program of grown is listed: builtIn is marked by setJQZDefined(1), and same still matches 1
    // to 1.
    for (ProgFunc* d : {&grown, &builtIn}) ASSERT_EQ(d->setProgParmList(parmList({1, 2})), 0);
    ASSERT_EQ(list.listFirstNotMatchProgFunc(), 0);
    EXPECT_EQ(idOf(list), idOf(*grownProgram));
    EXPECT_EQ(list.getProgFuncId(), grown.getDIRId());
    EXPECT_EQ(list.listNext(), qmd::kNotFound);
}

TEST_F(AggreFuncStore, LoadedByKind) {
    ProgFunc definition;
    makeDefinition(definition, "definition");
    auto made = stepProgram(definition, "S000000001");
    DIRId id = made->getDIRId();
    ZQRC rc;
    std::unique_ptr<DIRBase> loaded(DIRBase::retrieveIdBase(id, DIRBase::AggreFuncType, rc));
    ASSERT_EQ(rc, 0);
    // The loader returns a base pointer, which the unique_ptr takes over. The cast shows that the
    // kind passed in chose the class of the object.
    auto* instance = dynamic_cast<AggreFunc*>(loaded.get());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getProgFuncId(), definition.getDIRId());
}

}  // namespace
