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

uint16_t numberOf(const char* value) { return static_cast<uint16_t>(value ? std::atoi(value) : 0); }

// "none", "same", "program", or their numbers; anything else 0.
uint16_t cpicSecurity(const char* value) {
    if (!value) return 0;
    if (sameName(value, "same") || std::string(value) == "1") return 1;
    if (sameName(value, "program") || std::string(value) == "2") return 2;
    return 0;
}

void setProtocolDetails(const cfgGroup& section, const char* protocol, cfgNode& node) {
    auto v = [&](const char* key) { return valueOf(&section, key); };
    if (!protocol) {
        // No protocol: code 0 with an empty CPIC detail, as an equal-node
        // check of such a node compares.
        node.setCPICInfo("", 0);
        node.protocol = CFG_PROTOCOL_LU;
    } else if (sameName(protocol, "TCPIP")) {
        node.setTCPIPInfo(v("Hostname"), v("Portnumber"), numberOf(v("Security")));
    } else if (sameName(protocol, "LOCAL")) {
        node.setLOCALInfo(v("instance_name"));
    } else if (sameName(protocol, "NPIPE")) {
        node.setNPIPEInfo(v("npipe_instance"), v("computer_name"));
    } else if (sameName(protocol, "APPN")) {
        node.setAPPNInfo(v("PartnerLU_NetID"), v("PartnerLU_Name"), v("LocalLU_Name"), v("TPName"), v("SessionMode"),
                         numberOf(v("Security")), v("LinkAddress"), v("Chgpwlu"));
    } else if (sameName(protocol, "NETBIOS")) {
        node.setNETBIOSInfo(numberOf(v("Adapter")), v("nname"));
    } else if (sameName(protocol, "IPXSPX")) {
        node.setIPXSPXInfo(v("FileServer"), v("ObjectName"));
    } else if (sameName(protocol, "APPC")) {
        node.setCPICInfo(v("SymDestName"), cpicSecurity(v("Security")));
    }
}

// The protocols that an instance section may use: those its "KVTCOMM"
// names, narrowed to this machine's when any of those remain.
struct Tried {
    bool tcpip, netbios, appc, npipe, ipxspx;
};

Tried protocolsToTry(const cfgSession& session, const char* comm) {
    char buffer[100] = {};
    cfgSetText(buffer, sizeof buffer, comm);
    std::string upper = buffer;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto has = [&](const char* name) { return upper.find(name) != std::string::npos; };
    Tried named{has("TCPIP"), has("NETBIOS"), has("APPC"), has("NPIPE"), has("IPXSPX")};
    const uint8_t* local = session.localProtocols;
    Tried narrowed{named.tcpip && local[CFG_LOCAL_TCPIP], named.netbios && local[CFG_LOCAL_NETBIOS],
                   named.appc && local[CFG_LOCAL_APPC], named.npipe && local[CFG_LOCAL_NPIPE],
                   named.ipxspx && local[CFG_LOCAL_IPXSPX]};
    const bool any = narrowed.tcpip || narrowed.netbios || narrowed.appc || narrowed.npipe || narrowed.ipxspx;
    return any ? narrowed : named;
}

}  // namespace

int cfgfpNode(cfgSession& session, const char* sectionFullName, cfgNode& node, sqlca&) {
    Trace trace(kTraceProfileNode);
    const cfgGroup* section = sectionOf(session, sectionFullName);
    if (!section) return trace.result(0);
    char name[kSectionWidth] = {};
    if (section->howManyParts() == 3) section->getPart3(name, sizeof name);
    else section->getPart2(name, sizeof name);
    node.setName(name);
    const char* protocol = valueOf(section, "Protocol");
    setProtocolDetails(*section, protocol, node);
    if (const char* comment = valueOf(section, "Comment")) node.setComment(comment);
    if (protocol && sameName(protocol, "APPN")) return trace.result(0);
    if (const char* system = valueOf(section, "KVTSYSTEM")) node.setWkstnName(system);
    if (const char* instance = valueOf(section, "Instance")) node.setRemInstName(instance);
    if (const char* platform = valueOf(section, "ServerType")) node.setPlatform(platform);
    if (const char* type = valueOf(section, "Nodetype")) node.setNodeType(type[0]);
    return trace.result(0);
}

int cfgfpii(cfgSession& session, const char* sectionFullName, cfgNode& node, sqlca& ca) {
    Trace trace(kTraceProfileInstance);
    const cfgGroup* section = sectionOf(session, sectionFullName);
    if (!section) return trace.result(0);
    char instance[kSectionWidth] = {};
    section->getPart2(instance, sizeof instance);
    node.setRemInstName(instance);
    const char* type = valueOf(section, "Nodetype");
    node.setNodeType(type ? type[0] : 0);
    auto v = [&](const char* key) { return valueOf(section, key); };
    auto either = [&](const char* first, const char* second) { return v(first) ? v(first) : v(second); };
    Tried tried = protocolsToTry(session, v("KVTCOMM"));
    bool set = false;
    // In this order; one whose keys are missing gives way to the next.
    if (tried.tcpip && either("Hostname", "IpAddress") && either("Portnumber", "ServiceName")) {
        if (v("Hostname")) node.setName(v("Hostname"));
        node.setTCPIPInfo(either("Hostname", "IpAddress"), either("Portnumber", "ServiceName"), numberOf(v("Security")));
        set = true;
    } else if (tried.netbios && v("Nname")) {
        node.setName(v("Nname"));
        node.setNETBIOSInfo(session.localNetbios ? session.localNetbios->adapter : 0, v("Nname"));
        set = true;
    } else if (tried.appc && v("SymDestName") && v("Security")) {
        node.setName(v("SymDestName"));
        node.setCPICInfo(v("SymDestName"), numberOf(v("Security")));
        set = true;
    } else if (tried.npipe && v("Computer_Name") && v("Instance_Name")) {
        node.setName(v("Computer_Name"));
        node.setNPIPEInfo(v("Instance_Name"), v("Computer_Name"));
        set = true;
    }
    if (set) {
        if (const char* comment = v("Comment")) node.setComment(comment);
        return trace.result(0);
    }
    if (tried.ipxspx) return trace.result(0);  // IPX/SPX alone: no protocol, no failure
    sqlt_logerr_string(kLogComponent, kTraceProfileInstance, 1, "Server configuration problem:\n",
                       "No profiled protocols for the instance.", SQLT_LEVEL_ERROR);
    return trace.result(report(ca, CFGICA_RC_NO_PROTOCOL, kInstanceTag));
}

}  // namespace cfga
