// The column's fields without a database: the limits of the setters, the
// changed mark, "&" in names, the table-name split and its getters.
#include <gtest/gtest.h>

#include <string>

#include "Attribute.h"
#include "qmdfailure.h"

namespace {

std::string text(const ZQSTRING& s) { return s.toAscii(); }

// Setter and getter are held as member pointers, so one loop can put all the limited fields
// through the same steps on a fresh object.
struct Limit {
    const char* setter;
    ZQRC (Attribute::*set)(const ZQSTRING&);
    ZQSTRING (Attribute::*get)() const;
    // The longest text accepted, counted in characters; one more is refused.
    std::size_t limit;
    const char* method;  // of the 3110; empty for none
};

// The first three setters refuse without giving a method name, and the test holds them to that
// empty name.
const Limit kLimits[] = {
    {"setBusinessName", &Attribute::setBusinessName, &Attribute::getBusinessName, 80, ""},
    {"setNativeDataType", &Attribute::setNativeDataType, &Attribute::getNativeDataType, 40, ""},
    {"setODBCDataType", &Attribute::setODBCDataType, &Attribute::getODBCDataType, 40, ""},
    {"setColType", &Attribute::setColType, &Attribute::getColType, 1, "Attribute::setColType"},
    {"setElmntName", &Attribute::setElmntName, &Attribute::getElmntName, 8, "Attribute::setElmntName"},
    {"setTransName", &Attribute::setTransName, &Attribute::getTransName, 80, "Attribute::setTransName"},
};

// For setColType the limit is 1: "x" is taken, "yy" is refused and "x" must still be there.
TEST(AttributeRecordFields, LimitedTextsTakeTheirLimitAndKeepTheOldValueAboveIt) {
    for (const Limit& l : kLimits) {
        Attribute a;
        const ZQSTRING atLimit(std::string(l.limit, 'x'));
        // Empty text is accepted by each of these setters.
        EXPECT_EQ((a.*l.set)(ZQSTRING()), 0) << l.setter;
        EXPECT_EQ((a.*l.set)(atLimit), 0) << l.setter;
        // Made of another letter than the stored value, so a setter that cut the text and stored
        // it would be noticed.
        const ZQRC rc = (a.*l.set)(ZQSTRING(std::string(l.limit + 1, 'y')));
        EXPECT_EQ(rc, qmd::kTooLong) << l.setter;
        EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
        EXPECT_EQ(text(rc.GetMethodName()), l.method) << l.setter;
        EXPECT_EQ((a.*l.get)(), atLimit) << l.setter << " kept its value";
    }
}

TEST(AttributeRecordFields, LimitsCountCharactersNotBytes) {
    Attribute a;
    EXPECT_EQ(a.setElmntName(u"ÄÖÜäöüßé"), 0);  // 8 characters, 16 bytes in UTF-8
    // Nine characters, one too many. A limit counted in bytes would have refused the eight before
    // it as well.
    EXPECT_EQ(a.setElmntName(u"ÄÖÜäöüßéè"), qmd::kTooLong);
}

TEST(AttributeRecordFields, TheMarkedSettersRaiseTheChangedMarkOnlyOnAChange) {
    Attribute a;
    EXPECT_EQ(a.setScale(0), 0);
    // The setter compares before it marks: 0 is the scale of a new object, so setting it again is
    // no change.
    EXPECT_EQ(a.isChanged(), 0) << "the value it had";
    EXPECT_EQ(a.setScale(2), 0);
    EXPECT_EQ(a.isChanged(), 1);

    // A second object is needed because the mark on the first is already raised.
    Attribute unmarked;
    EXPECT_EQ(unmarked.setOrdinalNo(3), 0);
    EXPECT_EQ(unmarked.setIsEditionCol(1), 0);
    EXPECT_EQ(unmarked.setLargeDRSchemaName("S"), 0);
    EXPECT_EQ(unmarked.setLargeDRTableName("T"), 0);
    EXPECT_EQ(unmarked.setDRName("S.T"), 0);
    EXPECT_EQ(unmarked.setBusinessName("B"), 0);
    EXPECT_EQ(unmarked.isChanged(), 0);
    // The same object is marked now, which shows that the mark was working while the setters above
    // left it alone.
    EXPECT_EQ(unmarked.setNativeDataType("CHAR"), 0);
    EXPECT_EQ(unmarked.isChanged(), 1);
}

TEST(AttributeRecordFields, AnAmpersandInANameIsReportedAndStoredAllTheSame) {
    Attribute a;
    ZQRC rc = a.setName("R&D");
    // The code is a notice and not a refusal. A caller who treats every result other than 0 as
    // "not stored" would be wrong here.
    EXPECT_EQ(rc, qmd::kAmpersandInName);
    EXPECT_EQ(text(rc.GetMethodName()), "Attribute::setName");
    EXPECT_EQ(text(rc.token(0)), "&");
    EXPECT_EQ(text(a.getName()), "R&D");
    rc = a.setDRName("S&.T");
    EXPECT_EQ(rc, qmd::kAmpersandInName);
    EXPECT_EQ(text(rc.GetMethodName()), "Attribute::setDRName");
    // The name is split as usual and the ampersand stays in the schema part.
    EXPECT_EQ(text(a.getDRSchemaName()), "S&");
    EXPECT_EQ(text(a.getDRTableName()), "T");
}

// Without a dot the schema is empty, and the joined name gets no leading dot. Further dots stay in
// the table part, so "A.B.C" gives "A" and "B.C" and joins back unchanged.
TEST(AttributeRecordFields, ATableNameSplitsAtItsFirstDot) {
    const struct {
        const char* given;
        const char* schema;
        const char* table;
        const char* joined;
    } cases[] = {
        {"SCH.TAB", "SCH", "TAB", "SCH.TAB"},
        {"TAB", "", "TAB", "TAB"},
        {"A.B.C", "A", "B.C", "A.B.C"},
    };
    for (const auto& c : cases) {
        Attribute a;
        EXPECT_EQ(a.setDRName(c.given), 0);
        EXPECT_EQ(text(a.getDRSchemaName()), c.schema) << c.given;
        EXPECT_EQ(text(a.getDRTableName()), c.table) << c.given;
        EXPECT_EQ(text(a.getDRName()), c.joined) << c.given;
    }
}

// These getters return null and put the reason into rc, so a caller has to check the pointer
// before using it.
TEST(AttributeRecordFields, TheRelatedObjectsOfAColumnNeverStoredAreRefused) {
    Attribute a;
    ZQRC rc;
    EXPECT_EQ(a.getDataResource(rc), nullptr);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.GetMethodName()), "Attribute::getDataResource");
    // rc is used again without being cleared; the new method name shows that the call wrote its
    // own result.
    EXPECT_EQ(a.getMapInputList(rc), nullptr);
    EXPECT_EQ(text(rc.GetMethodName()), "Attribute::getMapInputList");
    EXPECT_EQ(a.getMapOutputList(rc), nullptr);
    EXPECT_EQ(text(rc.GetMethodName()), "Attribute::getMapOutputList");
    EXPECT_EQ(a.getMapOutput(rc), nullptr);
    EXPECT_EQ(text(rc.GetMethodName()), "Attribute::getMapOutput");
}

// All calls run on one object while the table is being built, in the order written. The refusals
// therefore must not open a listing, or the listNext calls after them would not answer kNoListing.
TEST(AttributeRecordFields, ListingsWithoutTheirObjectOrOpenListingAreRefused) {
    Attribute a;
    const struct {
        ZQRC rc;
        int code;
        // Two calls report under another name: listFirstDRNoMap as listFirstDR and sync_listNext
        // as listNext.
        const char* method;
    } cases[] = {
        {a.listFirstDR(nullptr), qmd::kNotStored, "Attribute::listFirstDR"},
        {a.listFirstDRODBC(nullptr, "CHAR"), qmd::kNotStored, "Attribute::listFirstDRODBC"},
        {a.listFirstDRNoMap(nullptr, nullptr), qmd::kNotStored, "Attribute::listFirstDR"},
        {a.listFirstInputMapSeqOrder(nullptr), qmd::kNotStored, "Attribute::listFirstInputMapSeqOrder"},
        {a.listFirstOutputMapSeqOrder(nullptr), qmd::kNotStored, "Attribute::listFirstOutputMapSeqOrder"},
        {a.listNext(), qmd::kNoListing, "Attribute::listNext"},
        {a.listNextMapSeqOrder(), qmd::kNoListing, "Attribute::listNextMapSeqOrder"},
        {a.sync_listNext(), qmd::kNoListing, "Attribute::listNext"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.rc, c.code) << c.method;
        EXPECT_EQ(text(c.rc.GetMethodName()), c.method);
        EXPECT_EQ(text(c.rc.GetExecutableName()), "QMDPATTR");
    }
}

}  // namespace
