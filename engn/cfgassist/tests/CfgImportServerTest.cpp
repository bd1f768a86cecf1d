// The server import of a profile (code 143) on the test instance: the
// selection and the presence flags, the node sections that no database
// section names, the administration servers under generated names, the
// merge of the common CLI settings, the settings steps and the local APPC
// values stored without their check.
#include <algorithm>
#include <string>
#include <vector>

#include "CfgImportTesting.h"
#include "cfgaops.h"

namespace {

using cfgatest::call;
using cfgatest::Lines;
using cfgatest::session;

constexpr const char* kTag = "cfgImpS";

cfgProfiled selecting(std::initializer_list<int> kinds) {
    cfgProfiled selection;
    for (int kind : kinds) selection.flags[kind] = 1;
    return selection;
}

const Lines kProfile = {
    "[NODE>N1]", "Protocol=TCPIP", "Hostname=n1.example", "Portnumber=1",
    "[NODE>N2]", "Protocol=TCPIP", "Hostname=n2.example", "Portnumber=2",
    "[DB>n1:DB1]", "DBName=DB1",
    "[ADMINNODE>A1]", "Protocol=TCPIP", "Hostname=a1.example", "Portnumber=523",
    "[ADMINST>SRV1]", "KVTCOMM=TCPIP", "Hostname=das1.example", "Portnumber=523",
    "[ADMINST>SRV2]", "KVTCOMM=TCPIP", "Hostname=das2.example", "Portnumber=523",
    "[REGISTRY_GLOBAL]", "KVT_SRV_GLOBAL=g", "KVTPATH=/tmp/elsewhere",
    "[REGISTRY_LOCAL]", "KVT_SRV_LOCAL=l",
    "[DBM_CONFIG]", "HEALTH_MON=on", "MAXAGENTS=333",
    "[LOCAL_NETBIOS]", "nname=SRVNB",
};

class CfgImportServer : public cfgatest::CfgImportTest {
protected:
    cfgatest::Reply import(const Lines& lines, cfgProfiled* selection) {
        readProfile(lines);
        return call(143, selection);
    }
    static std::vector<std::string> namesOf(const std::vector<cfgNode>& nodes) {
        std::vector<std::string> names;
        for (const cfgNode& n : nodes) names.emplace_back(n.name);
        return names;
    }
    // The "KEY=value" parameters of the stored "COMMON" settings.
    static std::vector<std::string> storedCommon() {
        cfgINIfile file;
        sqlca ca{};
        EXPECT_EQ(file.readFile(CFG_CLI_ODBC_SYSTEM, &ca), 0);
        std::vector<std::string> params;
        const cfgGroup* common = file.groups ? file.groups->find([](const cfgGroup& g) {
            return std::string(g.name) == "COMMON";
        })
                                             : nullptr;
        for (const cfgINIparam* p = common && common->params ? common->params->first() : nullptr; p;
             p = common->params->next())
            params.push_back(std::string(p->name) + "=" + p->value);
        return params;
    }
};

TEST_F(CfgImportServer, NothingSelectedChangesNothing) {
    cfgProfiled none;
    const std::vector<cfgNode> before = storedNodes();
    EXPECT_TRUE(warnedWith(import(kProfile, &none), 0, kTag));
    EXPECT_TRUE(warnedWith(call(143, nullptr), 0, kTag));
    EXPECT_EQ(storedNodes().size(), before.size());
    EXPECT_EQ(storedVariable(CFG_REG_GLOBAL, "KVT_SRV_GLOBAL"), "<none>");
    EXPECT_NE(diagnosticLog().find("*     END      ***** IMPORT ****"), std::string::npos);
}

TEST_F(CfgImportServer, OnlyNodeSectionsThatNoDatabaseNamesAreCatalogued) {
    struct Case {
        const char* name;
        Lines profile;
        std::vector<std::string> collected;
    };
    const Case cases[] = {
        {"a database names N1", kProfile, {"NODE>N2"}},
        {"no database section", {"[NODE>N1]", "Protocol=LOCAL", "[NODE>N2]", "Protocol=LOCAL"}, {}},
        {"administration nodes are not node sections", {"[ADMINNODE>X]", "[NODE>Y]", "[DB>Z:D]"}, {"NODE>Y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        readProfile(c.profile);
        cfgList<cfgGroup>* list = nullptr;
        EXPECT_EQ(cfga::cfgCollectNodeSections(session(), &list), 0);
        cfgatest::OwnedList<cfgGroup> held(list);
        EXPECT_EQ(cfgatest::namesOf(list), c.collected);
    }
    cfgProfiled nodes = selecting({CFG_SECTION_NODE});
    const std::vector<cfgNode> before = storedNodes();
    EXPECT_TRUE(warnedWith(import(kProfile, &nodes), 0, kTag));
    EXPECT_EQ(namesOf(added(before, storedNodes())), std::vector<std::string>{"N2"});
}

TEST_F(CfgImportServer, AdministrationServersGetGeneratedNames) {
    cfgProfiled admin = selecting({CFG_SECTION_ADMINNODE});
    readProfile(kProfile);
    const std::vector<cfgNode> before = storedNodes(CFG_ADMIN_NODE_DIRECTORY);
    EXPECT_TRUE(warnedWith(call(143, &admin), 0, kTag));
    const std::vector<cfgNode> fresh = added(before, storedNodes(CFG_ADMIN_NODE_DIRECTORY));
    ASSERT_EQ(fresh.size(), 3u);
    EXPECT_STREQ(fresh[0].name, "A1");
    for (const cfgNode* das : {&fresh[1], &fresh[2]}) {
        EXPECT_EQ(std::string(das->name).rfind("DAS", 0), 0u) << das->name;
        EXPECT_STREQ(das->wkstnName, "");
        EXPECT_EQ(das->platform, 0);
    }
    EXPECT_STRNE(fresh[1].name, fresh[2].name);
    EXPECT_STREQ(fresh[1].tcpip->hostName, "das1.example");
}

TEST_F(CfgImportServer, CommonSettingsAreMergedIntoCommon) {
    cfgProfiled common = selecting({CFG_SECTION_COMMON_ODBC});
    const Lines profile = {"[COMMON_ODBC]", "A=1", "B=2"};
    // Without a "COMMON" the profile's settings make it.
    EXPECT_TRUE(warnedWith(import(profile, &common), 0, kTag));
    EXPECT_EQ(storedCommon(), (std::vector<std::string>{"A=1", "B=2"}));
    // Over B=9 and C=3: their order, the profile's values, its others last.
    cfgDsnName name;
    name.setName("COMMON");
    ASSERT_EQ(call(103, &name).rc, 0);
    cfgCliDsn existing = cfgatest::cliSource("COMMON", CFG_CLI_ODBC_SYSTEM, {{"B", "9"}, {"C", "3"}});
    ASSERT_EQ(call(101, &existing).rc, 0);
    EXPECT_TRUE(warnedWith(import(profile, &common), 0, kTag));
    EXPECT_EQ(storedCommon(), (std::vector<std::string>{"B=2", "C=3", "A=1"}));
}

TEST_F(CfgImportServer, SettingsStepsFollowTheSelection) {
    cfgProfiled global = selecting({CFG_SECTION_REGISTRY_GLOBAL});
    EXPECT_TRUE(warnedWith(import(kProfile, &global), 0, kTag));
    EXPECT_EQ(storedVariable(CFG_REG_GLOBAL, "KVT_SRV_GLOBAL"), "g");
    EXPECT_EQ(storedVariable(CFG_REG_INSTANCE, "KVT_SRV_LOCAL"), "<none>");
    EXPECT_NE(storedVariable(CFG_REG_GLOBAL, "KVTPATH"), "/tmp/elsewhere");
    cfgProfiled rest = selecting({CFG_SECTION_REGISTRY_LOCAL, CFG_SECTION_DBM_CONFIG, CFG_SECTION_LOCAL_NETBIOS});
    EXPECT_TRUE(warnedWith(import(kProfile, &rest), 0, kTag));
    EXPECT_EQ(storedVariable(CFG_REG_INSTANCE, "KVT_SRV_LOCAL"), "l");
    EXPECT_EQ(storedParameter("HEALTH_MON"), "ON");
    EXPECT_EQ(storedParameter("MAXAGENTS"), "333");
    EXPECT_EQ(storedParameter("NNAME"), "SRVNB");
}

TEST_F(CfgImportServer, LocalAppcValuesAreStoredWithTheirDefaults) {
    struct Case {
        const char* name;
        Lines section;
        const char* cpNetId;
        uint8_t defaultLLU, quiet;
    };
    const Case cases[] = {
        {"the CP network id follows the LU's", {"[LOCAL_APPC]", "LU_Name=LU1", "LU_NetID=NET1", "DefaultLLU=yes",
                                                 "QuietMode=No"},
         "NET1", 1, 0},
        {"a CP network id of its own", {"[LOCAL_APPC]", "LU_NetID=NET1", "CP_NetID=CPNET", "QuietMode=YES"}, "CPNET", 0,
         1},
        {"none of its keys", {"[LOCAL_APPC]", "Other=1"}, "", 0, 0},
    };
    cfgProfiled appc = selecting({CFG_SECTION_LOCAL_APPC});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(warnedWith(import(c.section, &appc), 0, kTag));
        cfgbAPPC stored;
        ASSERT_EQ(stored.getAPPCValues(session().instanceName, session().binDirectory), 0);
        EXPECT_STREQ(stored.localCPNetId, c.cpNetId);
        EXPECT_EQ(stored.defaultLLU, c.defaultLLU);
        EXPECT_EQ(stored.runQuietMode, c.quiet);
    }
}

TEST_F(CfgImportServer, FailedStepsAreCountedAndTheOthersApplied) {
    // The node directory cache was never read: the node's add fails.
    cfgList<cfgNode>::release(session().nodeDirList);
    session().nodeDirList = nullptr;
    cfgProfiled selection = selecting({CFG_SECTION_NODE, CFG_SECTION_REGISTRY_GLOBAL});
    const auto reply = import(kProfile, &selection);
    EXPECT_TRUE(warnedWith(reply, 1, kTag));
    EXPECT_EQ(storedVariable(CFG_REG_GLOBAL, "KVT_SRV_GLOBAL"), "g");
    EXPECT_NE(diagnosticLog().find("cfgaNode (node N2): rc = -3000"), std::string::npos);
}

}  // namespace
