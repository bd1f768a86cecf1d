// The kinds and sub-kinds: texts both ways, the kind of a sub-kind, case
// sensitivity, the target name limits and the listings (no database).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InformationResource.h"
#include "ZQConfiguration.h"
#include "qmdfailure.h"

namespace {

// Checks the kinds and sub-kinds without a database. SetUp gives the rows of enumTable that have a
// national-language text a recognisable one, so a result shows which of the two texts a method
// used. The tests convert numbers to texts and back, map sub-kinds to kinds, read the name limits
// of targets and drain the listings. enumTable and ZQConfiguration are shared by the whole
// process, so both are reset before and after a test.
std::string text(const ZQSTRING& s) { return s.toAscii(); }

// Every row's national-language text is "nls " and its fixed text, from a
// configuration of this test's own.
class InformationResourceKinds : public testing::Test {
protected:
    void SetUp() override {
        ZQConfiguration::resetForTests();
        // This first table serves to learn the symbols. It is reset again after the loop so that
        // the tests meet a table started when the texts were already set.
        enumTable::resetForTests();
        const enumTable* table = enumTable::getInstance();
        for (std::size_t i = 0; i < table->entries(); ++i) {
            const enumElement& e = table->at(i);
            if (e.nlsFlag != 0) {
                ASSERT_EQ(ZQConfiguration::getInstance()->setValueString(COMP_QMD, e.symbol, "nls " + e.text, ""), 0);
            }
        }
        enumTable::resetForTests();
    }
    void TearDown() override {
        ZQConfiguration::resetForTests();
        enumTable::resetForTests();
    }
};

TEST_F(InformationResourceKinds, TextsBothWays) {
    using IR = InformationResource;
    EXPECT_EQ(text(IR::sdbTypeToStringNONNLV(IR_SDBTYPE_GENERIC)), "User Defined ODBC");
    EXPECT_EQ(IR::sdbTypeToString(IR_SDBTYPE_GENERIC), IR::dbaseTypeToString(IR_DBTYPE_GENERIC))
        << "the sub-kind has the kind's symbol";
    EXPECT_EQ(text(IR::sdbTypeToString(IR_SDBTYPE_NQWV1)), "nls KVT/2");
    EXPECT_EQ(text(IR::dbaseTypeToString(IR_DBTYPE_FLATFILE)), "nls Flat File LAN");
    EXPECT_EQ(IR::sdbTypeToStringNONNLV(IR_SDBTYPE_HUVEKCISC), ZQSTRING()) << "4 has no row";
    // Two sub-kinds share the text KVT/2, so IR_SDBTYPE_NQWV1 becomes KVT/2 and comes back as
    // IR_SDBTYPE_NQW: going through the text can change the number.
    EXPECT_EQ(IR::sdbTypeFromStringNONNLV("KVT/2"), IR_SDBTYPE_NQW) << "the first of two rows";
    EXPECT_EQ(IR::sdbTypeFromStringNONNLV("KVT/JWV Version 3.1"), IR_SDBTYPE_HUVEKCISC);
    EXPECT_EQ(IR::sdbTypeFromStringNONNLV("User Defined ODBC"), IR_SDBTYPE_GENERIC);
    EXPECT_EQ(IR::sdbTypeFromStringNONNLV("Generic ODBC"), IR_SDBTYPE_NONE) << "the kind's text";
    EXPECT_EQ(IR::sdbTypeFromStringNONNLV("kvt/2"), IR_SDBTYPE_NONE) << "case counts";
    EXPECT_EQ(IR::sdbTypeFromString("nls KVT NT"), IR_SDBTYPE_NT);
    // With a national-language text configured, the fixed text no longer matches in this method.
    EXPECT_EQ(IR::sdbTypeFromString("KVT NT"), IR_SDBTYPE_NONE);
    EXPECT_EQ(IR::dbaseTypeFromString("nls SAP"), IR_DBTYPE_SAP);
    EXPECT_EQ(IR::dbaseTypeFromString("nothing"), IR_DBTYPE_NONE);
    EXPECT_EQ(text(IR::sync_sdbTypeToString(IR_SDBTYPE_WEB)), "nls WEB");
}

TEST_F(InformationResourceKinds, KindOfASubKind) {
    // The kind does not follow from rounding down: 31 gives 30 and 72 gives 70, but 110 gives 100,
    // 120 gives 110, and 100, 101 and 130 give 1. Numbers without a kind, such as 13 and 100000,
    // give 0.
    const std::vector<std::pair<int, int>> cases = {
        {1, 1}, {4, 1}, {9, 1}, {10, 0}, {13, 0}, {17, 1}, {19, 1}, {100, 1}, {101, 1}, {130, 1},
        {20, 20}, {31, 30}, {40, 40}, {50, 50}, {60, 60}, {72, 70}, {80, 80}, {90, 90},
        {110, 100}, {120, 110}, {0, 0}, {100000, 0}};
    for (auto [sub, kind] : cases)
        EXPECT_EQ(InformationResource::dbaseTypeFromsdbType(static_cast<sdbType>(sub)), kind) << sub;
    for (int kind : {1, 30, 40, 50, 60, 70, 100, 110})
        EXPECT_EQ(InformationResource::isCaseSensitive(static_cast<dbaseType>(kind)), 1) << kind;
    for (int kind : {0, 20, 80, 90, 5})
        EXPECT_EQ(InformationResource::isCaseSensitive(static_cast<dbaseType>(kind)), 0) << kind;
}

TEST_F(InformationResourceKinds, TargetNameLimits) {
    struct Case {
        int sub;
        std::uint32_t table, column, schema;
    };
    // Success does not clear rc, so the 7 put in must come back. Sub-kind 5 has three different
    // limits, 255, 30 and 10, which would show two of them swapped.
    for (const Case c : {Case{0, 255, 128, 128}, Case{5, 255, 30, 10}, Case{30, 18, 18, 18},
                         Case{31, 30, 30, 30}, Case{60, 128, 128, 128}, Case{18, 255, 128, 128}}) {
        const sdbType sub = static_cast<sdbType>(c.sub);
        ZQRC rc(7);  // left alone on success
        EXPECT_EQ(InformationResource::getTrgDRNameLenMax(sub, rc), c.table) << c.sub;
        EXPECT_EQ(InformationResource::getTrgAttrNameLenMax(sub, rc), c.column) << c.sub;
        EXPECT_EQ(InformationResource::getTrgPrefixLenMax(sub, rc), c.schema) << c.sub;
        EXPECT_EQ(rc, 7);
    }
    const sdbType flatFile = IR_SDBTYPE_FFLOCAL;
    ZQRC rc;
    // 0 is the failure value here, and rc says why: a flat file is no target.
    EXPECT_EQ(InformationResource::getTrgAttrNameLenMax(flatFile, rc), 0u);
    EXPECT_EQ(rc, qmd::kNotATarget);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("DODIZA"));
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("InformationResource::getTrgAttrNameLenMax"));
}

// Drains a listing through a pair of first and next methods. The position is kept in ir, an empty
// text ends the list, and next is given the same kind as first.
std::vector<std::string> listing(InformationResource& ir, ZQSTRING (InformationResource::*first)(const ZQSTRING&),
                                 ZQSTRING (InformationResource::*next)(const ZQSTRING&), const ZQSTRING& kind) {
    std::vector<std::string> out;
    for (ZQSTRING t = (ir.*first)(kind); !t.empty(); t = (ir.*next)(kind)) out.push_back(text(t));
    return out;
}

TEST_F(InformationResourceKinds, Listings) {
    using IR = InformationResource;
    InformationResource ir;
    const auto subKinds = [&](const char* kind) {
        return listing(ir, &IR::listFirstsdbType, &IR::listNextsdbType, kind);
    };
    std::vector<std::string> family;
    // Entries of IR_SDBTYPE_NONE are left out, as the listing does not offer them. The count of 15
    // is checked on its own because the expected list is built from the class's own array and
    // would shrink with it.
    for (sdbType s : IR::KVTFamily)
        if (s != IR_SDBTYPE_NONE) family.push_back(text(IR::sdbTypeToString(s)));
    EXPECT_EQ(family.size(), 15u);
    EXPECT_EQ(subKinds("nls KVT Family"), family);
    EXPECT_EQ(subKinds("nls Flat File LAN"),
              (std::vector<std::string>{"nls Flat File LAN Local Command", "nls Flat File LAN FTP Copy"}));
    EXPECT_EQ(subKinds("nls Oracle"), std::vector<std::string>{"nls Oracle"});
    EXPECT_TRUE(subKinds("unknown").empty());
    EXPECT_EQ(listing(ir, &IR::listFirstsdbTypeTarget, &IR::listNextsdbTypeTarget, "nls KVT Family").size(), 15u);
    // Oracle has a sub-kind in the plain listing but none among the targets, so this list is
    // empty.
    EXPECT_TRUE(listing(ir, &IR::listFirstsdbTypeTarget, &IR::listNextsdbTypeTarget, "nls Oracle").empty());
    std::vector<std::string> kinds;
    for (ZQSTRING t = ir.listFirstdbaseType(); !t.empty(); t = ir.listNextdbaseType()) kinds.push_back(text(t));
    EXPECT_EQ(kinds.size(), 11u);
    EXPECT_EQ(kinds.front(), "nls KVT Family");
    EXPECT_EQ(kinds.back(), "nls WEB");
}

}  // namespace
