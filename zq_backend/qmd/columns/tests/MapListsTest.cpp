// The column maps' listings and upkeep on one fixture step: attribute,
// literal and token maps, two maps on one target column, a correlation,
// the source tables S.T_1 and S.TX1, and a second step that writes one of
// the same target columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "BusinessView.h"
#include "maptesting.h"

namespace {

using attrtest::text;
using linktest::kStep;
using maptest::kOtherStep;
using maptest::MapDatabase;

class MapFixtureStep : public MapDatabase {
protected:
    void SetUp() override {
        // The base runs first, because the maps below refer to its columns and to the output ids
        // o1 to o4.
        MapDatabase::SetUp();
        m1 = map({.kind = Map::AttributeMap, .seqNo = 1, .input = columns["S.T_1.C1"], .output = o1,
                  .expression = "", .name = "m1"});
        // m2 shares both the target column and seqNo 1 with m1. It names S.TX1 only in its
        // expression, a name that S.T_1 would also match if the underscore were read as an SQL
        // wildcard.
        m2 = map({.kind = Map::Literal, .seqNo = 1, .output = o1, .expression = "S.TX1.C1 + 0", .name = "m2"});
        m3 = map({.kind = Map::Literal, .seqNo = 2, .output = o2, .expression = "S.T_1.C2 * 2", .name = "m3"});
        // m4 mentions S.T_1 in its text but is a token map, which the listing by table has to pass
        // over.
        m4 = map({.kind = Map::Token, .seqNo = 3, .output = o3, .expression = "S.T_1 &CUR_TS", .name = "m4"});
        m5 = map({.kind = Map::AttributeMap, .seqNo = 4, .input = columns["S.TX1.C2"], .output = o4,
                  .name = "m5"});
        // m6 writes o2 like m3, but from the other step, so it shows which operations reach beyond
        // one step.
        m6 = map({.kind = Map::Literal, .seqNo = 1, .step = kOtherStep, .output = o2, .expression = "9",
                  .name = "m6"});
        DRCorrelation c;
        EXPECT_EQ(c.setCorrelationName("A"), 0);
        EXPECT_EQ(c.create(1), 0);
        correlation = text(c.getDIRId().toString());
        // The link is written through a temporary object, so tests see it only by loading m1 from
        // the database.
        EXPECT_EQ(load(m1)->setCorrelationName(idOf(correlation)), 0);
        bv = step(kStep);
    }

    // The names of the maps a listing delivers, with the code that ended it.
    attrtest::Walk names(Map& m, ZQRC first) {
        attrtest::Walk w;
        ZQRC rc = first;
        // The caller has already made the first call, so m holds the first map when the loop
        // starts. The guard stops a listing that never ends after 100 maps; end is then 0 and not
        // an error code.
        for (int guard = 0; rc == 0 && guard < 100; ++guard, rc = m.listNext())
            w.names.push_back(text(m.getName()));
        w.end = rc.GetCode();
        return w;
    }
    // Used where maps tie on the sort key or where the order is not part of what is tested.
    static std::vector<std::string> sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }

    // These are ids, not objects; each test loads its own object with load().
    std::string m1, m2, m3, m4, m5, m6, correlation;
    std::unique_ptr<BusinessView> bv;
};

TEST_F(MapFixtureStep, SequenceOrderListsTheStepsMapsBySeqNo) {
    Map m;
    std::vector<int> seqs;
    std::vector<std::string> found;
    ZQRC rc;
    for (rc = m.listFirstSeqOrder(bv.get()); rc == 0; rc = m.listNext()) {
        seqs.push_back(m.getSeqNo());
        found.push_back(text(m.getName()));
    }
    EXPECT_EQ(rc, qmd::kNotFound);
    // m1 and m2 both have seqNo 1, and m6 is absent because it belongs to the other step. The
    // names are compared sorted, since the order within the tie is left open.
    EXPECT_EQ(seqs, (std::vector<int>{1, 1, 2, 3, 4}));
    EXPECT_EQ(sorted(found), (std::vector<std::string>{"m1", "m2", "m3", "m4", "m5"}));
    // Reaching the end closes the listing, so one more call answers kNoListing and not kNotFound
    // again.
    EXPECT_EQ(m.listNext(), qmd::kNoListing);
    EXPECT_EQ(m.listFirstSeqOrder(nullptr), qmd::kNotStored);
}

TEST_F(MapFixtureStep, InfoListsGiveEachMapWithItsColumnsAndEndWithTheMapList) {
    Map m;
    Attribute in, out;
    std::vector<std::tuple<int, std::string, std::string>> rows;
    ZQRC rc;
    // The two column objects are refilled on each step. The input name is taken only for attribute
    // maps, the kind that has an input column in this fixture.
    for (rc = m.listFirstSeqOrderInfo(bv.get(), in, out); rc == 0;
         rc = m.listNextSeqOrderInfo(bv.get(), in, out))
        rows.emplace_back(m.getSeqNo(), m.getTypeOfMap() == Map::AttributeMap ? text(in.getName()) : "",
                          text(out.getName()));
    EXPECT_EQ(rc, qmd::kNotFound);
    // The method name is compared exactly, and it starts with a capital L unlike the method
    // called.
    EXPECT_EQ(text(rc.GetMethodName()), "Map::ListNextSeqOrderInfo");
    // Sorting the tuples settles the tie on seqNo 1: the literal map's empty input name comes
    // before "C1".
    std::sort(rows.begin(), rows.end());
    using Row = std::tuple<int, std::string, std::string>;
    EXPECT_EQ(rows, (std::vector<Row>{{1, "", "O1"}, {1, "C1", "O1"}, {2, "", "O2"}, {3, "", "O3"},
                                      {4, "C2", "O4"}}));

    // Of one correlation: m1 alone.
    Map one;
    ASSERT_EQ(one.listFirstSeqOrderInfo(bv.get(), idOf(correlation), in, out), 0);
    EXPECT_EQ(text(one.getName()), "m1");
    EXPECT_EQ(text(in.getName()), "C1");
    EXPECT_EQ(one.listNextSeqOrderInfo(bv.get(), idOf(correlation), in, out), qmd::kNotFound);
    // A step without maps: the map list's end comes first.
    writeStep("B000000003");
    auto empty = step("B000000003");
    EXPECT_EQ(one.listFirstSeqOrderInfo(empty.get(), in, out), qmd::kNotFound);
}

TEST_F(MapFixtureStep, ListingsByColumnAndOtherMapsOfTheSameColumns) {
    Map m;
    DIRId c1 = idOf(columns["S.T_1.C1"]), out1 = idOf(o1);
    EXPECT_EQ(names(m, m.listFirstInputAttr(c1)).names, (std::vector<std::string>{"m1"}));
    EXPECT_EQ(sorted(names(m, m.listFirstOutputAttr(out1)).names), (std::vector<std::string>{"m1", "m2"}));
    auto listed = load(m3);
    // The list holds bare pointers, so the owning object above must outlive it.
    ZQLIST<Map*> list;
    list.append(listed.get());
    // m3 writes o2, and so does m6 in the other step. The listing goes by target column, so it
    // includes the listed map m3 itself.
    EXPECT_EQ(sorted(names(m, m.listFirstOtherBVMaps(&list)).names), (std::vector<std::string>{"m3", "m6"}));
    ZQLIST<Map*> none;
    // An empty list is a listing without results, while a null list is refused.
    EXPECT_EQ(m.listFirstOtherBVMaps(&none), qmd::kNotFound);
    EXPECT_EQ(m.listFirstOtherBVMaps(nullptr), qmd::kNotStored);
}

TEST_F(MapFixtureStep, ByTableMatchesTheTablesNameLiterallyAndSkipsTokens) {
    Map m;
    const attrtest::Walk w = names(m, m.listFirstBVDR(bv.get(), &t1));
    // m1 matches through its input column and m3 through its expression text. m2 would appear if
    // the underscore matched the X of S.TX1, and m4 if token maps were included. The order is
    // checked here too.
    EXPECT_EQ(w.names, (std::vector<std::string>{"m1", "m3"}));
    EXPECT_EQ(w.end, qmd::kNotFound);
    // The same two ways of matching: m2 by its expression, m5 by its input column.
    EXPECT_EQ(names(m, m.listFirstBVDR(bv.get(), &tx1)).names, (std::vector<std::string>{"m2", "m5"}));
    EXPECT_EQ(m.listFirstBVDR(bv.get(), nullptr), qmd::kNotStored);
}

TEST_F(MapFixtureStep, LookupsPairsAndLockedGetters) {
    Map m;
    Attribute output;
    DIRId out4 = idOf(o4);
    ASSERT_EQ(output.retrieveId(out4), 0);
    // The step and the target column together pick the map; the getters below then follow its
    // relations to the columns.
    ASSERT_EQ(m.retrieveBVOutputAttr(bv.get(), &output), 0);
    EXPECT_EQ(text(m.getName()), "m5");
    ZQRC rc;
    Attribute* input = m.sync_getInputAttribute(rc);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(text(input->getDIRId().toString()), columns["S.TX1.C2"]);
    ASSERT_NE(m.sync_getOutputAttribute(rc), nullptr);
    auto other = step(kOtherStep);
    Attribute notWritten;
    DIRId out3 = idOf(o3);
    ASSERT_EQ(notWritten.retrieveId(out3), 0);
    // The other step writes only o2, so o3 finds nothing there. m held m5 until now, and the
    // failed lookup leaves it not stored.
    EXPECT_EQ(m.retrieveBVOutputAttr(other.get(), &notWritten), qmd::kNotFound);
    EXPECT_EQ(m.isStored(), 0);
    EXPECT_EQ(m.retrieveBVOutputAttr(nullptr, &output), qmd::kNotStored);

    ZQLIST<ZQSTRING> maps, correlations;
    DIRId stepId = bv->getDIRId();
    ASSERT_EQ(Map::getMapIdsCorrelationIds(stepId, &maps, &correlations), 0);
    // The two lists run in parallel: entry 0 of one belongs to entry 0 of the other. Maps without
    // a correlation give no entry, so the step's five maps yield one pair.
    ASSERT_EQ(maps.entries(), 1U);
    EXPECT_EQ(text(maps[0]), m1);
    EXPECT_EQ(text(correlations[0]), correlation);
    EXPECT_EQ(Map::getMapIdsCorrelationIds(stepId, nullptr, &correlations), qmd::kNotStored);
}

TEST_F(MapFixtureStep, RemovingASourceTableDeletesItsMapsTheirColumnsAndTheirOtherMaps) {
    ZQLIST<Map*> listed;
    auto a = load(m1), b = load(m3);
    listed.append(a.get());
    listed.append(b.get());
    // The listed maps m1 and m3 write o1 and o2. Every map of those columns goes with them: m2,
    // though it reads S.TX1, and m6, though it belongs to the other step. Six maps less four
    // leaves m4 and m5.
    ASSERT_EQ(Map::removeTargetMapsBVDR(bv.get(), &t1, &listed), 0);
    Map m;
    EXPECT_EQ(sorted(names(m, m.listFirstSeqOrder(bv.get())).names), (std::vector<std::string>{"m4", "m5"}));
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM " + db.table("map")), 2);
    for (const std::string& gone : {m1, m2, m3, m6})
        EXPECT_EQ(relationRowsOf(gone) + rowsWith("rztstrings", "rztid", gone), 0) << gone;
    // The target columns go as well, along with the relations that point to them.
    for (const std::string& column : {o1, o2})
        EXPECT_EQ(rowsWith("attribute", "rztid", column) + rowsWith("relationship", "target_rztid", column), 0);
    for (const std::string& column : {o3, o4}) EXPECT_EQ(rowsWith("attribute", "rztid", column), 1);
    ZQRC rc;
    // The surviving token map keeps its text, even though it still names the removed table.
    EXPECT_EQ(text(load(m4)->getExpression(rc)), "S.T_1 &CUR_TS");

    ZQLIST<Map*> empty;
    // An empty list is refused here, unlike in listFirstOtherBVMaps, where it just finds nothing.
    EXPECT_EQ(Map::removeTargetMapsBVDR(bv.get(), &t1, &empty), qmd::kNotStored);
}

TEST_F(MapFixtureStep, ACorrelationTakesItsMapsAndUnlinkingLeavesMapsWithoutOutputs) {
    // m1 is the only map linked to this correlation, so it alone is deleted.
    ASSERT_EQ(Map::removeTargetMapsCOR(idOf(correlation)), 0);
    EXPECT_EQ(rowsWith("map", "rztid", m1) + relationRowsOf(m1), 0);
    EXPECT_EQ(Map::removeTargetMapsCOR(idOf(correlation)), 0);  // nothing left to delete
    ASSERT_EQ(Map::unlinkTargetMaps(bv.get()), 0);
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM " + db.table("relationship") +
                        " WHERE relation_name = 'Attr_TO_MapOut_Rel'"),
              1);  // the other step's
    // Unlinking a step whose maps have no outputs left succeeds, so the call can be repeated.
    ASSERT_EQ(Map::unlinkTargetMaps(bv.get()), 0);
    EXPECT_EQ(Map::unlinkTargetMaps(nullptr), qmd::kNotStored);
    // Without output columns, a source table still leaves the step.
    ZQLIST<Map*> listed;
    auto b = load(m3);
    listed.append(b.get());
    // With the output link gone there is no target column to lead to m3, so it must be deleted as
    // a listed map in its own right.
    ASSERT_EQ(Map::removeTargetMapsBVDR(bv.get(), &t1, &listed), 0);
    EXPECT_EQ(rowsWith("map", "rztid", m3) + relationRowsOf(m3), 0);
}

TEST_F(MapFixtureStep, OneMapsOutputAndCorrelationLinks) {
    Map fresh;
    EXPECT_EQ(fresh.removeOutputAttribute(), qmd::kNotStored);
    EXPECT_EQ(fresh.setCorrelationName(idOf(correlation)), qmd::kNotStored);
    EXPECT_EQ(fresh.removeCorrelationName(), qmd::kNotStored);

    auto m = load(m2);
    ASSERT_EQ(m->removeOutputAttribute(), 0);
    // Removing a link that is already gone is no error.
    ASSERT_EQ(m->removeOutputAttribute(), 0);
    EXPECT_EQ(m->validate(), qmd::kMapWithoutOutput);
    DRCorrelation second;
    ASSERT_EQ(second.setCorrelationName("B"), 0);
    ASSERT_EQ(second.create(1), 0);
    ASSERT_EQ(m->setCorrelationName(idOf(correlation)), 0);
    // The second correlation replaces the first; the check below loads m2 afresh, so it sees what
    // was stored.
    ASSERT_EQ(m->setCorrelationName(second.getDIRId()), 0);
    ZQRC rc;
    EXPECT_EQ(load(m2)->getCorrelationObjectId(rc), second.getDIRId());
    // A correlation id that no row has is refused.
    EXPECT_EQ(m->setCorrelationName(idOf("C999999999")), qmd::kNotFound);
    ASSERT_EQ(m->removeCorrelationName(), 0);
    ASSERT_EQ(m->removeCorrelationName(), 0);
    EXPECT_EQ(rowsWith("relationship", "source_rztid", m2), 1);  // its step
}

}  // namespace
