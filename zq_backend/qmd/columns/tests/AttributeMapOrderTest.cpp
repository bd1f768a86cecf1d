// The listings that follow a step's column maps, the type-information
// listing, and the table listings by ODBC type and without a map, on a
// fixture step: a map with two input columns, a literal map, maps under
// two correlations, target columns at positions 1 to 5.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "attrtesting.h"

namespace {

using attrtest::AttrDatabase;
using attrtest::ColumnDef;
using attrtest::text;
using attrtest::walk;

// Checks the listings that reach a step's columns through its maps, using one Attribute both as
// the cursor and as the current row. A listFirst call opens a listing and loads its first row, the
// matching listNext loads the following rows, kNotFound marks the end and closes the listing, and
// a further call gives kNoListing. SetUp stores four maps whose output columns are out of position
// order, so that ordering by map and ordering by column give different results. The tests compare
// whole name sequences, so a change to the fixture's maps shifts the expected values in several of
// them.
constexpr const char* kStep = "B000000001";
// A step that is stored but has no maps, so that an empty result can be told apart from the
// kNotStored that a null step gives.
constexpr const char* kEmptyStep = "B000000002";

class AttributeMapOrder : public AttrDatabase {
protected:
    // The order matters: the columns are created first and their ids kept in ids, because map()
    // looks them up by name. A name not yet in ids would quietly become an empty id, since
    // operator[] inserts a missing key.
    void SetUp() override {
        AttrDatabase::SetUp();
        source = owner("SRC", IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR);
        target = owner("TGT", IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR, 1);
        makeTable(*source, input, "S.SRC");
        makeTable(*target, output, "T.TGT");
        for (int i = 1; i <= 3; ++i) {
            const std::string name = "A" + std::to_string(i);
            ids[name] = addColumn(input, IR_DBTYPE_KVT_FAMILY, {.name = name.c_str(), .nativeType = "INTEGER", .seqNo = i});
        }
        const ColumnDef targets[] = {
            {.name = "T1", .nativeType = "INTEGER", .seqNo = 1},
            {.name = "T2", .nativeType = "CHAR", .precision = 4, .isText = 1, .seqNo = 2},
            {.name = "T3", .nativeType = "VARCHAR", .precision = 9, .isText = 1, .seqNo = 3},
            {.name = "T4", .nativeType = "DECIMAL", .precision = 5, .seqNo = 4},
            {.name = "T5", .nativeType = "INTEGER", .seqNo = 5},
        };
        for (const ColumnDef& c : targets) ids[c.name] = addColumn(output, IR_DBTYPE_KVT_FAMILY, c);
        writeStep(kStep);
        writeStep(kEmptyStep);
        // In sequence order the maps write T3, T2, T4 and T1, which sit at positions 3, 2, 4 and
        // 1. T5 is left unwritten on purpose, and A1 is read by two maps, the first and the
        // fourth.
        map("M000000001", 1, "Attribute", "S1", {"A1", "A2"}, "T3", "C000000001");
        map("M000000002", 2, "Literal", "", {}, "T2", nullptr);
        map("M000000003", 3, "Attribute", "S2", {"A3"}, "T4", "C000000002");
        map("M000000004", 4, "Attribute", "S1", {"A1"}, "T1", "C000000001");
    }

    // Stores one map of kStep with its relations: one per input column, one for the output, and
    // one to the correlation unless that is null. The columns are given by name and must already
    // be in ids.
    void map(const char* id, int seqNo, const char* type, const char* crel,
             std::initializer_list<const char*> in, const char* out, const char* correlation) {
        writeMap(id, kStep, seqNo, type, crel);
        for (const char* column : in) relate("Attr_TO_MapIn_Rel", id, ids[column]);
        relate("Attr_TO_MapOut_Rel", id, ids[out]);
        if (correlation) relate("MAP_TO_Correlation", id, correlation);
    }

    static DIRId idOf(const char* text) {
        DIRId id;
        id.setValue(text);
        return id;
    }

    // Members are destroyed in reverse order, so the tables declared below go before the resources
    // they were made under.
    std::unique_ptr<InformationResource> source, target;
    DataResource input, output;
    std::map<std::string, std::string> ids;
};

// The names of a map with two input columns come in the database's order.
std::vector<std::string> sortedFirstTwo(std::vector<std::string> names) {
    // The size check keeps begin() + 2 inside the vector. Just the first map's pair is sorted: A2,
    // A1, A3, A1 becomes A1, A2, A3, A1, and the order between maps stays open to the test.
    if (names.size() >= 2) std::sort(names.begin(), names.begin() + 2);
    return names;
}

TEST_F(AttributeMapOrder, InputColumnsInMapOrderThenTheEndThenNoListing) {
    auto bv = step(kStep);
    Attribute a;
    const auto w = walk(a, a.listFirstInputMapSeqOrder(bv.get()), &Attribute::listNextMapSeqOrder);
    // One row per map and input, so A1 comes twice: A1 and A2 from the first map, A3 from the
    // third, A1 again from the fourth. The literal map has no input and adds nothing.
    EXPECT_EQ(sortedFirstTwo(w.names), (std::vector<std::string>{"A1", "A2", "A3", "A1"}));
    EXPECT_EQ(w.end, qmd::kNotFound);
    const ZQRC after = a.listNextMapSeqOrder();
    EXPECT_EQ(after, qmd::kNoListing);
    EXPECT_EQ(text(after.GetMethodName()), "Attribute::listNextMapSeqOrder");
}

TEST_F(AttributeMapOrder, TheEndOfAMapOrderListingIsNamedOnce) {
    auto bv = step(kStep);
    Attribute a;
    // The range is on column positions, with the lower bound left out and the upper one included.
    // From 3 to 4 lets through T4 alone, so the very next call meets the end.
    ASSERT_EQ(a.listFirstOutputMapSeqOrder(bv.get(), 3, 4), 0);
    const ZQRC end = a.listNextMapSeqOrder();
    EXPECT_EQ(end, qmd::kNotFound);
    EXPECT_EQ(text(end.GetMethodName()), "Attribute::ListNextMapSeqOrder");
    EXPECT_EQ(text(end.GetExecutableName()), "QMDPATTR");
    EXPECT_EQ(a.listNextMapSeqOrder(), qmd::kNoListing);
}

TEST_F(AttributeMapOrder, InputColumnsOfOneCorrelation) {
    auto bv = step(kStep);
    Attribute a;
    auto w = walk(a, a.listFirstInputMapSeqOrder(bv.get(), idOf("C000000001")), &Attribute::listNextMapSeqOrder);
    EXPECT_EQ(sortedFirstTwo(w.names), (std::vector<std::string>{"A1", "A2", "A1"}));
    w = walk(a, a.listFirstInputMapSeqOrder(bv.get(), idOf("C000000002")), &Attribute::listNextMapSeqOrder);
    EXPECT_EQ(w.names, std::vector<std::string>{"A3"});
    // The walk left A3 as the name. Setting a new one shows that a first call that finds nothing
    // leaves the object's name alone and reports it as token 1.
    ASSERT_EQ(a.setName("KEPT"), 0);
    const ZQRC none = a.listFirstInputMapSeqOrder(bv.get(), idOf("C000000009"));
    EXPECT_EQ(none, qmd::kNotFound);
    EXPECT_EQ(text(none.GetMethodName()), "Attribute::listFirstInputMapSeqOrder");
    EXPECT_EQ(text(none.token(1)), "KEPT");
    EXPECT_EQ(a.listNextMapSeqOrder(), qmd::kNoListing);
}

TEST_F(AttributeMapOrder, OutputColumnsInMapOrderNotInPositionOrder) {
    auto bv = step(kStep);
    Attribute a;
    auto w = walk(a, a.listFirstOutputMapSeqOrder(bv.get()), &Attribute::listNextMapSeqOrder);
    EXPECT_EQ(w.names, (std::vector<std::string>{"T3", "T2", "T4", "T1"})) << "the literal map's output too";
    // T2 at position 2 falls on the excluded lower bound and T4 at position 4 on the included
    // upper one. Filtering by map sequence instead would have given T4 and T1.
    w = walk(a, a.listFirstOutputMapSeqOrder(bv.get(), 2, 4), &Attribute::listNextMapSeqOrder);
    EXPECT_EQ(w.names, (std::vector<std::string>{"T3", "T4"}));
    EXPECT_EQ(w.end, qmd::kNotFound);
    ASSERT_EQ(a.setBusinessName("KEPT"), 0);
    // Equal bounds can't match anything, since a position would have to be above 3 and at most 3.
    const ZQRC empty = a.listFirstOutputMapSeqOrder(bv.get(), 3, 3);
    EXPECT_EQ(empty, qmd::kNotFound);
    EXPECT_EQ(text(empty.GetMethodName()), "Attribute::listFirstOutputMapSeqOrder");
    EXPECT_EQ(text(empty.token(1)), "KEPT") << "the business name of an output listing";
}

TEST_F(AttributeMapOrder, ARowCarriesTheColumnsOwnFieldsNotTheMaps) {
    auto bv = step(kStep);
    Attribute a;
    ASSERT_EQ(a.listFirstOutputMapSeqOrder(bv.get()), 0);
    EXPECT_EQ(text(a.getName()), "T3");
    EXPECT_EQ(a.getSeqNo(), 3) << "its own position, not the map's sequence number 1";
    EXPECT_EQ(text(a.getDIRId().toString()), ids["T3"]);
    EXPECT_EQ(text(a.getBusinessName()), "column T3");
    EXPECT_EQ(text(a.getODBCDataType()), "VARCHAR");
    EXPECT_EQ(a.getPrecDigits(), 9);
    EXPECT_EQ(a.isStored(), 1);
    ZQRC rc;
    Map* writer = a.getMapOutput(rc);
    ASSERT_NE(writer, nullptr) << rc.GetCode();
    EXPECT_EQ(writer->getSeqNo(), 1);
    ASSERT_EQ(a.listNextMapSeqOrder(), 0);
    EXPECT_EQ(text(a.getName()), "T2");
    EXPECT_EQ(text(a.getDIRId().toString()), ids["T2"]);
    // Asked for anew after the step to the next row. The answer must be the literal map that
    // writes T2, not the map fetched for T3.
    writer = a.getMapOutput(rc);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->getTypeOfMap(), Map::Literal) << "the next row's own map";
    // A new listing in the middle starts from its first row.
    ASSERT_EQ(a.listFirstOutputMapSeqOrder(bv.get()), 0);
    EXPECT_EQ(text(a.getName()), "T3");
}

TEST_F(AttributeMapOrder, AStepWithoutMapsListsNothing) {
    auto bv = step(kEmptyStep);
    Attribute a;
    EXPECT_EQ(a.listFirstInputMapSeqOrder(bv.get()), qmd::kNotFound);
    EXPECT_EQ(a.listFirstInputMapSeqOrder(bv.get(), idOf("C000000001")), qmd::kNotFound);
    EXPECT_EQ(a.listFirstOutputMapSeqOrder(bv.get()), qmd::kNotFound);
    // The range 0 to 9 would cover all the positions in the fixture, so the empty result comes
    // from the missing maps and not from the bounds.
    EXPECT_EQ(a.listFirstOutputMapSeqOrder(bv.get(), 0, 9), qmd::kNotFound);
    EXPECT_EQ(a.listNextMapSeqOrder(), qmd::kNoListing);
}

struct TypeInfo {
    std::string attr, ir, dr, crel;
    dbaseType kind;
    // Orders by column name alone, which is enough to settle a pair of inputs of one map; equality
    // still compares all the fields.
    bool operator<(const TypeInfo& o) const { return attr < o.attr; }
    bool operator==(const TypeInfo&) const = default;
};

TEST_F(AttributeMapOrder, TypeInformationInTheOrderOfTheOutputColumns) {
    auto bv = step(kStep);
    Attribute a;
    std::vector<TypeInfo> rows;
    ZQSTRING attr, ir, dr, crel;
    dbaseType kind = IR_DBTYPE_NONE;
    ZQRC rc = a.listFirstAttributeTypeInfo(attr, ir, dr, kind, crel, bv.get());
    // The step goes to the first call alone. The following calls pass null and rely on the listing
    // that the Attribute keeps open, while the five output arguments are overwritten for each row.
    for (; rc == 0; rc = a.listNextAttributeTypeInfo(attr, ir, dr, kind, crel, nullptr))
        rows.push_back({text(attr), text(ir), text(dr), text(crel), kind});
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), "Attribute::ListNextAttributeTypeInfo");
    // Has to be an ASSERT: the sort and the loop below index four rows and would run past the end
    // of a shorter vector.
    ASSERT_EQ(rows.size(), 4u);
    // M4 writes position 1, M1 (two inputs) position 3, M3 position 4; the literal map reads nothing.
    std::sort(rows.begin() + 1, rows.begin() + 3);
    const TypeInfo expected[] = {
        {"A1", "SRC", "S.SRC", "S1", IR_DBTYPE_KVT_FAMILY},
        {"A1", "SRC", "S.SRC", "S1", IR_DBTYPE_KVT_FAMILY},
        {"A2", "SRC", "S.SRC", "S1", IR_DBTYPE_KVT_FAMILY},
        {"A3", "SRC", "S.SRC", "S2", IR_DBTYPE_KVT_FAMILY},
    };
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(rows[i], expected[i]) << i << " " << rows[i].attr;
    EXPECT_EQ(a.listNextAttributeTypeInfo(attr, ir, dr, kind, crel, nullptr), qmd::kNoListing);
}

TEST_F(AttributeMapOrder, TypeInformationOfAStepWithoutMaps) {
    auto bv = step(kEmptyStep);
    Attribute a;
    ZQSTRING attr = "kept", ir, dr, crel;
    dbaseType kind = IR_DBTYPE_NONE;
    // Without a first call there is no listing to go on with, and this is reported even though the
    // step argument is null.
    EXPECT_EQ(a.listNextAttributeTypeInfo(attr, ir, dr, kind, crel, nullptr), qmd::kNoListing);
    const ZQRC rc = a.listFirstAttributeTypeInfo(attr, ir, dr, kind, crel, bv.get());
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), "Attribute::listFirstAttributeTypeInfo");
    // A first call that finds nothing must leave the caller's output arguments untouched.
    EXPECT_EQ(text(attr), "kept");
    EXPECT_EQ(a.listFirstAttributeTypeInfo(attr, ir, dr, kind, crel, nullptr), qmd::kNotStored);
}

TEST_F(AttributeMapOrder, TheTableColumnsThatNoMapOfTheStepWrites) {
    auto bv = step(kStep);
    Attribute a;
    auto w = walk(a, a.listFirstDRNoMap(&output, bv.get()), &Attribute::listNext);
    EXPECT_EQ(w.names, std::vector<std::string>{"T5"});
    EXPECT_EQ(w.end, qmd::kNotFound);
    // The step reads these columns, but reading doesn't count: a column is left out when a map of
    // the step writes it, so all three are listed.
    w = walk(a, a.listFirstDRNoMap(&input, bv.get()), &Attribute::listNext);
    EXPECT_EQ(w.names, (std::vector<std::string>{"A1", "A2", "A3"})) << "a table the step does not write";
    auto none = step(kEmptyStep);
    w = walk(a, a.listFirstDRNoMap(&output, none.get()), &Attribute::listNext);
    EXPECT_EQ(w.names, (std::vector<std::string>{"T1", "T2", "T3", "T4", "T5"}));
}

TEST_F(AttributeMapOrder, TheTableColumnsOfACompatibleOdbcType) {
    Attribute a;
    auto w = walk(a, a.listFirstDRODBC(&output, "CHAR"), &Attribute::listNext);
    // The match is by compatible type, not equal type: CHAR also finds the VARCHAR column T3, and
    // INTEGER below also finds the DECIMAL column T4.
    EXPECT_EQ(w.names, (std::vector<std::string>{"T2", "T3"}));
    w = walk(a, a.listFirstDRODBC(&output, "INTEGER"), &Attribute::listNext);
    EXPECT_EQ(w.names, (std::vector<std::string>{"T1", "T4", "T5"}));
    // The type name is compared with its case, so "char" finds nothing although "CHAR" found two
    // columns.
    for (const char* type : {"char", "BLOB"}) {
        const ZQRC rc = a.listFirstDRODBC(&output, type);
        EXPECT_EQ(rc, qmd::kNotFound) << type;
        EXPECT_EQ(text(rc.GetMethodName()), "Attribute::listFirstDRODBC");
        EXPECT_EQ(a.listNext(), qmd::kNoListing) << "nothing left open";
    }
}

TEST_F(AttributeMapOrder, EachListingContinuesOnlyWithItsOwnNext) {
    auto bv = step(kStep);
    Attribute a;
    ASSERT_EQ(a.listFirstOutputMapSeqOrder(bv.get()), 0);
    // The wrong kind of next gives kNoListSelect, not kNoListing, and uses up no row: the right
    // call afterwards still gets T2, the second one.
    const ZQRC rc = a.listNext();
    EXPECT_EQ(rc, qmd::kNoListSelect);
    EXPECT_EQ(text(rc.GetMethodName()), "Attribute::listNext");
    ASSERT_EQ(a.listNextMapSeqOrder(), 0) << "the listing is still open";
    EXPECT_EQ(text(a.getName()), "T2");
}

}  // namespace
