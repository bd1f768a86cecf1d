// A step's source tables, hidden tables and OLAP cubes: adding and
// removing them, the process check of a source, what the removal of a
// source takes with it, and the rebuild of the step's relations.
#include <map>
#include <string>

#include "AttributeLink.h"
#include "Map.h"
#include "OLAPCube.h"
#include "ZQLIST.h"
#include "steplinktesting.h"

using namespace steptest;

namespace {

// Fixture of one warehouse with four tables. The tests use t1 to t3 as sources or hidden tables
// and out mostly as the target. GoogleTest builds a new fixture object for each test, so the
// tables and the map numbering start afresh.
class StepTableLinks : public StepLinkDatabase {
protected:
    void SetUp() override {
        StepLinkDatabase::SetUp();
        // The warehouse comes first because each table() call below dereferences wh.
        wh = warehouse("WH", "WHDB", "host1");
        t1 = table(*wh, "S.T1");
        t2 = table(*wh, "S.T2");
        t3 = table(*wh, "S.T3");
        out = table(*wh, "T.OUT");
    }
    std::unique_ptr<OLAPCube> cube(const char* name) {
        auto c = std::make_unique<OLAPCube>();
        EXPECT_EQ(c->setName(name), 0);
        EXPECT_EQ(c->create(true), 0);
        return c;
    }
    // A condition of the step written as a row expression.
    std::unique_ptr<AttributeLink> condition(BusinessView& bv, const char* rowExpression) {
        // The helpers check with EXPECT because ASSERT returns without a value and so compiles
        // only in void functions. After a failed check the object is still returned, perhaps only
        // half set up.
        auto link = std::make_unique<AttributeLink>();
        EXPECT_EQ(link->setLinkType(FREE_EXPRESSION), 0);
        EXPECT_EQ(link->setRowExpression(rowExpression), 0);
        EXPECT_EQ(bv.createAttributeLink(link.get()), 0);
        return link;
    }
    // A condition of the step on a column.
    std::unique_ptr<AttributeLink> condition(BusinessView& bv, Attribute& first) {
        auto link = std::make_unique<AttributeLink>();
        EXPECT_EQ(link->setLinkType(EXPRESSION), 0);
        EXPECT_EQ(link->setOperatorExp("> 0"), 0);
        EXPECT_EQ(bv.createAttributeLink(link.get()), 0);
        // This ties the condition to the column object, where a row expression only names its
        // column in text. The removal test counts on that difference: two conditions go, but only
        // one AttLink1_TO_Attr_Rel row.
        EXPECT_EQ(link->setAttribute1(&first), 0);
        return link;
    }
    // A column map of the step from a column, or a literal one.
    std::unique_ptr<Map> columnMap(BusinessView& bv, Attribute* input, Attribute& output,
                                   const char* expression = "") {
        auto m = std::make_unique<Map>();
        // The counter is raised before use, so a test's maps are called "map 1", "map 2" and so
        // on, and no two share a name.
        EXPECT_EQ(m->setName(("map " + std::to_string(++mapNumber)).c_str()), 0);
        // A null input selects a literal map. It may still mention a column in its expression, but
        // the input link further down is skipped.
        EXPECT_EQ(m->setTypeOfMap(input ? Map::AttributeMap : Map::Literal), 0);
        EXPECT_EQ(m->setExpression(expression), 0);
        EXPECT_EQ(bv.createMap(m.get()), 0);
        if (input) {
            EXPECT_EQ(m->setInputAttribute(input), 0);
        }
        EXPECT_EQ(m->setOutputAttribute(&output), 0);
        return m;
    }
    long long texts(const DIRBase& owner) { return count("rztstrings", "WHERE rztid = '" + idOf(owner) + "'"); }
    // The relationship rows by relation name.
    std::map<std::string, long long> relationRows() {
        std::map<std::string, long long> found;
        // Every name listed here gets an entry, with 0 when it has no rows, so comparing two
        // results covers each of these relations. A test that expects a change in another relation
        // has to count it separately.
        for (const char* r : {"BV_TO_Input_DR", "BV_TO_Output_DR", "BV_TO_AttLink_Rel", "AttLink1_TO_Attr_Rel",
                              "BV_TO_Map", "Attr_TO_MapIn_Rel", "Attr_TO_MapOut_Rel", "DR_TO_Attr_Rel",
                              "BV_TO_Correlation", "DR_TO_Correlation"})
            found[r] = rows(r);
        return found;
    }

    std::unique_ptr<InformationResource> wh;
    std::unique_ptr<DataResource> t1, t2, t3, out;
    // Number of the last map that columnMap() named.
    int mapNumber = 0;
};

TEST_F(StepTableLinks, ASourceTwiceGivesOneRow) {
    auto bv = step("S1");
    ASSERT_EQ(bv->insertSourceResource(t1.get()), 0);
    const ZQRC again = bv->insertSourceResource(t1.get());
    EXPECT_EQ(again, qmd::kDuplicateTarget);
    EXPECT_EQ(rows("BV_TO_Input_DR", idOf(*bv), idOf(*t1)), 1);
    // The step's own list must agree with the stored rows: the refused second insert adds no entry
    // there either.
    ZQRC rc;
    EXPECT_EQ(bv->getInputDataResourceList()->entries(rc), 1);
}

TEST_F(StepTableLinks, ASourceOfTheProcessOnlyAHiddenTableAnyway) {
    auto bv = step("S1");
    auto p = process("P");
    // The process holds the step and S.T1 but not S.T2, which is why the same insert succeeds for
    // one table and is refused for the other.
    holds(*p, *bv);
    holds(*p, *t1);
    ASSERT_EQ(bv->insertSourceResource(t1.get()), 0);
    const ZQRC rc = bv->insertSourceResource(t2.get());
    EXPECT_EQ(rc, qmd::kTableNotInProcess);
    EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::insertSourceResource");
    EXPECT_EQ(text(rc.token(0)), "BusinessView");
    EXPECT_EQ(text(rc.token(1)), "insertSourceResource");
    EXPECT_EQ(rows("BV_TO_Input_DR", idOf(*bv), idOf(*t2)), 0);
    // The table just refused as a source is accepted as a hidden one, so the process check must
    // not be shared between the two inserts.
    EXPECT_EQ(bv->insertHiddenDR(t2.get()), 0);
    EXPECT_EQ(rows("BV_TO_Hidden_DR", idOf(*bv), idOf(*t2)), 1);
}

TEST_F(StepTableLinks, RemovingASourceTakesExactlyWhatOfTheStepRefersToIt) {
    // Both source tables get a column called C1, so only the table part tells S.T1.C1 from S.T2.C1
    // in the expressions below.
    auto c1 = addColumn(*t1, "C1");
    auto c2 = addColumn(*t2, "C1");
    // Each map writes a column of its own. The removal takes O1 along with its map, and the maps
    // onto O2 and O3 must not feel it.
    auto o1 = addColumn(*out, "O1");
    auto o2 = addColumn(*out, "O2");
    auto o3 = addColumn(*out, "O3");
    auto bv = step("S1");
    auto neighbour = step("S2");
    // Both steps read both tables, so a removal that ignored either the step or the table would
    // take too much and show up in the counts.
    for (BusinessView* s : {bv.get(), neighbour.get()}) {
        ASSERT_EQ(s->insertSourceResource(t1.get()), 0);
        ASSERT_EQ(s->insertSourceResource(t2.get()), 0);
    }
    ASSERT_EQ(bv->setTargetResource(out.get()), 0);
    // Of the step on S.T1: two conditions, a map, a correlation.
    auto onName = condition(*bv, "S.T1.C1 > 0");
    auto onColumn = condition(*bv, *c1);
    auto read = columnMap(*bv, c1.get(), *o1);
    ASSERT_EQ(t1->setCorrelationName(bv.get(), "A"), 0);
    // Of the step on S.T2, and of the other step on S.T1: they stay.
    auto keptCondition = condition(*bv, "S.T2.C1 > 0");
    auto keptMap = columnMap(*bv, nullptr, *o2, "S.T2.C1 + 1");
    ASSERT_EQ(t2->setCorrelationName(bv.get(), "B"), 0);
    auto neighbourCondition = condition(*neighbour, "S.T1.C1 < 0");
    auto neighbourMap = columnMap(*neighbour, c1.get(), *o3);
    ASSERT_EQ(t1->setCorrelationName(neighbour.get(), "C"), 0);

    // The snapshot is taken once everything is linked, and the expected result is later derived
    // from it by subtraction.
    auto before = relationRows();
    const long long links = count("ATTRIBUTELINK"), maps = count("Map"), correlations = count("CORRELATION");
    const long long conditionText = texts(*onName), keptTexts = texts(*keptCondition) + texts(*keptMap) +
                                                                texts(*neighbourCondition);
    // Without this check, the later expectation of 0 texts would also hold if the condition had
    // never stored one.
    ASSERT_GT(conditionText, 0);
    // The lists name what is to go with the source. They hold plain pointers, while the
    // unique_ptrs above keep the objects alive, so their ids can still be asked for after the
    // removal.
    ZQLIST<AttributeLink*> conditions;
    conditions.append(onName.get());
    conditions.append(onColumn.get());
    ZQLIST<Map*> columnMaps;
    columnMaps.append(read.get());
    ASSERT_EQ(bv->removeSourceResource(t1.get(), &conditions, &columnMaps), 0);

    // The test made four conditions, three maps and three correlations; two, two and two of them
    // remain.
    EXPECT_EQ(count("ATTRIBUTELINK"), links - 2);
    EXPECT_EQ(count("Map"), maps - 1);
    EXPECT_EQ(count("CORRELATION"), correlations - 1);
    EXPECT_EQ(texts(*onName), 0);
    EXPECT_EQ(texts(*keptCondition) + texts(*keptMap) + texts(*neighbourCondition), keptTexts);
    EXPECT_EQ(rows("BV_TO_Input_DR", idOf(*bv), idOf(*t1)), 0);
    EXPECT_EQ(rows("BV_TO_Input_DR", idOf(*neighbour), idOf(*t1)), 1);
    // The removed map's output column goes with it (the map's own upkeep).
    auto expected = before;
    expected["BV_TO_Input_DR"] -= 1;
    // Both conditions lose their tie to the step, but only onColumn had a tie to a column, hence 2
    // here and 1 on the next line.
    expected["BV_TO_AttLink_Rel"] -= 2;
    expected["AttLink1_TO_Attr_Rel"] -= 1;
    expected["BV_TO_Map"] -= 1;
    expected["Attr_TO_MapIn_Rel"] -= 1;
    expected["Attr_TO_MapOut_Rel"] -= 1;
    expected["DR_TO_Attr_Rel"] -= 1;
    expected["BV_TO_Correlation"] -= 1;
    expected["DR_TO_Correlation"] -= 1;
    // The whole maps are compared, so a relation not lowered above, such as BV_TO_Output_DR, must
    // have kept its count.
    EXPECT_EQ(relationRows(), expected);
}

TEST_F(StepTableLinks, WithoutListsOnlyTheCorrelationsAndTheLinkGo) {
    auto c1 = addColumn(*t1, "C1");
    auto o1 = addColumn(*out, "O1");
    auto bv = step("S1");
    ASSERT_EQ(bv->insertSourceResource(t1.get()), 0);
    ASSERT_EQ(bv->setTargetResource(out.get()), 0);
    auto kept = condition(*bv, "S.T1.C1 > 0");
    auto keptMap = columnMap(*bv, c1.get(), *o1);
    ASSERT_EQ(t1->setCorrelationName(bv.get(), "A"), 0);
    ZQLIST<AttributeLink*> noConditions;
    // An empty list and a null one both mean that nothing further is to go. The condition and the
    // map stay although they refer to the removed table; the correlation goes without being
    // listed.
    ASSERT_EQ(bv->removeSourceResource(t1.get(), &noConditions, nullptr), 0);
    EXPECT_EQ(count("ATTRIBUTELINK"), 1);
    EXPECT_EQ(count("Map"), 1);
    EXPECT_EQ(count("CORRELATION"), 0);
    EXPECT_EQ(rows("BV_TO_Input_DR"), 0);
    EXPECT_EQ(rows("BV_TO_Output_DR"), 1);
}

TEST_F(StepTableLinks, HiddenTablesAndCubesComeAndGo) {
    auto bv = step("S1");
    auto c = cube("CUBE");
    // Counted after the step and the cube exist, so only the links made below can change it. Two
    // inserts add two rows, two removals take them away, and the refused insert and the removal of
    // the unlinked table change nothing.
    const long long tableRows = count("relationship");
    ASSERT_EQ(bv->insertHiddenDR(t1.get()), 0);
    ASSERT_EQ(bv->insertOLAPCube(c.get()), 0);
    EXPECT_EQ(bv->insertOLAPCube(c.get()), qmd::kDuplicateTarget);
    EXPECT_EQ(rows("BV_TO_OLAPCube", idOf(*bv), idOf(*c)), 1);
    EXPECT_EQ(bv->removeHiddenDR(t2.get()), 0) << "not linked: success";
    EXPECT_EQ(bv->removeHiddenDR(t1.get()), 0);
    EXPECT_EQ(bv->removeOLAPCube(c.get()), 0);
    EXPECT_EQ(count("relationship"), tableRows);
}

TEST_F(StepTableLinks, RemovingAllHiddenTablesRebuildsTheRelations) {
    auto bv = step("S1");
    auto other = step("S2");
    // S.T1 ends up hidden in both steps and also a source of the first, so the removal has to
    // select by step and by relation, not by table.
    for (DataResource* t : {t1.get(), t2.get(), t3.get()}) ASSERT_EQ(bv->insertHiddenDR(t), 0);
    ASSERT_EQ(other->insertHiddenDR(t1.get()), 0);
    ASSERT_EQ(bv->insertSourceResource(t1.get()), 0);
    target(*bv, *out);
    ZQRC rc;
    // This call makes the step read its target, and must come before the counter is taken. The
    // pointer is not kept, because the object behind it does not outlive the removal.
    ASSERT_NE(bv->getTargetResource(rc), nullptr);
    // The target table the step read is its collection's own.
    const unsigned tables = DIRBase::getInstCounter(DIRBase::DataResourceType);

    ASSERT_EQ(bv->removeAllHiddenDRs(), 0);
    EXPECT_EQ(rows("BV_TO_Hidden_DR", idOf(*bv)), 0);
    EXPECT_EQ(rows("BV_TO_Hidden_DR", idOf(*other)), 1);
    EXPECT_EQ(rows("BV_TO_Input_DR", idOf(*bv)), 1);
    EXPECT_EQ(rows("BV_TO_Output_DR", idOf(*bv)), 1);
    // If the counter stood at 5, it is 4 here and 5 again once the target has been asked for. The
    // fixture's own table objects live throughout and cancel out.
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::DataResourceType), tables - 1) << "what the step read is gone";
    DataResource* again = bv->getTargetResource(rc);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(text(again->getName()), "T.OUT");
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::DataResourceType), tables) << "read anew";
    // The rebuilt collections keep their settings: the target is single,
    // hidden tables are any number.
    ASSERT_EQ(bv->setTargetResource(t2.get()), 0);
    EXPECT_EQ(rows("BV_TO_Output_DR", idOf(*bv)), 1);
    ASSERT_EQ(bv->insertHiddenDR(t1.get()), 0);
    ASSERT_EQ(bv->insertHiddenDR(t2.get()), 0);
    EXPECT_EQ(rows("BV_TO_Hidden_DR", idOf(*bv)), 2);
}

TEST_F(StepTableLinks, MethodNamesOfTheRefusals) {
    // Named but never created, so each call on it must be refused as not stored, with the name as
    // token 1.
    BusinessView fresh;
    ASSERT_EQ(fresh.setName("fresh"), 0);
    auto c = cube("CUBE");
    // Counted before the step below is made, so the final comparison also relies on step() adding
    // no relationship row.
    const long long tableRows = count("relationship");
    ZQLIST<AttributeLink*> conditions;
    ZQLIST<Map*> maps;
    struct Case {
        const char* method;
        ZQRC notStored;
        ZQRC none;  // code 0: the member takes no argument
    };
    auto bv = step("S1");
    // The calls run while this array is being filled; the loop only examines the results. Method
    // names are compared character by character, so the parentheses in one entry and the leading
    // space in another belong to the expected text.
    const Case cases[] = {
        {"BusinessView::insertSourceResource", fresh.insertSourceResource(t1.get()),
         bv->insertSourceResource(nullptr)},
        {"BusinessView::removeSourceResource", fresh.removeSourceResource(t1.get(), &conditions, &maps),
         bv->removeSourceResource(nullptr, &conditions, &maps)},
        {"BusinessView::insertHiddenDR", fresh.insertHiddenDR(t1.get()), bv->insertHiddenDR(nullptr)},
        {"BusinessView::removeHiddenDR", fresh.removeHiddenDR(t1.get()), bv->removeHiddenDR(nullptr)},
        {"BusinessView::removeAllHiddenDRs()", fresh.removeAllHiddenDRs(), ZQRC()},
        {" BusinessView::insertOLAPCube", fresh.insertOLAPCube(c.get()), bv->insertOLAPCube(nullptr)},
        {"BusinessView::removeOLAPCube", fresh.removeOLAPCube(c.get()), bv->removeOLAPCube(nullptr)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.method);
        EXPECT_EQ(k.notStored, qmd::kNotStored);
        EXPECT_EQ(text(k.notStored.GetMethodName()), k.method);
        EXPECT_EQ(text(k.notStored.token(1)), "fresh");
        // Skips the null-argument checks for removeAllHiddenDRs, whose entry holds a default ZQRC.
        if (k.none == 0) continue;
        EXPECT_EQ(k.none, qmd::kNullObject);
        EXPECT_EQ(text(k.none.GetMethodName()), k.method);
        // The tokens depend on the refusal: here the class name is checked as token 0, above the
        // step's name as token 1.
        EXPECT_EQ(text(k.none.token(0)), "BusinessView");
    }
    EXPECT_EQ(count("relationship"), tableRows);
}

}  // namespace
