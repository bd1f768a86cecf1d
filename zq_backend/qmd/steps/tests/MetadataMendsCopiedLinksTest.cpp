// What a copy of a step carries over of its links: every condition with the
// columns it compares, so that the copy generates the FROM part of its
// original; and of its maps, input columns for column-to-column maps only.
#include "bulktesting.h"

using namespace steptest;

namespace {

class MetadataMendsCopiedLinks : public BulkDatabase {
protected:
    void SetUp() override {
        BulkDatabase::SetUp();
        wh = warehouse("WH", "DWH", "host");
        in = table(*wh, "S.IN");
        ref = table(*wh, "S.REF");
        columns(*in, {{.name = "A"}, {.name = "B"}});
        columns(*ref, {{.name = "K"}});
        orig = step("orig");
        source(*orig, *in);
        source(*orig, *ref);
    }

    std::unique_ptr<InformationResource> wh;
    std::unique_ptr<DataResource> in, ref;
    std::unique_ptr<BusinessView> orig;
};

TEST_F(MetadataMendsCopiedLinks, ACopyGeneratesTheFromPartOfItsOriginal) {
    condition(*orig, {.kind = JOIN, .name = "INNER", .orderNo = 1, .column1 = ids["S.IN.A"], .column2 = ids["S.REF.K"]});
    // Where conditions on one column, each side a column or a literal.
    condition(*orig, {.kind = EXPRESSION, .orderNo = 2, .column1 = ids["S.IN.B"], .literal2 = "5"});
    condition(*orig, {.kind = EXPRESSION, .orderNo = 3, .column2 = ids["S.IN.A"], .literal1 = "7"});
    condition(*orig, {.kind = JOIN, .name = "JOIN", .orderNo = 4, .column1 = ids["S.IN.B"], .column2 = ids["S.REF.K"]});
    condition(*orig, {.kind = FREE_EXPRESSION, .orderNo = 5, .rowExpression = "S.IN.A > 0"});
    ZQRC rc;
    const std::string from = text(orig->generateFromPartOfSelect(rc));
    ASSERT_EQ(rc, 0);
    ASSERT_NE(from.find("S.IN.B=5"), std::string::npos) << from;

    BusinessView copy;
    ASSERT_EQ(copy.deepCopyNoTargetKeepMaps(orig.get(), "copy"), 0);
    auto read = reload(copy);
    EXPECT_EQ(text(read->generateFromPartOfSelect(rc)), from);
    EXPECT_EQ(rc, 0) << text(rc.GetMethodName());
    // The copy's links are its own, its columns the original's.
    EXPECT_EQ(rows("AttLink1_TO_Attr_Rel", "", ids["S.IN.B"]), 4);
    EXPECT_EQ(rows("AttLink2_TO_Attr_Rel", "", ids["S.IN.A"]), 2);
}

TEST_F(MetadataMendsCopiedLinks, TheOriginalKeepsTheColumnsItReadWhenACopyTakesThem) {
    const std::string id = condition(*orig, {.kind = EXPRESSION, .orderNo = 1, .column1 = ids["S.IN.B"], .literal2 = "5"});
    AttributeLink original;
    DIRId linkId = idFrom(id);
    ASSERT_EQ(original.retrieveId(linkId), 0);
    ZQRC rc;
    Attribute* column = original.getAttribute1(rc);
    ASSERT_NE(column, nullptr);
    {
        AttributeLink copied;
        ASSERT_EQ(copied.copy(&original), 0);
        ASSERT_EQ(orig->createAttributeLink(&copied), 0);
        ASSERT_EQ(copied.setAttribute1(column), 0);
    }
    // The column the original read is still its own: no second object is
    // read, and the first is not let go of (it would be lost).
    EXPECT_EQ(original.getAttribute1(rc), column);
    EXPECT_EQ(rc, 0);
}

TEST_F(MetadataMendsCopiedLinks, OnlyColumnToColumnMapsKeepTheirInputColumns) {
    auto fresh = step("fresh");
    const std::string column = map(*orig, Map::AttributeMap, 1, "", ids["S.IN.A"], "");
    // A literal map that still holds the input link of the column map it was.
    const std::string literal = map(*orig, Map::Literal, 2, "'x'", ids["S.IN.B"], "");
    DIRId from = orig->getDIRId(), to = fresh->getDIRId();
    ASSERT_EQ(orig->CopyMaps("fresh", "orig", "", "", from, to, false), 0);
    std::map<std::string, std::string> inputs;
    for (const StoredMap& m : mapsOf(*fresh)) inputs[m.type] = m.input;
    EXPECT_EQ(inputs, (std::map<std::string, std::string>{{"Attribute", ids["S.IN.A"]}, {"Literal", ""}}));
    EXPECT_EQ(linked("Attr_TO_MapIn_Rel", literal), ids["S.IN.B"]) << "the original keeps its own";
    EXPECT_EQ(linked("Attr_TO_MapIn_Rel", column), ids["S.IN.A"]);
}

}  // namespace
