// The column map on a control database: storing and reading its row and
// expression, its field checks, the sequence-number carry of update, its
// relations, copying, validation and deletion.
#include <gtest/gtest.h>

#include "maptesting.h"

namespace {

using attrtest::text;
using linktest::kStep;
using maptest::kOtherStep;
using maptest::MapDatabase;

// The MapKinds and MapFields tests work on objects in memory and need no fixture; those on
// MapRecord read and write rows.
class MapRecord : public MapDatabase {};

TEST(MapKinds, TextsAreExactAndUnknownOnesAreNone) {
    EXPECT_EQ(text(Map::typeOfMapToString(Map::Token)), "Token");
    EXPECT_EQ(text(Map::typeOfMapToString(Map::Literal)), "Literal");
    EXPECT_EQ(text(Map::typeOfMapToString(Map::AttributeMap)), "Attribute");
    // A value outside the enumeration gives the text "None" as well.
    EXPECT_EQ(text(Map::typeOfMapToString(static_cast<Map::MAPTYPEN>(7))), "None");
    EXPECT_EQ(Map::typeOfMapFromString("Attribute"), Map::AttributeMap);
    // Texts match by exact case, so "literal" is not Literal; the text of AttributeMap is
    // "Attribute", without "Map".
    EXPECT_EQ(Map::typeOfMapFromString("literal"), Map::None);
    EXPECT_EQ(Map::typeOfMapFromString(""), Map::None);
}

TEST(MapFields, TransNameTakesEightyCharactersAndRefusesMore) {
    Map m;
    ASSERT_EQ(m.setTransName(ZQSTRING(std::string(80, 'a'))), 0);
    // 80 characters is the longest name taken. The 81-character one is refused without being cut,
    // and the earlier value stays, as the last check shows.
    const ZQRC rc = m.setTransName(ZQSTRING(std::string(81, 'b')));
    EXPECT_EQ(rc, qmd::kTooLong);
    EXPECT_EQ(text(rc.GetExecutableName()), "QMDPMap");
    EXPECT_EQ(text(m.getTransName()), std::string(80, 'a'));
}

TEST(MapFields, CopyConstructionTakesTheValuesButNotTheObjectOrItsNames) {
    Map m;
    Map::MAPTYPEN kind = Map::Literal;
    ASSERT_EQ(m.setName("named"), 0);
    ASSERT_EQ(m.setTypeOfMap(kind), 0);
    ASSERT_EQ(m.setSeqNo(4), 0);
    // All 32 bits are set, so a copy through a narrower or signed field would show.
    ASSERT_EQ(m.setAttr1Flags(0xFFFFFFFFUL), 0);
    ASSERT_EQ(m.setBVName("step"), 0);
    ASSERT_EQ(m.setTransName("trans"), 0);
    ASSERT_EQ(m.setIAttrCRELName("A"), 0);
    ASSERT_EQ(m.setExpression("'x'"), 0);
    // The copy takes kind, numbers, step name and expression, but its own name, trans name and
    // correlation name stay empty.
    Map copy(m);
    ZQRC rc;
    EXPECT_EQ(copy.getTypeOfMap(), Map::Literal);
    EXPECT_EQ(copy.getSeqNo(), 4);
    EXPECT_EQ(copy.getAttr1Flags(), 0xFFFFFFFFU);
    EXPECT_EQ(text(copy.getBVName()), "step");
    EXPECT_EQ(text(copy.getExpression(rc)), "'x'");
    EXPECT_EQ(text(copy.getName()), "");
    EXPECT_EQ(text(copy.getTransName()), "");
    EXPECT_EQ(text(copy.getIAttrCRELName()), "");
    Map assigned;
    ASSERT_EQ(assigned.setTransName("own"), 0);
    // Assignment follows the same split: the target keeps its "own" and does not take "trans",
    // while the sequence number 4 comes across.
    assigned = m;
    EXPECT_EQ(text(assigned.getTransName()), "own");
    EXPECT_EQ(assigned.getSeqNo(), 4);
}

TEST_F(MapRecord, ANewMapOfNoKindIsRefusedAndNothingIsWritten) {
    Map m;
    const ZQRC rc = m.create("step B000000001", 1);
    EXPECT_EQ(rc, qmd::kMapWithoutType);
    EXPECT_EQ(text(rc.GetMethodName()), "Map::verify_attributes");
    // create puts the step's name into the object before it checks the fields, so the name remains
    // after the refusal although no row was written.
    EXPECT_EQ(text(m.getBVName()), "step B000000001");
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM " + db.table("map")), 0);
}

TEST_F(MapRecord, TheRowAndExpressionReadBackAndADuplicatePlaceIs3105) {
    Map m;
    Map::MAPTYPEN kind = Map::Literal;
    ASSERT_EQ(m.setName("first"), 0);
    ASSERT_EQ(m.setTypeOfMap(kind), 0);
    ASSERT_EQ(m.setSeqNo(3), 0);
    // 0x80000001 is 2147483649, above the largest signed 32-bit number 2147483647, so the check on
    // reading shows that the top bit survives the row.
    ASSERT_EQ(m.setAttr1Flags(0x80000001UL), 0);
    ASSERT_EQ(m.setAttr2Flags(7), 0);
    ASSERT_EQ(m.setTransName("TRIM"), 0);
    ASSERT_EQ(m.setIAttrCRELName("A"), 0);
    // The quotes inside the text must reach the database unchanged, without ending an SQL string
    // early.
    ASSERT_EQ(m.setExpression("'S.T_1' || 'x'"), 0);
    ASSERT_EQ(m.create("step B000000001", 1), 0);
    EXPECT_EQ(m.isStored(), 1);

    // A new object is loaded by id, so the values below come from the stored rows and not from m.
    auto read = load(text(m.getDIRId().toString()));
    ZQRC rc;
    EXPECT_EQ(read->getTypeOfMap(), Map::Literal);
    EXPECT_EQ(read->getSeqNo(), 3);
    EXPECT_EQ(read->getAttr1Flags(), 0x80000001U);
    EXPECT_EQ(read->getAttr2Flags(), 7U);
    EXPECT_EQ(text(read->getBVName()), "step B000000001");
    EXPECT_EQ(text(read->getTransName()), "TRIM");
    EXPECT_EQ(text(read->getIAttrCRELName()), "A");
    EXPECT_EQ(text(read->getExpression(rc)), "'S.T_1' || 'x'");
    EXPECT_EQ(rc, 0);

    // The twin repeats name, kind, sequence number and step. Its other fields differ from the
    // first map's, which does not save it from being a duplicate.
    Map twin;
    ASSERT_EQ(twin.setName("first"), 0);
    ASSERT_EQ(twin.setTypeOfMap(kind), 0);
    ASSERT_EQ(twin.setSeqNo(3), 0);
    const ZQRC dup = twin.create("step B000000001", 1);
    EXPECT_EQ(dup, qmd::kDuplicateName);
    EXPECT_EQ(twin.isStored(), 0);
}

TEST_F(MapRecord, AMissingMapIs3142AndLeavesTheObjectNotStored) {
    Map m;
    DIRId missing = idOf("M999999999");
    const ZQRC rc = m.retrieveId(missing);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.token(0)), "Map");
    EXPECT_EQ(text(rc.token(1)), "M999999999");
    EXPECT_EQ(m.isStored(), 0);
    // With 1 as second argument a missing map is reported; with 0 the same call counts as success.
    EXPECT_EQ(Map::destroyId(missing, 1), qmd::kNotFound);
    EXPECT_EQ(Map::destroyId(missing, 0), 0);
}

TEST_F(MapRecord, UpdateCarriesTheSeqNoToTheStepsOtherMapsOfTheColumnOnly) {
    // a and b write o1 in the same step. c differs in the column and d in the step, so each shows
    // one limit of the carry.
    const std::string a = map({.kind = Map::AttributeMap, .seqNo = 1, .input = columns["S.T_1.C1"],
                               .output = o1, .name = "a"});
    const std::string b = map({.kind = Map::Literal, .seqNo = 2, .output = o1, .expression = "1", .name = "b"});
    const std::string c = map({.kind = Map::Literal, .seqNo = 3, .output = o2, .expression = "2", .name = "c"});
    const std::string other = map({.kind = Map::Literal, .seqNo = 4, .step = kOtherStep, .output = o1,
                                   .expression = "3", .name = "d"});
    auto m = load(a);
    ASSERT_EQ(m->setSeqNo(9), 0);
    ASSERT_EQ(m->setExpression("changed"), 0);
    // a goes from 1 to 9 and takes b with it from 2 to 9, although b was never loaded or changed
    // here. c keeps 3 and d keeps 4.
    ASSERT_EQ(m->update(0), 0);
    EXPECT_EQ(load(a)->getSeqNo(), 9);
    EXPECT_EQ(load(b)->getSeqNo(), 9);
    EXPECT_EQ(load(c)->getSeqNo(), 3);
    EXPECT_EQ(load(other)->getSeqNo(), 4);
    ZQRC rc;
    EXPECT_EQ(text(load(a)->getExpression(rc)), "changed");
}

TEST_F(MapRecord, UpdateRefusesAMapThatIsNotStoredOrHasNoStep) {
    Map fresh;
    ZQRC rc = fresh.update(0);
    EXPECT_EQ(rc, qmd::kNotStored);
    // The method name is compared letter for letter with the text that update puts into its return
    // code.
    EXPECT_EQ(text(rc.GetMethodName()), "Map::udpate");
    Map m;
    Map::MAPTYPEN kind = Map::Token;
    ASSERT_EQ(m.setTypeOfMap(kind), 0);
    // create receives the step only as a name, while update looks for the relation to it. The map
    // has a row, yet update answers with the same code as for one never stored.
    ASSERT_EQ(m.create("step B000000001", 1), 0);  // no BV_TO_Map row
    rc = m.update(0);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.GetMethodName()), "Map::udpate");
}

TEST_F(MapRecord, RelationsNeedAStoredMapAndAColumnLinkReplacesTheEarlierOne) {
    Map fresh;
    ZQRC rc;
    EXPECT_EQ(fresh.getInputAttribute(rc), nullptr);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.GetMethodName()), "Map::getinputAttribute");
    // The code is cleared so that the next check sees only what the next call sets.
    rc = ZQRC();
    // Ten X stand for no correlation, both on failure and when a stored map has none. Only the
    // return code tells the two apart: kNotStored here, 0 further down.
    EXPECT_EQ(text(fresh.getCorrelationObjectId(rc).toString()), "XXXXXXXXXX");
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(fresh.setOutputAttribute(nullptr), qmd::kNotStored);

    auto m = load(map({.kind = Map::AttributeMap, .seqNo = 1}));
    // On a stored map a null column has its own code; on the map above, not being stored is what
    // gets reported.
    EXPECT_EQ(m->setInputAttribute(nullptr), qmd::kNullObject);
    Attribute first, second;
    DIRId firstId = idOf(columns["S.T_1.C1"]), secondId = idOf(columns["S.T_1.C2"]);
    ASSERT_EQ(first.retrieveId(firstId), 0);
    ASSERT_EQ(second.retrieveId(secondId), 0);
    ASSERT_EQ(m->setInputAttribute(&first), 0);
    // A map has at most one input column, so the second link takes the place of the first and no
    // row for C1 remains.
    ASSERT_EQ(m->setInputAttribute(&second), 0);
    const std::string id = text(m->getDIRId().toString());
    // The map is loaded again so that the column comes from the stored relation and not from
    // anything m remembers.
    auto read = load(id);
    rc = ZQRC();
    Attribute* input = read->getInputAttribute(rc);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(text(input->getDIRId().toString()), columns["S.T_1.C2"]);
    EXPECT_EQ(rowsWith("relationship", "source_rztid", id), 2);  // its step and one input column
    EXPECT_EQ(text(read->getCorrelationObjectId(rc).toString()), "XXXXXXXXXX");
    EXPECT_EQ(rc, 0);
    // The pointer came from this object's own getter, and the test does not free it.
    ASSERT_EQ(read->removeInputAttribute(input), 0);
    EXPECT_EQ(rowsWith("relationship", "source_rztid", id), 1);
}

TEST_F(MapRecord, ValidateWantsAnOutputColumnAndForAnAttributeMapAnInputColumn) {
    struct Case {
        Map::MAPTYPEN kind;
        bool input, output;
        int code;
    };
    // The second case has an input but no output and still fails on the output. Only an attribute
    // map needs an input: the literal one passes with an output alone.
    const Case cases[] = {
        {Map::Literal, false, false, qmd::kMapWithoutOutput},
        {Map::AttributeMap, true, false, qmd::kMapWithoutOutput},
        {Map::Literal, false, true, 0},
        {Map::AttributeMap, false, true, qmd::kAttributeMapWithoutInput},
        {Map::AttributeMap, true, true, 0},
    };
    // Each map gets its own sequence number, 1 to 5, which also labels the case in a failure
    // message.
    int seq = 0;
    for (const Case& c : cases) {
        auto m = load(map({.kind = c.kind, .seqNo = ++seq, .input = c.input ? columns["S.T_1.C1"] : "",
                           .output = c.output ? o1 : ""}));
        EXPECT_EQ(m->validate(), c.code) << seq;
    }
}

TEST_F(MapRecord, CopyTakesTheStoredFieldsAndTextsSoThatCreateWritesThem) {
    Map none;
    const ZQRC refused = none.copy(nullptr);
    EXPECT_EQ(refused, qmd::kNoLinkToCopy);
    EXPECT_EQ(text(refused.token(0)), "Map");

    auto src = load(map({.kind = Map::Token, .seqNo = 5, .expression = "&CUR_TS", .name = "src"}));
    src->setLongDescription("about it");
    Map twin;
    // The source is a temporary that is destroyed at the end of this statement, so everything
    // checked afterwards must be held by the twin itself.
    ASSERT_EQ(twin.copy(load(text(src->getDIRId().toString())).get()), 0);
    // The copy takes the source's id too, so until create the two objects name the same map.
    EXPECT_EQ(twin.getDIRId(), src->getDIRId());
    EXPECT_EQ(twin.getSeqNo(), 5);
    ASSERT_EQ(twin.setSeqNo(6), 0);
    // The copied map is written under another step's name and with sequence number 6, so it does
    // not take the place of the source.
    ASSERT_EQ(twin.create("step B000000002", 1), 0);
    auto read = load(text(twin.getDIRId().toString()));
    ZQRC rc;
    // The text was never set on the twin, so finding it here shows that copy fetched it and create
    // stored it.
    EXPECT_EQ(text(read->getExpression(rc)), "&CUR_TS");
    EXPECT_EQ(text(read->getBVName()), "step B000000002");
    EXPECT_EQ(read->getTypeOfMap(), Map::Token);
}

TEST_F(MapRecord, DestroyIdTakesRelationsExpressionAndLongDescription) {
    const std::string id = map({.kind = Map::Literal, .seqNo = 1, .output = o1, .expression = "'v'"});
    auto m = load(id);
    m->setLongDescription("text");
    // The description is only in the object until update writes it; without this there would be no
    // stored text for destroyId to remove.
    ASSERT_EQ(m->update(0), 0);
    DIRId doomed = idOf(id);
    ASSERT_EQ(Map::destroyId(doomed, 1), 0);
    // Counts cannot be negative, so a sum of 0 means that the map row, its relations and its
    // stored texts are all gone.
    EXPECT_EQ(rowsWith("map", "rztid", id) + relationRowsOf(id) + rowsWith("rztstrings", "rztid", id), 0);
}

}  // namespace
