// The setters and getters: the qualified name, the ampersand, the rename
// mark, the limits in characters and the SAP bytes (no database).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DataResource.h"
#include "qmdfailure.h"

namespace {

// Gives the expectations a std::string, which compares with literals and prints readably on
// failure.
std::string text(const ZQSTRING& s) { return s.toAscii(); }

TEST(DataResourceAccessors, SetNameSplitsAtTheFirstDot) {
    struct Case {
        const char* name;
        const char* schema;
        const char* table;
    };
    // Only the first dot separates: "A.B.C" gives schema "A" and table "B.C". A name without a
    // dot, or one starting with it, leaves the schema empty.
    for (const Case c : {Case{"SALES.ORDERS", "SALES", "ORDERS"}, Case{"A.B.C", "A", "B.C"},
                         Case{"ORDERS", "", "ORDERS"}, Case{".T", "", "T"}}) {
        DataResource dr;
        EXPECT_EQ(dr.setName(c.name), 0) << c.name;
        EXPECT_EQ(text(dr.getSchemaName()), c.schema) << c.name;
        EXPECT_EQ(text(dr.getTableName()), c.table) << c.name;
        // With an empty schema the full name has no dot, so ".T" reads back as "T" and not as it
        // was given.
        EXPECT_EQ(text(dr.getName()), c.schema[0] ? c.name : c.table) << c.name;
    }
}

// A nonzero code from setName doesn't mean the name was refused: here both parts are stored
// although 3118 is returned. A caller that stops on any failure would stop with the new name
// already in the object.
TEST(DataResourceAccessors, AnAmpersandIs3118AndTheNameIsTakenAllTheSame) {
    DataResource dr;
    const ZQRC rc = dr.setName("S.A&B");
    EXPECT_EQ(rc, qmd::kAmpersandInName);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(text(rc.GetExecutableName()), "QMDPDRES");
    EXPECT_EQ(text(rc.GetMethodName()), "DataResource::setName");
    EXPECT_EQ(text(rc.token(0)), "&");
    EXPECT_EQ(text(dr.getTableName()), "A&B");
    EXPECT_EQ(text(dr.getSchemaName()), "S");
}

// A new object holds empty names: setting them again marks nothing (the
// case of a loaded name is the Update tests').
TEST(DataResourceAccessors, OnlyADifferentNameMarksARename) {
    DataResource dr;
    EXPECT_EQ(dr.setName(""), 0);
    EXPECT_EQ(dr.setSchemaName(""), 0);
    EXPECT_EQ(dr.setTableName(""), 0);
    EXPECT_EQ(dr.isNameChanged(), 0);
    // Pass 0 tries the table setter and pass 1 the schema setter, each on a fresh object, so a
    // mark left by one can't hide that the other sets none.
    for (int schema = 0; schema < 2; ++schema) {
        DataResource changed;
        ASSERT_EQ(schema ? changed.setSchemaName("S") : changed.setTableName("T"), 0);
        EXPECT_EQ(changed.isNameChanged(), 1) << schema;
    }
    DataResource other;
    ASSERT_EQ(other.setIRName("OWNER"), 0);
    EXPECT_EQ(other.isNameChanged(), 0) << "the owner's name is no rename";
}

// Limits count characters: a value of that many letters is taken, whatever
// their UTF-8 length, and one more is refused with the old value kept.
TEST(DataResourceAccessors, LimitsCountCharacters) {
    using Setter = ZQRC (DataResource::*)(const ZQSTRING&);
    using Getter = ZQSTRING (DataResource::*)() const;
    // Member pointers let one loop put each limited field through the same check; a new limited
    // field needs just one more row.
    struct Case {
        const char* what;
        Setter set;
        Getter get;
        std::size_t limit;
    };
    const Case cases[] = {
        {"schema", &DataResource::setSchemaName, &DataResource::getSchemaName, 128},
        {"table", &DataResource::setTableName, &DataResource::getTableName, 255},
        {"business name", &DataResource::setBusinessName, &DataResource::getBusinessName, 80},
        {"password", &DataResource::setPassword, &DataResource::getPassword, 8},
        {"table space", &DataResource::setTableSpace, &DataResource::getTableSpace, 90},
        {"delimiter", &DataResource::setCharDelm, &DataResource::getCharDelm, 1},
        {"index owner", &DataResource::setPKeyIndexOwner, &DataResource::getPKeyIndexOwner, 8},
        {"index name", &DataResource::setPKeyIndexName, &DataResource::getPKeyIndexName, 18},
        {"capture schema", &DataResource::setCaptureSchema, &DataResource::getCaptureSchema, 30},
        {"architecture level", &DataResource::setArchLevel, &DataResource::getArchLevel, 4},
        {"decimal symbol", &DataResource::setDecimalSymbol, &DataResource::getDecimalSymbol, 1},
    };
    for (const Case& c : cases) {
        DataResource dr;
        // The letter takes two bytes in UTF-8, so 128 of them are 256 bytes. A limit that counted
        // bytes would refuse this value.
        const ZQSTRING longest(std::u16string(c.limit, u'\u00e9'));
        EXPECT_EQ((dr.*c.set)(longest), 0) << c.what;
        EXPECT_EQ((dr.*c.get)(), longest) << c.what;
        // One character over the limit, in plain one-byte letters. For the delimiter that is "xx",
        // as many UTF-8 bytes as the single accented letter accepted before, so only a count of
        // characters tells them apart.
        const ZQRC rc = (dr.*c.set)(ZQSTRING(std::u16string(c.limit + 1, u'x')));
        EXPECT_EQ(rc, qmd::kTooLong) << c.what;
        EXPECT_EQ(text(rc.GetExecutableName()), "QMDPDRES") << c.what;
        EXPECT_EQ((dr.*c.get)(), longest) << c.what << ": the old value stays";
    }
}

TEST(DataResourceAccessors, UnlimitedTextsTakeAnyLength) {
    // Longer than the largest limit tested above, 255, so a limit applied to these setters by
    // mistake would show.
    const ZQSTRING long300(std::u16string(300, u'n'));
    DataResource dr;
    EXPECT_EQ(dr.setIRName(long300), 0);
    EXPECT_EQ(dr.setCDTableSchema(long300), 0);
    EXPECT_EQ(dr.setCDTableName(long300), 0);
    EXPECT_EQ(dr.setBeforeImgPrefix(long300), 0);
    EXPECT_EQ(dr.setDbNameWGX(long300), 0);
    EXPECT_EQ(dr.getIRName(), long300);
    EXPECT_EQ(dr.getDbNameWGX(), long300);
}

TEST(DataResourceAccessors, ThreeSettersNameThemselvesInTheirFailure) {
    DataResource dr;
    struct Case {
        ZQRC rc;
        const char* method;
        const char* column;
    };
    // The setters run while the array is being built, each with one character too many: 9 for 8,
    // 91 for 90 and 2 for 1. The loop then looks only at the saved results.
    const Case cases[] = {
        {dr.setPassword("123456789"), "DataResource::setPassword", "password"},
        {dr.setKVTTableNameSpace(ZQSTRING(std::string(91, 's'))), "DataResource::setKVTTableNameSpace",
         "KVTTableNameSpace"},
        {dr.setCharDelm(";;"), "DataResource::setCharDelm", "charDelm"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rc, qmd::kTooLong) << c.method;
        EXPECT_EQ(text(c.rc.GetMethodName()), c.method);
        EXPECT_EQ(text(c.rc.token(0)), c.column);
        EXPECT_EQ(text(c.rc.token(1)), "DataResource");
    }
    // The same 91 characters through the other table space setter: its result carries neither
    // method name nor first token, so a caller can't count on them for every setter.
    const ZQRC plain = dr.setTableSpace(ZQSTRING(std::string(91, 's')));
    EXPECT_TRUE(plain.GetMethodName().empty());
    EXPECT_TRUE(plain.token(0).empty());
}

// The getter shows whichever value was set last, by either setter, so code that sets both keeps
// only the second.
TEST(DataResourceAccessors, BothTableSpaceSettersWriteOneField) {
    DataResource dr;
    ASSERT_EQ(dr.setKVTTableNameSpace("TS1"), 0);
    EXPECT_EQ(text(dr.getTableSpace()), "TS1");
    ASSERT_EQ(dr.setTableSpace("TS2"), 0);
    EXPECT_EQ(text(dr.getTableSpace()), "TS2");
}

TEST(DataResourceAccessors, SAPBytesAreCopiedAndAnEmptyValueReadsNothing) {
    DataResource dr;
    // The leading 0 shows that the length given counts, not a terminator, and 255 that the bytes
    // come back unsigned.
    unsigned char bytes[] = {0, 1, 2, 255};
    ASSERT_EQ(dr.setSAPParam(sizeof bytes, bytes), 0);
    // Changing the caller's buffer after the call must not reach the object, which would read 9
    // here if it had kept the pointer.
    bytes[0] = 9;
    ZQRC rc;
    ASSERT_EQ(dr.getSAPParamLength(rc), 4);
    EXPECT_EQ(dr.getSAPParam(rc)[0], 0) << "a copy";
    EXPECT_EQ(dr.getSAPParam(rc)[3], 255);
    // Length 0 replaces the four bytes stored before, even though the pointer is not null. The
    // next read must then report 0 with a zero rc, in a test that has no database to ask.
    ASSERT_EQ(dr.setSAPParam(0, bytes), 0);
    EXPECT_EQ(dr.getSAPParamLength(rc), 0) << "no control database is asked";
    EXPECT_EQ(rc, 0);
}

TEST(DataResourceAccessors, PersistenceAndFlags) {
    DataResource dr;
    dr.makePersistent();
    EXPECT_TRUE(dr.isPersistent());
    dr.makeTransient();
    EXPECT_FALSE(dr.isPersistent());
    // 7 is neither 0 nor 1, so a setter that reduced the flag to a truth value would fail here.
    ASSERT_EQ(dr.setViewFlag(7), 0);
    EXPECT_EQ(dr.getViewFlag(), 7) << "a flag keeps the value it is given";
}

}  // namespace
