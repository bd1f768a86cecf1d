// The builders of node entries from a profile's node sections (cfgfpNode)
// and instance sections (cfgfpii), and the instance map's entry, over
// profiles read by code 4.
#include <string>
#include <vector>

#include "CfgProfileTesting.h"
#include "ScratchFolder.h"
#include "cfgaentries.h"
#include "cfgaops.h"
#include "cfgcodes.h"

namespace {

using cfgatest::call;
using cfgatest::session;
using Lines = std::vector<std::string>;

class CfgProfileBuilders : public cfgatest::CfgaTest {
protected:
    void SetUp() override {
        cfgatest::CfgaTest::SetUp();
        startSession();
    }
    // Reads `lines` as the session's profile.
    void readProfile(const Lines& lines) {
        const std::string path = scratch_.file("builders.spf");
        cfgatest::writeProfile(path, lines);
        cfgProfile profile;
        profile.setName(path.c_str());
        ASSERT_EQ(call(4, &profile).rc, 0);
    }
    zqtest::ScratchFolder scratch_{"cfgabuilders"};
};

struct NodeCase {
    const char* name;
    Lines section;
    int32_t mode;
    int rc;
    uint8_t protocol;
    const char* nodeName;
    const char* wkstn;
    char nodeType;
    const char* detail;  // the detail's first text field
    uint16_t number;     // its security or adapter
};

// A new node entry's type.
constexpr char kNew = 'U';

const NodeCase kNodeCases[] = {
    {"no protocol: code 0, empty CPIC, the common keys",
     {"[NODE>N1]", "Comment=c", "KVTSYSTEM=SYS", "Instance=I1", "ServerType=18", "Nodetype=Server"}, CFGICA_MODE_LOCAL,
     0, CFG_PROTOCOL_LU, "N1", "SYS", 'S', "", 0},
    {"TCP/IP with its keys in any case", {"[NODE>N2]", "protocol=tcpip", "HOSTNAME=h.example", "portnumber=50000", "Security=1"},
     CFGICA_MODE_LOCAL, 0, CFG_PROTOCOL_TCPIP, "N2", "", kNew, "h.example", 1},
    {"NetBIOS without Adapter keeps 0xFFFF", {"[NODE>N3]", "Protocol=NETBIOS", "NNAME=NB3"}, CFGICA_MODE_LOCAL, 0,
     CFG_PROTOCOL_NETBIOS, "N3", "", kNew, "NB3", 0xFFFF},
    {"APPN ignores the common keys", {"[NODE>N4]", "Protocol=APPN", "PartnerLU_NetID=NET", "KVTSYSTEM=SYS", "Nodetype=S"},
     CFGICA_MODE_LOCAL, 0, CFG_PROTOCOL_APPN, "N4", "", kNew, "NET", 0},
    {"APPC without SymDestName reads no APPC key", {"[NODE>N5]", "Protocol=APPC", "Security=program"},
     CFGICA_MODE_LOCAL, 0, CFG_PROTOCOL_CPIC, "N5", "", kNew, "", 0},
    {"APPC security program", {"[NODE>N6]", "Protocol=APPC", "SymDestName=SD6", "Security=program"}, CFGICA_MODE_SYSTEM,
     0, CFG_PROTOCOL_CPIC, "N6", "", kNew, "SD6", 2},
    {"APPC security 1", {"[NODE>N7]", "Protocol=APPC", "SymDestName=SD7", "Security=1"}, CFGICA_MODE_SYSTEM, 0,
     CFG_PROTOCOL_CPIC, "N7", "", kNew, "SD7", 1},
    {"APPC security 7 is 0", {"[NODE>N8]", "Protocol=APPC", "SymDestName=SD8", "Security=7"}, CFGICA_MODE_SYSTEM, 0,
     CFG_PROTOCOL_CPIC, "N8", "", kNew, "SD8", 0},
    // Locally the values are applied: there is no APPC stack to take them,
    // and the refusal is the builder's result, the node built whole.
    {"APPC applied locally: the apply's refusal", {"[NODE>N9]", "Protocol=APPC", "SymDestName=SD9", "KVTSYSTEM=SYS"},
     CFGICA_MODE_LOCAL, CFG_RC_NOT_AVAILABLE, CFG_PROTOCOL_CPIC, "N9", "SYS", kNew, "SD9", 0},
    {"three parts name the node by the third", {"[NODE>X:N10]", "Protocol=LOCAL", "instance_name=I10"},
     CFGICA_MODE_LOCAL, 0, CFG_PROTOCOL_LOCAL, "N10", "", kNew, "I10", 0},
    {"one part gives an empty name", {"[NODE]", "Protocol=NPIPE", "computer_name=PC", "npipe_instance=I11"},
     CFGICA_MODE_LOCAL, 0, CFG_PROTOCOL_NPIPE, "", "", kNew, "I11", 0},
};

const char* firstText(const cfgNode& node) {
    switch (node.protocol) {
    case CFG_PROTOCOL_LU:
    case CFG_PROTOCOL_CPIC: return node.cpic ? node.cpic->symDestName : "(none)";
    case CFG_PROTOCOL_TCPIP: return node.tcpip->hostName;
    case CFG_PROTOCOL_NETBIOS: return node.netbios->nname;
    case CFG_PROTOCOL_APPN: return node.appn->networkId;
    case CFG_PROTOCOL_LOCAL: return node.local->instanceName;
    case CFG_PROTOCOL_NPIPE: return node.npipe->instanceName;
    default: return "";
    }
}

uint16_t number(const cfgNode& node) {
    switch (node.protocol) {
    case CFG_PROTOCOL_LU:
    case CFG_PROTOCOL_CPIC: return node.cpic ? node.cpic->security : 0;
    case CFG_PROTOCOL_TCPIP: return node.tcpip->security;
    case CFG_PROTOCOL_NETBIOS: return node.netbios->adapter;
    default: return 0;
    }
}

TEST_F(CfgProfileBuilders, NodeSectionsByProtocol) {
    for (const NodeCase& c : kNodeCases) {
        SCOPED_TRACE(c.name);
        readProfile(c.section);
        session().connectMode = c.mode;
        cfgNode node;
        sqlca ca{};
        const std::string header = c.section[0].substr(1, c.section[0].size() - 2);
        EXPECT_EQ(cfga::cfgfpNode(session(), header.c_str(), node, ca), c.rc);
        EXPECT_EQ(node.protocol, c.protocol);
        EXPECT_STREQ(node.name, c.nodeName);
        EXPECT_STREQ(node.wkstnName, c.wkstn);
        EXPECT_EQ(node.nodeType, c.nodeType);
        EXPECT_STREQ(firstText(node), c.detail);
        EXPECT_EQ(number(node), c.number);
        session().connectMode = CFGICA_MODE_LOCAL;
    }
}

struct InstanceCase {
    const char* name;
    Lines keys;
    bool localTcpipOnly;
    int rc;
    uint8_t protocol;
    const char* nodeName;
    const char* logText;  // the diagnostic log's reason, for -3061
};

const InstanceCase kInstanceCases[] = {
    {"lower case, NetBIOS named first: TCP/IP first", {"KVTCOMM=netbios,tcpip", "Hostname=h1", "Portnumber=1", "Nname=NB"},
     false, 0, CFG_PROTOCOL_TCPIP, "h1", nullptr},
    {"NetBIOS only on a TCP/IP machine is tried anyway", {"KVTCOMM=NETBIOS", "Nname=NB2"}, true, 0,
     CFG_PROTOCOL_NETBIOS, "NB2", nullptr},
    {"IpAddress and ServiceName leave the name", {"KVTCOMM=TCPIP", "IpAddress=10.0.0.1", "ServiceName=svc"}, false, 0,
     CFG_PROTOCOL_TCPIP, "", nullptr},
    {"a host without a port gives way to the next", {"KVTCOMM=TCPIP NPIPE", "Hostname=h4", "Computer_Name=PC4",
                                                     "Instance_Name=I4"},
     false, 0, CFG_PROTOCOL_NPIPE, "PC4", nullptr},
    {"APPC with SymDestName and Security", {"KVTCOMM=APPC", "SymDestName=SD5", "Security=1"}, false, 0,
     CFG_PROTOCOL_CPIC, "SD5", nullptr},
    {"IPX/SPX alone: no protocol, no failure", {"KVTCOMM=IPXSPX", "FileServer=F"}, false, 0, CFG_PROTOCOL_NONE, "",
     nullptr},
    {"no KVTCOMM", {"Hostname=h7", "Portnumber=1"}, false, CFGICA_RC_NO_PROTOCOL, CFG_PROTOCOL_NONE, "",
     "No profiled protocols for the instance."},
    {"TCP/IP without a host", {"KVTCOMM=TCPIP", "Portnumber=1"}, false, CFGICA_RC_NO_PROTOCOL, CFG_PROTOCOL_NONE, "",
     "Profiled server protocol info incomplete."},
    {"a failed try keeps the name it set", {"KVTCOMM=TCPIP", "Hostname=h9"}, false, CFGICA_RC_NO_PROTOCOL,
     CFG_PROTOCOL_NONE, "h9", "Profiled server protocol info incomplete."},
};

TEST_F(CfgProfileBuilders, InstanceSectionsTakeTheFirstCompleteProtocol) {
    for (const InstanceCase& c : kInstanceCases) {
        SCOPED_TRACE(c.name);
        Lines lines = {"[INST>KVTA]", "Nodetype=N", "Comment=inst"};
        lines.insert(lines.end(), c.keys.begin(), c.keys.end());
        readProfile(lines);
        uint8_t saved[5];
        std::copy(std::begin(session().localProtocols), std::end(session().localProtocols), saved);
        std::fill(std::begin(session().localProtocols), std::end(session().localProtocols), 0);
        if (c.localTcpipOnly) session().localProtocols[CFG_LOCAL_TCPIP] = 1;
        cfgNode node;
        sqlca ca{};
        const int rc = cfga::cfgfpii(session(), "inst>kvta", node, ca);
        std::copy(std::begin(saved), std::end(saved), session().localProtocols);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(node.protocol, c.protocol);
        EXPECT_STREQ(node.name, c.nodeName);
        EXPECT_STREQ(node.remInstName, "KVTA");
        EXPECT_EQ(node.nodeType, 'N');
        if (c.rc == 0) {
            if (c.protocol != CFG_PROTOCOL_NONE) {
                EXPECT_STREQ(node.comment, "inst");
            }
            EXPECT_EQ(ca.sqlcode, 0);
        } else {
            EXPECT_EQ(ca.sqlcode, c.rc);
            EXPECT_EQ(cfgatest::tagOf(ca), "cfgfpii");
            const std::string log = diagnosticLog();
            EXPECT_NE(log.find("Server configuration problem:"), std::string::npos);
            EXPECT_NE(log.rfind(c.logText), std::string::npos) << log;
        }
    }
}

TEST_F(CfgProfileBuilders, MissingSectionsLeaveTheNodeUntouched) {
    readProfile({"[NODE>N1]", "Protocol=TCPIP", "Hostname=h"});
    for (const char* name : {"NODE>N2", "INST>N1", ""}) {
        SCOPED_TRACE(name);
        cfgNode node;
        sqlca ca{};
        EXPECT_EQ(cfga::cfgfpNode(session(), name, node, ca), 0);
        EXPECT_EQ(cfga::cfgfpii(session(), name, node, ca), 0);
        EXPECT_EQ(node.protocol, CFG_PROTOCOL_NONE);
        EXPECT_STREQ(node.name, "");
    }
}

TEST(CfgProfileBuildersInstanceMap, InstanceNamesUpToEightCharacters) {
    struct Case {
        const char* text;
        int rc;
        const char* stored;
    };
    for (Case c : {Case{"KVTA", 0, "KVTA"}, Case{"EIGHTCHR", 0, "EIGHTCHR"}, Case{"NINECHARS", 11, "OLD"},
                   Case{nullptr, 12, "OLD"}}) {
        cfgInstNode entry;
        ASSERT_EQ(entry.setInstance("OLD"), 0);
        EXPECT_EQ(entry.setInstance(c.text), c.rc);
        EXPECT_STREQ(entry.instName, c.stored);
    }
}

}  // namespace

namespace {

// The import and code 112 reach code 38's work from their own codes: in
// remote mode it goes out as code 38 all the same.
TEST_F(CfgProfileBuilders, AppliedAppcValuesAreForwardedAsCode38) {
    session().connectMode = CFGICA_MODE_REMOTE;
    session().currentCode = 48;
    cfgbAPPC appc;
    appc.setSymDestName("SD1");
    sqlca ca{};
    EXPECT_EQ(cfga::cfgApplyAppc(session(), appc, ca), 0);
    session().connectMode = CFGICA_MODE_LOCAL;
    const auto& calls = cfgatest::RecordingClient::instance().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].task, 38);
}

}  // namespace
