// The connect strings and logon parameters that agents get: the forms of
// each sub-kind, the masking of every password (the appended stored
// connect string's too), values that would split a connect string or an
// argument, and the flat-file string of one table.
#include <gtest/gtest.h>

#include "DataResource.h"
#include "irtesting.h"

namespace {

using irtest::IRDatabase;

// Compares the logon and connect strings that InformationResource builds with the exact text
// expected. The fixture keeps one definition, ir; define sets its sub-kind, database name, user
// and password, and other fields keep their values from call to call within a test. As define
// overwrites the database name, a test that needs another one sets it afterwards. A sub-kind
// without the requested form gives an empty string, and the flat-file method also reports through
// the rc handed to it.
std::string text(const ZQSTRING& s) { return s.toAscii().c_str(); }

class InformationResourceConnectStrings : public IRDatabase {
protected:
    void define(sdbType kind, const char* user, const char* password = "se;cret") {
        ASSERT_EQ(ir.setSubdbType(kind), 0);
        ASSERT_EQ(ir.setDbName("SALESDB"), 0);
        ASSERT_EQ(ir.setUserId(user), 0);
        ASSERT_EQ(ir.setPassword(password), 0);
    }
    std::string odbc(int hidePW) { return ir.getODBCConnectString(hidePW).toAscii(); }
    std::string flatFile(DataResource* dr, std::uint32_t edition, ZQRC& rc) {
        return ir.getFFLANODBCConnectString(dr, edition, rc).toAscii();
    }

    InformationResource ir;
};

TEST_F(InformationResourceConnectStrings, OdbcFormsOfTheSubKinds) {
    // An empty user drops the password too: Oracle then gives DSN=SALESDB although pw is set.
    // IR_SDBTYPE_QORB has keywords of its own and ends in a semicolon; the last three sub-kinds
    // have no ODBC form.
    struct Case {
        sdbType kind;
        const char* user;
        const char* clear;
        const char* hidden;
    } cases[] = {
        {IR_SDBTYPE_ORACLE, "alice", "DSN=SALESDB;UID=alice;PWD=pw", "DSN=SALESDB;UID=alice;PWD=********"},
        {IR_SDBTYPE_HUVEKCISC, "alice", "DSN=SALESDB;UID=alice;PWD=pw", "DSN=SALESDB;UID=alice;PWD=********"},
        {IR_SDBTYPE_ORACLE, "", "DSN=SALESDB", "DSN=SALESDB"},
        {IR_SDBTYPE_QORB, "alice", "DSN=SALESDB;LOGINID=alice;LOGINPWD=pw;",
         "DSN=SALESDB;LOGINID=alice;LOGINPWD=********;"},
        {IR_SDBTYPE_YKW, "", "DSN=SALESDB;", "DSN=SALESDB;"},
        {static_cast<sdbType>(13), "alice", "", ""},
        {IR_SDBTYPE_FFLOCAL, "alice", "", ""},
        {IR_SDBTYPE_SAP, "alice", "", ""},
    };
    for (const Case& c : cases) {
        define(c.kind, c.user, "pw");
        EXPECT_EQ(odbc(0), c.clear) << c.kind;
        EXPECT_EQ(odbc(1), c.hidden) << c.kind;
    }
    // The mask has eight asterisks for pw and for no password alike, so it does not show the
    // length.
    define(IR_SDBTYPE_ORACLE, "alice", "");
    EXPECT_EQ(odbc(1), "DSN=SALESDB;UID=alice;PWD=********") << "masked also when empty";
}

TEST_F(InformationResourceConnectStrings, TheStoredConnectStringIsAppendedAndItsPasswordsMasked) {
    define(IR_SDBTYPE_ORACLE, "");
    ASSERT_EQ(ir.setUseODBCConnectString(1), 0);
    ASSERT_EQ(ir.setODBCConnectString(";CURRENTSCHEMA=SALES"), 0);
    EXPECT_EQ(odbc(0), "DSN=SALESDB;CURRENTSCHEMA=SALES");
    // The text is appended as it stands, so it brings its own leading semicolon. Masking ignores
    // the case of the keyword and must read braces: in {a;}}b} the semicolon and the doubled brace
    // belong to the value, and stopping at the semicolon would leave the rest readable.
    ASSERT_EQ(ir.setODBCConnectString(";pwd=top;LoginPwd={a;}}b};X=1;PWD=last"), 0);
    EXPECT_EQ(odbc(0), "DSN=SALESDB;pwd=top;LoginPwd={a;}}b};X=1;PWD=last");
    EXPECT_EQ(odbc(1), "DSN=SALESDB;pwd=********;LoginPwd=********;X=1;PWD=********");
    define(IR_SDBTYPE_SAP, "alice");
    EXPECT_EQ(odbc(0), "") << "no form, nothing appended";
}

TEST_F(InformationResourceConnectStrings, ValuesThatWouldSplitTheStringGoInBraces) {
    define(IR_SDBTYPE_ORACLE, "al=ice", "se;cret}");
    ASSERT_EQ(ir.setDbName("SALES{DB"), 0);
    // A closing brace is doubled inside braces, an opening one is not: se;cret} becomes
    // {se;cret}}} and SALES{DB becomes {SALES{DB}. The mask replaces braces and value together.
    EXPECT_EQ(odbc(0), "DSN={SALES{DB};UID={al=ice};PWD={se;cret}}}");
    EXPECT_EQ(odbc(1), "DSN={SALES{DB};UID={al=ice};PWD=********");
    define(IR_SDBTYPE_QORB, "alice", "a;b");
    EXPECT_EQ(odbc(0), "DSN=SALESDB;LOGINID=alice;LOGINPWD={a;b};");
}

TEST_F(InformationResourceConnectStrings, SapLogonString) {
    define(IR_SDBTYPE_SAP, "sapuser", "pw");
    ir.setSAPLogonParam("CLIENT=100 SYSNR=00");
    ASSERT_EQ(ir.setHostName("sap1"), 0);
    // The stored logon parameters go in unchanged between password and host, and an empty host
    // name drops ASHOST with its keyword.
    EXPECT_EQ(text(ir.getSAPConnectString()), "USER=sapuser PASSWD=pw CLIENT=100 SYSNR=00 ASHOST=sap1");
    EXPECT_EQ(text(ir.sync_getSAPConnectString()), "USER=sapuser PASSWD=pw CLIENT=100 SYSNR=00 ASHOST=sap1");
    ASSERT_EQ(ir.setHostName(""), 0);
    EXPECT_EQ(text(ir.getSAPConnectString()), "USER=sapuser PASSWD=pw CLIENT=100 SYSNR=00");
}

TEST_F(InformationResourceConnectStrings, WebLogonParameterIsOneArgument) {
    ASSERT_EQ(ir.setWebURL("http://s"), 0);
    ASSERT_EQ(ir.setWebHostName("h"), 0);
    ASSERT_EQ(ir.setWebPort("80"), 0);
    ASSERT_EQ(ir.setWebUserid("u"), 0);
    ASSERT_EQ(ir.setWebPassword("p"), 0);
    EXPECT_EQ(ir.getYXNLogonParm().toAscii(),
              R"("\"SITE=http://s\"\"HOST=h\"\"PORT=80\"\"UID=u\"\"PWD=p\"\"AUTH=false\"\"SSL=false\"")");
    ASSERT_EQ(ir.setWebSecureFlag(1), 0);
    ASSERT_EQ(ir.setWebSSLFlag(1), 0);
    // The quote in this password becomes \" and the backslash \\, so neither can end the inner
    // argument early.
    ASSERT_EQ(ir.setWebPassword(R"(a"b\c)"), 0);
    EXPECT_EQ(ir.sync_getYXNLogonParm().toAscii(),
              R"("\"SITE=http://s\"\"HOST=h\"\"PORT=80\"\"UID=u\"\"PWD=a\"b\\c\"\"AUTH=true\"\"SSL=true\"")");
}

TEST_F(InformationResourceConnectStrings, FlatFileStringOfOneTable) {
    db.setText("FFLANDSN", "FLATDSN");
    DataResource dr;
    ASSERT_EQ(dr.setTableName("SALES.TXT"), 0);
    ASSERT_EQ(dr.setFileType(DataResource::Comma), 0);
    ZQRC rc(77, 0, ZQRC::WhsSrv);
    define(IR_SDBTYPE_FFLOCAL, "alice");
    // The local command uses the table name and ignores the edition 42; the remote copy below gets
    // ZQ7.TMP from edition 7. Delimiter appears for Character and not for Comma.
    EXPECT_EQ(flatFile(&dr, 42, rc), "DSN=FLATDSN;DB=SALES.TXT;TT=Comma;FLN=0;SR=0;ULQ=1;DS=.;");
    EXPECT_EQ(rc, 77) << "success leaves rc as it was";
    define(IR_SDBTYPE_FFREMOTE, "alice");
    ASSERT_EQ(dr.setFileType(DataResource::Character), 0);
    ASSERT_EQ(dr.setCharDelm("|"), 0);
    ASSERT_EQ(dr.setFirstLineNames(1), 0);
    EXPECT_EQ(ir.sync_getFFLANODBCConnectString(&dr, 7, rc).toAscii(),
              "DSN=FLATDSN;DB=ZQ7.TMP;TT=Character;Delimiter=|;FLN=1;SR=0;ULQ=1;DS=.;");
    define(IR_SDBTYPE_SAP, "alice");
    EXPECT_EQ(flatFile(&dr, 1, rc), "");
    EXPECT_EQ(rc, qmd::kNoFlatFileForm);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("InformationResource::getFFLANODBCConnectString"));
    // The kind is still SAP, which has no flat-file form, yet the missing table is what is
    // reported, so it is tested first.
    EXPECT_EQ(flatFile(nullptr, 1, rc), "");
    EXPECT_EQ(rc, qmd::kNoFileDefinition);
    define(IR_SDBTYPE_ORACLE, "alice");
    ASSERT_EQ(ir.setUseODBCConnectString(1), 0);
    ASSERT_EQ(ir.setODBCConnectString("DSN=OWN"), 0);
    // Success would leave the last failure in rc, so it is cleared here. The result is the stored
    // text alone, with no configured DSN in front.
    rc = ZQRC();
    EXPECT_EQ(flatFile(&dr, 1, rc), "DSN=OWN");
    EXPECT_EQ(rc, 0);
}

// Nothing sets FFLANDSN here, so the string cannot be built: the result is empty and rc carries
// the failure.
TEST_F(InformationResourceConnectStrings, MissingDataSourceNameIsTheConfigurationsFailure) {
    DataResource dr;
    ZQRC rc;
    define(IR_SDBTYPE_FFLOCAL, "alice");
    EXPECT_EQ(flatFile(&dr, 1, rc), "");
    EXPECT_EQ(rc, 9162);
}

}  // namespace
