// Storing a new definition: the row, its enciphered secrets, the checks,
// duplicates, and the transformer flags taken from the same database.
#include <gtest/gtest.h>

#include "irtesting.h"

namespace {

using irtest::IRDatabase;

class InformationResourceStore : public IRDatabase {};

TEST_F(InformationResourceStore, SecretsAreStoredOnlyEnciphered) {
    InformationResource ir;
    ASSERT_EQ(ir.setName("target"), 0);
    ASSERT_EQ(ir.setDbType(IR_DBTYPE_ORACLE), 0);
    ASSERT_EQ(ir.setPassword(u"pa\u00dfwort"), 0);
    ASSERT_EQ(ir.setWebPassword(u"web \u20ac"), 0);
    ASSERT_EQ(ir.setODBCConnectString("UID=u;PWD=secret;"), 0);
    ASSERT_EQ(ir.create(1), 0);
    ASSERT_EQ(db.connection().commit(), 0);

    EXPECT_EQ(ir.getEncrypted(), 2);
    EXPECT_EQ(storedNumber("encrypted", "target"), 2);
    EXPECT_EQ(storedBytes("BinaryPassword", "target"), irtest::storedForm(u"pa\u00dfwort"));
    EXPECT_EQ(storedBytes("BinaryPassword", "target")->size(), 2u * (7 + 1));
    EXPECT_EQ(storedBytes("webPassword", "target"), irtest::storedForm(u"web \u20ac"));
    EXPECT_EQ(storedBytes("ODBCConnectStrBin", "target"), irtest::storedForm(u"UID=u;PWD=secret;"));
    EXPECT_EQ(storedText("password", "target"), "");
    EXPECT_EQ(storedText("ODBCConnectString", "target"), "");

    InformationResource loaded;
    ASSERT_EQ(loaded.retrieve("target"), 0);
    EXPECT_EQ(loaded.getPassword(), ZQSTRING(u"pa\u00dfwort"));
    EXPECT_EQ(loaded.getWebPassword(), ZQSTRING(u"web \u20ac"));
    EXPECT_EQ(loaded.getODBCConnectStringOld(), ZQSTRING("UID=u;PWD=secret;"));
    EXPECT_EQ(loaded.getEncrypted(), 2);
}

TEST_F(InformationResourceStore, EmptySecretsAreEmptyValuesAndLeaveTheFormAlone) {
    InformationResource ir;
    createNamed(ir, "plain");
    EXPECT_EQ(ir.getEncrypted(), 0);
    EXPECT_EQ(storedNumber("encrypted", "plain"), 0);
    for (const char* column : {"BinaryPassword", "webPassword", "ODBCConnectStrBin"})
        EXPECT_EQ(storedBytes(column, "plain"), std::string()) << column << ": empty, not NULL";
}

// The longest web password the setter takes, 128 bytes, in its enciphered
// form of 258 bytes: stored and read back whole.
TEST_F(InformationResourceStore, TheLongestWebPasswordComesBackWhole) {
    const std::u16string longest(128, u'w');
    InformationResource ir;
    ASSERT_EQ(ir.setWebPassword(longest), 0);
    createNamed(ir, "web");
    EXPECT_EQ(storedBytes("webPassword", "web")->size(), 258u);
    InformationResource loaded;
    ASSERT_EQ(loaded.retrieve("web"), 0);
    EXPECT_EQ(loaded.getWebPassword(), ZQSTRING(longest));
}

TEST_F(InformationResourceStore, ADuplicateNameOrIdIs3105AndStoresNothing) {
    InformationResource first;
    createNamed(first, "taken");
    InformationResource second;
    ASSERT_EQ(second.setName("taken"), 0);
    ASSERT_EQ(second.setDbType(IR_DBTYPE_ORACLE), 0);
    const ZQRC rc = second.create(1);
    EXPECT_EQ(rc, qmd::kDuplicateName);
    EXPECT_EQ(rc.GetSecondaryCode(), -803);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("InformationResource::create"));
    EXPECT_EQ(rc.GetExecutableName(), ZQSTRING("DODIZA"));
    EXPECT_EQ(rc.token(0), ZQSTRING("InformationResource"));
    EXPECT_EQ(rc.token(1), ZQSTRING("taken"));
    EXPECT_FALSE(second.isStored());
    EXPECT_EQ(db.number("SELECT count(*) FROM " + db.table("inforesource")), 1);

    irtest::RawRow row{.id = "0000000777", .name = "by id"};
    writeRow(row);
    InformationResource sameId;
    ASSERT_EQ(sameId.retrieve("by id"), 0);
    ASSERT_EQ(sameId.setName("another name"), 0);
    EXPECT_EQ(sameId.create(0), qmd::kDuplicateName);
}

TEST_F(InformationResourceStore, AKindWithoutSubKindGetsItsDefault) {
    struct Case {
        dbaseType kind;
        sdbType stored;
    };
    for (const Case c : {Case{IR_DBTYPE_SAP, IR_SDBTYPE_SAP}, Case{IR_DBTYPE_GENERIC, IR_SDBTYPE_GENERIC},
                         Case{IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KVTFAMILY},
                         Case{IR_DBTYPE_WEB, IR_SDBTYPE_WEB}}) {
        InformationResource ir;
        const std::string name = "kind " + std::to_string(c.kind);
        ASSERT_EQ(ir.setName(name), 0);
        ASSERT_EQ(ir.setDbType(c.kind), 0);
        ASSERT_EQ(ir.create(1), 0) << name;
        EXPECT_EQ(ir.getSubdbType(), c.stored);
        EXPECT_EQ(storedText("subdbType", name),
                  std::string(InformationResource::sdbTypeToStringNONNLV(c.stored).toAscii()));
    }
}

// The name and kind checks run before anything is written (the sub-kind's
// default first).
TEST_F(InformationResourceStore, NameAndKindChecks) {
    struct Case {
        const char* name;
        dbaseType kind;
        int subKind;
        int code;
        bool nameToken;
    };
    const Case cases[] = {
        {"", IR_DBTYPE_GENERIC, 60, 0, false},       // generic ODBC needs no name
        {"ff", IR_DBTYPE_FLATFILE, 70, 0, false},
        {"ff72", IR_DBTYPE_FLATFILE, 72, 0, false},
        {"", IR_DBTYPE_ORACLE, 20, 3477, false},
        {"no kind", IR_DBTYPE_NONE, 20, 3479, true},
        {"kind 5", static_cast<dbaseType>(5), 0, 3480, true},
        {"sap", IR_DBTYPE_SAP, 100, 3311, true},
        {"generic family", IR_DBTYPE_GENERIC, 5, 0, false},
        {"oracle as family", IR_DBTYPE_ORACLE, 1, 3311, true},
        {"kind 5 any", static_cast<dbaseType>(5), 20, 0, false},
        {"sybase 10", IR_DBTYPE_SYBASE, 31, 0, false},
    };
    for (const Case& c : cases) {
        InformationResource ir;
        ASSERT_EQ(ir.setName(c.name), 0);
        ASSERT_EQ(ir.setDbType(c.kind), 0);
        ASSERT_EQ(ir.setSubdbType(static_cast<sdbType>(c.subKind)), 0);
        const ZQRC rc = ir.create(1);
        EXPECT_EQ(rc.GetCode(), c.code) << c.name;
        if (c.code == 0) continue;
        EXPECT_EQ(rc.GetMethodName(), ZQSTRING("InformationResource::verify_attributes")) << c.name;
        EXPECT_EQ(rc.GetComment(), ZQSTRING("InformationResource::create")) << c.name;
        EXPECT_EQ(rc.token(0), ZQSTRING(c.nameToken ? c.name : "")) << c.name;
    }
}

TEST_F(InformationResourceStore, DatabaseNamesOfKindsWithoutCaseAreUpperCase) {
    InformationResource oracle;
    ASSERT_EQ(oracle.setDbName("sales"), 0);
    ASSERT_EQ(oracle.setName("oracle"), 0);
    ASSERT_EQ(oracle.setDbType(IR_DBTYPE_ORACLE), 0);
    ASSERT_EQ(oracle.create(1), 0);
    EXPECT_EQ(oracle.getDbName(), ZQSTRING("SALES"));
    InformationResource family;
    ASSERT_EQ(family.setDbName("sales"), 0);
    createNamed(family, "family");
    EXPECT_EQ(storedText("dbName", "family"), "sales");
}

TEST_F(InformationResourceStore, AWarehouseTargetTakesTheTransformerFlagsOfItsDatabase) {
    irtest::RawRow registered{.id = "0000000901", .name = "registered", .isWarehouse = 1,
                              .hostName = "host", .dbName = "WH"};
    writeRow(registered);
    ASSERT_EQ(db.exec("UPDATE " + db.table("inforesource") +
                      " SET transRegistered = 1, transFenced = 1 WHERE name = 'registered'"),
              0);
    struct Case {
        const char* name;
        const char* host;
        const char* database;
        int isWarehouse;
        int flags;
    };
    for (const Case c : {Case{"same database", "host", "WH", 1, 1}, Case{"other host", "other", "WH", 1, 0},
                         Case{"a source", "host", "WH", 0, 0}, Case{"no database", "host", "", 1, 0}}) {
        InformationResource ir;
        ASSERT_EQ(ir.setHostName(c.host), 0);
        ASSERT_EQ(ir.setDbName(c.database), 0);
        createNamed(ir, c.name, c.isWarehouse);
        EXPECT_EQ(ir.isTransRegistered(), c.flags) << c.name;
        EXPECT_EQ(ir.isTransFenced(), c.flags) << c.name;
        EXPECT_EQ(storedNumber("transRegistered", c.name), c.flags) << c.name;
        EXPECT_EQ(storedNumber("transFenced", c.name), c.flags) << c.name;
        EXPECT_TRUE(ir.isStored());
        EXPECT_EQ(ir.getOldName(), ZQSTRING(c.name));
    }
}

TEST_F(InformationResourceStore, AKeyThatCannotBeReadStoresNothing) {
    useKeyFile("0123456789ABCDEF", 0644);
    InformationResource ir;
    ASSERT_EQ(ir.setPassword("secret"), 0);
    ASSERT_EQ(ir.setName("locked"), 0);
    ASSERT_EQ(ir.setDbType(IR_DBTYPE_ORACLE), 0);
    const ZQRC rc = ir.create(1);
    EXPECT_EQ(rc, zqcode::kSystemKey);
    EXPECT_EQ(rc.GetSecondaryCode(), EACCES);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("InformationResource::create"));
    EXPECT_EQ(rc.token(1), ZQSTRING("locked"));
    EXPECT_EQ(ir.getEncrypted(), 0);
    EXPECT_EQ(db.number("SELECT count(*) FROM " + db.table("inforesource")), 0);
    // Without a secret nothing needs the key.
    InformationResource plain;
    createNamed(plain, "plain");
}

}  // namespace
