// Storing a new table definition: through its owner, the checks in their
// order, the owner's case rule, the file defaults, duplicates, the long
// texts and bytes, and validate.
#include <gtest/gtest.h>

#include "drtesting.h"

namespace {

using drtest::DRDatabase;
using drtest::text;

class DataResourceCreate : public DRDatabase {};

// A target whose kind folds names to upper case stores them so, and finds
// the table again by its lower-case qualified name.
TEST_F(DataResourceCreate, CaseFoldingOwnerStoresUpperCaseAndFindsLowerCase) {
    auto target = owner("WH", IR_DBTYPE_ORACLE, 1, IR_SDBTYPE_ORACLE);
    DataResource dr;
    makeTable(*target, dr, "sales.orders");
    EXPECT_EQ(text(dr.getName()), "SALES.ORDERS");
    EXPECT_EQ(text(dr.getIRName()), "WH");
    EXPECT_EQ(dr.isStored(), 1);
    EXPECT_EQ(text(dr.getStoredSchemaName()) + "." + text(dr.getStoredTableName()), "SALES.ORDERS");
    EXPECT_EQ(tablesNamed("SALES", "ORDERS"), 1);
    ASSERT_EQ(db.connection().commit(), 0);

    DataResource found;
    ASSERT_EQ(target->retrieveDataResource("sales.orders", &found), 0);
    EXPECT_EQ(found.getDIRId(), dr.getDIRId());
    ZQRC rc;
    EXPECT_EQ(target->getDataResourceList(rc)->containsId(dr.getDIRId(), rc), 1) << "linked to its owner";
}

TEST_F(DataResourceCreate, ACaseSensitiveOwnerKeepsTheCase) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    DataResource dr;
    makeTable(*source, dr, "Sales.Orders");
    EXPECT_EQ(tablesNamed("Sales", "Orders"), 1);
}

// createDataResource leaves the table the caller's: the owner going away
// does not take it along.
TEST_F(DataResourceCreate, TheTableStaysTheCallersAndTheOwnerMustBeStored) {
    DataResource dr;
    {
        auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
        makeTable(*source, dr, "T");
    }
    EXPECT_EQ(text(dr.getTableName()), "T");

    InformationResource unstored;
    ASSERT_EQ(unstored.setName("NEW"), 0);
    DataResource other;
    ASSERT_EQ(other.setName("T2"), 0);
    const ZQRC rc = unstored.createDataResource(&other);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(text(rc.GetMethodName()), "InformationResource::createDataResource");
    EXPECT_EQ(text(rc.token(1)), "NEW");
}

// No table is refused, never a crash.
TEST_F(DataResourceCreate, NoTableIs3106) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    for (const ZQRC& rc : {source->createDataResource(nullptr), source->retrieveDataResource("T", nullptr)}) {
        EXPECT_EQ(rc, qmd::kNullObject);
        EXPECT_EQ(text(rc.GetExecutableName()), "DODIZA");
        EXPECT_EQ(text(rc.token(0)), "InformationResource");
    }
}

// The checks in their order, each one final and nothing written.
TEST_F(DataResourceCreate, TheChecksInTheirOrder) {
    const std::uint32_t limit = [] {
        ZQRC rc;
        return InformationResource::getTrgDRNameLenMax(IR_SDBTYPE_ORACLE, rc);
    }();
    const ZQSTRING tooLong(std::u16string(limit + 1, u't'));
    struct Case {
        const char* what;
        ZQSTRING irName;
        ZQSTRING name;
        int isWarehouse;
        sdbType subKind;
        int code;
    };
    const Case cases[] = {
        {"ampersand first", "", "A&B", 1, IR_SDBTYPE_ORACLE, qmd::kAmpersandInName},
        {"ampersand in the schema", "O", "S&.T", 0, IR_SDBTYPE_ORACLE, qmd::kAmpersandInName},
        {"length before the names", "", tooLong, 1, IR_SDBTYPE_ORACLE, qmd::kTableNameTooLong},
        {"a sub-kind that is no target", "O", "T", 1, IR_SDBTYPE_SAP, qmd::kNotATarget},
        {"no owner", "", "T", 0, IR_SDBTYPE_ORACLE, qmd::kNoOwnerOrTable},
        {"no table", "O", "S.", 0, IR_SDBTYPE_ORACLE, qmd::kNoOwnerOrTable},
        {"a source is not length-checked", "O", tooLong, 0, IR_SDBTYPE_ORACLE, 0},
        {"nor a local flat file", "O", ZQSTRING("F.") + tooLong, 1, IR_SDBTYPE_FFLOCAL, 0},
        {"nor one copied by FTP", "O", ZQSTRING("G.") + tooLong, 1, IR_SDBTYPE_FFREMOTE, 0},
        {"the limit itself", "O", ZQSTRING(std::u16string(limit, u'u')), 1, IR_SDBTYPE_ORACLE, 0},
    };
    for (const Case& c : cases) {
        DataResource dr;
        (void)dr.setName(c.name);
        ASSERT_EQ(dr.setIRName(c.irName), 0);
        const long long before = db.number("SELECT count(*) FROM " + db.table("dataresource"));
        const ZQRC rc = dr.create(IR_DBTYPE_KVT_FAMILY, c.subKind, c.isWarehouse, 1);
        EXPECT_EQ(rc.GetCode(), c.code) << c.what;
        EXPECT_EQ(db.number("SELECT count(*) FROM " + db.table("dataresource")), before + (c.code == 0))
            << c.what;
        EXPECT_EQ(dr.isStored(), c.code == 0) << c.what;
    }
}

TEST_F(DataResourceCreate, TheRefusalsCarryTheirMembers) {
    ZQRC limitRc;
    const std::uint32_t limit = InformationResource::getTrgDRNameLenMax(IR_SDBTYPE_ORACLE, limitRc);
    const std::string name(limit + 1, 'n');
    DataResource longName;
    ASSERT_EQ(longName.setName(name), 0);
    ASSERT_EQ(longName.setIRName("O"), 0);
    const ZQRC tooLong = longName.create(IR_DBTYPE_ORACLE, IR_SDBTYPE_ORACLE, 1, 1);
    ASSERT_EQ(tooLong, qmd::kTableNameTooLong);
    EXPECT_EQ(text(tooLong.GetMethodName()), "DataResource::create");
    EXPECT_EQ(text(tooLong.token(0)), "table");
    EXPECT_EQ(text(tooLong.token(1)), name);
    EXPECT_EQ(text(tooLong.token(2)), std::to_string(limit));

    DataResource noOwner;
    ASSERT_EQ(noOwner.setName("T"), 0);
    const ZQRC unnamed = noOwner.create(IR_DBTYPE_ORACLE, IR_SDBTYPE_ORACLE, 0, 1);
    EXPECT_EQ(unnamed, qmd::kNoOwnerOrTable);
    EXPECT_EQ(text(unnamed.GetMethodName()), "DataResource::verify_attributes");

    DataResource amp;
    ASSERT_NE(amp.setName("A&B"), 0);
    const ZQRC ampersand = amp.create(IR_DBTYPE_ORACLE, IR_SDBTYPE_ORACLE, 0, 1);
    EXPECT_EQ(text(ampersand.GetMethodName()), "DataResource::create");
    EXPECT_EQ(text(ampersand.token(0)), "&");
}

TEST_F(DataResourceCreate, FileTypeAndDelimiterDefaults) {
    struct Case {
        dbaseType kind;
        DataResource::fType fileType;
        const char* delimiter;
        DataResource::fType storedType;
        const char* storedDelimiter;
        const char* storedText;
    };
    const Case cases[] = {
        {IR_DBTYPE_FLATFILE, DataResource::NotSet, "", DataResource::Comma, ",", "Comma"},
        {IR_DBTYPE_FLATFILE, DataResource::NotSet, ";", DataResource::Character, ";", "Character"},
        {IR_DBTYPE_KVT_FAMILY, DataResource::NotSet, "", DataResource::NotSet, "", "NOT SET"},
        {IR_DBTYPE_KVT_FAMILY, DataResource::Tab, "|", DataResource::Tab, "\t", "Tab"},
        {IR_DBTYPE_KVT_FAMILY, DataResource::Comma, ";", DataResource::Comma, ",", "Comma"},
        {IR_DBTYPE_FLATFILE, DataResource::Fixed, "", DataResource::Fixed, "", "Fixed"},
    };
    int n = 0;
    for (const Case& c : cases) {
        DataResource dr;
        ASSERT_EQ(dr.setName("F" + std::to_string(++n)), 0);
        ASSERT_EQ(dr.setIRName("O"), 0);
        ASSERT_EQ(dr.setFileType(c.fileType), 0);
        ASSERT_EQ(dr.setCharDelm(c.delimiter), 0);
        ASSERT_EQ(dr.create(c.kind, IR_SDBTYPE_NONE, 0, 1), 0) << n;
        EXPECT_EQ(dr.getFileType(), c.storedType) << n;
        EXPECT_EQ(text(dr.getCharDelm()), c.storedDelimiter) << n;
        EXPECT_EQ(column(dr, "fileType"), c.storedText) << n;
        EXPECT_EQ(column(dr, "charDelm"), c.storedDelimiter) << n;
    }
}

TEST_F(DataResourceCreate, ASecondDefinitionOfTheSameNamesIs3105) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    DataResource first, second;
    makeTable(*source, first, "S.T");
    ASSERT_EQ(second.setName("S.T"), 0);
    const ZQRC rc = source->createDataResource(&second);
    EXPECT_EQ(rc, qmd::kDuplicateName);
    EXPECT_EQ(rc.GetSecondaryCode(), -803);
    EXPECT_EQ(text(rc.GetMethodName()), "DataResource::create");
    EXPECT_EQ(text(rc.token(0)), "DataResource");
    EXPECT_EQ(text(rc.token(1)), "T");
    EXPECT_NE(text(rc.GetComment()).find("InformationResource::createDataResource"), std::string::npos);
    EXPECT_EQ(second.isStored(), 0);
    EXPECT_EQ(tablesNamed("S", "T"), 1);
}

// Long texts and bytes are written only when set; a SAP value longer than
// one chunk comes back whole.
TEST_F(DataResourceCreate, LongTextsAndSAPBytesAreStoredWhenSet) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    DataResource plain;
    makeTable(*source, plain, "PLAIN");
    const ZQSTRING strings = db.table("rztstrings");
    EXPECT_EQ(db.number("SELECT count(*) FROM " + strings), 0);
    EXPECT_EQ(db.number("SELECT count(*) FROM " + db.table("binarydata")), 0);

    std::string sap(DIRBinary::kChunkBytes + 1000, '\0');
    for (std::size_t i = 0; i < sap.size(); ++i) sap[i] = static_cast<char>(i * 7);
    DataResource full;
    full.setCreateStmt("CREATE TABLE X (A INT)");
    full.setAlterStmt("ALTER TABLE X ADD B INT");
    full.setLongDescription("the long one");
    ASSERT_EQ(full.setSAPParam(static_cast<long>(sap.size()), sap.data()), 0);
    makeTable(*source, full, "FULL");
    EXPECT_EQ(db.number("SELECT count(*) FROM " + strings + " WHERE name IN ('DRcreate', 'DRalter', 'DRLDesc')"), 3);
    EXPECT_EQ(db.number("SELECT count(*) FROM " + db.table("binarydata") + " WHERE name = 'SAP parameters'"), 2);

    DataResource loaded;
    DIRId id = full.getDIRId();
    ASSERT_EQ(loaded.retrieveId(id), 0);
    ZQRC rc;
    ASSERT_EQ(loaded.getSAPParamLength(rc), static_cast<long>(sap.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.getSAPParam(rc)), sap.size()), sap);
    EXPECT_EQ(text(loaded.getLongDescription(rc)), "the long one");
}

TEST_F(DataResourceCreate, ValidateAsksForColumnsUnlessTheOwnerIsAFlatFile) {
    auto files = owner("FILES", IR_DBTYPE_FLATFILE);
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    DataResource file, table;
    makeTable(*files, file, "a.b.txt");
    makeTable(*source, table, "S.T");
    EXPECT_EQ(file.validate(), 0);
    const ZQRC none = table.validate();
    EXPECT_EQ(none, qmd::kNoColumns);
    EXPECT_EQ(text(none.GetMethodName()), "DataResource::validate");
    EXPECT_EQ(text(none.token(0)), "T");
    writeColumn(table, "C000000001");
    EXPECT_EQ(table.validate(), 0);
    EXPECT_EQ(DataResource().validateRelationships(), 0);
}

// A name of 255 letters that take two bytes each fits the column and comes
// back whole.
TEST_F(DataResourceCreate, ALongNameOfNonAsciiLettersIsStoredWhole) {
    auto source = owner("SRC", IR_DBTYPE_KVT_FAMILY);
    const ZQSTRING schema(std::u16string(128, u'\u00df'));
    const ZQSTRING table(std::u16string(255, u'\u00e9'));
    DataResource dr;
    ASSERT_EQ(dr.setSchemaName(schema), 0);
    ASSERT_EQ(dr.setTableName(table), 0);
    ASSERT_EQ(source->createDataResource(&dr), 0);
    DataResource loaded;
    ASSERT_EQ(source->retrieveDataResource(schema + "." + table, &loaded), 0);
    EXPECT_EQ(loaded.getTableName(), table);
    EXPECT_EQ(loaded.getSchemaName(), schema);
}

}  // namespace
