// The built-in data-type conversion and ODBC compatibility tables, checked
// whole against the golden files and by their lookups.
#include <gtest/gtest.h>

#include <string>

#include "DataTypeConversion.h"
#include "ODBCCompatible.h"
#include "golden.h"
#include "qmdfailure.h"

namespace {

std::string text(const ZQSTRING& s) { return s.toAscii().c_str(); }

// Writes a row the way conversion.txt does: three texts, each closed by a bar, then nine numbers
// parted by blanks. The order of the getters is the order of the file's numbers, so changing it
// breaks the comparison of the whole table.
std::string rowText(const conversionElement& e) {
    std::string out = text(e.getDatabaseType()) + "|" + text(e.getNativeDataType()) + "|" +
                      text(e.getODBCEquivalent()) + "|";
    for (int v : {e.isPrecisionRequired(), e.isScaleRequired(), e.isFixedSize(),
                  e.isPrecisionLength(), e.getDefaultPrecision(), e.getDefaultScale(),
                  e.isTextApplicable(), e.isNullApplicable(), e.isReverseOnly()})
        out += std::to_string(v) + " ";
    // Takes off the blank that follows the ninth number.
    out.pop_back();
    return out;
}

// Every native type a listing of the subtype gives.
std::vector<std::string> listing(int subtype) {
    std::vector<std::string> out;
    // The iterator carries the position from one call to the next, so the same one must go through
    // the whole listing. An empty type ends it.
    convrIterator it;
    for (ZQSTRING t = DataTypeConversion::listFirstNativeType(subtype, it); !t.empty();
         t = DataTypeConversion::listNextNativeType(subtype, it))
        out.push_back(text(t));
    return out;
}

// The same walk over the ODBC pairs, collecting the types listed as compatible with the given
// source type.
std::vector<std::string> compatibleWith(const char* type) {
    std::vector<std::string> out;
    convrIterator it;
    for (ZQSTRING t = ODBCCompatible::listFirstCompType(type, it); !t.empty();
         t = ODBCCompatible::listNextCompType(type, it))
        out.push_back(text(t));
    return out;
}

TEST(TypeConversion, BuiltInRowsAreTheGoldenTableInOrder) {
    const auto expected = golden::lines("conversion.txt");
    const DataTypeConversion* table = DataTypeConversion::getInstance();
    // Stops the test on a different size, so that the loop does not ask for rows past the end of
    // the table.
    ASSERT_EQ(table->entries(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(rowText(table->at(i)), expected[i]) << "row " << i + 1;
}

TEST(TypeConversion, AnotherInstanceHoldsTheRowsAgainPerCall) {
    // Each call appends the built-in rows instead of replacing them: with 659 rows, two calls give
    // 1318, and index 659 is the first row of the second round.
    DataTypeConversion copy;
    EXPECT_EQ(copy.createKVTTable(), 0);
    EXPECT_EQ(copy.createKVTTable(), 0);
    ASSERT_EQ(copy.entries(), 2 * golden::lines("conversion.txt").size());
    EXPECT_EQ(rowText(copy.at(659)), rowText(copy.at(0)));
    EXPECT_EQ(DataTypeConversion::getInstance()->entries(), 659u);  // lookups read only the singleton
}

// Each subtype's text, listing range and rules, as golden subtypes.txt says.
TEST(TypeConversion, SubtypesFindTheirRowsRangeAndRules) {
    for (const std::string& line : golden::lines("subtypes.txt")) {
        // The fields used are the subtype, its database text, its listing range, its rule for long
        // types, and "yes" where the decimal rule applies.
        const auto f = golden::fields(line);
        const int subtype = std::stoi(f[0]);
        SCOPED_TRACE("subtype " + f[0]);
        convrIterator it;
        const ZQSTRING first = DataTypeConversion::listFirstNativeType(subtype, it);
        if (f[1].empty() || f[2] == "0") {  // no text of its own, or no table: no rows
            EXPECT_TRUE(first.empty());
            EXPECT_TRUE(DataTypeConversion::convertToODBC("CHAR", subtype).empty());
            continue;
        }
        const unsigned range = std::stoul(f[2]);
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(text(DataTypeConversion::getInstance()->at(it.getListIndex()).getDatabaseType()),
                  f[1]);
        // The limit is an absolute index, not a count: a first row at index 40 with a range of 12
        // gives 52.
        EXPECT_EQ(it.getRangelimit(), range == 0 ? 0 : it.getListIndex() + range);
        // A very long CHAR: the family's rules make it a CLOB, the midrange
        // kinds take none, the others keep their type.
        const ZQSTRING huge = DataTypeConversion::convertToNative("CHAR", subtype, 40000, 1);
        // The remaining kinds are compared with their own answer for length 1, since the native
        // name for CHAR need not be the same in each of them.
        const ZQSTRING expected = f[3] == "family"     ? ZQSTRING("CLOB")
                                  : f[3] == "midrange" ? ZQSTRING()
                                                       : DataTypeConversion::convertToNative("CHAR", subtype, 1, 1);
        EXPECT_EQ(huge, expected);
        // The decimal rule takes the caller's precision for any native type.
        ZQRC rc;
        // Precision 9 and scale 3 are below the limit of 31, so no over-limit code is expected.
        // Without the decimal rule the row's own default precision must come back.
        const conversionElement e =
            DataTypeConversion::getPrecisionScale("a", "b", 9, 3, first, subtype, rc);
        EXPECT_EQ(rc, 0);
        const conversionElement row = DataTypeConversion::getNativeTypeSpecs(first, subtype, rc);
        EXPECT_EQ(e.getDefaultPrecision(), f[4] == "yes" ? 9 : row.getDefaultPrecision());
    }
}

TEST(TypeConversion, NativeToOdbcSkipsReverseOnlyRowsAndComparesExactly) {
    // The native SMALLINT also stands in reverse-only rows, for TINYINT and BIT; this direction
    // must pass over those.
    EXPECT_EQ(text(DataTypeConversion::convertToODBC("SMALLINT", 18)), "SMALLINT");
    EXPECT_EQ(text(DataTypeConversion::convertToODBC("NUMBER", 20)), "DECIMAL");
    EXPECT_EQ(text(DataTypeConversion::convertToODBC("DATETIME YEAR TO FRACTION(5)", 50)),
              "TIMESTAMP");
    // The comparison heeds case, so the lower-case spelling finds nothing.
    EXPECT_TRUE(DataTypeConversion::convertToODBC("smallint", 18).empty());
    EXPECT_TRUE(DataTypeConversion::convertToODBC("CHAR", 4).empty());   // no text: no rows
    EXPECT_TRUE(DataTypeConversion::convertToODBC("CHAR", 999).empty());
}

TEST(TypeConversion, OdbcToNativePromotesByLengthAndTextFlag) {
    struct Case {
        const char* odbc;
        int subtype;
        int length;
        int isText;
        const char* native;
    };
    // The pairs of neighbouring lengths pin both sides of a limit. For subtype 18, CHAR holds to
    // 254, VARCHAR to 4000 and LONG VARCHAR to 32700; from 32701 the text flag decides, 1 giving
    // CLOB, 0 giving BLOB and 2 leaving CHAR. Subtype 5 does not promote at its limits but answers
    // with an empty type: CHAR from 32767, VARCHAR from 32741. A length of -1 leaves CHAR as it
    // is.
    const Case cases[] = {
        {"TINYINT", 18, 0, 0, "SMALLINT"},        {"CHAR", 18, 254, 1, "CHAR"},
        {"CHAR", 18, 255, 1, "VARCHAR"},          {"CHAR", 18, 4000, 1, "VARCHAR"},
        {"CHAR", 18, 4001, 1, "LONG VARCHAR"},    {"CHAR", 18, 32700, 1, "LONG VARCHAR"},
        {"CHAR", 18, 32701, 1, "CLOB"},           {"CHAR", 18, 32701, 0, "BLOB"},
        {"CHAR", 18, 32701, 2, "CHAR"},           {"VARCHAR", 18, 4001, 1, "LONG VARCHAR"},
        {"VARCHAR", 18, 40000, 0, "BLOB"},        {"LONG VARCHAR", 18, 32701, 1, "CLOB"},
        {"LONG VARCHAR", 18, 32700, 1, "LONG VARCHAR"},
        {"GRAPHIC", 18, 127, 0, "GRAPHIC"},       {"GRAPHIC", 18, 128, 0, "VARGRAPHIC"},
        {"GRAPHIC", 18, 2001, 0, "LONG VARGRAPHIC"}, {"GRAPHIC", 18, 16351, 0, "GRAPHIC"},
        {"VARGRAPHIC", 18, 2001, 0, "LONG VARGRAPHIC"},
        {"VARCHAR", 3, 5000, 1, "VARCHAR"},       {"CHAR", 5, 32767, 1, ""},
        {"VARCHAR", 5, 32741, 1, ""},             {"VARCHAR", 5, 32740, 1, "VARCHAR"},
        {"CHAR", 5, 32766, 1, "CHAR"},            {"DOUBLE", 20, 0, 0, "NUMBER"},
        {"ROWID", 20, 0, 0, "CHAR"},              {"BIGINT", 3, 0, 0, "DECIMAL"},
        {"CHAR", 4, 1, 1, ""},                    {"CHAR", 18, -1, 1, "CHAR"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(DataTypeConversion::convertToNative(c.odbc, c.subtype, c.length, c.isText)),
                  c.native)
            << c.odbc << " " << c.subtype << " " << c.length << " " << c.isText;
}

TEST(TypeConversion, ListingsGiveTheKindsNativeTypesWithoutReverseOnlyRows) {
    EXPECT_EQ(listing(20), (std::vector<std::string>{"CHAR", "VARCHAR2", "NUMBER", "DATE", "RAW"}));
    const auto family = listing(18);
    // Must hold before front() and back(), which are undefined on an empty vector.
    ASSERT_EQ(family.size(), 20u);
    EXPECT_EQ(family.front(), "CHAR");
    EXPECT_EQ(family.back(), "DBCLOB");
    const auto belcrest = listing(50);
    // Fails both when the listing drops the type and when it gives it twice.
    EXPECT_EQ(std::count(belcrest.begin(), belcrest.end(), "FLOAT"), 1);
    EXPECT_EQ(listing(120), std::vector<std::string>{});  // WEB has no rows
    EXPECT_EQ(listing(4), std::vector<std::string>{});
}

TEST(TypeConversion, ListingPastTheEndKeepsMovingTheIndex) {
    convrIterator it;
    ASSERT_EQ(text(DataTypeConversion::listFirstNativeType(70, it)), "VARCHAR");
    ASSERT_EQ(text(DataTypeConversion::listNextNativeType(70, it)), "NUMERIC");
    // The index of the final hit. Both calls after it find nothing yet still step on by one, which
    // makes last + 2.
    const unsigned last = it.getListIndex();
    EXPECT_TRUE(DataTypeConversion::listNextNativeType(70, it).empty());
    EXPECT_TRUE(DataTypeConversion::listNextNativeType(70, it).empty());
    EXPECT_EQ(it.getListIndex(), last + 2);
    convrIterator none;
    // Values that no listing has set, to show what a failed first call touches: the index goes
    // back to 0, the limit stays 9.
    none.setListIndex(7);
    none.setRangelimit(9);
    EXPECT_TRUE(DataTypeConversion::listFirstNativeType(999, none).empty());
    EXPECT_EQ(none.getListIndex(), 0u);
    EXPECT_EQ(none.getRangelimit(), 9u);  // left as it was
}

TEST(TypeConversion, NativeTypeSpecsOfAMissingTypeAre3142AndAnEmptyRow) {
    ZQRC rc;
    // TINYINT is an ODBC type that subtype 18 maps to SMALLINT, so it is missing among the native
    // types.
    const conversionElement e = DataTypeConversion::getNativeTypeSpecs("TINYINT", 18, rc);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(text(rc.GetExecutableName()), "QMDPDTCV");
    EXPECT_EQ(text(rc.GetMethodName()), "DataTypeConversion::getNativeTypeSpecs");
    EXPECT_TRUE(e.getNativeDataType().empty());
    EXPECT_EQ(e.isNullApplicable(), 0);
    // A fresh code, so that the 0 expected below cannot be confused with what the failed lookup
    // left in rc.
    ZQRC kept;
    const conversionElement decimal = DataTypeConversion::getNativeTypeSpecs("DECIMAL", 18, kept);
    EXPECT_EQ(kept, 0);
    // These defaults, 5 and 2, are what the next test expects wherever the caller's values are not
    // taken.
    EXPECT_EQ(decimal.getDefaultPrecision(), 5);
    EXPECT_EQ(decimal.getDefaultScale(), 2);
}

TEST(TypeConversion, DecimalPrecisionAndScaleAreHeldAt31) {
    struct Case {
        const char* native;
        int subtype;
        int precision, scale;
        int newPrecision, newScale;
        bool over;
        // The names count from one: token5 and token6 are compared with token(4) and token(5)
        // below.
        const char* token5;
        const char* token6;
    };
    // Precision 40 is 9 over the limit of 31, and the scale gives up the same 9: 10 becomes 1,
    // while 5 would fall below zero and becomes 0. Exactly 31 is still allowed. A scale of 40 with
    // precision 10 is reported too, but the row's defaults 5 and 2 come back and the tokens hold
    // zeros. NUMBER in subtype 20 gets its defaults for precision 100 without an over-limit code.
    const Case cases[] = {
        {"DECIMAL", 18, 40, 10, 31, 1, true, "31", "1"},
        {"DECIMAL", 18, 40, 5, 31, 0, true, "31", "0"},
        {"DECIMAL", 18, 31, 31, 31, 31, false, "", ""},
        {"DECIMAL", 18, 10, 40, 5, 2, true, "0", "0"},
        {"NUMBER", 20, 100, 7, 5, 2, false, "", ""},
        {"CHAR", 18, 12, 3, 12, 3, false, "", ""},
        {"DECIMAL", 2, 40, 10, 5, 2, false, "", ""},  // no decimal rule
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.native) + " " + std::to_string(c.precision));
        ZQRC rc;
        const conversionElement e = DataTypeConversion::getPrecisionScale(
            "column X", "table Y", c.precision, c.scale, c.native, c.subtype, rc);
        EXPECT_EQ(e.getDefaultPrecision(), c.newPrecision);
        EXPECT_EQ(e.getDefaultScale(), c.newScale);
        EXPECT_EQ(rc == qmd::kOverLimit, c.over);
        // Without the over-limit code there is no message to look at, so the token fields of these
        // cases stay empty and unread.
        if (!c.over) {
            EXPECT_EQ(rc, 0);
            continue;
        }
        EXPECT_EQ(text(rc.GetMethodName()), "DataTypeConversion::getPrecisionScale");
        EXPECT_EQ(text(rc.token(0)), "column X");
        EXPECT_EQ(text(rc.token(1)), std::to_string(c.precision));
        EXPECT_EQ(text(rc.token(2)), std::to_string(c.scale));
        EXPECT_EQ(text(rc.token(3)), c.native);
        EXPECT_EQ(text(rc.token(4)), c.token5);
        EXPECT_EQ(text(rc.token(5)), c.token6);
        EXPECT_EQ(text(rc.token(6)), "table Y");
        // The message fills seven tokens, 0 to 6; the eighth must be empty.
        EXPECT_TRUE(rc.token(7).empty());
    }
}

TEST(TypeConversion, PrecisionScaleOfAMissingTypeWritesItsKindAnd3142) {
    ZQRC rc;
    // Capturing has to start before the call, as the kind is written to standard output while the
    // lookup fails.
    testing::internal::CaptureStdout();
    const conversionElement e = DataTypeConversion::getPrecisionScale("a", "b", 1, 1, "BYTE", 20, rc);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "DBTYPE:Oracle\n");
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), "DataTypeConversion::getPrecisionScale");
    EXPECT_TRUE(e.getDatabaseType().empty());
}

TEST(TypeConversion, RowsAreEqualByKindAndNativeTypeOrOdbcType) {
    // at() counts from zero and the row numbers below count from one, so row 22 is at(21).
    const DataTypeConversion* t = DataTypeConversion::getInstance();
    // KVT Family rows 1 CHAR and 22 CHAR->ROWID (reverse only); 13 VARCHAR.
    EXPECT_FALSE(t->at(0) == t->at(21));
    // A row equals itself; the neighbouring checks show that sharing the kind alone, or the native
    // type CHAR alone, is not enough.
    EXPECT_TRUE(t->at(0) == t->at(0));
    EXPECT_FALSE(t->at(0) == t->at(12));
    EXPECT_FALSE(t->at(0) == t->at(29));  // CHAR of another kind
    EXPECT_TRUE(t->at(20) == t->at(26));  // SMALLINT->TINYINT and SMALLINT->BIT, both reverse only
}

TEST(OdbcCompat, BuiltInPairsAreTheGoldenListInOrder) {
    const auto expected = golden::lines("compatible.txt");
    const ODBCCompatible* pairs = ODBCCompatible::getInstance();
    // Guards the loop: at(i) is asked for as many pairs as the golden file has.
    ASSERT_EQ(pairs->entries(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(text(pairs->at(i).getODBCTypeSrc()) + "|" + text(pairs->at(i).getODBCTypeComp()),
                  expected[i]);
}

TEST(OdbcCompat, CompatibilityIsDirectedAndExact) {
    struct Case {
        const char* source;
        const char* compare;
        int compatible;
    };
    // A pair counts only in the direction it is listed: CHAR accepts VARCHAR, but VARCHAR does not
    // accept CHAR. Even a type with itself needs a listed pair, which DATE has and BIGINT has not.
    // Lower case or a trailing blank is enough to miss.
    const Case cases[] = {
        {"CHAR", "VARCHAR", 1},   {"INTEGER", "SMALLINT", 1}, {"VARCHAR", "CHAR", 0},
        {"SMALLINT", "INTEGER", 0}, {"BIGINT", "BIGINT", 0},  {"char", "VARCHAR", 0},
        {"CHAR ", "VARCHAR", 0},  {"DATE", "DATE", 1},        {"DATE", "TIMESTAMP", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ODBCCompatible::isCompatible(c.source, c.compare), c.compatible)
            << c.source << " " << c.compare;
}

TEST(OdbcCompat, ListingsGiveTheCompatibleTypesInListOrder) {
    // The order is that of the pair list, not alphabetical, so vectors are compared and not sets.
    EXPECT_EQ(compatibleWith("NUMERIC"), (std::vector<std::string>{"NUMERIC", "DECIMAL", "FLOAT",
                                                                    "INTEGER", "SMALLINT", "DOUBLE"}));
    EXPECT_EQ(compatibleWith("DOUBLE"), (std::vector<std::string>{"DOUBLE", "FLOAT", "DECIMAL",
                                                                   "INTEGER", "NUMERIC", "SMALLINT"}));
    convrIterator it;
    // Set away from zero to show that a first call without a match puts the index back to 0.
    it.setListIndex(5);
    EXPECT_TRUE(ODBCCompatible::listFirstCompType("REAL", it).empty());
    EXPECT_EQ(it.getListIndex(), 0u);
}

TEST(OdbcCompat, NextAfterTheEndStaysEmptyAndMovesOn) {
    convrIterator it;
    ASSERT_EQ(text(ODBCCompatible::listFirstCompType("VARGRAPHIC", it)), "VARGRAPHIC");
    // The match is the last of the 39 pairs, at index 38. The limit is that index plus the table's
    // size, 77, which lies past the end, so the table's own end has to stop the search. Two empty
    // calls then move the index to 39 and 40.
    EXPECT_EQ(it.getListIndex(), 38u);
    EXPECT_EQ(it.getRangelimit(), 38u + 39u);
    EXPECT_TRUE(ODBCCompatible::listNextCompType("VARGRAPHIC", it).empty());
    EXPECT_TRUE(ODBCCompatible::listNextCompType("VARGRAPHIC", it).empty());
    EXPECT_EQ(it.getListIndex(), 40u);
}

TEST(OdbcCompat, AnotherInstanceHoldsThePairsAgainPerCall) {
    // As with the conversion rows, each call appends: 39 pairs twice make 78, while the shared
    // instance keeps its 39.
    ODBCCompatible copy;
    EXPECT_EQ(copy.initialization(), 0);
    EXPECT_EQ(copy.initialization(), 0);
    EXPECT_EQ(copy.entries(), 78u);
    EXPECT_EQ(ODBCCompatible::getInstance()->entries(), 39u);
}

}  // namespace
