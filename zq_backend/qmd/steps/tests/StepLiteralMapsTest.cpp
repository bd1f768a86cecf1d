// The starting literal maps of a step's target table: one per column that
// the step has to fill, judged against the target's CREATE TABLE, all
// linked to the step and their columns.
#include "bulktesting.h"

using namespace steptest;

namespace {

// Each test gives the target table columns and, where defaults matter, a stored CREATE statement,
// calls createMapsTar on a step, and reads the written maps back from the database. SetUp stores a
// warehouse, its table T.TGT and the step FILL that targets it, and the tests share these three
// objects. createStatement swaps the step object for a freshly read one, so a pointer or reference
// to the earlier step must not be kept across it.
class StepLiteralMaps : public BulkDatabase {
protected:
    void SetUp() override {
        BulkDatabase::SetUp();
        ir = warehouse("WH", "SALES", "h1");
        tgt = table(*ir, "T.TGT");
        bv = step("FILL");
        target(*bv, *tgt);
    }
    // The target's CREATE statement as stored (not generated).
    void createStatement(const char* text) {
        // The checks use ASSERT_EQ, which needs a function returning void. The row is read back
        // first, so that the update starts from what is stored.
        DIRId id = tgt->getDIRId();
        ASSERT_EQ(tgt->retrieveId(id), 0);
        ASSERT_EQ(tgt->setAutoGenCreateStmt(0), 0);
        tgt->setCreateStmt(text);
        ASSERT_EQ(tgt->update(1), 0);
        bv = reload(*bv);  // the step's target as stored now
    }
    // The names of the step's maps in sequence order, with their numbers.
    std::vector<std::string> mapped() {
        std::vector<std::string> names;
        // Gives entries such as "ID#1", so one comparison covers which columns were mapped, their
        // order and their numbering.
        for (const StoredMap& m : mapsOf(*bv)) names.push_back(m.name + "#" + m.seqNo);
        return names;
    }
    // Taken before and after a call: equal counts show that it left no additional map, link or
    // text row.
    std::vector<long long> counts() {
        return {count("map"), count("relationship"), count("RZTSTRINGS")};
    }

    // Members are destroyed in reverse order: the step first, then its table, then the warehouse.
    std::unique_ptr<InformationResource> ir;
    std::unique_ptr<DataResource> tgt;
    std::unique_ptr<BusinessView> bv;
};

TEST_F(StepLiteralMaps, MapsEveryColumnTheStepFills) {
    columns(*tgt, {{"ID"}, {"NAME", "VARCHAR", 1, 0, 10}, {"EDITION", "INTEGER", 0, 1}, {"CREATED", "TIMESTAMP"}});
    createStatement(
        "CREATE TABLE T.TGT (ID INTEGER, NAME VARCHAR(10), EDITION INTEGER NOT NULL, "
        "CREATED TIMESTAMP NOT NULL WITH DEFAULT)");
    // Kept so that the end of the test can show that both maps got ids not in the database before.
    const std::set<std::string> before = storedIds();
    ASSERT_EQ(bv->createMapsTar(tgt.get()), 0);

    const auto maps = mapsOf(*bv);
    // Stops the test here on a wrong count, since the lines below index maps[0] and maps[1].
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(maps[0].name, "ID");
    EXPECT_EQ(maps[0].seqNo, "1");
    EXPECT_EQ(maps[0].type, "Literal");
    // The literal follows the column's type: 0 for the INTEGER, the quoted '0' for the VARCHAR.
    EXPECT_EQ(maps[0].expression, "0");
    EXPECT_EQ(maps[0].output, ids.at("T.TGT.ID"));
    EXPECT_EQ(maps[0].input, "");
    EXPECT_EQ(maps[1].name, "NAME");
    EXPECT_EQ(maps[1].seqNo, "2");
    EXPECT_EQ(maps[1].expression, "'0'");
    EXPECT_EQ(maps[1].output, ids.at("T.TGT.NAME"));
    EXPECT_EQ(count("map", "WHERE bvname = 'FILL'"), 2);
    EXPECT_NE(maps[0].id, maps[1].id);
    EXPECT_EQ(before.count(maps[0].id) + before.count(maps[1].id), 0u);
}

TEST_F(StepLiteralMaps, AColumnsDeclarationIsFoundAsAWholeName) {
    struct Case {
        const char* label;
        const char* create;
        std::vector<std::string> expected;
    };
    // Left-out columns use up no number: with both identities skipped, AMOUNT gets 1. In the
    // second case a plain text search for ID would stop inside PRODUCT_ID and read the wrong
    // default. In the third, a declaration cut at its first comma would end at DECIMAL(10 and miss
    // the default behind it.
    const Case cases[] = {
        {.label = "lower case",
         .create = "CREATE TABLE T.TGT (PRODUCT_ID INTEGER, ID INTEGER not null with default, AMOUNT DECIMAL(10,2))",
         .expected = {"PRODUCT_ID#1", "AMOUNT#2"}},
        {.label = "a name inside another",
         .create = "CREATE TABLE T.TGT (PRODUCT_ID INTEGER NOT NULL WITH DEFAULT, ID INTEGER, AMOUNT DECIMAL(10,2))",
         .expected = {"ID#1", "AMOUNT#2"}},
        {.label = "a comma inside the type",
         .create = "CREATE TABLE T.TGT (PRODUCT_ID INTEGER, ID INTEGER, AMOUNT DECIMAL(10,2) NOT NULL WITH DEFAULT)",
         .expected = {"PRODUCT_ID#1", "ID#2"}},
        {.label = "identities",
         .create = "CREATE TABLE T.TGT (PRODUCT_ID INTEGER GENERATED ALWAYS AS IDENTITY (START WITH 1), "
                   "ID INTEGER identity, AMOUNT DECIMAL(10,2))",
         .expected = {"AMOUNT#1"}},
        {.label = "names it does not declare",
         .create = "CREATE TABLE T.TGT (OTHER INTEGER NOT NULL WITH DEFAULT)",
         .expected = {"PRODUCT_ID#1", "ID#2", "AMOUNT#3"}},
    };
    columns(*tgt, {{"PRODUCT_ID"}, {"ID"}, {"AMOUNT", "DECIMAL", 1, 0, 10}});
    for (const Case& c : cases) {
        createStatement(c.create);
        ASSERT_EQ(bv->createMapsTar(tgt.get()), 0) << c.label;
        EXPECT_EQ(mapped(), c.expected) << c.label;
        // Clears the step for the next case; otherwise mapped() would also list the maps of the
        // earlier ones.
        ASSERT_EQ(bv->removeMapObjects(), 0);
    }
}

TEST_F(StepLiteralMaps, AStepWithoutTargetLeavesOutOnlyTheEditionColumn) {
    auto loose = step("LOOSE");
    columns(*tgt, {{"ID"}, {"EDITION", "INTEGER", 0, 1}, {"CREATED", "TIMESTAMP"}});
    createStatement("CREATE TABLE T.TGT (ID INTEGER, EDITION INTEGER, CREATED TIMESTAMP NOT NULL WITH DEFAULT)");
    ASSERT_EQ(loose->createMapsTar(tgt.get()), 0);
    std::vector<std::string> names;
    for (const StoredMap& m : mapsOf(*loose)) names.push_back(m.name + "=" + m.expression);
    // CREATED is mapped although its declaration has a default, unlike for a step that has the
    // table as its target.
    EXPECT_EQ(names, (std::vector<std::string>{"ID=0", "CREATED=0"}));
}

TEST_F(StepLiteralMaps, NothingToMapWritesNothing) {
    auto before = counts();
    ASSERT_EQ(bv->createMapsTar(tgt.get()), 0);  // no column
    EXPECT_EQ(counts(), before);
    columns(*tgt, {{"EDITION", "INTEGER", 0, 1}});
    // Counted again because adding the column writes rows of its own.
    before = counts();
    ASSERT_EQ(bv->createMapsTar(tgt.get()), 0);  // every column left out
    EXPECT_EQ(counts(), before);
}

TEST_F(StepLiteralMaps, AStepThatHoldsAMapOfTheNameAndNumberGetsNone) {
    columns(*tgt, {{"ID"}, {"NAME", "VARCHAR", 1, 0, 10}});
    map(*bv, Map::Literal, 2, "'x'", "", "");
    // ID would take number 1 and NAME number 2, so the renamed map collides with the second one
    // only. The unchanged counts show that no map for ID is left behind either.
    exec("UPDATE " + text(db.table("map")) + " SET name = 'NAME' WHERE bvname = 'FILL'");
    const auto before = counts();
    EXPECT_NE(bv->createMapsTar(tgt.get()), 0);
    EXPECT_EQ(counts(), before);
}

TEST_F(StepLiteralMaps, ArgumentsAreCheckedFirst) {
    BusinessView unstored;
    EXPECT_EQ(unstored.createMapsTar(tgt.get()), qmd::kNotStored);
    // The step is stored here, so the missing table alone causes the refusal.
    const ZQRC rc = bv->createMapsTar(nullptr);
    EXPECT_EQ(rc, qmd::kNullObject);
    EXPECT_EQ(text(rc.token(1)), "createMapsTar");
}

}  // namespace
