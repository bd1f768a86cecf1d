// The import of sources: each parameter in its value form, the connect
// string without its password, and the relations to agent sites and
// security groups, a repeated one tolerated inside the unit of work.
#include <gtest/gtest.h>

#include "Euit_List.h"
#include "InformationResource.h"
#include "ZQ_Obj.h"
#include "importtesting.h"
#include "sourcerules.h"

namespace {

using namespace importtest;

std::string text(const ZQSTRING& s) { return s.toAscii(); }

// Items read as ODBC writes them: every password keyword in any case, a
// braced value with ";" and "}}" inside, and keys compared at an item's start.
TEST(ImportSourceRulesCut, EveryPasswordItemIsCutFromAConnectString) {
    const struct {
        const char* given;
        bool cut;
        const char* kept;
    } cases[] = {
        {"DSN=a;PWD=b;UID=c", true, "DSN=a;UID=c"},
        {"PWD=secret", true, ""},
        {"DSN=a;PWD=b", true, "DSN=a;"},
        {"DSN=a;pwd=b", true, "DSN=a;"},
        {"DSN=a;UID=c", false, "DSN=a;UID=c"},
        {"PWD=;DSN=a", true, "DSN=a"},
        {"DSN=x;PWD={s3cr;et}};x};UID=u", true, "DSN=x;UID=u"},
        {"Pwd=x;PASSWORD=y;passwd=z;DSN=d", true, "DSN=d"},
        {"DSN=d; pwd = x ;UID=u", true, "DSN=d;UID=u"},
        {"DSN=x;XPWD=abc;UID=u", false, "DSN=x;XPWD=abc;UID=u"},
    };
    for (const auto& c : cases) {
        ZQSTRING s(c.given);
        EXPECT_EQ(cut_password_item(s), c.cut) << c.given;
        EXPECT_EQ(text(s), c.kept) << c.given;
    }
}

class ImportSourceRules : public ImportTest {
protected:
    // A new source, as the import object of its tag set holds it.
    void SetUp() override {
        Euit_Parm name(ZQSTRING("NAME"));
        name.set_parm_value(u"SRC");
        object.check_key(name);
        object.set_attribute(name);
        ir = static_cast<InformationResource*>(object.this_obj);
    }
    void apply(const char* name, const char* value) {
        Euit_Parm p{ZQSTRING(name)};
        p.set_parm_value(ZQSTRING(value));
        object.set_attribute(p);
    }
    ZQ_Obj object{DIRBase::InformationResourceType};
    InformationResource* ir = nullptr;
};

TEST_F(ImportSourceRules, TheDatabaseTypeAndItsSubtype) {
    apply("DBTYPE", "-99999");
    EXPECT_EQ(ir->getDbType(), IR_DBTYPE_KVT_FAMILY);
    EXPECT_EQ(ir->getSubdbType(), IR_SDBTYPE_KVTFAMILY);
    apply("DBTYPE", "20");
    EXPECT_EQ(ir->getDbType(), IR_DBTYPE_ORACLE);
    EXPECT_EQ(ir->getSubdbType(), IR_SDBTYPE_KVTFAMILY) << "the subtype stays";
    apply("DBETYPE", "");
    EXPECT_EQ(ir->getSubdbType(), IR_SDBTYPE_KVTFAMILY) << "an empty value changes nothing";
    apply("DBETYPE", "11");
    EXPECT_EQ(ir->getSubdbType(), IR_SDBTYPE_NT);
}

TEST_F(ImportSourceRules, FlagsNumbersTextsAndLongTexts) {
    const struct {
        const char* name;
        const char* value;
        std::function<std::string(InformationResource&)> read;
        const char* expected;
    } cases[] = {
        {"ISWH", "Y", [](auto& s) { return std::to_string(s.getisWarehouse()); }, "1"},
        {"ISWH", "y", [](auto& s) { return std::to_string(s.getisWarehouse()); }, "0"},
        {"WSSLFLAG", "Y", [](auto& s) { return std::to_string(s.isWebSSLFlag()); }, "1"},
        {"WSSLFLAG", "N", [](auto& s) { return std::to_string(s.isWebSSLFlag()); }, "0"},
        {"WSECFLAG", "Y", [](auto& s) { return std::to_string(s.isWebSecureFlag()); }, "1"},
        {"USEODBC", "", [](auto& s) { return std::to_string(s.getUseODBCConnectString()); }, "0"},
        {"CODEPAGE", " 850x", [](auto& s) { return std::to_string(s.getCodePage()); }, "850"},
        {"CONTACT", "me '('ops')'", [](auto& s) { return text(s.getContact()); }, "me (ops)"},
        {"SERVER", "h'('1')'", [](auto& s) { return text(s.getHostName()); }, "h'('1')'"},
        {"SHRTDESC", "one:NL. two", [](auto& s) { return text(s.getShortDescription()); }, "one\ntwo"},
        {"SHRTDESC", "", [](auto& s) { return text(s.getShortDescription()); }, "one\ntwo"},
        {"WEBPORT", "0080", [](auto& s) { return text(s.getWebPort()); }, "0080"},
        {"name", "IGNORED", [](auto& s) { return text(s.getName()); }, "SRC"},
        {"PASSWORD", "IGNORED", [](auto& s) { return text(s.getPassword()); }, ""},
    };
    for (const auto& c : cases) {
        apply(c.name, c.value);
        EXPECT_EQ(c.read(*ir), c.expected) << c.name << "(" << c.value << ")";
    }
}

TEST_F(ImportSourceRules, AMaskedConnectStringFailsTheObjectWith3488) {
    try {
        apply("ODBCSTR", "DSN=x;UID=u;X=********");
        ADD_FAILURE();
    } catch (const ZQRC& rc) {
        EXPECT_EQ(rc, 3488);
    }
}

using ImportSourceRulesLinks = ImportTest;

TEST_F(ImportSourceRulesLinks, AGroupReadsASourceAndWritesAWarehouseTarget) {
    group("G");
    ASSERT_EQ(import(tagFile({source("SRC"), source("TGT", {"ISWH(Y)"}), link("SRC", "RZTSCGRP", "G"),
                              link("TGT", "RZTSCGRP", "G"), link("TGT", "RZTSCGRP", "G")})),
              0)
        << importLog();
    EXPECT_EQ(snapshot(),
              "SRC db=DBSRC type=1/18 wh=0 odbc= sites= read=G, write=\n"
              "TGT db=DBTGT type=1/18 wh=1 odbc= sites= read= write=G,\n");
}

TEST_F(ImportSourceRulesLinks, ARepeatedLinkIsToleratedAndWhatFollowsIsStored) {
    site("SITE1");
    ASSERT_EQ(import(tagFile({source("S1"), link("S1", "RZTAGENT", "SITE1"), link("S1", "RZTAGENT", "SITE1"),
                              source("S2"), link("S2", "RZTAGENT", "SITE1")})),
              0)
        << importLog();
    EXPECT_EQ(snapshot(),
              "S1 db=DBS1 type=1/18 wh=0 odbc= sites=SITE1, read= write=\n"
              "S2 db=DBS2 type=1/18 wh=0 odbc= sites=SITE1, read= write=\n");
}

TEST_F(ImportSourceRulesLinks, AConnectStringIsStoredWithoutItsPassword) {
    ASSERT_EQ(import(tagFile({source("S1", {"USEODBC(Y)", "ODBCSTR(DSN=db;PWD=Tag-Secret-1;UID=me)"})})), 0);
    EXPECT_EQ(snapshot(), "S1 db=DBS1 type=1/18 wh=0 odbc=DSN=db;UID=me sites= read= write=\n");
    const std::string log = importLog();
    EXPECT_EQ(log.find("Tag-Secret-1"), std::string::npos) << log;
    EXPECT_NE(log.find("ODBCSTR: its password item was not imported"), std::string::npos);
}

}  // namespace
