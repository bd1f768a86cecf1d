// The objects that exist only for one step, made and linked through the
// step in one call and deleted with their links: schedules (with the
// step's schedules flag), column maps, conditions, views and the
// triggered program; the gates of every pair.
#include <functional>
#include <string>
#include <vector>

#include "AttributeLink.h"
#include "BVAlias.h"
#include "BVSchedule.h"
#include "Map.h"
#include "TrigFunc.h"
#include "steplinktesting.h"

using namespace steptest;

namespace {

// Creates objects through their step and deletes them the same way, then checks the database for
// the object's row, its link row and, for conditions, its texts. Each call passes gates first: the
// step must be stored, an object must be given, and some calls are refused while the step is in
// production. The tests move a step between statuses to show both sides of that last gate. Which
// end of a link row the step takes depends on the relation: it is the target for maps and
// conditions, the source for schedules and triggered programs.
class StepOwnedObjects : public StepLinkDatabase {
protected:
    // A condition ready to be stored.
    static std::unique_ptr<AttributeLink> newCondition() {
        // This helper returns a value, so it checks with EXPECT_EQ; ASSERT_EQ would need a void
        // function.
        auto link = std::make_unique<AttributeLink>();
        EXPECT_EQ(link->setLinkType(FREE_EXPRESSION), 0);
        EXPECT_EQ(link->setRowExpression("1 = 1"), 0);
        return link;
    }
    static std::unique_ptr<BVSchedule> newSchedule() {
        auto s = std::make_unique<BVSchedule>();
        EXPECT_EQ(s->setSchedType(BVSchedule::daily), 0);
        EXPECT_EQ(s->setHour(3), 0);
        return s;
    }
};

// The members of the step, each with an object to hand in.
struct Member {
    // Compared with the method name in the return code, and for most members with its second token
    // too.
    const char* shortName;
    // With false the call passes a null pointer in place of the object.
    std::function<ZQRC(BusinessView&, bool withObject)> call;
    int nullCode;  // what no object gives
};

TEST_F(StepOwnedObjects, GatesOfEveryMember) {
    // Passed to createTrigFunc in both rounds, so that there the missing object is the program and
    // not its definition.
    auto def = definition("trigger");
    // These stay empty: the calls below are refused before any of them would be stored.
    BVSchedule schedule;
    Map map;
    AttributeLink link;
    BVAlias alias;
    TrigFunc trig;
    const std::vector<Member> members = {
        {"createBVSchedule", [&](BusinessView& bv, bool o) { return bv.createBVSchedule(o ? &schedule : nullptr); },
         qmd::kNotStored},
        {"deleteBVSchedule", [&](BusinessView& bv, bool o) { return bv.deleteBVSchedule(o ? &schedule : nullptr); },
         qmd::kNullObject},
        {"createMap", [&](BusinessView& bv, bool o) { return bv.createMap(o ? &map : nullptr); }, qmd::kNullObject},
        {"destroyMap", [&](BusinessView& bv, bool o) { return bv.destroyMap(o ? &map : nullptr); },
         qmd::kNullObject},
        {"createAttributeLink",
         [&](BusinessView& bv, bool o) { return bv.createAttributeLink(o ? &link : nullptr); }, qmd::kNullObject},
        {"destroyAttributeLink",
         [&](BusinessView& bv, bool o) { return bv.destroyAttributeLink(o ? &link : nullptr); }, qmd::kNullObject},
        {"createBVAlias", [&](BusinessView& bv, bool o) { return bv.createBVAlias(o ? &alias : nullptr); },
         qmd::kNullObject},
        {"destroyBVAlias", [&](BusinessView& bv, bool o) { return bv.destroyBVAlias(o ? &alias : nullptr); },
         qmd::kNullObject},
        {"createTrigFunc",
         [&](BusinessView& bv, bool o) { return bv.createTrigFunc(o ? &trig : nullptr, def.get()); },
         qmd::kNullObject},
        {"destroyTrigFunc", [&](BusinessView& bv, bool o) { return bv.destroyTrigFunc(o ? &trig : nullptr); },
         qmd::kNullObject},
    };
    // Named but never stored, so the refusal can be recognised by the name in its token.
    BusinessView fresh;
    ASSERT_EQ(fresh.setName("fresh"), 0);
    auto bv = step("S1");
    // Counted after the step is stored, so that any difference at the end would come from the
    // refused calls.
    const long long stored = count("relationship");
    for (const Member& m : members) {
        SCOPED_TRACE(m.shortName);
        const std::string method = std::string("BusinessView::") + m.shortName;
        // The first round has an object but no stored step, the second a stored step but no
        // object, so each gate is tested alone.
        const ZQRC notStored = m.call(fresh, true);
        EXPECT_EQ(notStored, qmd::kNotStored);
        EXPECT_EQ(text(notStored.GetMethodName()), method);
        EXPECT_EQ(text(notStored.token(0)), "BusinessView");
        EXPECT_EQ(text(notStored.token(1)), "fresh");
        const ZQRC none = m.call(*bv, false);
        EXPECT_EQ(none.GetCode(), m.nullCode);
        EXPECT_EQ(text(none.GetMethodName()), method);
        EXPECT_EQ(text(none.token(0)), "BusinessView");
        // A missing schedule is answered as a step not stored, with its name.
        EXPECT_EQ(text(none.token(1)), m.nullCode == qmd::kNotStored ? "S1" : m.shortName);
    }
    EXPECT_EQ(count("relationship"), stored);
    for (const char* t : {"bvschedule", "Map", "ATTRIBUTELINK", "bvalias"}) EXPECT_EQ(count(t), 0) << t;
}

TEST_F(StepOwnedObjects, TheSchedulesFlagFollowsTheSchedules) {
    auto bv = step("S1");
    // Read from the stored row, not from the object, so the flag must have reached the database
    // without an update() by the test.
    EXPECT_EQ(stepColumn(*bv, "schedulesFlag"), "0");
    auto first = newSchedule();
    auto second = newSchedule();
    ASSERT_EQ(bv->createBVSchedule(first.get()), 0);
    EXPECT_EQ(stepColumn(*bv, "schedulesFlag"), "1");
    ASSERT_EQ(bv->createBVSchedule(second.get()), 0);
    EXPECT_EQ(rows("BV_TO_Schedule", idOf(*bv)), 2);

    // The flag may fall only with the last schedule: of two, deleting one leaves it at 1, and
    // deleting the other sets it to 0.
    ASSERT_EQ(bv->deleteBVSchedule(first.get()), 0);
    EXPECT_EQ(stepColumn(*bv, "schedulesFlag"), "1") << "one is left";
    EXPECT_EQ(bv->hasSchedules(), 1);
    // Gone already: the schedule's read fails and the flag stays.
    const ZQRC gone = bv->deleteBVSchedule(first.get());
    EXPECT_EQ(gone, qmd::kNotFound);
    EXPECT_EQ(stepColumn(*bv, "schedulesFlag"), "1");
    // The failed second deletion above did not keep the remaining schedule from being deleted
    // normally.
    ASSERT_EQ(bv->deleteBVSchedule(second.get()), 0);
    EXPECT_EQ(stepColumn(*bv, "schedulesFlag"), "0");
    EXPECT_EQ(count("bvschedule"), 0);
    EXPECT_EQ(rows("BV_TO_Schedule"), 0);
}

TEST_F(StepOwnedObjects, InProductionConditionsAndSchedulesAreKept) {
    auto bv = step("LIVE", BusinessView::Production);
    auto link = newCondition();
    // The refusal comes before anything is written, as the empty table below shows.
    const ZQRC refused = bv->createAttributeLink(link.get());
    EXPECT_EQ(refused, qmd::kStepInProduction);
    EXPECT_EQ(text(refused.token(0)), "");
    EXPECT_EQ(count("ATTRIBUTELINK"), 0);
    // Schedules, maps and views are still added, maps and views deleted.
    auto schedule = newSchedule();
    ASSERT_EQ(bv->createBVSchedule(schedule.get()), 0);
    // Production is one-sided for schedules: the line above adds one, while deleting the same one
    // is refused and its row stays.
    EXPECT_EQ(bv->deleteBVSchedule(schedule.get()), qmd::kStepInProduction);
    EXPECT_EQ(count("bvschedule"), 1);
    Map map;
    ASSERT_EQ(map.setTypeOfMap(Map::Literal), 0);
    ASSERT_EQ(bv->createMap(&map), 0);
    // createMap writes the step's name into the map's row, in addition to the link row.
    EXPECT_EQ(column("Map", "bvname", idOf(map)), "LIVE");
    EXPECT_EQ(rows("BV_TO_Map", idOf(map), idOf(*bv)), 1) << "the step is the row's target";
    ASSERT_EQ(bv->destroyMap(&map), 0);
    EXPECT_EQ(count("Map"), 0);
    EXPECT_EQ(rows("BV_TO_Map"), 0);
}

TEST_F(StepOwnedObjects, AConditionWithItsRowsAndTexts) {
    // The Test status does not block new conditions; only Production is refused in these tests.
    auto bv = step("S1", BusinessView::Test);
    auto link = newCondition();
    ASSERT_EQ(bv->createAttributeLink(link.get()), 0);
    EXPECT_EQ(rows("BV_TO_AttLink_Rel", idOf(*link), idOf(*bv)), 1);
    // The condition's expression is kept as text rows under its own id, so the deletion has to
    // remove these too.
    EXPECT_GT(count("rztstrings", "WHERE rztid = '" + idOf(*link) + "'"), 0);
    ZQRC rc;
    EXPECT_EQ(bv->getAttributeLinkList()->entries(rc), 1);
    // The status is changed on the object with no update() in between, and the next call already
    // obeys it.
    ASSERT_EQ(bv->setStatus(BusinessView::Production), 0);
    EXPECT_EQ(bv->destroyAttributeLink(link.get()), qmd::kStepInProduction);
    EXPECT_EQ(count("ATTRIBUTELINK"), 1);
    ASSERT_EQ(bv->setStatus(BusinessView::Development), 0);
    ASSERT_EQ(bv->destroyAttributeLink(link.get()), 0);
    EXPECT_EQ(count("ATTRIBUTELINK"), 0);
    // Looks for the condition's id in the link rows of any relation, not just in the one to its
    // step.
    EXPECT_EQ(rowsNaming(idOf(*link)), 0);
    EXPECT_EQ(count("rztstrings", "WHERE rztid = '" + idOf(*link) + "'"), 0);
    // The same step object must show the deletion too, after having counted one entry earlier.
    EXPECT_EQ(bv->getAttributeLinkList()->entries(rc), 0);
}

TEST_F(StepOwnedObjects, AMapOfAnotherStepIsDeletedAll) {
    auto bv = step("S1");
    auto owner = step("S2");
    Map map;
    ASSERT_EQ(map.setTypeOfMap(Map::Literal), 0);
    ASSERT_EQ(owner->createMap(&map), 0);
    // S1 has no link to this map, yet the call succeeds and removes the map together with its link
    // to S2. The caller's step is not compared with the owner.
    EXPECT_EQ(bv->destroyMap(&map), 0);
    EXPECT_EQ(count("Map"), 0);
    EXPECT_EQ(rows("BV_TO_Map"), 0);
}

TEST_F(StepOwnedObjects, ATriggeredProgramReplacesTheEarlierLink) {
    auto def = definition("trigger");
    auto otherDef = definition("other");
    auto bv = step("S1");
    TrigFunc first, second;
    ASSERT_EQ(bv->createTrigFunc(&first, def.get()), 0);
    EXPECT_EQ(rows("BV_TO_TrigFunc", idOf(*bv), idOf(first)), 1);
    // A step has one triggered program at most: the second call drops the link to the first and
    // adds its own, so one row remains.
    ASSERT_EQ(bv->createTrigFunc(&second, otherDef.get()), 0);
    EXPECT_EQ(rows("BV_TO_TrigFunc", idOf(*bv)), 1);
    EXPECT_EQ(rows("BV_TO_TrigFunc", idOf(*bv), idOf(second)), 1);
    EXPECT_EQ(count("PROGFUNC2", "WHERE rztid = '" + idOf(first) + "'"), 1) << "the earlier instance stays";

    TrigFunc orphan;
    // With a program but no definition the refusal comes from a later stage than the step's own
    // gate: the tokens name UDPInstance and create, and only the comment names createTrigFunc.
    const ZQRC noDefinition = bv->createTrigFunc(&orphan, nullptr);
    EXPECT_EQ(noDefinition, qmd::kNullObject);
    EXPECT_EQ(text(noDefinition.token(0)), "UDPInstance");
    EXPECT_EQ(text(noDefinition.token(1)), "create");
    EXPECT_NE(text(noDefinition.GetComment()).find("BusinessView::createTrigFunc"), std::string::npos);

    ASSERT_EQ(bv->setStatus(BusinessView::Production), 0);
    EXPECT_EQ(bv->destroyTrigFunc(&second), qmd::kStepInProduction);
    ASSERT_EQ(bv->setStatus(BusinessView::Test), 0);
    // Unlike a replacement, destroying removes the program instance along with the link.
    ASSERT_EQ(bv->destroyTrigFunc(&second), 0);
    EXPECT_EQ(rows("BV_TO_TrigFunc"), 0);
    EXPECT_EQ(count("PROGFUNC2", "WHERE rztid = '" + idOf(second) + "'"), 0);
}

}  // namespace
