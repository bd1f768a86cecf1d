// Program instances on steps: making them from a definition (all or
// nothing), loading them joined with their definition, what the definition
// answers for them, the program name to start and their checks.
#include <string>

#include "AggreFunc.h"
#include "TrigFunc.h"
#include "progtesting.h"
#include "qmdfailure.h"

namespace {

using progtest::idOf;
using progtest::text;

// SetUp stores one complete definition and one step. The tests make instances from them, mostly
// through give(), and then compare what an instance answers with the rows it owns and those of its
// definition.
class UDPInstanceStore : public progtest::ProgramDatabase {
protected:
    // A user-defined definition "definition" whose program name is ABC,
    // with three parameters, a group, a type of kind 2 and an agent site of
    // operating system 4; and a step S000000001 that runs on that site.
    void SetUp() override {
        makeDefinition(definition, "definition");
        ASSERT_EQ(definition.setProgramName("ABC"), 0);
        ASSERT_EQ(definition.setFuncName("entry"), 0);
        ASSERT_EQ(definition.setContact("someone"), 0);
        ASSERT_EQ(definition.setVBForm("form"), 0);
        ASSERT_EQ(definition.setUserid("runner"), 0);
        // The fields above were set after the definition had been stored, so they reach its row
        // only through this update.
        ASSERT_EQ(definition.update(), 0);
        ASSERT_EQ(definition.setProgParmList(parmList({1, 2, 3})), 0);
        programGroup = group("group");
        programType = type("executable", PROG_EXE, ",");
        agentSite = site("trulind", OS_TRULIND);
        ASSERT_EQ(definition.setUDPGrouping(programGroup.get()), 0);
        ASSERT_EQ(definition.setProgTypeObj(programType.get()), 0);
        ASSERT_EQ(definition.insertAgentSite(agentSite.get()), 0);
        bv = step("S000000001");
        // The link from step to site completes the path on which an instance finds the operating
        // system that shapes its program name.
        relate("BV_TO_AgentSite", agentSite->getDIRId(), bv->getDIRId());
    }

    // An instance of the definition on the step, with the step's link.
    template <class Instance>
    void give(Instance& instance, const char* stepRelation) {
        // create needs the step's id and not its link. The link follows because the instance has
        // no id before, and until it exists the instance cannot find its step.
        DIRId stepId = bv->getDIRId();
        ASSERT_EQ(instance.create(&definition, stepId, 0), 0);
        relate(stepRelation, stepId, instance.getDIRId());
    }

    // The parameter rows related to the program under the relation.
    long long parmRows(const char* relation, const DIRBase& owner) {
        // Follows the links from the owner to the parameter rows, so it counts rows that exist. A
        // link left without its row would not be counted.
        return count("progparm", "WHERE rztid IN (SELECT target_rztid FROM " +
                                     text(db.table("relationship")) + " WHERE relation_name = '" +
                                     relation + "' AND source_rztid = '" + idOf(owner) + "')");
    }

    ProgFunc definition;
    std::unique_ptr<UDPGrouping> programGroup;
    std::unique_ptr<ProgType> programType;
    std::unique_ptr<AgentSite> agentSite;
    std::unique_ptr<BusinessView> bv;
};

TEST_F(UDPInstanceStore, AStepProgramAndATriggeredProgramEachGetTheirOwnRowsAndParameters) {
    AggreFunc stepProgram;
    TrigFunc triggered;
    give(stepProgram, "BV_TO_AggregFunc");
    give(triggered, "BV_TO_TrigFunc");

    EXPECT_EQ(text(stepProgram.getUniqueKey()), "S000000001AggreFunc");
    EXPECT_EQ(text(triggered.getUniqueKey()), "S000000001TrigFunc");
    // One definition on one step gives two rows, as the unique key is the step id followed by the
    // kind. Their ids differ, and each has its own link to the definition.
    EXPECT_EQ(count("progfunc2", "WHERE uniqueKey LIKE 'S000000001%'"), 2);
    EXPECT_EQ(parmRows("ProgParm_TOAggreFunc", stepProgram), 3);
    EXPECT_EQ(parmRows("ProgParm_TO_TrigFunc", triggered), 3);
    EXPECT_EQ(parmRows("ProgParm_TO_ProgFunc", definition), 3);
    // Three for the definition and three for each of the two instances.
    EXPECT_EQ(count("progparm"), 9);  // new ids: the definition's rows stay its own
    EXPECT_EQ(links("UDP_TO_AggreFuncs", idOf(stepProgram), idOf(definition)), 1);
    EXPECT_EQ(links("UDP_TO_TrigFuncs", idOf(triggered), idOf(definition)), 1);
    EXPECT_EQ(idOf(stepProgram) == idOf(triggered), false);
    DIRId expected = definition.getDIRId();
    EXPECT_EQ(stepProgram.getProgFuncId(), expected);
    // Both kinds must give the same answers, so they are checked through their common base class.
    for (UDPInstance* instance : {static_cast<UDPInstance*>(&stepProgram),
                                  static_cast<UDPInstance*>(&triggered)}) {
        EXPECT_EQ(text(instance->getName()), "definition");
        EXPECT_EQ(text(instance->getFuncName()), "entry");
        EXPECT_EQ(text(instance->getContact()), "someone");
        EXPECT_EQ(text(instance->getVBForm()), "form");
        EXPECT_EQ(text(instance->getUserid()), "runner");
        EXPECT_EQ(text(instance->getProgramName()), "CALL PGM(ABC)");
        ZQRC rc;
        // Two calls return the same object, so asking again does not make a second definition
        // object.
        EXPECT_EQ(instance->getProgFunc(rc), instance->getProgFunc(rc));  // kept by the relation
        EXPECT_EQ(idOf(*instance->getProgFunc(rc)), idOf(definition));
        EXPECT_EQ(instance->validate(), 0);
        EXPECT_EQ(instance->validateRelationships(), 0);
    }

    // A built-in definition's program lives in the system's library.
    ProgFunc builtIn;
    makeDefinition(builtIn, "built in");
    ASSERT_EQ(builtIn.setProgramName("ABC"), 0);
    ASSERT_EQ(builtIn.setJQZDefined(1), 0);
    ASSERT_EQ(builtIn.update(), 0);
    ASSERT_EQ(builtIn.setProgTypeObj(programType.get()), 0);
    // A second step is needed, because S000000001 already has a program of this kind and its
    // unique key is taken.
    auto other = step("S000000002");
    relate("BV_TO_AgentSite", agentSite->getDIRId(), other->getDIRId());
    AggreFunc builtInProgram;
    DIRId otherId = other->getDIRId();
    ASSERT_EQ(builtInProgram.create(&builtIn, otherId, 0), 0);
    relate("BV_TO_AggregFunc", otherId, builtInProgram.getDIRId());
    EXPECT_EQ(text(builtInProgram.getProgramName()), "CALL PGM(QRZT/ABC)");

    // The definition gains a parameter: the step program no longer matches.
    ZQLIST<ProgParm*>* four = parmList({1, 2, 3, 4});
    ASSERT_EQ(definition.setProgParmList(four), 0);
    AggreFunc stale;
    // Lists the step programs that differ from their definition. The triggered program is just as
    // outdated but of the other kind, and the built-in one still matches its own definition, so
    // one row is expected.
    ASSERT_EQ(stale.listFirstNotMatchProgFunc(), 0);
    EXPECT_EQ(idOf(stale), idOf(stepProgram));
    EXPECT_EQ(stale.listNext(), qmd::kNotFound);
}

// Three rules meet here. On the agent system OS_TRULIND the name becomes a call command, and a
// built-in program without a library gets QRZT in front: ABC becomes CALL PGM(QRZT/ABC). A library
// already named is not added again. A stored procedure, or a program on another system, keeps its
// plain name even when it is built in.
TEST_F(UDPInstanceStore, TheProgramNameByAgentSiteAndProgramKind) {
    struct Case {
        const char* label;
        ostype os;
        int kind;
        int builtIn;
        const char* programName;
        const char* expected;
    };
    const Case cases[] = {
        {"user-defined", OS_TRULIND, PROG_EXE, 0, "ABC", "CALL PGM(ABC)"},
        {"built-in", OS_TRULIND, PROG_EXE, 1, "ABC", "CALL PGM(QRZT/ABC)"},
        {"built-in, library named", OS_TRULIND, PROG_EXE, 1, "QRZT/ABC", "CALL PGM(QRZT/ABC)"},
        {"stored procedure", OS_TRULIND, kStoredProcedureKind, 1, "ABC", "ABC"},
        {"another system", OS_LINUX, PROG_EXE, 1, "ABC", "ABC"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The number goes into the names of site, type and program, so the rows of one case do not
        // collide with those of another.
        ++n;
        auto s = site(("site " + std::to_string(n)).c_str(), c.os);
        auto t = type(("type " + std::to_string(n)).c_str(), c.kind);
        ProgFunc p;
        makeDefinition(p, ("program " + std::to_string(n)).c_str());
        ASSERT_EQ(p.setProgramName(c.programName), 0);
        ASSERT_EQ(p.setJQZDefined(c.builtIn), 0);
        ASSERT_EQ(p.update(), 0);
        ASSERT_EQ(p.setProgTypeObj(t.get()), 0);
        // Nine characters and one digit make an id of ten, like the other ids here. That holds for
        // up to nine cases.
        const std::string stepId = "T00000000" + std::to_string(n);
        auto s2 = step(stepId.c_str());
        relate("BV_TO_AgentSite", s->getDIRId(), s2->getDIRId());
        AggreFunc instance;
        DIRId id = s2->getDIRId();
        ASSERT_EQ(instance.create(&p, id, 0), 0);
        relate("BV_TO_AggregFunc", id, instance.getDIRId());
        EXPECT_EQ(text(instance.getProgramName()), c.expected);
    }
    // The instance is stored but the step's link is left out, so there is no way to the agent
    // site. The answer is an empty name.
    AggreFunc stepless;  // its step cannot be reached
    DIRId id = bv->getDIRId();
    ASSERT_EQ(stepless.create(&definition, id, 0), 0);
    EXPECT_EQ(text(stepless.getProgramName()), "");
}

TEST_F(UDPInstanceStore, CreateRefusesADefinitionNotStoredAndASecondInstance) {
    ProgFunc unstored;
    AggreFunc instance;
    DIRId id = bv->getDIRId();
    // A definition that was never stored is refused with the same code as a null one. The count
    // below shows that the definition made in SetUp is still the only program row.
    ZQRC rc = instance.create(&unstored, id, 0);
    EXPECT_EQ(rc, qmd::kNullObject);
    EXPECT_EQ(text(rc.token(0)), "UDPInstance");
    EXPECT_EQ(text(rc.token(1)), "create");
    EXPECT_EQ(instance.create(nullptr, id, 0), qmd::kNullObject);
    EXPECT_EQ(count("progfunc2"), 1);

    ASSERT_EQ(instance.create(&definition, id, 0), 0);
    AggreFunc second;
    // The same step and kind would repeat the unique key. The triggered program below shares step
    // and definition, but its kind makes another key.
    EXPECT_EQ(second.create(&definition, id, 0), qmd::kDuplicateName);
    TrigFunc otherKind;
    EXPECT_EQ(otherKind.create(&definition, id, 0), 0);
}

// The instance's row, its link to the definition and the copied parameters stand or fall together,
// so a failure at the parameters must undo what was written before them.
TEST_F(UDPInstanceStore, CreateIsAllOrNothing) {
    // The parameters' links are refused: no instance row, link or parameter stays.
    ASSERT_EQ(db.refuseLinks("INSERT", "target_rztid", "progparm", "p2"), 0);
    AggreFunc instance;
    DIRId id = bv->getDIRId();
    const ZQRC rc = instance.create(&definition, id, 0);
    EXPECT_NE(rc, 0);
    // The comment of the return code names the method that gave up, so the cause can still be told
    // apart after the changes were undone.
    EXPECT_NE(text(rc.GetComment()).find("UDPInstance::createBVUDPInstance"), std::string::npos);
    EXPECT_EQ(instance.isValid(), 0);
    EXPECT_EQ(count("progfunc2"), 1);
    EXPECT_EQ(links("UDP_TO_AggreFuncs"), 0);
    // These are the definition's own three; no copy is left.
    EXPECT_EQ(count("progparm"), 3);
}

TEST_F(UDPInstanceStore, ADefinitionWithoutParametersGivesAnInstanceWithout) {
    ProgFunc bare;
    makeDefinition(bare, "bare");
    AggreFunc instance;
    DIRId id = bv->getDIRId();
    // Having no parameters to copy is a success, not a failure.
    ASSERT_EQ(instance.create(&bare, id, 0), 0);
    EXPECT_EQ(parmRows("ProgParm_TOAggreFunc", instance), 0);
}

TEST_F(UDPInstanceStore, RetrieveIdJoinsTheInstanceWithItsDefinition) {
    AggreFunc made;
    give(made, "BV_TO_AggregFunc");
    // The definition's row is renamed: the instance answers with the new name.
    ASSERT_EQ(definition.setName("renamed"), 0);
    ASSERT_EQ(definition.update(), 0);
    AggreFunc loaded;
    DIRId id = made.getDIRId();
    ASSERT_EQ(loaded.retrieveId(id), 0);
    EXPECT_EQ(text(loaded.getName()), "renamed");
    EXPECT_EQ(text(loaded.getUniqueKey()), "S000000001AggreFunc");
    EXPECT_EQ(loaded.getProgFuncId(), definition.getDIRId());
    EXPECT_EQ(loaded.isValid(), 1);
    ZQRC rc;
    // Type, delimiter and group are not set on the instance; it passes these questions on to its
    // definition.
    EXPECT_EQ(loaded.getProgType(rc), PROG_EXE);
    EXPECT_EQ(loaded.sync_getProgType(rc), PROG_EXE);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(loaded.getDelimiter(rc), ZQSTRING(","));
    ASSERT_NE(loaded.getUDPGrouping(rc), nullptr);
    EXPECT_EQ(text(loaded.getUDPGrouping(rc)->getName()), "group");
    ASSERT_NE(loaded.getBusinessView(rc), nullptr);
    EXPECT_EQ(idOf(*loaded.getBusinessView(rc)), "S000000001");

    AggreFunc missing;
    // The failure carries the name the object had before the call, not the id that was looked for.
    ASSERT_EQ(missing.setName("before"), 0);
    DIRId unknown;
    unknown.setValue("Z000000009");
    rc = missing.retrieveId(unknown);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.token(0)), "UDPInstance");
    EXPECT_EQ(text(rc.token(1)), "before");
    EXPECT_EQ(missing.isValid(), 0);
    // The id exists, but the row is reached through the relation of its kind, and a step program
    // has no link of the triggered kind.
    TrigFunc wrongKind;  // a step program is not reached through the triggered relation
    EXPECT_EQ(wrongKind.retrieveId(id), qmd::kNotFound);
}

TEST_F(UDPInstanceStore, AnInstanceNeverStoredIsRefused) {
    AggreFunc instance;
    ZQRC rc;
    EXPECT_EQ(instance.getProgType(rc), PROG_NOTSET);
    EXPECT_EQ(rc, qmd::kNotStored);
    // The token has a leading blank here, unlike the other failures of this class.
    EXPECT_EQ(text(rc.token(0)), " UDPInstance");
    EXPECT_EQ(instance.getDelimiter(rc), ZQSTRING());
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(instance.validate(), qmd::kNotStored);
    // A parameter list needs a stored owner to link to, so it is refused and not kept in memory.
    EXPECT_EQ(instance.setProgParmList(parmList({1})), qmd::kNotStored);
}

TEST_F(UDPInstanceStore, WithoutItsDefinitionAnInstanceAnswers3783) {
    AggreFunc instance;
    give(instance, "BV_TO_AggregFunc");
    // Removes just the link. Both rows still exist, so the instance itself counts as stored.
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("relationship") +
                      " WHERE relation_name = 'UDP_TO_AggreFuncs'"),
              0);
    ZQRC rc;
    EXPECT_EQ(instance.getProgType(rc), PROG_NOTSET);
    EXPECT_EQ(rc, qmd::kNoDefinitionReached);
    rc = instance.validate();
    EXPECT_EQ(rc, qmd::kNoDefinitionReached);
    // The instance still holds the name taken at its creation and can use it in the message
    // although the definition is out of reach.
    EXPECT_EQ(text(rc.token(0)), "definition");
    // The check of the relations reports the same gap with a different code than validate does.
    EXPECT_EQ(instance.validateRelationships(), qmd::kInstanceNoDefinition);
}

TEST_F(UDPInstanceStore, ValidateRelationshipsNeedsStepDefinitionAndDistinctOrderNumbers) {
    AggreFunc instance;
    DIRId id = bv->getDIRId();
    // Created without the step's link, so the first check must stop at the missing step.
    ASSERT_EQ(instance.create(&definition, id, 0), 0);
    ZQRC rc = instance.validateRelationships();
    EXPECT_EQ(rc, qmd::kInstanceNoStep);
    EXPECT_EQ(text(rc.token(0)), "definition");
    relate("BV_TO_AggregFunc", id, instance.getDIRId());
    // The same object is asked again after the link was added, so the earlier failed search for
    // the step must not be remembered.
    EXPECT_EQ(instance.validateRelationships(), 0);
    // The repetition is tried in a list of two and at the end of a list of three. Storing such a
    // list succeeds; the repeated number is found by the check alone.
    for (auto orderNos : {std::initializer_list<int>{1, 1}, std::initializer_list<int>{1, 2, 2}}) {
        ASSERT_EQ(instance.setProgParmList(parmList(orderNos)), 0);
        EXPECT_EQ(instance.validateRelationships(), qmd::kParmOrderRepeated);
    }
}

TEST_F(UDPInstanceStore, SetProgParmListReplacesTheInstancesOwnParametersOnly) {
    AggreFunc instance;
    give(instance, "BV_TO_AggregFunc");
    ASSERT_EQ(instance.setProgParmList(parmList({7, 8})), 0);
    // The new list replaces the three copied parameters and is not added to them. The definition's
    // three rows stay, because the instance works on its own relation.
    EXPECT_EQ(parmRows("ProgParm_TOAggreFunc", instance), 2);
    EXPECT_EQ(parmRows("ProgParm_TO_ProgFunc", definition), 3);
}

TEST_F(UDPInstanceStore, CopyTakesTheFieldsButNoIdentity) {
    AggreFunc source;
    give(source, "BV_TO_AggregFunc");
    AggreFunc target;
    const ZQRC refused = target.copy(nullptr);
    EXPECT_EQ(refused, qmd::kNoLinkToCopy);
    EXPECT_EQ(text(refused.token(0)), "UDPInstance");
    // Fields are taken over, the unique key included, but neither the id nor the stored state. The
    // target would still have to be created as a row of its own.
    ASSERT_EQ(target.copy(&source), 0);
    EXPECT_EQ(text(target.getName()), "definition");
    // The base class method is called by its full name to read the plain stored name. The
    // instance's own version would look for a step and its site, which the target does not have.
    EXPECT_EQ(text(target.UDPBaseFunc::getProgramName()), "ABC");
    EXPECT_EQ(text(target.getUniqueKey()), "S000000001AggreFunc");
    EXPECT_EQ(target.isValid(), 0);
    EXPECT_NE(idOf(target), idOf(source));
}

// Uses the base class directly, without a database. Getters that need a relation name fail with
// kInvalidKind before any search, and the object getters return null.
TEST(UDPInstanceAlone, AnInstanceOfNoKindFailsClearlyWhereItNeedsAKind) {
    UDPInstance alone;
    ZQRC rc;
    EXPECT_EQ(alone.getProgFunc(rc), nullptr);
    EXPECT_EQ(rc, qmd::kInvalidKind);
    EXPECT_EQ(alone.getBusinessView(rc), nullptr);
    EXPECT_EQ(rc, qmd::kInvalidKind);
    EXPECT_EQ(alone.validateRelationships(), qmd::kInvalidKind);
    // This getter has no return code to report through, so an empty name is the sign of failure.
    EXPECT_EQ(text(alone.getProgramName()), "");
    // The null source is reported first, so the missing kind does not show in this call.
    EXPECT_EQ(alone.copy(nullptr), qmd::kNoLinkToCopy);
}

}  // namespace
