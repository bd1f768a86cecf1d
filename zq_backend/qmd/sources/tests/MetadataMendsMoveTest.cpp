// A table moved to another source or target whatever object stands for it:
// one that the owner's own collection loaded, one made by create in this
// process, or a caller's; and a move that fails part way leaves nothing of
// itself, in the database or in the object.
#include <gtest/gtest.h>

#include <string>

#include "drtesting.h"
#include "queries.h"

namespace {

using drtest::DRDatabase;
using drtest::idOf;
using drtest::text;

class MetadataMendsMove : public DRDatabase {
protected:
    void SetUp() override {
        DRDatabase::SetUp();
        from = owner("FROM", IR_DBTYPE_KVT_FAMILY);
        to = owner("TO", IR_DBTYPE_KVT_FAMILY);
        makeTable(*from, table, "S.T");
        writeColumn(table, "A000000001");
        writeStep("B000000001", "Test");         // reads T
        writeStep("B000000002", "Development");  // writes T
        relate("BV_TO_Input_DR", "B000000001", idOf(table));
        relate("BV_TO_SourceIR", "B000000001", idOf(*from));
        relate("BV_TO_Output_DR", "B000000002", idOf(table));
        relate("BV_TO_TargetIR", "B000000002", idOf(*from));
    }
    // Where the move has put the table's row, its column, its link and the
    // two steps' links to its owner, and how many tables are linked at all.
    std::string placed() {
        auto name = [&](long long asTo, long long asFrom) { return asTo == 1 ? "TO" : asFrom == 1 ? "FROM" : "?"; };
        auto stepOwner = [&](const char* relation, const char* step) {
            return name(links(relation, step, idOf(*to)), links(relation, step, idOf(*from)));
        };
        const auto columnOwner = zqtest::queryRows(
            db.connection(), "SELECT IRName FROM " + db.table("attribute") + " WHERE rztid = 'A000000001'");
        return column(table, "IRName") + "|" + (columnOwner.size() == 1 ? columnOwner[0][0] : "?") + "|" +
               name(links("IR_TO_DR_Rel", idOf(*to), idOf(table)), links("IR_TO_DR_Rel", idOf(*from), idOf(table))) +
               "|" + stepOwner("BV_TO_SourceIR", "B000000001") + "|" + stepOwner("BV_TO_TargetIR", "B000000002") +
               "|" + std::to_string(links("IR_TO_DR_Rel"));
    }
    // The owner read anew, whose collection loads the table itself.
    std::unique_ptr<InformationResource> reread(const char* name) {
        auto ir = std::make_unique<InformationResource>();
        EXPECT_EQ(ir->retrieve(name), 0);
        return ir;
    }
    // The table as the owner's collection hands it out.
    DataResource* listed(InformationResource& ir) {
        ZQRC rc;
        auto* dr = static_cast<DataResource*>(ir.getDataResourceList(rc)->getFirstBase(rc));
        EXPECT_EQ(rc, 0);
        return dr;
    }

    std::unique_ptr<InformationResource> from, to;
    DataResource table;
};

constexpr const char* kMoved = "TO|TO|TO|TO|TO|1";
constexpr const char* kUnmoved = "FROM|FROM|FROM|FROM|FROM|1";

// The owner's collection loaded the object: the unlink must not free what
// the new link then writes.
TEST_F(MetadataMendsMove, ATableTheOwnersCollectionLoadedMovesAndStaysUsable) {
    auto source = reread("FROM"), target = reread("TO");
    DataResource* loaded = listed(*source);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded, &table);
    ASSERT_EQ(idOf(*loaded), idOf(table));
    ASSERT_EQ(source->moveDataResource(loaded, target.get()), 0);
    EXPECT_EQ(placed(), kMoved);
    // The object passed to the new owner's collection and lives on.
    EXPECT_EQ(listed(*target), loaded);
    EXPECT_EQ(text(loaded->getIRName()), "TO");
    ZQRC rc;
    EXPECT_EQ(source->getDataResourceList(rc)->entries(rc), 0);
    // And it moves back, from the collection that holds it now.
    EXPECT_EQ(target->moveDataResource(loaded, source.get()), 0);
    EXPECT_EQ(placed(), kUnmoved);
    EXPECT_EQ(listed(*source), loaded);
}

// A table made in this process is stored under the names it was made with:
// its first update is no rename, and steps that use it do not stop the move.
TEST_F(MetadataMendsMove, ATableMadeInThisProcessMovesWhole) {
    EXPECT_EQ(table.isNameChanged(), 0) << "create stored the names";
    ASSERT_EQ(from->moveDataResource(&table, to.get()), 0);
    EXPECT_EQ(placed(), kMoved);
}

// The last step of the move (the new link) fails: every earlier step is
// undone, and the objects are as they were, the table's object still good
// for an update and the loaded object still the old owner's.
TEST_F(MetadataMendsMove, AMoveThatFailsLeavesNothingOfItself) {
    ASSERT_EQ(db.refuseLinks("INSERT", "source_rztid", "inforesource", "TO"), 0);
    DataResource caller;
    ASSERT_EQ(from->retrieveDataResource("S.T", &caller), 0);
    auto source = reread("FROM");
    DataResource* loaded = listed(*source);
    const struct {
        const char* what;
        InformationResource& owner;
        DataResource* table;
    } moves[] = {{"the created object", *from, &table},
                 {"a caller's object", *from, &caller},
                 {"a loaded object", *source, loaded}};
    for (const auto& m : moves) {
        SCOPED_TRACE(m.what);
        EXPECT_NE(m.owner.moveDataResource(m.table, to.get()), 0);
        EXPECT_EQ(placed(), kUnmoved);
        EXPECT_EQ(text(m.table->getIRName()), "FROM");
    }
    EXPECT_EQ(listed(*source), loaded) << "the loaded object stays its owner's";
    EXPECT_EQ(caller.update(0), 0) << "the object keeps the stamp of the row";
    EXPECT_EQ(placed(), kUnmoved);
}

}  // namespace
