// The node entries that a profile's node and instance sections describe:
// cfgfpNode reads a "NODE" or "ADMINNODE" section, cfgfpii an "INST" or
// "ADMINST" section. Values are cut to the fields they fill by the
// entry's setters.
#include <cctype>
#include <cstdlib>
#include <string>

#include "cfgacache.h"
#include "cfgaentries.h"
#include "cfgatrace.h"
#include "cfgica.h"
#include "profilesections.h"

namespace cfga {

namespace {

constexpr const char* kInstanceTag = "cfgfpii";

constexpr uint16_t kNoAdapter = 0xFFFF;
// The diagnostic-log probes of the two -3061 texts.
constexpr uint32_t kIncompleteProbe = 34;
constexpr uint32_t kNoProtocolsProbe = 36;

uint16_t numberOf(const char* value) { return static_cast<uint16_t>(value ? std::atoi(value) : 0); }

// "none", "same", "program", or the number 0, 1 or 2; anything else 0.
uint16_t cpicSecurity(const char* value) {
    if (!value || sameName(value, "none")) return 0;
    if (sameName(value, "same")) return 1;
    if (sameName(value, "program")) return 2;
    const uint16_t number = numberOf(value);
    return number <= 2 ? number : 0;
}

// The APPC steps: the CPIC detail, and unless the session carries nothing
// out (system-only mode) the connection values applied through
// cfgApplyAppc, whose result is the builder's.
int appcDetails(cfgSession& session, const cfgGroup& section, cfgNode& node, sqlca& ca) {
    auto v = [&](const char* key) { return valueOf(&section, key); };
    const char* destination = v("SymDestName");
    if (!destination) {
        node.setCPICInfo("", 0);
        return 0;
    }
    cfgbAPPC appc;
    appc.setSymDestName(destination);
    const uint16_t security = cpicSecurity(v("Security"));
    appc.setSecurity(security);
    node.setCPICInfo(destination, security);
    if (session.connectMode == CFGICA_MODE_SYSTEM) return 0;
    struct Text {
        const char* key;
        int (cfgbAPPC::*set)(const char*);
    };
    static constexpr Text kTexts[] = {
        {"LinkAddress", &cfgbAPPC::setServerHwAddr},     {"TCPIPServerName", &cfgbAPPC::setServerHostName},
        {"PartnerLU_NetID", &cfgbAPPC::setServerLUNetId}, {"PartnerLU_Name", &cfgbAPPC::setServerLUName},
        {"PartnerCP_NetID", &cfgbAPPC::setServerCPNetId}, {"PartnerCP_Name", &cfgbAPPC::setServerCPName},
        {"SessionMode", &cfgbAPPC::setMode},              {"SessionLimit", &cfgbAPPC::setSessionLimit},
        {"MaxRUSize", &cfgbAPPC::setMaxrusize},           {"Tpname", &cfgbAPPC::setTPName}};
    for (const Text& text : kTexts)
        if (const char* value = v(text.key)) (appc.*text.set)(value);
    // "YES" and "NO" switch a flag; any other value leaves it.
    auto flag = [&](const char* key, int (cfgbAPPC::*set)(uint8_t)) {
        const char* value = v(key);
        if (value && sameName(value, "YES")) (appc.*set)(1);
        else if (value && sameName(value, "NO")) (appc.*set)(0);
    };
    flag("TPName_Hex", &cfgbAPPC::setTPName_Hex);
    flag("RunAPPCEngineInQuietMode", &cfgbAPPC::setRunAPPCInQuietMode);
    return cfgApplyAppc(session, appc, ca);
}

// A TCP/IP detail's host and service set again through take(), which
// writes a cut of either to the diagnostic log.
void noteCuts(const cfgGroup& section, cfgNode& node) {
    if (!node.tcpip) return;
    take(section, "Hostname", node.tcpip->hostName, kTraceProfileNode);
    take(section, "Portnumber", node.tcpip->serviceName, kTraceProfileNode);
}

// The protocol that "Protocol" names with its keys; a name of none of the
// seven leaves the entry without a protocol. The APPC result, else 0.
int setProtocolDetails(cfgSession& session, const cfgGroup& section, const char* protocol, cfgNode& node, sqlca& ca) {
    auto v = [&](const char* key) { return valueOf(&section, key); };
    if (!protocol) {
        // No protocol: code 0 with an empty CPIC detail, as an equal-node
        // check of such a node compares.
        node.setCPICInfo("", 0);
        node.protocol = CFG_PROTOCOL_LU;
    } else if (sameName(protocol, "TCPIP")) {
        node.setTCPIPInfo(v("Hostname"), v("Portnumber"), numberOf(v("Security")));
        noteCuts(section, node);
    } else if (sameName(protocol, "LOCAL")) {
        node.setLOCALInfo(v("instance_name"));
    } else if (sameName(protocol, "NPIPE")) {
        node.setNPIPEInfo(v("npipe_instance"), v("computer_name"));
    } else if (sameName(protocol, "APPN")) {
        node.setAPPNInfo(v("PartnerLU_NetID"), v("PartnerLU_Name"), v("LocalLU_Name"), v("TPName"), v("SessionMode"),
                         numberOf(v("Security")), v("LinkAddress"), v("Chgpwlu"));
    } else if (sameName(protocol, "NETBIOS")) {
        // A fresh NetBIOS detail's adapter is 0xFFFF: a missing key keeps it.
        node.setNETBIOSInfo(v("Adapter") ? numberOf(v("Adapter")) : kNoAdapter, v("nname"));
    } else if (sameName(protocol, "IPXSPX")) {
        node.setIPXSPXInfo(v("FileServer"), v("ObjectName"));
    } else if (sameName(protocol, "APPC")) {
        return appcDetails(session, section, node, ca);
    }
    return 0;
}

// The protocols that an instance section may use: those its "KVTCOMM"
// names, narrowed to this machine's when any of those remain.
struct Tried {
    bool tcpip, netbios, appc, npipe, ipxspx;
    bool tryable() const { return tcpip || netbios || appc || npipe; }
    bool empty() const { return !tryable() && !ipxspx; }
};

Tried protocolsToTry(const cfgSession& session, const char* comm) {
    char buffer[100] = {};
    cfgSetText(buffer, sizeof buffer, comm);
    std::string upper = buffer;
    for (char& c : upper)
        if (static_cast<unsigned char>(c) < 128) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto has = [&](const char* name) { return comm && upper.find(name) != std::string::npos; };
    Tried named{has("TCPIP"), has("NETBIOS"), has("APPC"), has("NPIPE"), has("IPXSPX")};
    const uint8_t* local = session.localProtocols;
    Tried narrowed{named.tcpip && local[CFG_LOCAL_TCPIP], named.netbios && local[CFG_LOCAL_NETBIOS],
                   named.appc && local[CFG_LOCAL_APPC], named.npipe && local[CFG_LOCAL_NPIPE],
                   named.ipxspx && local[CFG_LOCAL_IPXSPX]};
    return narrowed.empty() ? named : narrowed;
}

// One try of cfgfpii: true when the section held what the protocol needs.
// A failed try leaves what it stored (the node's name among it).
bool tryTcpip(const cfgGroup& section, cfgNode& node) {
    auto v = [&](const char* key) { return valueOf(&section, key); };
    const char* host = v("Hostname");
    if (host) node.setName(host);
    else host = v("IpAddress");
    const char* service = v("Portnumber") ? v("Portnumber") : v("ServiceName");
    if (!host || !service) return false;
    node.setTCPIPInfo(host, service, numberOf(v("Security")));
    return true;
}

bool tryNetbios(const cfgSession& session, const cfgGroup& section, cfgNode& node) {
    const char* nname = valueOf(&section, "Nname");
    if (!nname) return false;
    node.setName(nname);
    node.setNETBIOSInfo(session.localNetbios ? session.localNetbios->adapter : kNoAdapter, nname);
    return true;
}

bool tryAppc(const cfgGroup& section, cfgNode& node) {
    const char* destination = valueOf(&section, "SymDestName");
    if (!destination) return false;
    node.setName(destination);
    const char* security = valueOf(&section, "Security");
    if (!security) return false;
    node.setCPICInfo(destination, numberOf(security));
    return true;
}

bool tryNpipe(const cfgGroup& section, cfgNode& node) {
    const char* computer = valueOf(&section, "Computer_Name");
    if (!computer) return false;
    node.setName(computer);
    const char* instance = valueOf(&section, "Instance_Name");
    if (!instance) return false;
    node.setNPIPEInfo(instance, computer);
    return true;
}

// Tries the protocols of `tried` in the order TCP/IP, NetBIOS, APPC,
// named pipe, each failure removing its protocol: true at the first
// success, and when only IPX/SPX is left (no protocol, no failure).
bool takeProtocol(const cfgSession& session, const cfgGroup& section, Tried tried, cfgNode& node) {
    while (tried.tryable()) {
        bool taken = false;
        if (tried.tcpip) taken = tryTcpip(section, node), tried.tcpip = false;
        else if (tried.netbios) taken = tryNetbios(session, section, node), tried.netbios = false;
        else if (tried.appc) taken = tryAppc(section, node), tried.appc = false;
        else taken = tryNpipe(section, node), tried.npipe = false;
        if (taken) {
            if (const char* comment = valueOf(&section, "Comment")) node.setComment(comment);
            return true;
        }
    }
    return tried.ipxspx;
}

}  // namespace

int cfgfpNode(cfgSession& session, const char* sectionFullName, cfgNode& node, sqlca& ca) {
    return cfgfpNode(session, sectionOf(session, sectionFullName), node, ca);
}

int cfgfpii(cfgSession& session, const char* sectionFullName, cfgNode& node, sqlca& ca) {
    return cfgfpii(session, sectionOf(session, sectionFullName), node, ca);
}

int cfgfpNode(cfgSession& session, const cfgGroup* section, cfgNode& node, sqlca& ca) {
    Trace trace(kTraceProfileNode);
    if (!section) return trace.result(0);
    char name[kSectionWidth] = {};
    if (section->howManyParts() == 3) section->getPart3(name, sizeof name);
    else if (section->howManyParts() == 2) section->getPart2(name, sizeof name);
    const char* protocol = valueOf(section, "Protocol");
    const int rc = setProtocolDetails(session, *section, protocol, node, ca);
    node.setName(name);
    if (const char* comment = valueOf(section, "Comment")) node.setComment(comment);
    if (protocol && sameName(protocol, "APPN")) return trace.result(rc);
    if (const char* system = valueOf(section, "KVTSYSTEM")) node.setWkstnName(system);
    if (const char* instance = valueOf(section, "Instance")) node.setRemInstName(instance);
    if (const char* platform = valueOf(section, "ServerType")) node.setPlatform(platform);
    if (const char* type = valueOf(section, "Nodetype")) node.setNodeType(type[0]);
    return trace.result(rc);
}

int cfgfpii(cfgSession& session, const cfgGroup* section, cfgNode& node, sqlca& ca) {
    Trace trace(kTraceProfileInstance);
    if (!section) return trace.result(0);
    char instance[kSectionWidth] = {};
    section->getPart2(instance, sizeof instance);
    node.setRemInstName(instance);
    if (const char* type = valueOf(section, "Nodetype")) node.setNodeType(type[0]);
    const Tried tried = protocolsToTry(session, valueOf(section, "KVTCOMM"));
    if (takeProtocol(session, *section, tried, node)) return trace.result(0);
    const bool named = !tried.empty();
    const uint32_t probe = named ? kIncompleteProbe : kNoProtocolsProbe;
    const char* text = named ? "Profiled server protocol info incomplete." : "No profiled protocols for the instance.";
    const int32_t code = CFGICA_RC_NO_PROTOCOL;
    if (SQLT_WANTS_ERROR(kTraceWord))
        sqltError(kTraceComponent << 16 | kTraceProfileInstance, probe, sizeof code, &code);
    sqlt_logerr_string(kLogComponent, kTraceProfileInstance, probe, "Server configuration problem:\n", text,
                       SQLT_LEVEL_WARNING);
    return trace.result(report(ca, code, kInstanceTag));
}

}  // namespace cfga
