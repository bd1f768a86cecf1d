// The steps the GUI offers a step as child steps, from a warehouse or
// from every warehouse on the same physical database.
#include "listtesting.h"

using namespace steptest;

namespace {

// Every test starts from one warehouse with two tables and adds its own steps. A step counts as a
// writer of a warehouse through its target table, so each step needs a target before it can be
// offered.
class StepChildCandidates : public StepListDatabase {
protected:
    void SetUp() override {
        StepListDatabase::SetUp();
        house = warehouse("HOUSE", "DB'1", "HO'ST");
        a = table(*house, "W.A");
        b = table(*house, "W.B");
    }

    // Sorts the names, so the expectations do not depend on the order in which the list returns
    // its rows.
    Names offered(BusinessView& parent, InformationResource& ir, bool physical = false) {
        BusinessView bv;
        return sorted(walk(bv, physical ? bv.listFirstAvailableChildBVPhysical(&parent, &ir)
                                        : bv.listFirstAvailableChildBV(&parent, &ir)));
    }

    std::unique_ptr<InformationResource> house;
    std::unique_ptr<DataResource> a, b;
};

// Every step tied to the parent also writes to HOUSE, so its tie is the one reason it is left out.
// Only the two free steps remain; the parent is not offered to itself.
TEST_F(StepChildCandidates, TheWarehousesWritersLessWhatIsTiedToTheParent) {
    auto parent = step("parent");
    auto parentOut = table(*house, "W.OUT");
    target(*parent, *parentOut);
    source(*parent, *a);
    auto free1 = step("free 1");
    target(*free1, *b);
    // Shares its target table with free 1: two writers of one table are two candidates.
    auto free2 = step("free 2");
    target(*free2, *b);
    auto writesSource = step("writes parent's source");
    target(*writesSource, *a);
    auto readsTarget = step("reads parent's target");
    target(*readsTarget, *b);
    source(*readsTarget, *parentOut);
    auto started = step("started by parent");
    target(*started, *b);
    // Parent first, started step second; the cascade below runs the other way. Either direction
    // takes a step off the list.
    relate("BV_POSTCAS_TO_BVFAIL", idOf(*parent), idOf(*started));
    auto starts = step("starts parent");
    target(*starts, *b);
    relate("BV_PRECASCADE_TO_BV", idOf(*starts), idOf(*parent));
    auto elsewhere = warehouse("ELSEWHERE", "DBB", "H");
    auto e = table(*elsewhere, "E.T");
    auto outside = step("writes elsewhere");
    target(*outside, *e);

    EXPECT_EQ(offered(*parent, *house), (Names{"free 1", "free 2"}));

    // A parent not stored: every writer of the warehouse.
    BusinessView unstored;
    // With no ties to subtract, even the parent step is listed. The step that writes elsewhere is
    // still missing.
    EXPECT_EQ(offered(unstored, *house),
              (Names{"free 1", "free 2", "parent", "reads parent's target", "started by parent", "starts parent",
                     "writes parent's source"}));
    BusinessView bv;
    EXPECT_EQ(bv.listFirstAvailableChildBV(parent.get(), elsewhere.get() /* written by one step */), 0);
    EXPECT_EQ(text(bv.getName()), "writes elsewhere");
    auto quiet = warehouse("QUIET", "DB3", "H");
    // A warehouse nobody writes to ends the list at once with kNotFound, while a null argument
    // gives kNoDefinitionToList.
    const ZQRC none = bv.listFirstAvailableChildBV(parent.get(), quiet.get());
    EXPECT_EQ(none, qmd::kNotFound);
    EXPECT_EQ(text(none.GetMethodName()), "BusinessView::listFirstAvailableChildBV");
    EXPECT_EQ(bv.listFirstAvailableChildBV(nullptr, house.get()), qmd::kNoDefinitionToList);
    EXPECT_EQ(bv.listFirstAvailableChildBV(parent.get(), nullptr), qmd::kNoDefinitionToList);
    EXPECT_EQ(bv.listFirstAvailableChildBVPhysical(nullptr, house.get()), qmd::kNoDefinitionToList);
}

TEST_F(StepChildCandidates, PhysicalTakesEveryWarehouseOnTheSameDatabase) {
    // A second definition of the same database, sub-type and host (the
    // quotes in the names are values, bound as such).
    auto twin = warehouse("TWIN", "DB'1", "HO'ST");
    auto c = table(*twin, "W.C");
    auto notWarehouse = warehouse("SOURCE ONLY", "DB'1", "HO'ST");
    // Database and host equal those of HOUSE, so the cleared flag alone keeps "on D" out.
    exec("UPDATE " + text(db.table("inforesource")) + " SET iswarehouse = 0 WHERE rztid = '" + idOf(*notWarehouse) +
         "'");
    auto d = table(*notWarehouse, "W.D");
    // Differs from HOUSE by the quote in the host name only.
    auto otherHost = warehouse("OTHER HOST", "DB'1", "HOST");
    auto f = table(*otherHost, "W.F");
    auto onA = step("on A");
    target(*onA, *a);
    auto onC = step("on C");
    target(*onC, *c);
    auto onD = step("on D");
    target(*onD, *d);
    auto onF = step("on F");
    target(*onF, *f);
    auto parent = step("parent");
    source(*parent, *c);  // on C writes the parent's source: left out

    BusinessView unstored;
    EXPECT_EQ(offered(unstored, *house, true), (Names{"on A", "on C"}));
    EXPECT_EQ(offered(unstored, *twin, true), (Names{"on A", "on C"}));
    EXPECT_EQ(offered(*parent, *twin, true), Names{"on A"});
    // The plain form stays with the one definition it is given, so "on C", written through TWIN,
    // is gone.
    EXPECT_EQ(offered(unstored, *house), Names{"on A"});
}

}  // namespace
