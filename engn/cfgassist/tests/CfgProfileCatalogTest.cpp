// Cataloguing one database of a profile (code 112): the node, DCS entry,
// database and data source on the test instance's directories and settings
// stores; an equal node already there; names in use; a profile of another
// origin; and the undo, newest first, when a step fails.
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "CfgProfileTesting.h"
#include "ScratchFolder.h"
#include "cfgcalls.h"

namespace {

using cfgatest::call;
using cfgatest::lastStatusIs;
using cfgatest::namesOf;
using cfgatest::OwnedList;
using cfgatest::RecordingClient;
using cfgatest::session;
using Names = std::vector<std::string>;
using Lines = std::vector<std::string>;

const Lines kExportedHeader = {"[FILE_DESCRIPTION]", "FILE_CONTENT=KVT TOV Exported Data Sources", "KVTSYSTEM=FAR",
                               "Instance=KVTT"};

Lines joined(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class CfgProfileCatalog : public cfgatest::CfgaTest {
protected:
    void SetUp() override {
        cfgatest::CfgaTest::SetUp();
        kvtcfgtest::odbcKindsFolder();
        setenv("KVT_ODBC_DRIVER", kvtcfgtest::testDriver(), 1);
        unsetenv("KVTCLIINIPATH");
        setenv("KVT_USER_CLI_INI", scratch_.file("user.kvtcli.ini").c_str(), 1);
        startSession();
        // The ODBC folder is the process's: sources of earlier tests go.
        ASSERT_EQ(call(117).rc, 0);
        ASSERT_EQ(call(118).rc, 0);
        ASSERT_EQ(call(60).rc, 0);
        path_ = scratch_.file("catalog.spf");
    }
    void TearDown() override {
        unsetenv("KVT_USER_CLI_INI");
        unsetenv("KVT_ODBC_DRIVER");
        cfgatest::CfgaTest::TearDown();
    }

    // Reads the profile (code 4) and lists its entries (code 107).
    void readProfile(const Lines& lines) {
        cfgatest::writeProfile(path_, lines);
        cfgProfile profile;
        profile.setName(path_.c_str());
        ASSERT_EQ(call(4, &profile).rc, 0);
        cfgProfileContents contents{};
        ASSERT_EQ(call(107, &contents).rc, 0);
        entries_.reset(contents.dbEntries);
        cfgList<cfgNode>::release(contents.instanceNodes);
    }
    cfgAlias* entry(const char* alias) {
        return entries_.list ? entries_.list->find([&](const cfgAlias& a) { return std::string(a.alias.text()) == alias; })
                             : nullptr;
    }
    int catalog(const char* alias, const char* as = "", int32_t nodeSource = 0) {
        cfgProfileCatalogRequest request{entry(alias), nodeSource, cfgString(as), cfgString()};
        return call(112, &request).rc;
    }

    static OwnedList<cfgNode>* storedNodes() {
        cfgList<cfgNode>* list = nullptr;
        sqlca ca{};
        cfgReadNodeDirectory(CFG_NODE_DIRECTORY, &list, &ca);
        return new OwnedList<cfgNode>(list);
    }
    static Names storedDatabases() {
        cfgList<cfgDB>* list = nullptr;
        sqlca ca{};
        cfgReadDbDirectory(nullptr, &list, 1, &ca);
        OwnedList<cfgDB> held(list);
        return namesOf(list);
    }
    static cfgDB storedDatabase(const char* alias) {
        cfgList<cfgDB>* list = nullptr;
        sqlca ca{};
        cfgReadDbDirectory(nullptr, &list, 1, &ca);
        OwnedList<cfgDB> held(list);
        const cfgDB* found = list ? list->find([&](const cfgDB& d) { return std::string(d.name) == alias; }) : nullptr;
        return found ? *found : cfgDB{};
    }
    static Names storedDcs() {
        cfgList<cfgDCS>* list = nullptr;
        sqlca ca{};
        cfgReadDcsDirectory(&list, &ca);
        OwnedList<cfgDCS> held(list);
        return namesOf(list);
    }
    static Names storedSources(int kind) {
        cfgList<cfgODBC>* list = nullptr;
        sqlca ca{};
        cfgReadOdbcDataSources(kind, &list, &ca);
        OwnedList<cfgODBC> held(list);
        return namesOf(list);
    }
    static Names storedCliGroups(int kind) {
        cfgINIfile file;
        sqlca ca{};
        EXPECT_EQ(file.readFile(kind, &ca), 0);
        return namesOf(file.groups);
    }

    zqtest::ScratchFolder scratch_{"cfgacatalog"};
    std::string path_;
    OwnedList<cfgAlias> entries_;
};

const Lines kNode1 = {"[NODE>NODE1]", "Protocol=TCPIP", "Hostname=db1.example", "Portnumber=50000", "Security=0"};
const Lines kHostDb = {"[DB>NODE1:HOSTDB]", "Dir_entry_type=DCS", "DBName=HOSTDB", "TargetDatabase=MVS.TARGET",
                       "Comment=from far", "[CLI_ODBC>HOSTDB]", "DataSourceName=HOSTDSN", "DataSourceType=User",
                       "TXNISOLATION=2"};

TEST_F(CfgProfileCatalog, ANodeDcsEntryDatabaseAndDataSourceAreCatalogued) {
    readProfile(joined(joined(kExportedHeader, kNode1), kHostDb));
    ASSERT_NE(entry("HOSTDB"), nullptr);
    ASSERT_EQ(catalog("HOSTDB", "NEWALIAS"), 0);
    std::unique_ptr<OwnedList<cfgNode>> nodes(storedNodes());
    EXPECT_EQ(namesOf(nodes->list), Names{"NODE1"});
    EXPECT_STREQ(nodes->list->first()->tcpip->hostName, "db1.example");
    EXPECT_EQ(storedDcs(), Names{"HOSTDB"});
    EXPECT_EQ(storedDatabases(), Names{"NEWALIAS"});
    const cfgDB db = storedDatabase("NEWALIAS");
    EXPECT_STREQ(db.nodename, "NODE1");
    EXPECT_STREQ(db.dbname, "HOSTDB");
    EXPECT_STREQ(db.comment, "from far");
    EXPECT_EQ(storedSources(1), Names{"HOSTDSN"});
    EXPECT_EQ(storedCliGroups(1), Names{"HOSTDSN"});
    // The settings name the alias catalogued, not the profile's.
    cfgINIfile file;
    sqlca ca{};
    ASSERT_EQ(file.readFile(1, &ca), 0);
    const cfgGroup* group = file.findGroup("HOSTDSN");
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->value("DBALIAS"), "NEWALIAS");
    EXPECT_STREQ(group->value("TXNISOLATION"), "2");
}

TEST_F(CfgProfileCatalog, AnEqualNodeIsUsedAndAnotherGetsANewName) {
    struct NodeCase {
        const char* name;
        cfgNode existing;
        bool reused;
        const char* prefix;  // of the generated name
    };
    cfgNode sameInOtherCase = cfgatest::tcpipNode("NODE1", "DB1.EXAMPLE");
    cfgNode otherHost = cfgatest::tcpipNode("NODE1", "other.example");
    cfgNode otherProtocol;
    otherProtocol.setName("NODE1");
    otherProtocol.setNPIPEInfo("I", "C");
    const NodeCase cases[] = {{"same details", sameInOtherCase, true, ""},
                              {"another host", otherHost, false, "TCP"},
                              {"another protocol", otherProtocol, false, ""}};
    for (const NodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        call(1);
        startSession();
        cfgNode existing(c.existing);
        ASSERT_EQ(call(60).rc, 0);
        ASSERT_EQ(call(9, &existing).rc, 0);
        readProfile(joined(joined(kExportedHeader, kNode1), {"[DB>NODE1:SALES]", "Dir_entry_type=REMOTE", "DBName=S"}));
        ASSERT_EQ(catalog("SALES"), 0);
        std::unique_ptr<OwnedList<cfgNode>> nodes(storedNodes());
        const std::string used = storedDatabase("SALES").nodename;
        if (c.reused) {
            EXPECT_EQ(namesOf(nodes->list), Names{"NODE1"});
            EXPECT_EQ(used, "NODE1");
        } else {
            ASSERT_EQ(namesOf(nodes->list).size(), 2u);
            EXPECT_NE(used, "NODE1");
            EXPECT_EQ(used.substr(0, std::string(c.prefix).size()), c.prefix);
            const std::string digits = used.substr(std::string(c.prefix).size());
            EXPECT_FALSE(digits.empty());
            EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos) << used;
        }
        // Clean the directories for the next case.
        char alias[] = "SALES";
        EXPECT_EQ(call(10, alias).rc, 0);
        for (const std::string& name : namesOf(nodes->list)) {
            char node[9] = {};
            cfgSetText(node, sizeof node, name.c_str());
            EXPECT_EQ(call(11, node).rc, 0);
        }
    }
}

TEST_F(CfgProfileCatalog, EqualNodeDetailsByProtocol) {
    struct DetailCase {
        const char* name;
        void (*a)(cfgNode&);
        void (*b)(cfgNode&);
        bool same;
    };
    const DetailCase cases[] = {
        {"TCP/IP, case apart", [](cfgNode& n) { n.setTCPIPInfo("Host", "svc", 1); },
         [](cfgNode& n) { n.setTCPIPInfo("host", "SVC", 1); }, true},
        {"TCP/IP security", [](cfgNode& n) { n.setTCPIPInfo("h", "s", 0); },
         [](cfgNode& n) { n.setTCPIPInfo("h", "s", 1); }, false},
        {"NetBIOS", [](cfgNode& n) { n.setNETBIOSInfo(1, "nb"); }, [](cfgNode& n) { n.setNETBIOSInfo(1, "NB"); }, true},
        {"NetBIOS adapter", [](cfgNode& n) { n.setNETBIOSInfo(1, "nb"); },
         [](cfgNode& n) { n.setNETBIOSInfo(2, "nb"); }, false},
        {"no protocol: CPIC details", [](cfgNode& n) {
             n.setCPICInfo("dest", 0);
             n.protocol = CFG_PROTOCOL_LU;
         }, [](cfgNode& n) {
             n.setCPICInfo("DEST", 0);
             n.protocol = CFG_PROTOCOL_LU;
         }, true},
        {"IPX/SPX", [](cfgNode& n) { n.setIPXSPXInfo("fs", "obj"); }, [](cfgNode& n) { n.setIPXSPXInfo("fs", "other"); },
         false},
        {"APPN", [](cfgNode& n) { n.setAPPNInfo("net", "plu", "llu", "tp", "m", 1, "lan", "cpw"); },
         [](cfgNode& n) { n.setAPPNInfo("NET", "PLU", "LLU", "TP", "M", 1, "LAN", "CPW"); }, true},
        {"APPN security", [](cfgNode& n) { n.setAPPNInfo("net", "plu", "llu", "tp", "m", 1, "lan", "cpw"); },
         [](cfgNode& n) { n.setAPPNInfo("net", "plu", "llu", "tp", "m", 2, "lan", "cpw"); }, false},
        {"LOCAL", [](cfgNode& n) { n.setLOCALInfo("inst"); }, [](cfgNode& n) { n.setLOCALInfo("INST"); }, true},
        {"named pipe", [](cfgNode& n) { n.setNPIPEInfo("i", "c"); }, [](cfgNode& n) { n.setNPIPEInfo("i", "d"); },
         false},
        {"protocols apart", [](cfgNode& n) { n.setLOCALInfo("x"); }, [](cfgNode& n) { n.setNPIPEInfo("x", "x"); },
         false},
        {"APPC never matches", [](cfgNode& n) { n.setCPICInfo("d", 0); }, [](cfgNode& n) { n.setCPICInfo("d", 0); },
         false},
        {"a missing detail", [](cfgNode& n) { n.setTCPIPInfo("h", "s", 0); },
         [](cfgNode& n) {
             n.setTCPIPInfo("h", "s", 0);
             delete n.tcpip;
             n.tcpip = nullptr;
         },
         false},
    };
    for (const DetailCase& c : cases) {
        SCOPED_TRACE(c.name);
        cfgNode a, b;
        c.a(a);
        c.b(b);
        EXPECT_EQ(cfga::sameNodeDetails(a, b), c.same);
        EXPECT_EQ(cfga::sameNodeDetails(b, a), c.same);
    }
}

TEST_F(CfgProfileCatalog, NamesInUseAreReplacedByGeneratedOnes) {
    cfgDCS taken;
    taken.setName("HOSTDB");
    taken.setTdb("ELSEWHERE");
    ASSERT_EQ(call(88, &taken).rc, 0);
    cfgODBC source;
    source.setName("HOSTDSN");
    ASSERT_EQ(call(120, &source).rc, 0);
    readProfile(joined(joined(kExportedHeader, kNode1), kHostDb));
    ASSERT_EQ(catalog("HOSTDB"), 0);
    const Names dcs = storedDcs();
    ASSERT_EQ(dcs.size(), 2u);
    const std::string generated = dcs[0] == "HOSTDB" ? dcs[1] : dcs[0];
    EXPECT_EQ(generated.substr(0, 3), "DCS");
    EXPECT_EQ(std::string(storedDatabase("HOSTDB").dbname), generated);
    const Names sources = storedSources(1);
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[1].substr(0, 3), "DSN");
}

TEST_F(CfgProfileCatalog, AProfileOfAnotherOriginTakesTheInstanceNode) {
    readProfile({"[FILE_DESCRIPTION]", "KVTSYSTEM=FAR", "ServerType=LINUX", "[INST>I1]", "KVTCOMM=TCPIP",
                 "Hostname=far.example", "Portnumber=50001", "[DB>I1:REMDB]", "Dir_entry_type=REMOTE",
                 "NodeName=FARNODE", "DBName=ELSEWHERE", "TargetDatabase=IGNORED"});
    cfgAlias* remote = entry("REMDB");
    ASSERT_NE(remote, nullptr);
    EXPECT_STREQ(remote->instSection.text(), "INST>I1");
    ASSERT_EQ(catalog("REMDB", "", 1), 0);
    std::unique_ptr<OwnedList<cfgNode>> nodes(storedNodes());
    ASSERT_EQ(namesOf(nodes->list), Names{"FARNODE"});
    const cfgNode& far = *nodes->list->first();
    EXPECT_STREQ(far.tcpip->hostName, "far.example");
    EXPECT_STREQ(far.remInstName, "I1");
    EXPECT_STREQ(far.wkstnName, "FAR");
    EXPECT_EQ(far.platform, 18);
    EXPECT_TRUE(storedDcs().empty());
    const cfgDB db = storedDatabase("REMDB");
    EXPECT_STREQ(db.dbname, "REMDB");  // the alias: the server catalogues it under that name
    EXPECT_EQ(db.type, '1');
    EXPECT_STREQ(db.nodename, "FARNODE");
}

TEST_F(CfgProfileCatalog, AFailingSettingsWriteUndoesTheRestNewestFirst) {
    // Locally: the settings' name is taken in the cache, so their write fails.
    cfgCliDsn clash = cfgatest::cliSource("HOSTDSN", 1, {{"DBALIAS", "X"}});
    cfga::replaceSlot<cfgCliDsn>(session().userCliList, cfgatest::listOf<cfgCliDsn>({clash}));
    readProfile(joined(joined(kExportedHeader, kNode1), kHostDb));
    EXPECT_EQ(catalog("HOSTDB"), CFGICA_RC_EXISTS);
    EXPECT_TRUE(lastStatusIs(CFGICA_RC_EXISTS, "cfgCaCli", {"HOSTDSN"}));
    std::unique_ptr<OwnedList<cfgNode>> nodes(storedNodes());
    EXPECT_TRUE(namesOf(nodes->list).empty());
    EXPECT_TRUE(storedDcs().empty());
    EXPECT_TRUE(storedDatabases().empty());
    EXPECT_TRUE(storedSources(1).empty());
    EXPECT_TRUE(namesOf(session().nodeDirList).empty());
    EXPECT_TRUE(namesOf(session().dbDirList).empty());

    // Remotely each step and each undo is forwarded: the order shows.
    call(76);
    for (auto** slot : {&session().nodeDirList}) cfga::replaceSlot<cfgNode>(*slot, cfgList<cfgNode>::create());
    cfga::replaceSlot<cfgDB>(session().dbDirList, cfgList<cfgDB>::create());
    cfga::replaceSlot<cfgDCS>(session().dcsList, cfgList<cfgDCS>::create());
    cfga::replaceSlot<cfgODBC>(session().userOdbcList, cfgList<cfgODBC>::create());
    cfga::replaceSlot<cfgCliDsn>(session().userCliList, cfgList<cfgCliDsn>::create());
    RecordingClient::instance().reset();
    for (int i = 0; i < 4; ++i) RecordingClient::instance().script({});
    RecordingClient::instance().script({.rc = -1, .sqlcode = -1});
    EXPECT_EQ(catalog("HOSTDB"), -1);
    std::vector<int> tasks;
    for (const auto& forwarded : RecordingClient::instance().calls()) tasks.push_back(forwarded.task);
    EXPECT_EQ(tasks, (std::vector<int>{9, 88, 8, 120, 102, 122, 10, 89, 11}));
}

TEST_F(CfgProfileCatalog, BadRequestsAndNoProfile) {
    EXPECT_EQ(call(112, nullptr).rc, CFGICA_RC_INTERNAL);
    EXPECT_TRUE(lastStatusIs(CFGICA_RC_INTERNAL, "cfgcProf", {"1008"}));
    cfgProfileCatalogRequest empty{nullptr, 0, cfgString(), cfgString()};
    EXPECT_EQ(call(112, &empty).rc, CFGICA_RC_INTERNAL);
    cfgAlias alias;
    alias.dbSection.assign("DB>N:A");
    cfgProfileCatalogRequest request{&alias, 0, cfgString(), cfgString()};
    EXPECT_EQ(call(112, &request).rc, 0);  // no profile read: nothing done
    EXPECT_TRUE(storedDatabases().empty());
}

}  // namespace
