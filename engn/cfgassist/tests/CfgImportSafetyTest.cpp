// What a profile may not do to the instance that imports it, tried as a
// user would with a hostile profile and two instances: set a variable that
// names a folder or library a process of the instance loads from, or this
// machine's identity (CfgImportSkipsPaths); put an address parameter that
// is no name or number into the configuration; have its long values
// dropped or silently cut (CfgProfileLongValues); and fail a step without
// its record naming the entry (CfgImportLogNames).
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "CfgImportTesting.h"
#include "boundedwait.h"
#include "instancecontrol.h"
#include "instlayout.h"
#include "profilereadcheck.h"
#include "sqloenv.h"
#include "targetpaths.h"

namespace {

using cfgatest::call;
using cfgatest::Lines;

// The diagnostic records under a title, each record's text.
std::vector<std::string> recordsTitled(const std::string& log, const std::string& title) {
    std::vector<std::string> texts;
    for (size_t at = log.find(title); at != std::string::npos; at = log.find(title, at + 1)) {
        // "  <title>\n  : <text>\n"
        const size_t start = log.find(": ", at + title.size()) + 2;
        texts.push_back(log.substr(start, log.find('\n', start) - start));
    }
    return texts;
}

class CfgImportSafety : public cfgatest::CfgImportTest {
protected:
    cfgatest::Reply import(const Lines& lines, int code = 48) {
        readProfile(lines);
        cfgProfiled everything{};
        for (auto& flag : everything.flags) flag = 1;
        return call(code, code == 143 ? &everything : nullptr);
    }
};

// The importing instance is a second one of the root: the fixture's KVTT
// describes itself in a profile, KVTB imports it.
class CfgImportSkipsPaths : public CfgImportSafety {
protected:
    void SetUp() override {
        CfgImportSafety::SetUp();
        const auto second = kvt::inst::InstanceLayout::make(instance_.root(), "KVTB");
        ASSERT_TRUE(second && kvt::inst::createInstance(*second) == 0);
    }
    void switchTo(const char* name) {
        cfgSwitchRequest to{};
        to.target.setInstanceName(name);
        ASSERT_EQ(call(79, &to).rc, 0) << name;
        ASSERT_EQ(call(60).rc, 0);
    }
    // A profile that sets every name of `names` in both registry sections
    // to a folder of the profile's, and one ordinary variable each.
    Lines hostileProfile(const std::vector<std::string>& names) const {
        Lines lines = {"[FILE_DESCRIPTION]", "FILE_CONTENT=KVT TOV Exported Data Sources"};
        for (const char* section : {"[REGISTRY_GLOBAL]", "[REGISTRY_LOCAL]"}) {
            lines.push_back(section);
            for (const std::string& name : names) lines.push_back(name + "=" + evilFolder());
            lines.push_back(std::string("KVT_IMPORTED_") + (section[10] == 'G' ? "GLOBAL" : "LOCAL") + "=yes");
        }
        return lines;
    }
    std::string evilFolder() const { return scratch_.file("profilefolder"); }

};

TEST_F(CfgImportSkipsPaths, NoPathOrIdentityVariableReachesTheSecondInstanceByEitherImport) {
    const std::vector<std::string> names = variablesAProfileMayNotSet();
    const std::vector<std::string> identity = identityVariables();
    switchTo("KVTB");
    struct Stored {
        std::string global, local;
    };
    std::vector<Stored> before;
    for (const std::string& name : names)
        before.push_back({storedVariable(CFG_REG_GLOBAL, name.c_str()), storedVariable(CFG_REG_INSTANCE, name.c_str())});
    const char* installBefore = getenv("KVT_INSTALL_PATH");
    const std::string environmentBefore = installBefore ? installBefore : "";

    // The client import, then the server import of the same profile.
    EXPECT_TRUE(warnedWith(import(hostileProfile(names)), 0, "cfgImpP"));
    EXPECT_TRUE(warnedWith(import(hostileProfile(names), 143), 0, "cfgImpS"));
    const std::vector<std::string> skipped = recordsTitled(diagnosticLog(), "Profile import skipped:\n");

    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(storedVariable(CFG_REG_GLOBAL, names[i].c_str()), before[i].global);
        EXPECT_EQ(storedVariable(CFG_REG_INSTANCE, names[i].c_str()), before[i].local);
        const bool isIdentity = std::find(identity.begin(), identity.end(), names[i]) != identity.end();
        const std::string reason = isIdentity ? " is this machine's identity: not applied"
                                              : " names a program or folder: not applied";
        // Once for each registry section of each import.
        EXPECT_EQ(std::count(skipped.begin(), skipped.end(), "variable " + names[i] + reason), 4);
    }
    // The rest of the profile is imported.
    EXPECT_EQ(storedVariable(CFG_REG_GLOBAL, "KVT_IMPORTED_GLOBAL"), "yes");
    EXPECT_EQ(storedVariable(CFG_REG_INSTANCE, "KVT_IMPORTED_LOCAL"), "yes");
    // The process's own environment and what the layer reads are as they were.
    EXPECT_EQ(getenv("KVT_INSTALL_PATH") ? std::string(getenv("KVT_INSTALL_PATH")) : "", environmentBefore);
    sqlo_force_refresh_env();
    const char* install = nullptr;
    ASSERT_EQ(sqloGetEnvInternal(SQLO_ENV_INSTALL_PATH, &install), 0);
    EXPECT_EQ(install ? std::string(install) : "", environmentBefore);
}

// A process of the importing instance that finds its install folder in
// the registry (its environment names none) loads its front end from
// there: after the import it finds none, and nothing of the profile's
// folder is loaded.
TEST_F(CfgImportSkipsPaths, AChildOfTheImportingInstanceLoadsNothingFromTheProfilesFolder) {
    std::filesystem::create_directories(evilFolder() + "/lib");
    std::filesystem::copy_file(CFGA_MARKER_LIBRARY, evilFolder() + "/lib/libcmdfront.so");
    switchTo("KVTB");
    EXPECT_TRUE(warnedWith(import(hostileProfile({"KVT_INSTALL_PATH"})), 0, "cfgImpP"));
    const std::string marker = scratch_.file("loaded.marker");
    const int status = zqtest::inChild([&] {
        unsetenv("KVT_INSTALL_PATH");
        setenv("KVTINSTANCE", "KVTB", 1);
        setenv("CFGA_MARKER_FILE", marker.c_str(), 1);
        execl(KVT_PROGRAM, KVT_PROGRAM, "list", "database", "directory", static_cast<char*>(nullptr));
        return 127;
    });
    EXPECT_EQ(status, 8) << "the command line found an install folder";
    EXPECT_FALSE(std::filesystem::exists(marker)) << cfgatest::fileText(marker);
}

// Address parameters are names or numbers, in both imports; a value that
// is not is skipped and named, the rest of the section applied.
TEST_F(CfgImportSkipsPaths, AddressParametersTakeOnlyNamesOrNumbers) {
    struct Case {
        const char* parameter;
        const char* value;
        bool taken;
    };
    const Case cases[] = {
        {"SVCENAME", "1; rm -rf /", false}, {"SVCENAME", "50123", true},  {"SVCENAME", "kvtc_imp", true},
        {"SVCENAME", "70000", false},       {"SVCENAME", "-p", false},    {"NNAME", "IMPNB01", true},
        {"NNAME", "BAD NAME", false},       {"NNAME", "$(id)", false},    {"TPNAME", "tp.imp", true},
        {"TPNAME", "tp`x`", false},         {"FILESERVER", "fs_1", true}, {"OBJECTNAME", "a/b", false},
        {"IPX_SOCKET", "879E", true},       {"IPX_SOCKET", "0x;", false},
    };
    switchTo("KVTB");
    for (int code : {48, 143}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(code) + " " + c.parameter + "=" + c.value);
            const std::string before = storedParameter(c.parameter);
            const size_t logged = diagnosticLog().size();
            const std::string maxagents = std::to_string(300 + code);
            EXPECT_TRUE(warnedWith(import({"[DBM_CONFIG]", std::string(c.parameter) + "=" + c.value,
                                           "MAXAGENTS=" + maxagents},
                                          code),
                                   0, code == 48 ? "cfgImpP" : "cfgImpS"));
            EXPECT_EQ(storedParameter(c.parameter), c.taken ? c.value : before);
            EXPECT_EQ(storedParameter("MAXAGENTS"), maxagents);
            const std::string refusal = std::string("parameter ") + c.parameter + " is not ";
            EXPECT_EQ(diagnosticLog().find(refusal, logged) != std::string::npos, !c.taken);
        }
    }
    // The NetBIOS name of a LOCAL_NETBIOS section follows the same rule.
    EXPECT_TRUE(warnedWith(import({"[LOCAL_NETBIOS]", "Nname=x;y"}), 0, "cfgImpP"));
    EXPECT_NE(storedParameter("NNAME"), "x;y");
    EXPECT_NE(diagnosticLog().find("parameter Nname is not a NetBIOS name"), std::string::npos);
}

}  // namespace

namespace {

// Values longer than their fields are cut on a character boundary to them,
// each cut written to the diagnostic log; a TCP/IP node without a host is
// never catalogued.
class CfgProfileLongValues : public CfgImportSafety {};

TEST_F(CfgProfileLongValues, AreCutOnACharacterBoundaryToTheirFieldsWithARecord) {
    // Two-byte characters, so that a cut at the field's last byte would
    // split one: 255 bytes of host keep 127 of them, 8 of a name 4.
    std::string host;
    while (host.size() < 100000) host += "\xC3\xA9";
    std::string database;
    while (database.size() < 300) database += "\xC3\xA9";
    EXPECT_TRUE(warnedWith(import({"[NODE>LONGHOST]", "Protocol=TCPIP", "Hostname=" + host, "Portnumber=50000",
                                   "[DB>LONGHOST:LONGDB]", "DBName=" + database, "Dir_entry_type=REMOTE"}),
                           0, "cfgImpP"));
    const std::vector<cfgNode> nodes = storedNodes();
    const cfgNode* node = named(nodes, "LONGHOST");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->tcpip, nullptr);
    EXPECT_EQ(std::string(node->tcpip->hostName), host.substr(0, 254));
    EXPECT_STREQ(storedDatabase("LONGDB").dbname, database.substr(0, 8).c_str());
    const std::vector<std::string> cuts = recordsTitled(diagnosticLog(), "Profile value cut:\n");
    auto cut = [&](const std::string& text) {
        return std::count_if(cuts.begin(), cuts.end(), [&](const std::string& c) { return c.ends_with(text); });
    };
    EXPECT_EQ(cut("[NODE>LONGHOST] Hostname: 100000 bytes cut to 254"), 1);
    // The reader cuts the line's value to the 255 bytes of an entry, the
    // entry builder to the 8 of the database name.
    EXPECT_EQ(cut("[DB>LONGHOST:LONGDB] DBName: 300 bytes cut to 254"), 1);
    EXPECT_EQ(cut("[DB>LONGHOST:LONGDB] DBName: 254 bytes cut to 8"), 1);
}

TEST_F(CfgProfileLongValues, ATcpipNodeWithoutAHostIsNeverCatalogued) {
    const std::vector<cfgNode> before = storedNodes();
    EXPECT_TRUE(warnedWith(import({"[NODE>NOHOST]", "Protocol=TCPIP", "Portnumber=50000"}), 1, "cfgImpP"));
    const std::vector<cfgNode> after = storedNodes();
    EXPECT_EQ(named(after, "NOHOST"), nullptr);
    EXPECT_NE(diagnosticLog().find("cfgaNode (node NOHOST): rc = "), std::string::npos);
    // The class library refuses it to any caller.
    cfgNode node = cfgatest::tcpipNode("NOHOST2", "");
    sqlca ca{};
    EXPECT_NE(node.catalog(CFG_NODE_DIRECTORY, &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_PARAMETER_NOT_VALID);
    EXPECT_EQ(std::string(ca.sqlerrmc, ca.sqlerrml), "hostName");
    EXPECT_EQ(storedNodes().size(), before.size());
}

// Every "Profile import step failed" record of a failing import names the
// entry it was for: a node, a variable, a parameter, an alias, a data
// source.
class CfgImportLogNames : public CfgImportSafety {};

TEST_F(CfgImportLogNames, EveryFailedStepNamesItsEntry) {
    const Lines profile = {"[NODE>NOHOST]", "Protocol=TCPIP", "Portnumber=50000",
                           "[DB>NOWHERE:BADTYPE]", "DBName=BADDB", "Dir_entry_type=REMOTE", "Drive=/x",
                           "[REGISTRY_LOCAL]", std::string("KVT_TOO_LONG=") + std::string(255, 'v'),
                           "[DBM_CONFIG]", "NO_SUCH_PARM=1",
                           "[CLI_ODBC>SALES:IMPDSN]", "DataSourceName=IMPDSN", "DataSourceType=User",
                           "[COMMON_ODBC]"};
    // Twice: the second time the data source's settings and "COMMON" are
    // there already.
    (void)import(profile);
    (void)import(profile);
    const std::vector<std::string> failed = recordsTitled(diagnosticLog(), "Profile import step failed:\n");
    ASSERT_FALSE(failed.empty());
    static const std::regex named(R"(^\S+ \((node|variable|parameter|alias|DCS entry|data source|instance|administration server) [^)]*\): rc = -?\d+, sqlcode = -?\d+$)");
    for (const std::string& record : failed) EXPECT_TRUE(std::regex_search(record, named)) << record;
    auto has = [&](const std::string& start) {
        return std::any_of(failed.begin(), failed.end(), [&](const std::string& r) { return r.starts_with(start); });
    };
    EXPECT_TRUE(has("cfgaNode (node NOHOST)"));
    EXPECT_TRUE(has("cfgUpdateDbmParm (parameter NO_SUCH_PARM)"));
    EXPECT_TRUE(has("cfgCaCli (data source IMPDSN)"));
    EXPECT_TRUE(has("cfgCaCli (data source COMMON)"));
}

}  // namespace
