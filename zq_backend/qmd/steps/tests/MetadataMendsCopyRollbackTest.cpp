// A deep copy that fails is undone in memory as in the control database:
// the warehouse it was to put its new table in does not keep that table in
// its table list.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Map.h"
#include "copytesting.h"

namespace {

using steptest::idFrom;
using steptest::idOf;

class MetadataMendsCopyRollback : public steptest::StepCopyDatabase {};

TEST_F(MetadataMendsCopyRollback, TheWarehouseKeepsNoTableOfAFailedCopy) {
    auto tgtIR = warehouse("tgt", "TGTDB", "host");
    auto newIR = warehouse("new", "NEWDB", "host");
    auto out = tableWith(*tgtIR, "T.OUT", {"C1"});
    auto orig = step("orig");
    ASSERT_EQ(orig->setTargetResource(out.get()), 0);
    ASSERT_EQ(orig->setTargetIR(tgtIR.get()), 0);
    Map m;
    ASSERT_EQ(m.setName("M1"), 0);
    ASSERT_EQ(m.setTypeOfMap(Map::Literal), 0);
    ASSERT_EQ(orig->createMap(&m), 0);
    DataResource before;  // the warehouse's list is read and holds this table
    ASSERT_EQ(before.setName("N.BEFORE"), 0);
    ASSERT_EQ(newIR->createDataResource(&before), 0);

    ASSERT_EQ(db.refuseLinks("INSERT", "source_rztid", "map", "M1"), 0);  // the map copy fails
    BusinessView copy;
    ASSERT_NE(copy.deepCopy(orig.get(), "N.COPY", newIR.get(), "copy"), 0);
    DataResource after;  // an id drawn after the copy's, in another warehouse
    ASSERT_EQ(after.setName("T.AFTER"), 0);
    ASSERT_EQ(tgtIR->createDataResource(&after), 0);

    // The copy's table had an id between the two; the list has none of them.
    ZQRC rc;
    RelationCollection<DataResource>* tables = newIR->getDataResourceList(rc);
    ASSERT_EQ(rc, 0);
    const long first = std::stol(idOf(before)), last = std::stol(idOf(after));
    ASSERT_LT(first, last);
    for (long id = first + 1; id <= last; ++id) {
        char text[24];
        std::snprintf(text, sizeof text, "%010ld", id);
        EXPECT_EQ(tables->getElement(idFrom(text)), nullptr) << text;
    }
    EXPECT_EQ(tables->entries(rc), 1);
}

}  // namespace
