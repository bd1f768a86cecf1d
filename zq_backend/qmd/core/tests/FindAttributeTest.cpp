// Search-attribute definitions (FINDATTRKVT rows) and the find cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FindAttributeKVT.h"
#include "FindObject.h"
#include "QmdDatabase.h"
#include "ZQOdbcCursor.h"
#include "findrows.h"
#include "qmdfailure.h"
#include "sqlerrors.h"

namespace {

using qmdtest::QmdDatabase;

// Checks search-attribute definitions twice: as single objects that are created, read, updated and
// listed through FindAttributeKVT, and as the rows FindObject holds in memory for the whole
// process. Most tests fill the table with storeDefaultFindRows and then compare names, order
// numbers and return codes. A listing on a definition is a cursor that the object itself holds,
// whereas a cache listing keeps its place in an iterator owned by the caller. The cache tests must
// prepare or drop the table before the first getInstance, since later calls do not read it again.
std::string text(const ZQSTRING& s) { return s.toAscii().c_str(); }

class FindAttribute : public ::testing::Test {
protected:
    // The display names of a listing.
    std::vector<std::string> names(FindAttributeKVT& d, ZQRC first) {
        std::vector<std::string> out;
        // The caller opens the listing and passes its return code in, so one loop serves every
        // kind of listing. Any code other than 0 ends it, whether that is the end of the rows or
        // an error.
        for (ZQRC rc = first; rc == 0; rc = d.listNext()) out.push_back(text(d.getName()));
        return out;
    }
    // The count is shared by all cursors, so a test compares it before and after a call to see
    // whether a statement ran.
    static unsigned executions() { return ZQOdbcCursor::executeCount.load(); }

    QmdDatabase db{QmdDatabase::Schema::Complete};
};

const std::vector<std::string> kAttributeNames = {"Name",  "Data Type", "Length",       "Precision",
                                                  "Scale", "Comment",   "Business Name"};
// The position in this list matches the stored order number: "not in" is the 14th entry and is
// read back with order number 14.
const std::vector<std::string> kOperators = {
    "like", "not like", "=",  "<>", "<", "<=", ">", ">=", "is null", "is not null",
    "between", "not between", "in", "not in"};

TEST_F(FindAttribute, ADefinitionRoundTripsThroughItsRow) {
    FindAttributeKVT d;
    EXPECT_EQ(d.setName("Table Space"), 0);
    EXPECT_EQ(d.setQMDClass("DataResource"), 0);
    EXPECT_EQ(d.setColumnName("KVTTableNameSpace"), 0);
    EXPECT_EQ(d.setFindIdentifier(4), 0);
    EXPECT_EQ(d.setOrderNo(3), 0);
    EXPECT_EQ(d.setQuotes(1), 0);
    ASSERT_EQ(d.create(), 0);
    EXPECT_TRUE(d.isStored());
    FindAttributeKVT read;
    ASSERT_EQ(read.retrieve("DataResource", "Table Space"), 0);
    EXPECT_EQ(read.getDIRId().toString(), d.getDIRId().toString());
    EXPECT_EQ(text(read.getColumnName()), "KVTTableNameSpace");
    EXPECT_EQ(read.getFindIdentifier(), 4);
    EXPECT_EQ(read.getOrderNo(), 3u);
    EXPECT_EQ(read.getQuotes(), 1);
    // setLogicalOper was not called, so the row is stored as an attribute (0) and not as an
    // operator (1).
    EXPECT_EQ(read.getLogicalOper(), 0);
    EXPECT_EQ(read.setColumnName("KVTTableNameIndex"), 0);
    // This changes the row behind the back of d, which still holds the state from its create. That
    // is why the last update of d is refused.
    ASSERT_EQ(read.update(), 0);
    DIRId id = d.getDIRId();
    FindAttributeKVT again;
    ASSERT_EQ(again.retrieveId(id), 0);
    EXPECT_EQ(text(again.getColumnName()), "KVTTableNameIndex");
    // An update of a row changed since it was read loses.
    EXPECT_EQ(d.update(), qmd::kChangedSinceRead);
}

TEST_F(FindAttribute, TextsOfUpTo80BytesAreTaken) {
    FindAttributeKVT d;
    const std::string longest(80, 'c');
    EXPECT_EQ(d.setColumnName(longest), 0);
    EXPECT_EQ(d.setQMDClass(longest), 0);
    // The two setters have the same signature, so one loop over member pointers checks both
    // against a text of 81 bytes.
    for (auto set : {&FindAttributeKVT::setColumnName, &FindAttributeKVT::setQMDClass}) {
        const ZQRC rc = (d.*set)(longest + "c");
        EXPECT_EQ(rc, qmd::kTooLong);
        EXPECT_EQ(text(rc.token(0)), "parmData");
        EXPECT_EQ(text(rc.token(1)), "FindAttributeKVT");
    }
    // A refused text leaves the earlier value in place.
    EXPECT_EQ(text(d.getColumnName()), longest);
    // These are only 80 characters, but the last one takes two bytes in UTF-8: 79 + 2 = 81. The
    // limit counts bytes.
    EXPECT_EQ(d.setColumnName(std::string(79, 'x') + "\xc3\xa9"), qmd::kTooLong);  // 81 bytes
    EXPECT_EQ(d.setName("long"), 0);
    ASSERT_EQ(d.create(), 0);
    FindAttributeKVT read;
    ASSERT_EQ(read.retrieve(longest.c_str(), "long"), 0);
    EXPECT_EQ(text(read.getQMDClass()), longest);
}

TEST_F(FindAttribute, UpdateNeedsAStoredDefinitionAndRunsNoStatementWithout) {
    FindAttributeKVT d;
    EXPECT_EQ(d.setName("x"), 0);
    const unsigned before = executions();
    const ZQRC rc = d.update();
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.GetExecutableName()), "QMDPFIND");
    // An unchanged count shows that the check for a stored row comes before any SQL.
    EXPECT_EQ(executions(), before);
}

TEST_F(FindAttribute, ANameTheClassHoldsAlreadyIs3105) {
    storeDefaultFindRows();
    FindAttributeKVT d;
    EXPECT_EQ(d.setName("Name"), 0);
    EXPECT_EQ(d.setQMDClass("Attribute"), 0);
    const ZQRC rc = d.create();
    EXPECT_EQ(rc, qmd::kDuplicateName);
    EXPECT_EQ(rc.GetSecondaryCode(), -803);
    EXPECT_EQ(text(rc.token(0)), "FindAttributeKVT");
    EXPECT_EQ(text(rc.token(1)), "Name");
    // After a refused insert the object can still be corrected and created again, as the next two
    // lines do.
    EXPECT_FALSE(d.isStored());
    // The unique key thus covers the operator flag as well as class and name.
    EXPECT_EQ(d.setLogicalOper(1), 0);  // an operator row of that name is another row
    EXPECT_EQ(d.create(), 0);
}

TEST_F(FindAttribute, AFailedInsertLeavesTheDefinitionUnstored) {
    // With the table gone, the insert fails for a reason other than a duplicate name.
    ASSERT_EQ(db.exec("DROP TABLE " + db.table("FindAttrKVT")), 0);
    FindAttributeKVT d;
    EXPECT_EQ(d.setName("x"), 0);
    const ZQRC rc = d.create();
    EXPECT_EQ(rc.GetSecondaryCode(), kSqlObjectNotFound);
    EXPECT_FALSE(d.isStored());
    EXPECT_EQ(d.update(), qmd::kNotStored);  // no UPDATE of a row that is not there
}

TEST_F(FindAttribute, ListingsByClassAndOperatorsFollowTheOrderNumbers) {
    storeDefaultFindRows();
    FindAttributeKVT d;
    EXPECT_EQ(names(d, d.listFirstByAttribute("Attribute")), kAttributeNames);
    EXPECT_EQ(names(d, d.listFirstByLogOper()), kOperators);
    // The full listing mixes both kinds: 14 operators and 28 attributes make 42 rows.
    EXPECT_EQ(names(d, d.listFirst()).size(), 42u);
    EXPECT_EQ(d.listNext(), qmd::kNoListing);  // closed at the end
}

TEST_F(FindAttribute, AListingOfNothingIs3142AndLeavesNoListing) {
    storeDefaultFindRows();
    FindAttributeKVT d;
    // The first call already looks for a row, so an empty result shows up here and not at the
    // first listNext.
    const ZQRC rc = d.listFirstByAttribute("Process");
    EXPECT_TRUE(DIRBase::isNotFound(rc));
    EXPECT_EQ(text(rc.GetMethodName()), "FindAttributeKVT::ByAttribute");
    EXPECT_EQ(d.listNext(), qmd::kNoListing);
}

TEST_F(FindAttribute, ANewListingReplacesTheOpenOne) {
    storeDefaultFindRows();
    FindAttributeKVT d;
    ASSERT_EQ(d.listFirstByAttribute("BusinessView"), 0);
    // Only two rows have been read, so the listing is still open when the next one starts. The
    // complete list of operators shows that nothing of the old cursor is left.
    ASSERT_EQ(d.listNext(), 0);
    EXPECT_EQ(names(d, d.listFirstByLogOper()), kOperators);
}

TEST_F(FindAttribute, OperatorsAreFoundByNameWithAnEmptyClass) {
    storeDefaultFindRows();
    FindAttributeKVT d;
    // Operators are stored with an empty class, so the general retrieve finds them as well.
    ASSERT_EQ(d.retrieve("", "like"), 0);
    EXPECT_EQ(d.getLogicalOper(), 1);
    EXPECT_TRUE(d.getQMDClass().empty());
    FindAttributeKVT op;
    ASSERT_EQ(op.retrieveLogOperator("not in"), 0);
    EXPECT_EQ(op.getOrderNo(), 14u);
    FindAttributeKVT none;
    const ZQRC rc = none.retrieveLogOperator("Name");  // an attribute, not an operator
    EXPECT_TRUE(DIRBase::isNotFound(rc));
    // retrieveLogOperator does not put the name it searched for into the message, while retrieve
    // does, as the "Nothing" case below shows.
    EXPECT_TRUE(rc.token(1).empty());  // the definition's own (empty) name
    const ZQRC missing = none.retrieve("View", "Nothing");
    EXPECT_EQ(text(missing.token(1)), "Nothing");
}

TEST_F(FindAttribute, RetrievalByKindAndIdMakesADefinition) {
    storeDefaultFindRows();
    FindAttributeKVT d;
    ASSERT_EQ(d.retrieve("File", "Comment"), 0);
    DIRId id = d.getDIRId();
    ZQRC rc;
    // The kind decides which class is built behind the base pointer, which is what makes the
    // static_cast below valid. The caller owns the object and has to delete it.
    DIRBase* object = DIRBase::retrieveIdBase(id, DIRBase::FindAttributeKVTType, rc);
    ASSERT_EQ(rc, 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(text(static_cast<FindAttributeKVT*>(object)->getColumnName()), "Short_Description");
    // Counts the live definitions: d and the object just made.
    EXPECT_EQ(DIRBase::getInstCounter(DIRBase::FindAttributeKVTType), 2u);
    delete object;
    DIRId unknown;
    unknown.setValue("9999999999");
    const ZQRC none = d.retrieveId(unknown);
    EXPECT_TRUE(DIRBase::isNotFound(none));
    EXPECT_EQ(text(none.token(1)), "9999999999");
}

TEST_F(FindAttribute, DeleteEntriesEmptiesTheTable) {
    storeDefaultFindRows();
    FindAttributeKVT d;
    EXPECT_EQ(d.deleteEntries(), 0);
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM " + db.table("FindAttrKVT")), 0);
    // An empty table reports no row; the caller counts that as success.
    EXPECT_EQ(d.deleteEntries().GetSecondaryCode(), kSqlNoData);
}

using FindAttributeCache = FindAttribute;

std::vector<std::string> cachedAttributes(const char* qmdClass) {
    std::vector<std::string> out;
    findIterator it = 0;
    ZQRC rc;
    // An empty name ends the listing. The return code is not looked at here, so a failure would
    // look like the end.
    for (ZQSTRING n = FindObject::listFirstByAttribute(qmdClass, it, rc); !n.empty();
         n = FindObject::listNextByAttribute(qmdClass, it, rc))
        out.push_back(text(n));
    return out;
}

TEST_F(FindAttributeCache, IsReadOnceAndListsInLoadOrder) {
    storeDefaultFindRows();
    ZQRC rc;
    FindObject* cache = FindObject::getInstance(rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(cache->entries(), 42u);
    // Emptying the table after the first load proves that everything below is answered from
    // memory.
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("FindAttrKVT")), 0);
    EXPECT_EQ(FindObject::getInstance(rc), cache);
    EXPECT_EQ(cache->entries(), 42u);
    EXPECT_EQ(cachedAttributes("Attribute"), kAttributeNames);
    EXPECT_TRUE(cachedAttributes("Process").empty());
    findIterator it = 0;
    std::vector<std::string> operators;
    for (ZQSTRING n = FindObject::listFirstByLogOper(it, rc); !n.empty();
         n = FindObject::listNextByLogOper(it, rc))
        operators.push_back(text(n));
    EXPECT_EQ(operators, kOperators);
    // Asking again past the end stays empty and is not an error, unlike listNext on a definition,
    // which reports kNoListing.
    EXPECT_TRUE(FindObject::listNextByLogOper(it, rc).empty());
    EXPECT_EQ(rc, 0);
}

TEST_F(FindAttributeCache, LooksAttributesUpExactly) {
    storeDefaultFindRows();
    ZQRC rc;
    // The display name comes first and the class second, the reverse of
    // FindAttributeKVT::retrieve.
    const findElement view = FindObject::getFindInformation("Name", "View", rc);
    EXPECT_EQ(text(view.getColumnName()), "largeTableName");
    EXPECT_EQ(view.quotes, 1);
    EXPECT_EQ(view.findIdentifier, 2);
    EXPECT_TRUE(FindObject::getFindInformation("name", "View", rc).columnName.empty());
    EXPECT_TRUE(FindObject::getFindInformation("like", "", rc).displayName.empty());  // operators never
    EXPECT_EQ(rc, 0);
    // A code that already holds a failure stops the lookup: the result is empty although the row
    // for this name and class exists.
    ZQRC failed(7);
    EXPECT_TRUE(FindObject::getFindInformation("Name", "View", failed).columnName.empty());
}

TEST_F(FindAttributeCache, AnEmptyTableGivesAnEmptyCache) {
    ZQRC rc;
    EXPECT_EQ(FindObject::getInstance(rc)->entries(), 0u);
    // No rows counts as a successful load here, whereas a listing on a definition reports not
    // found.
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(cachedAttributes("DataResource").empty());
}

TEST_F(FindAttributeCache, AFailedLoadReachesOnlyTheFirstCaller) {
    ASSERT_EQ(db.exec("DROP TABLE " + db.table("FindAttrKVT")), 0);
    ZQRC first;
    // The failed load still counts as the one load of the process. Later callers get an empty
    // cache and code 0, so only this first code tells of the failure.
    FindObject::getInstance(first);
    EXPECT_NE(first, 0);
    EXPECT_NE(first.GetComment().toAscii().find("FindObject::GetInstance"), std::string::npos);
    ZQRC later;
    EXPECT_TRUE(FindObject::getFindInformation("Name", "View", later).columnName.empty());
    EXPECT_EQ(later, 0);
}

}  // namespace
