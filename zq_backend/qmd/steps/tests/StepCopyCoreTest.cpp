// The copy core of a step, the step's own create statement and its
// program-definition id.
#include <gtest/gtest.h>

#include "AggreFunc.h"
#include "AttributeLink.h"
#include "BVSchedule.h"
#include "ProgParm.h"
#include "TrigFunc.h"
#include "copytesting.h"
#include "queries.h"

namespace {

using steptest::idFrom;
using steptest::idOf;
using steptest::text;

class StepCopyCore : public steptest::StepCopyDatabase {};

// Takes one step through both sources of the statement: with the generate flag at 0 the getter
// returns the step's stored text, with 1 the statement built from its target table.
TEST_F(StepCopyCore, TheOwnCreateStatementIsTheStoredOneUnlessGenerated) {
    auto ir = warehouse("tgt", "TGTDB", "host");
    auto target = tableWith(*ir, "T.OUT", {"C1"});
    auto bv = step("writer");
    this->target(*bv, *target);
    ASSERT_EQ(bv->setAutoGenCreateStmt(0), 0);
    bv->setCreateStmt("CREATE TABLE STORED (X INT)");
    ASSERT_EQ(bv->update(), 0);

    // A second object reads the row, so the text compared comes from the database and not from
    // what bv holds in memory.
    BusinessView read;
    ASSERT_EQ(read.retrieve("writer"), 0);
    ZQRC rc;
    EXPECT_EQ(text(read.getCreateStmtBVOnly(rc)), "CREATE TABLE STORED (X INT)");
    EXPECT_EQ(rc, 0);

    // A step that generates it: the target's statement, in memory only.
    ASSERT_EQ(read.setAutoGenCreateStmt(1), 0);
    const std::string generated = text(target->genAutoCreateStmt(rc));
    ASSERT_EQ(rc, 0);
    // Guards the next comparison: two empty strings would be equal as well.
    ASSERT_NE(generated.find("OUT"), std::string::npos);
    EXPECT_EQ(text(read.getCreateStmtBVOnly(rc)), generated);
    EXPECT_EQ(rc, 0);
    BusinessView again;
    ASSERT_EQ(again.retrieve("writer"), 0);
    // With the flag back at 0 the getter shows the row's own text, so a generated statement
    // written back to the row would appear here.
    ASSERT_EQ(again.setAutoGenCreateStmt(0), 0);
    EXPECT_EQ(text(again.getCreateStmtBVOnly(rc)), "CREATE TABLE STORED (X INT)") << "nothing was written";
}

TEST_F(StepCopyCore, AFailedGenerationKeepsTheStoredText) {
    auto ir = warehouse("tgt", "TGTDB", "host");
    // The tab in the table name is what makes the generation fail with kNameRefused.
    auto target = tableWith(*ir, "T.BAD\tNAME", {"C1"});
    auto bv = step("writer");
    this->target(*bv, *target);
    bv->setCreateStmt("CREATE TABLE STORED (X INT)");
    ASSERT_EQ(bv->setAutoGenCreateStmt(1), 0);
    ZQRC rc;
    // Text and failure come back together: a caller that looks only at the text cannot tell that
    // the generation failed.
    EXPECT_EQ(text(bv->getCreateStmtBVOnly(rc)), "CREATE TABLE STORED (X INT)");
    EXPECT_EQ(rc, qmd::kNameRefused);
}

TEST_F(StepCopyCore, TheProgramIdIsSetInMemoryOnly) {
    auto bv = step("program step");
    DIRId definition = idFrom("0000004711");
    ASSERT_EQ(bv->setProgFuncId(definition), 0);
    EXPECT_EQ(text(bv->getProgFuncId().toString()), "0000004711");
    // Reads the column from the step's row: the setter changed the object and left the row alone.
    EXPECT_NE(stepColumn(*bv, "ProgFuncId"), "0000004711");
}

// A source step with one of everything the copy core carries over.
class StepCopyCoreCommon : public steptest::StepCopyDatabase {
protected:
    void SetUp() override {
        StepCopyDatabase::SetUp();
        ir = warehouse("src", "SRCDB", "host");
        // The order matters: fillSource links these tables by index, and the copy test pairs the
        // same indexes with its array of relations.
        for (const char* name : {"S.MANAGED", "S.CASCADE", "S.INPUT", "S.HIDDEN"})
            tables.push_back(tableWith(*ir, name, {"A", "B"}));
        site = agentSite("site");
        // Starts in Test, so that a copy in Development shows a status of its own and not one
        // taken over.
        orig = step("orig", BusinessView::Test);
        first = step("first");
        second = step("second");
    }
    // Kept out of SetUp because other tests need the source bare or with a schedule only.
    void fillSource() {
        ASSERT_EQ(orig->setAgentSite(site.get()), 0);
        programDefinition = definition("prog");
        ASSERT_EQ(orig->createBVAggreFunc(&program, programDefinition.get()), 0);
        parameters(program, {"one", "two"});
        triggerDefinition = definition("after");
        ASSERT_EQ(orig->createTrigFunc(&trigger, triggerDefinition.get()), 0);
        parameters(trigger, {"three"});
        ASSERT_EQ(trigger.addTriggeredBV(first.get()), 0);
        ASSERT_EQ(trigger.addTriggeredBVFail(second.get()), 0);
        ASSERT_EQ(orig->insertUDPManagedDR(tables[0].get()), 0);
        ASSERT_EQ(orig->insertUDPManagedDRCascade(tables[1].get()), 0);
        ASSERT_EQ(orig->insertSourceResource(tables[2].get()), 0);
        ASSERT_EQ(orig->insertHiddenDR(tables[3].get()), 0);
        AttributeLink join, expression;
        ASSERT_EQ(join.setLinkType(JOIN), 0);
        ASSERT_EQ(join.setOperatorExp("="), 0);
        ASSERT_EQ(orig->createAttributeLink(&join), 0);
        Attribute a, b;
        ASSERT_EQ(a.retrieve("src", "S.INPUT", "A"), 0);
        ASSERT_EQ(b.retrieve("src", "S.INPUT", "B"), 0);
        ASSERT_EQ(join.setAttribute1(&a), 0);
        ASSERT_EQ(join.setAttribute2(&b), 0);
        ASSERT_EQ(expression.setLinkType(FREE_EXPRESSION), 0);
        ASSERT_EQ(expression.setRowExpression("A > 1"), 0);
        ASSERT_EQ(orig->createAttributeLink(&expression), 0);
        // First column, then second: the copy test compares them in this order, so exchanged
        // columns would fail.
        joinColumns = {idOf(a), idOf(b)};
        schedule();
    }
    // Separate from fillSource so that the failure test can give the source a schedule and little
    // else.
    void schedule() {
        BVSchedule s;
        ASSERT_EQ(s.setSchedType(BVSchedule::daily), 0);
        ASSERT_EQ(s.setHour(3), 0);
        ASSERT_EQ(orig->createBVSchedule(&s), 0);
    }
    // The instance's own parameters, replacing what its definition gave it.
    void parameters(UDPInstance& instance, std::initializer_list<const char*> values) {
        // Owns the parameters while the list only points to them, so it must live until
        // setProgParmList has returned.
        std::vector<std::unique_ptr<ProgParm>> made;
        ZQLIST<ProgParm*> list;
        int orderNo = 0;
        for (const char* value : values) {
            made.push_back(std::make_unique<ProgParm>());
            // Counts up here and is used again on the next line: {"one", "two"} becomes p1 with
            // order 1 and p2 with order 2.
            EXPECT_EQ(made.back()->setName(("p" + std::to_string(++orderNo)).c_str()), 0);
            EXPECT_EQ(made.back()->setOrderNo(orderNo), 0);
            EXPECT_EQ(made.back()->setParmData(value), 0);
            list.append(made.back().get());
        }
        ASSERT_EQ(instance.setProgParmList(&list), 0);
    }
    std::vector<std::string> parameterValues(UDPInstance& instance) {
        std::vector<std::string> values;
        ProgParm p;
        for (ZQRC rc = p.listFirstByRef(&instance); rc == 0; rc = p.listNext()) values.push_back(text(p.getParmData()));
        return values;
    }
    // The copy's relation rows of the relation whose source (target) is the id.
    std::string targetsOf(const char* relation, const std::string& source) {
        // Each id is followed by a blank: no row gives "", one row "id ". Comparing the whole
        // string therefore catches a missing row and an extra one alike.
        std::string found;
        for (const auto& row : zqtest::queryRows(db.connection(), "SELECT target_rztid FROM " + db.table("relationship") +
                                                                       " WHERE relation_name = '" + ZQSTRING(relation) +
                                                                       "' AND source_rztid = '" + ZQSTRING(source) +
                                                                       "' ORDER BY target_rztid"))
            found += row[0] + " ";
        return found;
    }

    std::unique_ptr<InformationResource> ir;
    std::vector<std::unique_ptr<DataResource>> tables;
    std::unique_ptr<AgentSite> site;
    std::unique_ptr<BusinessView> orig, first, second;
    std::unique_ptr<ProgFunc> programDefinition, triggerDefinition;
    AggreFunc program;
    TrigFunc trigger;
    std::vector<std::string> joinColumns;
};

TEST_F(StepCopyCoreCommon, TheCopyTakesTheSourcesLinksAsNewObjectsInDevelopment) {
    fillSource();
    BusinessView copy;
    ASSERT_EQ(copy.deepCopyNoTargetKeepMaps(orig.get(), "copy"), 0);
    const std::string id = idOf(copy);
    EXPECT_EQ(stepColumn(copy, "status"), "Development");
    EXPECT_EQ(stepColumn(*orig, "status"), "Test");
    EXPECT_EQ(rows("BV_TO_AgentSite", idOf(*site), id), 1);

    ZQRC rc;
    AggreFunc* copiedProgram = copy.getAggreFunc(rc);
    ASSERT_NE(copiedProgram, nullptr);
    // A different id shows that the copy has a program instance of its own; the definition behind
    // it, checked below, is the same one the source uses.
    EXPECT_NE(idOf(*copiedProgram), idOf(program));
    EXPECT_EQ(parameterValues(*copiedProgram), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(stepColumn(copy, "ProgFuncid"), idOf(*programDefinition));
    TrigFunc* copiedTrigger = copy.getTrigFunc(rc);
    ASSERT_NE(copiedTrigger, nullptr);
    EXPECT_NE(idOf(*copiedTrigger), idOf(trigger));
    EXPECT_EQ(parameterValues(*copiedTrigger), (std::vector<std::string>{"three"}));
    // The triggered steps are not copied: the new trigger links to the same first and second step,
    // one for success and one for failure.
    EXPECT_EQ(rows("BV_TO_TriggeredFrom", idOf(*first), idOf(*copiedTrigger)), 1);
    EXPECT_EQ(rows("BV_TO_TrigFromFail", idOf(*second), idOf(*copiedTrigger)), 1);

    const char* const relations[] = {"BV_TO_UDPManagedDR", "BV_TO_UDPManagedDRC", "BV_TO_Input_DR", "BV_TO_Hidden_DR"};
    // The copy links to the very tables of the source, and to exactly one for each relation.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(targetsOf(relations[i], id), idOf(*tables[i]) + " ") << relations[i];

    // The join keeps its two columns; the expression has none.
    int joins = 0, expressions = 0;
    RelationCollection<AttributeLink>* links = copy.getAttributeLinkList();
    for (AttributeLink* l = links->getFirst(rc); l; l = links->getNext(rc)) {
        // Joins the first column's id and the second's; a link without columns gives the empty
        // string.
        const std::string columns = targetsOf("AttLink1_TO_Attr_Rel", idOf(*l)) + targetsOf("AttLink2_TO_Attr_Rel", idOf(*l));
        if (l->getLinkType() == JOIN) {
            ++joins;
            EXPECT_EQ(columns, joinColumns[0] + " " + joinColumns[1] + " ");
        } else {
            ++expressions;
            EXPECT_EQ(columns, "");
            EXPECT_EQ(text(l->getRowExpression(rc)), "A > 1");
        }
    }
    // Without these counts an empty list would pass, since the loop above would check nothing.
    EXPECT_EQ(joins, 1);
    EXPECT_EQ(expressions, 1);

    ASSERT_EQ(copy.getBVScheduleList()->entries(rc), 1);
    BVSchedule* s = copy.getBVScheduleList()->getFirst(rc);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getHour(), 3);
    EXPECT_EQ(stepColumn(copy, "schedulesFlag"), "1");
    EXPECT_EQ(rows("BV_TO_Schedule", idOf(*orig)), 1) << "the source keeps its own";
}

TEST_F(StepCopyCoreCommon, ABareSourceGivesItsFieldsAndAgentSiteOnly) {
    ASSERT_EQ(orig->setAgentSite(site.get()), 0);
    BusinessView copy;
    ASSERT_EQ(copy.deepCopyNoTargetKeepMaps(orig.get(), "copy"), 0);
    // Together with the next check this proves that the agent site's row is the only relation row
    // naming the copy: no empty program, trigger or schedule is linked.
    EXPECT_EQ(rowsNaming(idOf(copy)), 1);
    EXPECT_EQ(rows("BV_TO_AgentSite", idOf(*site), idOf(copy)), 1);
}

TEST_F(StepCopyCoreCommon, ANameOfEightyOneCharactersStoresNothing) {
    const auto before = everyTableCount();
    BusinessView copy;
    const ZQRC rc = copy.deepCopyNoTargetKeepMaps(orig.get(), std::string(81, 'n').c_str());
    EXPECT_EQ(rc, qmd::kTooLong);
    EXPECT_NE(text(rc.GetComment()).find("BusinessView::deepCopy"), std::string::npos);
    EXPECT_EQ(everyTableCount(), before);
    BusinessView eighty;
    // Eighty characters are still accepted, so the limit lies exactly between the two names.
    EXPECT_EQ(eighty.deepCopyNoTargetKeepMaps(orig.get(), std::string(80, 'n').c_str()), 0);
}

TEST_F(StepCopyCoreCommon, AFailedScheduleCopyLeavesNothing) {
    // In this link the site is the source and the copy the target, so the refusal set below, which
    // looks at the source side, does not hit it.
    ASSERT_EQ(orig->setAgentSite(site.get()), 0);
    schedule();
    const auto before = everyTableCount();
    // The copy's first own relation row is its schedule's.
    ASSERT_EQ(db.refuseLinks("INSERT", "source_rztid", "businessview", "copy"), 0);
    BusinessView copy;
    const ZQRC rc = copy.deepCopyNoTargetKeepMaps(orig.get(), "copy");
    EXPECT_NE(rc, 0);
    // The comment names the clean-up method, which shows that the copy had been begun and was then
    // removed, not refused at the start.
    EXPECT_NE(text(rc.GetComment()).find("BusinessView::deleteCopiedBV"), std::string::npos) << text(rc.GetComment());
    EXPECT_EQ(everyTableCount(), before);
}

}  // namespace
