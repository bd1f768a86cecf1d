// The column record on a control database: create with its checks and
// case rule, reading by name and by id, the listing of a table's columns in
// sequence order with its locked forms, and what a loaded row leaves behind.
#include <gtest/gtest.h>

#include "attrtesting.h"

namespace {

using attrtest::AttrDatabase;
using attrtest::ColumnDef;
using attrtest::text;

// Creates columns through the fixture or through prepare() and Attribute::create, then reads them
// back by name, by id or in a table's listing. Besides the values, the tests follow the object's
// stored and changed flags: a successful create sets the first and clears the second, and a failed
// create or retrieve leaves the object not stored. Several tests reuse one Attribute for
// successive rows or calls, because what must not carry over from the row before is part of what
// they check.
class AttributeRecord : public AttrDatabase {
protected:
    // Counts the whole table, so the tests that expect 0 prove that none of their refused creates
    // wrote a row.
    long long rows() { return db.number("SELECT count(*) FROM " + db.table("attribute")); }
    // A column ready for create under the table, not yet created.
    void prepare(Attribute& a, const DataResource& dr, const char* name, const char* native) {
        (void)a.setName(name);  // "&" is create's to refuse here
        // The column's resource, schema and table names are taken from the table object, so they
        // agree with the stored table. The ODBC type is left unset: create works it out from the
        // native type, and refuses a native type it finds none for.
        ASSERT_EQ(a.setIRName(dr.getIRName()), 0);
        ASSERT_EQ(a.setLargeDRSchemaName(dr.getSchemaName()), 0);
        ASSERT_EQ(a.setLargeDRTableName(dr.getTableName()), 0);
        ASSERT_EQ(a.setNativeDataType(native), 0);
    }
};

// The columns of the fixture table, in the order they are created.
const ColumnDef kOrders[] = {
    {.name = "Code", .nativeType = "CHAR", .precision = 8, .isText = 1, .isNull = 0, .seqNo = 3,
     .conversion = IR_SDBTYPE_ORACLE},
    {.name = "Amount", .nativeType = "NUMBER", .precision = 9, .scale = 2, .seqNo = 1,
     .conversion = IR_SDBTYPE_ORACLE},
    {.name = "RawKey", .nativeType = "CHAR", .precision = 16, .seqNo = 2, .conversion = IR_SDBTYPE_ORACLE},
    {.name = "Notes", .nativeType = "VARCHAR2", .precision = 30, .isText = 1, .isNull = 0, .seqNo = 4,
     .conversion = IR_SDBTYPE_ORACLE},
    {.name = "Body", .nativeType = "CLOB", .precision = 1048576, .seqNo = 5},
    {.name = "RowRef", .nativeType = "ROWID", .precision = 40, .isNull = 0, .seqNo = 6},
};

TEST_F(AttributeRecord, ACaseBlindSourcesColumnsAreStoredUpperFoundInAnyCaseListedInOrderWithTheirDdl) {
    auto source = owner("ORA", IR_DBTYPE_ORACLE, IR_SDBTYPE_ORACLE);
    DataResource dr;
    makeTable(*source, dr, "Sales.Orders");
    // The array's order differs from its sequence numbers: Code is created first but has number 3.
    // A listing in order of creation would therefore fail the checks below.
    for (const ColumnDef& c : kOrders) addColumn(dr, IR_DBTYPE_ORACLE, c);
    EXPECT_EQ(zqtest::queryRows(db.connection(), "SELECT largeName FROM " + db.table("attribute") +
                                                     " ORDER BY seqNo"),
              (std::vector<std::vector<std::string>>{{"AMOUNT"}, {"RAWKEY"}, {"CODE"}, {"NOTES"}, {"BODY"}, {"ROWREF"}}));

    Attribute found;
    // Neither the table nor the column is spelled as it was created or as it is stored, so the
    // lookup has to apply the same case rule as create.
    ASSERT_EQ(found.retrieve("ORA", "sales.ORDERS", "aMoUnT"), 0);
    EXPECT_EQ(text(found.getName()), "AMOUNT");
    EXPECT_EQ(text(found.getODBCDataType()), "DECIMAL");
    EXPECT_EQ(found.isStored(), 1);

    // The agent commands' walk: names, type names and the SQL type codes they send.
    Attribute listed;
    std::vector<std::string> names, ddl;
    std::vector<long> codes;
    // The locked forms are used as a pair, the first call opening the listing and the next calls
    // going on with it, and they must report the same end as the plain ones.
    ZQRC rc = listed.sync_listFirstDR(&dr);
    for (; rc == 0; rc = listed.sync_listNext()) {
        names.push_back(text(listed.getName()));
        // The text flag matters here: RawKey and Code are both CHAR, but just Code is marked as
        // text, so their codes are -2 and 1. The same difference puts FOR BIT DATA on RAWKEY
        // alone.
        codes.push_back(Attribute::convertToSQLSym(listed.getODBCDataType(), listed.getIsText()));
        ddl.push_back(text(listed.getCreateTableExpression(0)));
    }
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), "Attribute::ListNext");
    EXPECT_EQ(listed.sync_listNext(), qmd::kNoListing) << "the end closed the listing";
    EXPECT_EQ(names, (std::vector<std::string>{"AMOUNT", "RAWKEY", "CODE", "NOTES", "BODY", "ROWREF"}));
    EXPECT_EQ(codes, (std::vector<long>{3, -2, 1, 12, -99, -100}));

    std::string create = "CREATE TABLE " + text(dr.getName()) + " (";
    // Only the separator and the brackets are added here; the blanks before the commas and inside
    // the pieces come from the expressions themselves. The comparison is exact, so a changed blank
    // in the generated text fails the test.
    for (std::size_t i = 0; i < ddl.size(); ++i) create += (i ? ", " : "") + ddl[i];
    create += ")";
    // Worked out piece by piece: every piece brings its own blanks.
    EXPECT_EQ(create,
              "CREATE TABLE SALES.ORDERS (AMOUNT DECIMAL(9, 2) , RAWKEY CHAR(16) FOR BIT DATA , "
              "CODE CHAR(8)  NOT NULL , NOTES VARCHAR(30)  NOT NULL , BODY CLOB(1048576) NOT LOGGED , "
              "ROWREF ROWID GENERATED ALWAYS  NOT NULL )");
    // With argument 1 the expression is meant for adding a column to an existing table, and it
    // gains WITH DEFAULT; the same column with argument 0 above has none.
    EXPECT_EQ("ALTER TABLE SALES.ORDERS ADD " + text(found.getCreateTableExpression(1)),
              "ALTER TABLE SALES.ORDERS ADD AMOUNT DECIMAL(9, 2)  WITH DEFAULT ");
}

TEST_F(AttributeRecord, ACaseKeepingSourceKeepsTheCaseAndFindsOnlyTheExactName) {
    auto source = owner("KVT", IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR);
    DataResource dr;
    makeTable(*source, dr, "S.T");
    addColumn(dr, IR_DBTYPE_KVT_FAMILY, {.name = "MixedCase", .nativeType = "INTEGER"});
    Attribute a;
    EXPECT_EQ(a.retrieve("KVT", "S.T", "MixedCase"), 0);
    // The object was loaded by the call before, so the miss has two effects to show: the stored
    // flag drops to 0 while the name stays MixedCase. The name searched for is found in token 1,
    // not in the object.
    const ZQRC rc = a.retrieve("KVT", "S.T", "MIXEDCASE");
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), "Attribute::retrieve");
    EXPECT_EQ(text(rc.token(0)), "Attrubute");
    EXPECT_EQ(text(rc.token(1)), "MIXEDCASE");
    EXPECT_EQ(a.isStored(), 0);
    EXPECT_EQ(text(a.getName()), "MixedCase") << "the fields stay as they were";
}

TEST_F(AttributeRecord, CreateRefusesBeforeWritingAnything) {
    auto source = owner("KVT", IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR);
    DataResource dr;
    makeTable(*source, dr, "S.T");
    const std::string longText(81, 'x');
    // One row per refusal, with the method expected to report it and the text expected in the
    // result's token 0. The third case repeats the second with byPass set, showing that the bypass
    // doesn't excuse a missing native type.
    const struct {
        const char* what;
        const char* name;
        const char* native;
        int byPass;
        int code;
        const char* method;
        const char* token1;
    } cases[] = {
        {"ampersand", "R&D", "INTEGER", 0, qmd::kAmpersandInName, "Attribute::create", "&"},
        {"no native type", "C", "", 0, qmd::kNoColumnType, "Attribute::verify_attributes", ""},
        {"no native type, ODBC given", "C", "", 1, qmd::kNoColumnType, "Attribute::verify_attributes", ""},
        {"no ODBC type", "C", "VARCHAR2", 0, qmd::kNoOdbcType, "Attribute::create", "VARCHAR2"},
    };
    for (const auto& c : cases) {
        // A new object for each case, so that no name, type or flag comes from the case before.
        Attribute a;
        prepare(a, dr, c.name, c.native);
        const ZQRC rc = a.create(IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR, 0, 1, c.byPass);
        EXPECT_EQ(rc, c.code) << c.what;
        EXPECT_EQ(text(rc.GetMethodName()), c.method) << c.what;
        EXPECT_EQ(text(rc.token(0)), c.token1) << c.what;
        EXPECT_EQ(a.isStored(), 0) << c.what;
        // The type must be left empty when no match is found, so that the failed create leaves no
        // half-derived value in the object.
        if (c.code == qmd::kNoOdbcType) {
            EXPECT_EQ(text(a.getODBCDataType()), "");
        }
    }
    // A name or table longer than its column: PostgreSQL would refuse it and
    // SQLite keep it; both refuse it here alike.
    for (int field = 0; field < 3; ++field) {
        Attribute a;
        prepare(a, dr, "C", "INTEGER");
        // Picks one field to overfill: 81 characters for the resource name, 129 for the column,
        // 256 for the table. The setters accept them all, so the length is judged in create, and
        // the other two fields stay short to show which one caused the refusal.
        const ZQRC set = field == 0   ? a.setIRName(longText)
                         : field == 1 ? a.setName(std::string(129, 'N'))
                                      : a.setLargeDRTableName(std::string(256, 'T'));
        ASSERT_EQ(set, 0);
        const ZQRC rc = a.create(IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR, 0, 1, 0);
        EXPECT_EQ(rc, qmd::kTooLong) << field;
        EXPECT_EQ(text(rc.GetMethodName()), "Attribute::create");
    }
    EXPECT_EQ(rows(), 0);
}

TEST_F(AttributeRecord, AWarehouseTargetLimitsTheColumnName) {
    auto target = owner("TGT", IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR, 1);
    DataResource dr;
    makeTable(*target, dr, "S.T");
    ZQRC limitRc;
    // The limit is asked for and not written out, so the test keeps working if the target's limit
    // changes. The name is one character longer than that, the shortest one that must be refused.
    const std::uint32_t limit = InformationResource::getTrgAttrNameLenMax(IR_SDBTYPE_KYLAR, limitRc);
    ASSERT_EQ(limitRc, 0);
    const std::string tooLong(limit + 1, 'C');
    Attribute a;
    prepare(a, dr, tooLong.c_str(), "INTEGER");
    // The third argument is 1 here and 0 in the other tests; with it the target's own limit
    // applies. The result names the kind of name, the name itself and the limit, in tokens 0 to 2.
    ZQRC rc = a.create(IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR, 1, 1, 0);
    EXPECT_EQ(rc, qmd::kTableNameTooLong);
    EXPECT_EQ(text(rc.token(0)), "column");
    EXPECT_EQ(text(rc.token(1)), tooLong);
    EXPECT_EQ(text(rc.token(2)), std::to_string(limit));
    // A flat-file target has no limit of its own; an unknown sub-kind none at all.
    EXPECT_EQ(a.create(IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_FFLOCAL, 1, 1, 1), qmd::kNoOdbcType)
        << "past the length check";
    // The cast makes a sub-kind that isn't among the known targets. It is an error of its own, and
    // not treated as having no limit.
    rc = a.create(IR_DBTYPE_KVT_FAMILY, static_cast<sdbType>(999), 1, 1, 0);
    EXPECT_EQ(rc, qmd::kNotATarget);
    EXPECT_EQ(rows(), 0);
}

TEST_F(AttributeRecord, StoredOnlyWhenRowAndLongDescriptionAre) {
    auto source = owner("KVT", IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR);
    DataResource dr;
    makeTable(*source, dr, "S.T");
    Attribute a;
    prepare(a, dr, "C", "INTEGER");
    ASSERT_EQ(a.setScale(1), 0);
    a.setLongDescription("what the column holds");
    // Takes away the table that holds the long texts, after the fixture has finished its own
    // writes, so that saving the description fails inside create.
    ASSERT_EQ(db.exec("DROP TABLE " + db.table("rztstrings")), 0);
    EXPECT_NE(a.create(IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR, 0, 1, 0), 0);
    EXPECT_EQ(a.isStored(), 0) << "its long description was not stored";
    // Still marked as changed, so the object shows that it holds values that haven't been saved.
    EXPECT_EQ(a.isChanged(), 1);
}

TEST_F(AttributeRecord, ADuplicateIdIsReportedAsSuch) {
    auto source = owner("KVT", IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR);
    DataResource dr;
    makeTable(*source, dr, "S.T");
    Attribute a;
    prepare(a, dr, "C", "INTEGER");
    ASSERT_EQ(a.create(IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR, 0, 1, 0), 0);
    EXPECT_EQ(a.isStored(), 1);
    EXPECT_EQ(a.isChanged(), 0);
    // The fourth argument is now 0, so the column keeps the id it got from the first create and
    // collides with its own row. The stored flag goes back to 0 even though that row was written.
    const ZQRC rc = a.create(IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR, 0, 0, 0);
    EXPECT_EQ(rc, qmd::kDuplicateName);
    EXPECT_EQ(text(rc.token(0)), "Attribute");
    EXPECT_EQ(text(rc.token(1)), "C");
    EXPECT_EQ(a.isStored(), 0);
}

TEST_F(AttributeRecord, RetrieveIdLoadsTheRowAndNamesAMissingId) {
    auto source = owner("KVT", IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR);
    DataResource dr;
    makeTable(*source, dr, "S.T");
    const std::string id = addColumn(dr, IR_DBTYPE_KVT_FAMILY,
                                     {.name = "C", .nativeType = "DECIMAL", .precision = 7, .scale = 3, .seqNo = 9});
    Attribute a;
    DIRId wanted;
    wanted.setValue(id.c_str());
    ASSERT_EQ(a.retrieveId(wanted), 0);
    EXPECT_EQ(text(a.getName()), "C");
    EXPECT_EQ(a.getPrecDigits(), 7);
    EXPECT_EQ(a.getScale(), 3);
    EXPECT_EQ(a.getSeqNo(), 9);
    EXPECT_EQ(text(a.getDRName()), "S.T");
    // An id that the fixture has not given out. The result must name it in token 1, and the object
    // loaded a moment ago must no longer count as stored.
    wanted.setValue("0000009999");
    const ZQRC rc = a.retrieveId(wanted);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.token(1)), "0000009999");
    EXPECT_EQ(a.isStored(), 0);
}

TEST_F(AttributeRecord, ATableWithoutColumnsEndsTheListingAtOnce) {
    auto source = owner("KVT", IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR);
    DataResource dr;
    makeTable(*source, dr, "S.T");
    Attribute a;
    // A name set by hand, since nothing gets loaded: the empty listing reports it as token 1,
    // which shows that the first call didn't clear it.
    ASSERT_EQ(a.setName("BEFORE"), 0);
    const ZQRC rc = a.listFirstDR(&dr);
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(text(rc.GetMethodName()), "Attribute::listFirstDR");
    EXPECT_EQ(text(rc.token(1)), "BEFORE");
    EXPECT_EQ(a.listNext(), qmd::kNoListing);
}

TEST_F(AttributeRecord, ANullColumnOfTheNextRowTakesTheNewColumnsValue) {
    auto source = owner("KVT", IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR);
    DataResource dr;
    makeTable(*source, dr, "S.T");
    const std::string first = addColumn(dr, IR_DBTYPE_KVT_FAMILY, {.name = "A", .nativeType = "INTEGER", .seqNo = 1});
    const std::string second = addColumn(dr, IR_DBTYPE_KVT_FAMILY, {.name = "B", .nativeType = "INTEGER", .seqNo = 2});
    // The first row gets a value and the second a NULL, in that order on purpose: the same object
    // loads both, so a NULL that was merely skipped would leave K showing for column B.
    ASSERT_EQ(db.exec("UPDATE " + db.table("attribute") + " SET col_Type = 'K' WHERE rztid = '" + ZQSTRING(first) + "'"), 0);
    ASSERT_EQ(db.exec("UPDATE " + db.table("attribute") + " SET col_Type = NULL WHERE rztid = '" + ZQSTRING(second) + "'"), 0);
    Attribute a;
    ASSERT_EQ(a.listFirstDR(&dr), 0);
    EXPECT_EQ(text(a.getColType()), "K");
    ASSERT_EQ(a.listNext(), 0);
    EXPECT_EQ(text(a.getName()), "B");
    EXPECT_EQ(text(a.getColType()), "") << "not the previous column's";
}

TEST_F(AttributeRecord, EachRowOfAListingReadsItsOwnRelatedObjects) {
    auto source = owner("KVT", IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR);
    DataResource dr;
    makeTable(*source, dr, "S.T");
    const std::string mapped = addColumn(dr, IR_DBTYPE_KVT_FAMILY, {.name = "A", .nativeType = "INTEGER", .seqNo = 1});
    addColumn(dr, IR_DBTYPE_KVT_FAMILY, {.name = "B", .nativeType = "INTEGER", .seqNo = 2});
    writeStep("B000000001");
    writeMap("M000000001", "B000000001", 1, "Attribute", "");
    // Only column A is written by a map. B has none, so moving on to it must drop the map that was
    // fetched for A.
    relate("Attr_TO_MapOut_Rel", "M000000001", mapped);
    Attribute a;
    ZQRC rc;
    ASSERT_EQ(a.listFirstDR(&dr), 0);
    Map* writer = a.getMapOutput(rc);
    ASSERT_NE(writer, nullptr) << rc.GetCode();
    EXPECT_EQ(writer->getSeqNo(), 1);
    EXPECT_EQ(text(writer->getBVName()), "step B000000001");
    DataResource* table = a.getDataResource(rc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getDIRId().toString(), dr.getDIRId().toString());
    ASSERT_EQ(a.listNext(), 0);
    // A column without a map gives a null pointer with rc 0, so null alone is not a failure. The
    // list itself, asked for below, exists even when it is empty.
    EXPECT_EQ(a.getMapOutput(rc), nullptr);
    EXPECT_EQ(rc, 0);
    ASSERT_NE(a.getMapOutputList(rc), nullptr);
    EXPECT_EQ(a.getMapOutputList(rc)->isSingleTarget(), 1) << "a next row's map-output relation";
}

TEST_F(AttributeRecord, AStoredFlatFileColumnTakesTheWholeTableName) {
    auto files = owner("FILES", IR_DBTYPE_FLATFILE, IR_SDBTYPE_FFLOCAL);
    DataResource dr;
    // Set directly and not through makeTable, so that the dot stays part of the table name and is
    // not read as the end of a schema.
    ASSERT_EQ(dr.setTableName("data.csv"), 0);  // a file's name, dot and all
    ASSERT_EQ(files->createDataResource(&dr), 0);
    addColumn(dr, IR_DBTYPE_FLATFILE, {.name = "F", .nativeType = "VARCHAR", .precision = 5, .isText = 1,
                                       .conversion = IR_SDBTYPE_FFLOCAL});
    Attribute a;
    ASSERT_EQ(a.listFirstDR(&dr), 0);
    EXPECT_EQ(text(a.getDRTableName()), "data.csv");
    // The loaded row tells the object that it belongs to a flat file, and so A.B is taken whole:
    // an empty schema and the table A.B, not schema A with table B.
    EXPECT_EQ(a.setDRName("A.B"), 0);
    EXPECT_EQ(text(a.getDRSchemaName()), "");
    EXPECT_EQ(text(a.getDRTableName()), "A.B");
    // The object still holds A.B as its table, so finding the column shows that retrieve goes by
    // its arguments and not by the names already set.
    ASSERT_EQ(a.retrieve("FILES", "data.csv", "F"), 0) << "a flat file's name is the table's whole";
}

}  // namespace
