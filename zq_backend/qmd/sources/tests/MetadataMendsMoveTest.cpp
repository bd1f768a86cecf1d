// A table moved to another source or target whatever object stands for it:
// one that the owner's own collection loaded, one made by create in this
// process, or a caller's; and a move that fails part way leaves nothing of
// itself, in the database or in the object.
#include <gtest/gtest.h>

#include <string>

#include "drtesting.h"

namespace {

using drtest::idOf;
using drtest::text;

class MetadataMendsMove : public drtest::MoveDatabase {
protected:
    // The owner read anew, whose collection loads the table itself.
    std::unique_ptr<InformationResource> reread(const char* name) {
        auto ir = std::make_unique<InformationResource>();
        EXPECT_EQ(ir->retrieve(name), 0);
        return ir;
    }
    // T as the owner's collection hands it out; null when it holds no T.
    DataResource* listed(InformationResource& ir) {
        ZQRC rc;
        RelationCollection<DataResource>* tables = ir.getDataResourceList(rc);
        for (DIRBase* t = tables->getFirstBase(rc); t; t = tables->getNextBase(rc))
            if (idOf(*t) == idOf(table)) return static_cast<DataResource*>(t);
        EXPECT_EQ(rc, 0);
        return nullptr;
    }
};

// T's owner, its column's names and owner, the links from FROM and to TO,
// the steps' links to TO, the link of STAYS's step to FROM.
constexpr const char* kMoved = "TO|S.T|TO|01111";
constexpr const char* kUnmoved = "FROM|S.T|FROM|10001";

// The owner's collection loaded the object: the unlink must not free what
// the new link then writes.
TEST_F(MetadataMendsMove, ATableTheOwnersCollectionLoadedMovesAndStaysUsable) {
    auto source = reread("FROM"), target = reread("TO");
    DataResource* loaded = listed(*source);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded, &table);
    ASSERT_EQ(state(), kUnmoved);
    ASSERT_EQ(source->moveDataResource(loaded, target.get()), 0);
    EXPECT_EQ(state(), kMoved);
    // The object passed to the new owner's collection and lives on.
    EXPECT_EQ(listed(*target), loaded);
    EXPECT_EQ(text(loaded->getIRName()), "TO");
    ZQRC rc;
    EXPECT_EQ(source->getDataResourceList(rc)->entries(rc), 1) << "STAYS";
    // And it moves back, from the collection that holds it now.
    EXPECT_EQ(target->moveDataResource(loaded, source.get()), 0);
    EXPECT_EQ(state(), kUnmoved);
    EXPECT_EQ(listed(*source), loaded);
}

// A table made in this process is stored under the names it was made with:
// its first update is no rename, and steps that use it do not stop the move.
TEST_F(MetadataMendsMove, ATableMadeInThisProcessMovesWhole) {
    EXPECT_EQ(table.isNameChanged(), 0) << "create stored the names";
    ASSERT_EQ(from->moveDataResource(&table, to.get()), 0);
    EXPECT_EQ(state(), kMoved);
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
        EXPECT_EQ(state(), kUnmoved);
        EXPECT_EQ(text(m.table->getIRName()), "FROM");
    }
    EXPECT_EQ(listed(*source), loaded) << "the loaded object stays its owner's";
    EXPECT_EQ(caller.update(0), 0) << "the object keeps the stamp of the row";
    EXPECT_EQ(state(), kUnmoved);
}

}  // namespace
