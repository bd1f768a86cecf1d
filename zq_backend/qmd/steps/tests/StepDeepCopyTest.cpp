// The deep copies of a step: a new target table with its columns, keys and
// maps; the maps alone; the subject. Checks come first; a copy that fails
// after writing anything leaves every control table as it was.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "KeyMap.h"
#include "Map.h"
#include "Subject.h"
#include "copytesting.h"

namespace {

using steptest::idOf;
using steptest::text;

// Builds a step "orig" that reads S.IN and fills T.OUT through three maps, then copies it with
// deepCopy, deepCopyNoTargetKeepMaps and deepCopyNoTarget. Names show that a copy has the right
// content, while ids show that its objects are new and not the source's. mapsOf serves both ends:
// it returns the maps by name and gathers their ids in a set shared by the fixture. For refused
// and failed copies, row counts of the control tables taken before and after must agree.
class StepDeepCopy : public steptest::StepCopyDatabase {
protected:
    void SetUp() override {
        StepCopyDatabase::SetUp();
        srcIR = warehouse("src", "SRCDB", "host");
        tgtIR = warehouse("tgt", "TGTDB", "host");
        newIR = warehouse("new", "NEWDB", "host");
        input = tableWith(*srcIR, "S.IN", {"A", "B"});
        parent = tableWith(*tgtIR, "T.PARENT", {"P1"});
        // The parent's key has to exist before the foreign key of T.OUT, which refers to it.
        parentKey = primaryKey(*tgtIR, *parent, "PK_PARENT", {"P1"});
        out = tableWith(*tgtIR, "T.OUT", {"C1", "C2"});
        outKey = primaryKey(*tgtIR, *out, "PK_OUT", {"C1"});
        // The entry pairs the parent's P1 with the table's own C2 at position 1. The primary key
        // uses C1, so a copy that mixed up the two columns would show in the key checks.
        outForeign = foreignKey(*tgtIR, *out, "FK_OUT", *tgtIR, *parent, *parentKey, {{1, "P1", "C2"}});
        // The step starts as Test, so the "Development" expected of its copy cannot simply have
        // been carried over.
        orig = step("orig", BusinessView::Test);
        ASSERT_EQ(orig->insertSourceResource(input.get()), 0);
        ASSERT_EQ(orig->setTargetResource(out.get()), 0);
        ASSERT_EQ(orig->setTargetIR(tgtIR.get()), 0);
        map("M1", Map::AttributeMap, "A", "C1", "");
        map("M2", Map::AttributeMap, "B", "C2", "");
        // M3 has neither input nor output, which makes the copies deal with maps that have no
        // columns.
        map("M3", Map::Literal, nullptr, nullptr, "'x'");
    }
    // A map of the step "orig" from the input column to the output column (either may be null).
    void map(const char* name, Map::MAPTYPEN kind, const char* in, const char* outColumn, const char* expression) {
        Map m;
        ASSERT_EQ(m.setName(name), 0);
        ASSERT_EQ(m.setTypeOfMap(kind), 0);
        if (*expression) {
            ASSERT_EQ(m.setExpression(expression), 0);
        }
        // The map is created under the step first; its columns are attached to the stored map
        // afterwards.
        ASSERT_EQ(orig->createMap(&m), 0);
        if (in) {
            Attribute a;
            ASSERT_EQ(a.retrieve("src", "S.IN", in), 0);
            ASSERT_EQ(m.setInputAttribute(&a), 0);
        }
        if (outColumn) {
            Attribute a;
            ASSERT_EQ(a.retrieve("tgt", "T.OUT", outColumn), 0);
            ASSERT_EQ(m.setOutputAttribute(&a), 0);
        }
    }
    // The copy's maps by name: "input output" as table.column, "-" for none.
    std::map<std::string, std::string> mapsOf(BusinessView& bv) {
        std::map<std::string, std::string> found;
        ZQRC rc;
        RelationCollection<Map>* maps = bv.getMapList();
        // The text leaves out the schema and the warehouse: M1 of the source reads "IN.A OUT.C1".
        // A map of the copy therefore compares equal to its original even though its output is a
        // column of another table.
        auto named = [](Attribute* c) { return c ? text(c->getDRTableName() + "." + c->getName()) : "-"; };
        for (Map* m = maps->getFirst(rc); m && rc == 0; m = maps->getNext(rc)) {
            // The column reads get a result of their own, so that they cannot overwrite the one
            // that controls the loop.
            ZQRC read;
            Attribute* in = m->getInputAttribute(read);
            Attribute* outColumn = m->getOutputAttribute(read);
            // EXPECT is used because gtest allows ASSERT only in functions that return void.
            EXPECT_EQ(read, 0);
            found[text(m->getName())] = named(in) + " " + named(outColumn);
            ids.insert(idOf(*m));
        }
        EXPECT_EQ(rc, 0);
        return found;
    }

    std::unique_ptr<InformationResource> srcIR, tgtIR, newIR;
    std::unique_ptr<DataResource> input, parent, out;
    std::unique_ptr<PrimaryKey> parentKey, outKey;
    std::unique_ptr<ForeignKey> outForeign;
    std::unique_ptr<BusinessView> orig;
    // Filled by mapsOf as a side effect and never emptied there, so a test must clear it before it
    // collects the ids of another step.
    std::set<std::string> ids;
};

TEST_F(StepDeepCopy, ANewTableWithColumnsKeysAndMapsInTheNewWarehouse) {
    const auto before = mapsOf(*orig);
    // Has to follow the call of mapsOf, which is what puts the source's map ids into the set.
    const std::set<std::string> oldMaps = ids;
    BusinessView copy;
    // The same table name as the source's, in another warehouse.
    ASSERT_EQ(copy.deepCopy(orig.get(), "T.OUT", newIR.get(), "copy"), 0);
    EXPECT_TRUE(copy.isStored());
    EXPECT_NE(idOf(copy), idOf(*orig));
    EXPECT_EQ(stepColumn(copy, "status"), "Development");
    EXPECT_EQ(stepColumn(copy, "name"), "copy");

    ZQRC rc;
    DataResource* table = copy.getTargetResource(rc);
    ASSERT_NE(table, nullptr);
    // The name is the same as the source table's, so the id is what proves that a second table was
    // defined.
    EXPECT_NE(idOf(*table), idOf(*out));
    EXPECT_EQ(text(table->getName()), "T.OUT");
    EXPECT_EQ(text(table->getIRName()), "new");
    InformationResource* where = copy.getTargetIR(rc);
    ASSERT_NE(where, nullptr);
    EXPECT_EQ(idOf(*where), idOf(*newIR));
    EXPECT_EQ(rows("IR_TO_DR_Rel", idOf(*newIR), idOf(*table)), 1);

    // Two new columns, a primary key on the new C1, the foreign key from the new C2.
    std::set<std::string> columns;
    for (const char* name : {"C1", "C2"}) {
        columns.insert(text(columnId(*newIR, *table, name).toString()));
        EXPECT_NE(columnId(*newIR, *table, name), columnId(*tgtIR, *out, name)) << name;
    }
    // A set drops duplicates, so a size of 2 means that C1 and C2 did not end up as one column.
    EXPECT_EQ(columns.size(), 2u);
    PrimaryKey* key = table->getPrimaryKeyList()->getFirst(rc);
    ASSERT_NE(key, nullptr);
    EXPECT_NE(idOf(*key), idOf(*outKey));
    EXPECT_EQ(text(key->getName()), "PK_OUT");
    // Position 1, the key column C1, and a dash because a primary key has no foreign key column.
    EXPECT_EQ(pairsOf(*key), (std::vector<std::string>{"1 OUT.C1 -"}));
    ForeignKey* foreign = table->getForeignKeyList()->getFirst(rc);
    ASSERT_NE(foreign, nullptr);
    EXPECT_NE(idOf(*foreign), idOf(*outForeign));
    // The parent side still names PARENT.P1, as only the table's own side moves to the copy. These
    // names would fit the source's key as well, since both tables are called OUT; the comparison
    // of ids that follows settles whose C2 it is.
    EXPECT_EQ(pairsOf(*foreign), (std::vector<std::string>{"1 PARENT.P1 OUT.C2"}));
    EXPECT_EQ(columnId(*newIR, *table, "C2").toString(),
              [&] {
                  KeyMap pair;
                  EXPECT_EQ(pair.listFirstByRef(foreign), 0);
                  ZQRC read;
                  Attribute* c = pair.getForeignKeyAttribute(read);
                  return c ? c->getDIRId().toString() : ZQSTRING();
              }())
        << "the new table's own C2";

    // The maps: same inputs, outputs on the new table's namesakes, new ids.
    ids.clear();
    const auto copied = mapsOf(copy);
    EXPECT_EQ(copied, before);
    for (const std::string& m : ids) EXPECT_EQ(oldMaps.count(m), 0u) << m;
    // Equal names do not show which table the outputs belong to, so the links are counted on the
    // new column ids: M1 to C1 and M2 to C2. M3 has no output, hence two rows.
    EXPECT_EQ(count("relationship", "WHERE relation_name = 'Attr_TO_MapOut_Rel' AND target_rztid IN ('" +
                                        text(columnId(*newIR, *table, "C1").toString()) + "', '" +
                                        text(columnId(*newIR, *table, "C2").toString()) + "')"),
              2);
    EXPECT_EQ(mapsOf(*orig), before) << "the source keeps its maps";
}

TEST_F(StepDeepCopy, ChecksComeFirstAndWriteNothing) {
    // A stored step without a target. It is refused by deepCopy, which needs one, but is a valid
    // source for deepCopyNoTarget, so the case without a subject fails on the subject alone.
    auto bare = step("bare");
    BusinessView unstored;
    ASSERT_EQ(unstored.setName("unstored"), 0);
    // Taken after "bare" is stored, as its rows would otherwise look like something that a refused
    // copy had written.
    const auto before = everyTableCount();
    struct Case {
        const char* what;
        std::function<ZQRC(BusinessView&)> call;
        int code;
    };
    // Never stored, which does not matter here: the cases that pass it must already fail on the
    // source step.
    Subject subject;
    // Each deepCopy case spoils a single argument and keeps the others valid, so its code can be
    // put down to that one check.
    const Case cases[] = {
        {"no source", [&](BusinessView& c) { return c.deepCopy(nullptr, "T.X", newIR.get(), "c"); }, qmd::kNoCopySource},
        {"no table name", [&](BusinessView& c) { return c.deepCopy(orig.get(), "", newIR.get(), "c"); }, qmd::kNoCopySource},
        {"no warehouse", [&](BusinessView& c) { return c.deepCopy(orig.get(), "T.X", nullptr, "c"); }, qmd::kNoCopySource},
        {"no step name", [&](BusinessView& c) { return c.deepCopy(orig.get(), "T.X", newIR.get(), ""); }, qmd::kNoCopySource},
        {"not stored", [&](BusinessView& c) { return c.deepCopy(&unstored, "T.X", newIR.get(), "c"); },
         qmd::kCopySourceNotStored},
        {"no target", [&](BusinessView& c) { return c.deepCopy(bare.get(), "T.X", newIR.get(), "c"); },
         qmd::kNoTargetSource},
        {"keep maps, no source", [&](BusinessView& c) { return c.deepCopyNoTargetKeepMaps(nullptr, "c"); },
         qmd::kNoCopySource},
        {"keep maps, no name", [&](BusinessView& c) { return c.deepCopyNoTargetKeepMaps(orig.get(), ""); },
         qmd::kNoCopySource},
        {"keep maps, not stored", [&](BusinessView& c) { return c.deepCopyNoTargetKeepMaps(&unstored, "c"); },
         qmd::kCopySourceNotStored},
        {"no subject", [&](BusinessView& c) { return c.deepCopyNoTarget(bare.get(), "c", nullptr); },
         qmd::kNoCopySource},
        {"subject, not stored", [&](BusinessView& c) { return c.deepCopyNoTarget(&unstored, "c", &subject); },
         qmd::kCopySourceNotStored},
        {"subject, a target", [&](BusinessView& c) { return c.deepCopyNoTarget(orig.get(), "c", &subject); },
         qmd::kNoTargetSource},
    };
    for (const Case& c : cases) {
        BusinessView copy;
        const ZQRC rc = c.call(copy);
        EXPECT_EQ(rc.GetCode(), c.code) << c.what;
        // The three copy methods report their refusals under this one name.
        EXPECT_EQ(text(rc.GetMethodName()), "BusinessView::deepCopy") << c.what;
        EXPECT_FALSE(copy.isStored()) << c.what;
    }
    // The source's own table in its own warehouse.
    BusinessView copy;
    // Name and warehouse together make it the same table. T.OUT in newIR is accepted by the first
    // test, while T.OUT in tgtIR is the table that the source step fills.
    const ZQRC same = copy.deepCopy(orig.get(), "T.OUT", tgtIR.get(), "c");
    EXPECT_EQ(same, qmd::kCopyOntoItself);
    EXPECT_EQ(text(same.token(0)), "T.OUT");
    EXPECT_EQ(everyTableCount(), before);
}

TEST_F(StepDeepCopy, AFailedMapCopyLeavesEveryControlTableAsItWas) {
    const auto before = everyTableCount();
    // The copied map "M1" cannot be linked to its step.
    ASSERT_EQ(db.refuseLinks("INSERT", "source_rztid", "map", "M1"), 0);
    BusinessView copy;
    const ZQRC rc = copy.deepCopy(orig.get(), "N.COPY", newIR.get(), "copy");
    EXPECT_NE(rc, 0);
    // The comment of a result names methods that the failure passed through; this one shows that
    // the clean-up of the partial copy was reached.
    EXPECT_NE(text(rc.GetComment()).find("BusinessView::deleteCopiedBV"), std::string::npos) << text(rc.GetComment());
    EXPECT_EQ(everyTableCount(), before);
    EXPECT_EQ(count("dataresource", "WHERE largetablename = 'COPY'"), 0) << "no table definition stays behind";
}

TEST_F(StepDeepCopy, KeepMapsCopiesTheMapsWithoutOutputsOrTarget) {
    const auto before = mapsOf(*orig);
    const std::set<std::string> oldMaps = ids;
    BusinessView copy;
    ASSERT_EQ(copy.deepCopyNoTargetKeepMaps(orig.get(), "copy"), 0);
    ids.clear();
    // Compared with the source, M1 goes from "IN.A OUT.C1" to "IN.A -": the input stays and the
    // output is dropped. M3 had neither to begin with.
    EXPECT_EQ(mapsOf(copy), (std::map<std::string, std::string>{
                                {"M1", "IN.A -"}, {"M2", "IN.B -"}, {"M3", "- -"}}));
    for (const std::string& m : ids) EXPECT_EQ(oldMaps.count(m), 0u) << m;
    ZQRC rc;
    RelationCollection<Map>* maps = copy.getMapList();
    // mapsOf does not show expressions, so M3, the only map that has one, is looked up again.
    for (Map* m = maps->getFirst(rc); m; m = maps->getNext(rc)) {
        if (text(m->getName()) == "M3") {
            EXPECT_EQ(text(m->getExpression(rc)), "'x'");
        }
    }
    EXPECT_EQ(copy.getTargetResource(rc), nullptr);
    EXPECT_EQ(rows("BV_TO_Output_DR", idOf(copy)), 0);
    // The copy reads the very same input table as the source, as a deep copy does not duplicate
    // what a step reads.
    EXPECT_EQ(rows("BV_TO_Input_DR", idOf(copy), idOf(*input)), 1);
    EXPECT_EQ(mapsOf(*orig), before);
}

TEST_F(StepDeepCopy, NoTargetFilesTheCopyUnderTheSubject) {
    auto bare = step("bare");
    Subject subject;
    ASSERT_EQ(subject.setName("area"), 0);
    // The subject is stored before the copy, because the COLL_TO_BV row expected below carries its
    // id.
    ASSERT_EQ(subject.create(1), 0);
    BusinessView copy;
    // The source must be a step without a target; with "orig" the same call is refused with
    // kNoTargetSource.
    ASSERT_EQ(copy.deepCopyNoTarget(bare.get(), "copy", &subject), 0);
    EXPECT_EQ(rows("COLL_TO_BV", idOf(subject), idOf(copy)), 1);
    EXPECT_EQ(rows("COLL_TO_BV", idOf(subject), idOf(*bare)), 0);
    EXPECT_EQ(stepColumn(copy, "name"), "copy");
}

}  // namespace
