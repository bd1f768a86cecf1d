// The column's type mapping without a database: ODBC type codes both ways,
// literals, the column DDL of the types that need no table, the date-token
// types, native types and compatibility.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Attribute.h"
#include "bvtypes.h"
#include "qmdfailure.h"

namespace {

std::string text(const ZQSTRING& s) { return s.toAscii(); }

// The flag counts as text only when it is exactly 1: CHAR with 2 gives -2, just as with 0. Names
// are matched with their case, so "char" is unknown.
TEST(AttributeTypes, ToSqlSymTakesTheTextFlagOnlyWhenItIsOne) {
    const struct {
        const char* name;
        int isText;
        // 0 stands for a name that is not known, the empty one included.
        long code;
    } cases[] = {
        {"CHAR", 1, 1},          {"CHAR", 0, -2},          {"CHAR", 2, -2},
        {"VARCHAR", 1, 12},      {"VARCHAR", 0, -3},       {"LONG VARCHAR", 1, -1},
        {"LONG VARCHAR", 0, -4}, {"FLOAT", 1, 8},          {"DOUBLE", 0, 8},
        {"DECIMAL", 0, 3},       {"CLOB", 1, -99},         {"DBCLOB", 0, -350},
        {"ROWID", 0, -100},      {"WVARCHAR", 1, -9},      {"char", 1, 0},
        {"", 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Attribute::convertToSQLSym(c.name, c.isText), c.code) << c.name << " " << c.isText;
}

// Not the exact reverse of convertToSQLSym: code 6 gives FLOAT, while FLOAT converts to 8, the
// code of DOUBLE.
TEST(AttributeTypes, FromSqlSymGivesNameAndTextFlag) {
    const struct {
        long code;
        const char* name;
        int isText;
    } cases[] = {
        {1, "CHAR", 1},          {6, "FLOAT", 0},          {8, "DOUBLE", 0},
        {-1, "LONG VARCHAR", 1}, {-4, "LONG VARBINARY", 0}, {-95, "GRAPHIC", 1},
        {-99, "CLOB", 0},        {-100, "ROWID", 0},       {-999, "CHAR", 1},
        // The wide character types hold text.
        {-8, "WCHAR", 1},        {-9, "WVARCHAR", 1},      {-10, "LONG VARCHAR", 1},
    };
    for (const auto& c : cases) {
        // Starts at a value that no case expects, so a flag the function failed to set is noticed.
        int isText = 7;
        EXPECT_EQ(text(Attribute::convertFromSQLSym(c.code, isText)), c.name) << c.code;
        EXPECT_EQ(isText, c.isText) << c.code;
    }
    int untouched = 7;
    EXPECT_EQ(text(Attribute::convertFromSQLSym(0, untouched)), "");
    // For an unknown code the flag is left alone. A caller has to give it a value beforehand or
    // look at the empty name first.
    EXPECT_EQ(untouched, 7);
}

TEST(AttributeTypes, AWideTextColumnKeepsItsTextCodeOnTheWayBack) {
    // The PostgreSQL Unicode driver reports text columns as -9.
    for (long code : {-8L, -9L, -10L}) {
        int isText = 0;
        const ZQSTRING name = Attribute::convertFromSQLSym(code, isText);
        const long back = Attribute::convertToSQLSym(name, isText);
        // The way back may widen the type: -10 becomes LONG VARCHAR with the text flag, and that
        // converts to -1. -9 becomes WVARCHAR and returns as -9.
        EXPECT_TRUE(back == code || back == -1) << code << " came back as " << back;
        // -4 is what LONG VARCHAR gives without the text flag, so this is where a lost flag would
        // show.
        EXPECT_NE(back, -4) << "a text column is no binary one";
    }
}

TEST(AttributeTypes, ToCSymIsZeroForEveryName) {
    for (const char* name : {"CHAR", "INTEGER", "", "nothing"}) EXPECT_EQ(Attribute::convertToCSym(name), 0);
}

// Character types give a quoted blank. Types without a literal and names in the wrong case give an
// empty text, so a caller must be ready for one.
TEST(AttributeTypes, LiteralValues) {
    const std::pair<const char*, const char*> cases[] = {
        {"CHAR", "' '"},  {"CLOB", "' '"}, {"LONG VARGRAPHIC", "' '"}, {"INTEGER", "0"},
        {"DATE", "0"},    {"TIME", "0"},   {"ROWID", "0"},             {"TIMESTAMP", "CURRENT TIMESTAMP"},
        {"BIGINT", ""},   {"REAL", ""},    {"WCHAR", ""},              {"char", ""},
    };
    for (const auto& [name, literal] : cases) EXPECT_EQ(text(Attribute::getLiteralValue(name)), literal) << name;
}

// A column with the type fields given, for the expressions that need no table.
void fill(Attribute& a, const char* name, const char* odbc, int precision, int scale, int isText,
          int isNull) {
    (void)a.setName(name);
    (void)a.setODBCDataType(odbc);
    (void)a.setPrecDigits(precision);
    (void)a.setScale(scale);
    (void)a.setIsText(isText);
    (void)a.setIsNull(isNull);
}

// Each piece brings its own blanks, and the pieces are joined as they are. DECIMAL(9, 2) ends in a
// blank and WITH DEFAULT starts with one, hence two between them; INTEGER brings none, so NOT NULL
// follows after one.
TEST(AttributeTypes, ColumnExpressionsKeepEveryBlankOfTheirPieces) {
    const struct {
        const char* name;
        const char* odbc;
        // isText 0 adds FOR BIT DATA to the character types and isNull 0 adds NOT NULL. alter 1
        // appends WITH DEFAULT after either. The precision is printed only for types that take a
        // length: LONG VARCHAR drops its 99 and ROWID its 40.
        int precision, scale, isText, isNull, alter;
        const char* expression;
    } cases[] = {
        {"AMOUNT", "DECIMAL", 9, 2, 0, 1, 0, "AMOUNT DECIMAL(9, 2) "},
        {"AMOUNT", "DECIMAL", 9, 2, 0, 1, 1, "AMOUNT DECIMAL(9, 2)  WITH DEFAULT "},
        {"NOTE", "VARCHAR", 30, 0, 1, 0, 0, "NOTE VARCHAR(30)  NOT NULL "},
        {"NOTE", "VARCHAR", 30, 0, 1, 0, 1, "NOTE VARCHAR(30)  NOT NULL  WITH DEFAULT "},
        {"BITS", "CHAR", 4, 0, 0, 1, 0, "BITS CHAR(4) FOR BIT DATA "},
        {"BITS", "CHARACTER", 4, 0, 0, 0, 0, "BITS CHARACTER(4) FOR BIT DATA  NOT NULL "},
        {"TXT", "LONG VARCHAR", 99, 0, 0, 1, 0, "TXT LONG VARCHAR FOR BIT DATA "},
        {"TXT", "LONG VARCHAR", 99, 0, 1, 1, 0, "TXT LONG VARCHAR"},
        {"R", "ROWID", 40, 0, 0, 1, 0, "R ROWID GENERATED ALWAYS "},
        {"R", "ROWID", 40, 0, 0, 0, 0, "R ROWID GENERATED ALWAYS  NOT NULL "},
        {"N", "INTEGER", 10, 0, 0, 0, 0, "N INTEGER NOT NULL "},
        {"G", "VARGRAPHIC", 12, 0, 1, 1, 0, "G VARGRAPHIC(12) "},
        {"\"Mixed Name\"", "DATE", 0, 0, 0, 1, 1, "\"Mixed Name\" DATE WITH DEFAULT "},
    };
    for (const auto& c : cases) {
        Attribute a;
        fill(a, c.name, c.odbc, c.precision, c.scale, c.isText, c.isNull);
        EXPECT_EQ(text(a.getCreateTableExpression(c.alter)), c.expression) << c.name << " " << c.odbc;
    }
}

TEST(AttributeTypes, ANameThatCouldEndItselfGivesNoExpression) {
    // The table statement takes an empty expression as a failure, so none of
    // these can add a statement to what an agent runs.
    for (const char* name : {"X INTEGER); DROP TABLE T; --", "A B", "\"open", "\"a\"b\"", "", "1ST", "X--"}) {
        Attribute a;
        // The type fields are ones that give an expression with an ordinary name, so the empty
        // result comes from the name alone. A quoted name with a blank inside passes in the test
        // before; here the blank stands without quotes, or the quotes do not close or have another
        // between them.
        fill(a, name, "INTEGER", 0, 0, 0, 1);
        EXPECT_EQ(text(a.getCreateTableExpression(0)), "") << name;
    }
}

TEST(AttributeTypes, DateTokensGiveTheTypeOfTheirValues) {
    const struct {
        int token;
        const char* type;
        // Expected of both the precision and the column length, which the setter keeps equal.
        int length, isText;
    } cases[] = {
        {0, "INTEGER", 0, 0},  {3, "INTEGER", 0, 0},  {6, "VARCHAR", 20, 1}, {9, "VARCHAR", 20, 1},
        {11, "INTEGER", 0, 0}, {12, "DATE", 0, 0},    {16, "VARCHAR", 20, 1}, {18, "VARCHAR", 20, 1},
        // &cur_mmddyy is the text '03/05/24': a VARCHAR, not an INTEGER.
        {10, "VARCHAR", 20, 1},
    };
    for (const auto& c : cases) {
        Attribute a;
        (void)a.setScale(4);
        (void)a.setIsNull(0);
        ASSERT_EQ(a.setTypeForToken(static_cast<bvenum::TOKENS>(c.token)), 0) << c.token;
        EXPECT_EQ(text(a.getNativeDataType()), c.type) << c.token;
        EXPECT_EQ(text(a.getODBCDataType()), c.type) << c.token;
        EXPECT_EQ(a.getPrecDigits(), c.length) << c.token;
        EXPECT_EQ(a.getColLength(), c.length) << c.token;
        EXPECT_EQ(a.getIsText(), c.isText) << c.token;
        // Scale and nullability were set to 4 and 0 before the call, so these two lines show that
        // the token resets them and does not merely leave the defaults.
        EXPECT_EQ(a.getScale(), 0);
        EXPECT_EQ(a.getIsNull(), 1);
    }
}

// 18 is accepted in the test before and 19 is the first value above the range, so the limit is
// checked from both sides.
TEST(AttributeTypes, ATokenOutOfRangeChangesNothing) {
    for (int token : {19, -1, 1000}) {
        Attribute a;
        (void)a.setNativeDataType("CHAR");
        const ZQRC rc = a.setTypeForToken(static_cast<bvenum::TOKENS>(token));
        // The same code as for objects never stored is used for a token out of range; the method
        // name tells them apart.
        EXPECT_EQ(rc, qmd::kNotStored) << token;
        EXPECT_EQ(text(rc.GetMethodName()), "Attribute::setTypeForToken");
        EXPECT_EQ(text(a.getNativeDataType()), "CHAR");
    }
}

// The answer depends on the order of the arguments: INTEGER with SMALLINT is compatible, SMALLINT
// with INTEGER is not. Swapping them in a call changes its meaning.
TEST(AttributeTypes, CompatibilityIsOrdered) {
    Attribute a;
    EXPECT_NE(a.isCompatible("INTEGER", "SMALLINT"), 0);
    EXPECT_EQ(a.isCompatible("SMALLINT", "INTEGER"), 0);
    EXPECT_NE(a.isCompatible("CHAR", "VARCHAR"), 0);
    EXPECT_EQ(a.isCompatible("VARCHAR", "CHAR"), 0);
}

TEST(AttributeTypes, NativeTypesOfASubKindOneByOne) {
    Attribute a;
    std::vector<std::string> types;
    // The position is kept in the Attribute object, and an empty text marks the end, so the loop
    // needs one object throughout.
    for (ZQSTRING t = a.listFirstNativeType(IR_SDBTYPE_ORACLE); !t.empty(); t = a.listNextNativeType(IR_SDBTYPE_ORACLE))
        types.push_back(text(t));
    EXPECT_EQ(types, (std::vector<std::string>{"CHAR", "VARCHAR2", "NUMBER", "DATE", "RAW"}));
    EXPECT_EQ(text(a.listFirstNativeType(static_cast<sdbType>(4))), "") << "4 has no rows";
}

// Unlike setNativeDataType, which raises the mark, this way of setting the native type leaves the
// column unchanged in the eyes of isChanged().
TEST(AttributeTypes, NativeTypeViaOdbcLeavesTheChangedMark) {
    Attribute a;
    ASSERT_EQ(a.setNativeDataTypeViaODBC("DECIMAL", IR_SDBTYPE_ORACLE, 9, 0), 0);
    EXPECT_EQ(text(a.getNativeDataType()), "NUMBER");
    EXPECT_EQ(a.isChanged(), 0);
}

TEST(AttributeTypes, ValidateAndTheErrorRecord) {
    Attribute a;
    EXPECT_EQ(a.validate(nullptr), 0);
    // Nothing has failed before this call: the method builds the record itself and puts the given
    // name in as its first token.
    const ZQRC rc = a.getErrorMessage("AMOUNT");
    EXPECT_EQ(rc, qmd::kNoOdbcType);
    EXPECT_EQ(text(rc.GetMethodName()), "Attribute::getErrorMessage");
    EXPECT_EQ(text(rc.GetExecutableName()), "QMDPATTR");
    EXPECT_EQ(text(rc.token(0)), "AMOUNT");
}

}  // namespace
