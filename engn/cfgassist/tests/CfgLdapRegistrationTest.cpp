// LDAP registration through cfgica in local mode: the request's fields by
// protocol, every request answered by the class library's refusal (LDAP is
// not enabled) and handled as a failed registration, the caches missing or
// without the name, and the names generated for unnamed nodes.
#include <cstring>
#include <string>
#include <vector>

#include "CfgaTesting.h"

namespace {

using cfgatest::call;
using cfgatest::lastStatusIs;
using cfgatest::namesOf;
using cfgatest::session;
using cfgatest::tcpipNode;

class CfgLdapRegistration : public cfgatest::CfgaTest {
protected:
    // A local session with the three caches read, each holding one entry.
    void startWithCaches() {
        startSession(64);
        ASSERT_EQ(call(83).rc, 0);
        ASSERT_EQ(call(84).rc, 0);
        ASSERT_EQ(call(73).rc, 0);
        cfgNode node = tcpipNode("NODE1", "db.example");
        ASSERT_EQ(call(9, &node).rc, 0);
        cfgNode admin = tcpipNode("DAS1", "das.example");
        ASSERT_EQ(call(80, &admin).rc, 0);
        cfgDB database;
        database.setName("SALES");
        database.setDbname("SALES");
        database.setType('1');
        database.setNodename("NODE1");
        ASSERT_EQ(call(8, &database).rc, 0);
    }
    struct Caches {
        std::vector<std::string> nodes, admins, databases;
        bool operator==(const Caches&) const = default;
    };
    static Caches caches() {
        return {namesOf(session().nodeDirList), namesOf(session().adminNodeDirList), namesOf(session().dbDirList)};
    }
};

TEST_F(CfgLdapRegistration, TheRequestCarriesTheNodesFieldsByItsProtocol) {
    startSession(64);
    cfgLdapLogon logon{};
    std::strcpy(logon.bindName, "cn=admin");
    std::strcpy(logon.password, "secret");
    ASSERT_EQ(call(57, &logon).rc, 0);

    struct Case {
        const char* what;
        cfgNode node;
        uint8_t protocol;
        uint16_t security;
        std::vector<std::string> fields;  // host, service, IPX, NetBIOS, partner LU, mode, network, TP, LAN, instance, computer
    };
    auto node = [](auto fill) {
        cfgNode n;
        n.setName("N1");
        n.setRemInstName("RINST");
        n.setWkstnName("RSYS");
        fill(n);
        return n;
    };
    const Case cases[] = {
        {"TCP/IP", node([](cfgNode& n) { n.setTCPIPInfo("h.example", "svc", 0); }), 3, 0,
         {"h.example", "svc", "", "", "", "", "", "", "", "RINST", "RSYS"}},
        {"TCP/IP through SOCKS", node([](cfgNode& n) { n.setTCPIPInfo("h.example", "svc", 1); }), 8, 1,
         {"h.example", "svc", "", "", "", "", "", "", "", "RINST", "RSYS"}},
        {"IPX/SPX", node([](cfgNode& n) { n.setIPXSPXInfo("FS1", "OBJ1"); }), 5, 0,
         {"", "", "OBJ1", "", "", "", "", "", "", "RINST", "RSYS"}},
        {"NetBIOS", node([](cfgNode& n) { n.setNETBIOSInfo(2, "NB1"); }), 1, 0,
         {"", "", "", "NB1", "", "", "", "", "", "RINST", "RSYS"}},
        {"named pipe", node([](cfgNode& n) { n.setNPIPEInfo("PINST", "PCOMP"); }), 7, 0,
         {"", "", "", "", "", "", "", "", "", "PINST", "PCOMP"}},
        {"LU", node([](cfgNode& n) { n.setLUInfo("LOCLU", "PARTLU", "MODE1"); }), 0, 0,
         {"", "", "", "", "PARTLU", "MODE1", "", "", "", "RINST", "RSYS"}},
        {"APPN", node([](cfgNode& n) { n.setAPPNInfo("NET1", "PLU", "LLU", "TP1", "MODE2", 2, "LAN1", "CHG"); }), 2, 2,
         {"", "", "", "", "PLU", "MODE2", "NET1", "TP1", "LAN1", "RINST", "RSYS"}},
        {"local", node([](cfgNode& n) { n.setLOCALInfo("KVTT"); }), 6, 0,
         {"", "", "", "", "", "", "", "", "", "RINST", "RSYS"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cfgbLDAP request;
        cfga::fillNodeRequest(request, c.node, "CURRENT", session());
        EXPECT_EQ(request.protocol, c.protocol);
        EXPECT_EQ(request.security, c.security);
        EXPECT_STREQ(request.nodeName, "CURRENT");
        EXPECT_EQ((std::vector<std::string>{request.pHostName, request.pServiceName, request.pIPXAddress,
                                            request.pNetBiosName, request.pPartnerLU, request.pMode, request.pNetworkID,
                                            request.pTPName, request.pLanAdapterAddress, request.instance,
                                            request.computer}),
                  c.fields);
    }
    // The node type's value: '4', '6' and '7' as they are, any other 1.
    for (const auto& [type, value] : std::vector<std::pair<char, uint16_t>>{{'4', 4}, {'6', 6}, {'7', 7}, {'U', 1}}) {
        cfgNode typed = tcpipNode("N2");
        typed.setNodeType(type);
        typed.setPlatform(uint16_t{18});
        cfgbLDAP request;
        cfga::fillNodeRequest(request, typed, typed.name, session());
        EXPECT_EQ(request.nodeType, value) << type;
        EXPECT_EQ(request.platform, 18);
    }
}

TEST_F(CfgLdapRegistration, EveryRequestIsRefusedAndHandledAsAFailedRegistration) {
    startWithCaches();
    const Caches before = caches();

    // Registrations: the entry point's marks stay in the caller's record,
    // the caches do not change.
    cfgNode node = tcpipNode("LNODE", "l.example");
    EXPECT_EQ(call(190, &node).rc, SQLE_RC_LDAP_NOT_ENABLED);
    EXPECT_EQ(cfga::lastCallStatusForTests().sqlcode, SQLE_RC_LDAP_NOT_ENABLED);
    EXPECT_EQ(node.ldap, 1);
    cfgNode das = tcpipNode("");
    EXPECT_EQ(call(200, &das).rc, SQLE_RC_LDAP_NOT_ENABLED);
    EXPECT_EQ(das.nodeType, CFG_ADMIN_NODE_TYPE);
    EXPECT_EQ(das.ldap, 1);
    const std::string generated = das.name;
    EXPECT_EQ(generated.substr(0, 3), "DAS");
    EXPECT_EQ(generated.find_first_not_of("0123456789ABCDEF", 3), std::string::npos) << generated;
    cfgNode nde = tcpipNode("");
    EXPECT_EQ(call(199, &nde).rc, SQLE_RC_LDAP_NOT_ENABLED);
    EXPECT_EQ(std::string(nde.name).substr(0, 3), "NDE");
    cfgNode unnamed = tcpipNode("");
    EXPECT_EQ(call(193, &unnamed).rc, SQLE_RC_LDAP_NOT_ENABLED);
    EXPECT_STREQ(unnamed.name, "");
    cfgDB database;
    database.setName("LDB");
    database.setDbname("LDB");
    EXPECT_EQ(call(188, &database).rc, SQLE_RC_LDAP_NOT_ENABLED);
    EXPECT_EQ(database.type, '0');
    EXPECT_EQ(caches(), before);

    // Deregistrations of cached entries, and changes.
    char nodeName[] = "node1";
    EXPECT_EQ(call(191, nodeName).rc, SQLE_RC_LDAP_NOT_ENABLED);
    char alias[] = "Sales";
    EXPECT_EQ(call(189, alias).rc, SQLE_RC_LDAP_NOT_ENABLED);
    cfgNode current = tcpipNode("NODE1");
    cfgChgNode change{&current, tcpipNode("OTHER", "other.example")};
    EXPECT_EQ(call(192, &change).rc, SQLE_RC_LDAP_NOT_ENABLED);
    EXPECT_STREQ(session().nodeDirList->first()->tcpip->hostName, "db.example");
    cfgDB sales;
    sales.setName("SALES");
    cfgChgDB changeDb{&sales, database};
    EXPECT_EQ(call(229, &changeDb).rc, SQLE_RC_LDAP_NOT_ENABLED);
    EXPECT_EQ(caches(), before);

    // A change of a node that the cache does not hold does nothing.
    cfgNode stranger = tcpipNode("NOSUCH");
    cfgChgNode noChange{&stranger, tcpipNode("OTHER")};
    EXPECT_EQ(call(194, &noChange).rc, 0);
    EXPECT_EQ(cfga::lastCallStatusForTests().sqlcode, 0);
}

TEST_F(CfgLdapRegistration, MissingCachesAndNamesTheyLackAreReportedByTag) {
    startSession(64);
    cfgNode node = tcpipNode("N1");
    cfgDB database;
    database.setName("D1");
    char name[] = "NODE1";
    char alias[] = "SALES";
    struct Case {
        int code;
        void* data;
        const char* tag;
    };
    for (const Case c : {Case{190, &node, "cfgldaNd"}, Case{191, name, "cfglddNd"}, Case{195, name, "cfglddNd"},
                         Case{188, &database, "cfgldaDb"}, Case{189, alias, "cfglddDb"}}) {
        EXPECT_EQ(call(c.code, c.data).rc, CFGICA_RC_INTERNAL) << c.code;
        EXPECT_TRUE(lastStatusIs(CFGICA_RC_INTERNAL, c.tag, {"73"})) << c.code;
    }

    startWithCaches();
    // Code 195 looks in the administration node cache only.
    EXPECT_EQ(call(195, name).rc, CFGICA_RC_NOT_FOUND);
    EXPECT_TRUE(lastStatusIs(CFGICA_RC_NOT_FOUND, "cfglddNd", {"NODE1"}));
    char unknownAlias[] = "NONE";
    EXPECT_EQ(call(189, unknownAlias).rc, CFGICA_RC_NOT_FOUND);
    EXPECT_TRUE(lastStatusIs(CFGICA_RC_NOT_FOUND, "cfglddDb", {"NONE"}));
    char empty[] = "";
    EXPECT_EQ(call(191, empty).rc, CFGICA_RC_NOT_FOUND);
    EXPECT_TRUE(lastStatusIs(CFGICA_RC_NOT_FOUND, "cfglddNd"));
    // A database change whose deregistration fails ends there.
    cfgDB current;
    current.setName("NONE");
    cfgChgDB change{&current, database};
    EXPECT_EQ(call(229, &change).rc, CFGICA_RC_NOT_FOUND);
}

}  // namespace
