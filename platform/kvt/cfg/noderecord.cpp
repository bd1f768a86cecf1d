// The node entry: its detail records, copies, matching, and its fields as
// the node directories keep them.
#include "noderecord.h"

#include <cstring>
#include <span>
#include <string>
#include <type_traits>

#include "kvtexport.h"
#include "recordfields.h"
#include "sqlotext.h"

namespace kvt::cfg {

namespace {

// The protocol code the directories keep for a TCP/IP node through SOCKS.
constexpr uint8_t kSocksProtocol = 8;

const RecordField kNodeFields[] = {
    CFG_RECORD_FIELD(cfgNode, name, "name", Text),
    CFG_RECORD_FIELD(cfgNode, comment, "comment", Text),
    CFG_RECORD_FIELD(cfgNode, remInstName, "remoteInstance", Text),
    CFG_RECORD_FIELD(cfgNode, wkstnName, "system", Text),
    CFG_RECORD_FIELD(cfgNode, platform, "osType", U16),
    CFG_RECORD_FIELD(cfgNode, nodeType, "nodeType", Char),
    CFG_RECORD_FIELD(cfgNode, ldap, "ldap", U8),
};

const RecordField kLuFields[] = {
    CFG_RECORD_FIELD(cfgLU, localLuName, "localLu", Text),
    CFG_RECORD_FIELD(cfgLU, partnerLuName, "partnerLu", Text),
    CFG_RECORD_FIELD(cfgLU, mode, "mode", Text),
};
const RecordField kNetbiosFields[] = {
    CFG_RECORD_FIELD(cfgNETBIOS, adapter, "adapter", U16),
    CFG_RECORD_FIELD(cfgNETBIOS, nname, "netbiosName", Text),
};
const RecordField kAppnFields[] = {
    CFG_RECORD_FIELD(cfgAPPN, networkId, "networkId", Text),
    CFG_RECORD_FIELD(cfgAPPN, partnerLuName, "partnerLu", Text),
    CFG_RECORD_FIELD(cfgAPPN, localLuName, "localLu", Text),
    CFG_RECORD_FIELD(cfgAPPN, tpName, "tpName", Text),
    CFG_RECORD_FIELD(cfgAPPN, mode, "mode", Text),
    CFG_RECORD_FIELD(cfgAPPN, security, "security", U16),
    CFG_RECORD_FIELD(cfgAPPN, lanAddress, "lanAddress", Text),
    CFG_RECORD_FIELD(cfgAPPN, chgpwdLuName, "changePasswordLu", Text),
};
const RecordField kTcpipFields[] = {
    CFG_RECORD_FIELD(cfgTCPIP, hostName, "host", Text),
    CFG_RECORD_FIELD(cfgTCPIP, serviceName, "service", Text),
    CFG_RECORD_FIELD(cfgTCPIP, security, "security", U16),
};
const RecordField kCpicFields[] = {
    CFG_RECORD_FIELD(cfgCPIC, symDestName, "symbolicDestination", Text),
    CFG_RECORD_FIELD(cfgCPIC, security, "security", U16),
};
const RecordField kIpxspxFields[] = {
    CFG_RECORD_FIELD(cfgIPXSPX, fileServer, "fileServer", Text),
    CFG_RECORD_FIELD(cfgIPXSPX, objectName, "objectName", Text),
};
const RecordField kLocalFields[] = {CFG_RECORD_FIELD(cfgLOCAL, instanceName, "instance", Text)};
const RecordField kNpipeFields[] = {
    CFG_RECORD_FIELD(cfgNPIPE, computerName, "computer", Text),
    CFG_RECORD_FIELD(cfgNPIPE, instanceName, "instance", Text),
};

// A protocol's detail record in a node and the fields it keeps.
struct Detail {
    void* record;
    std::span<const RecordField> fields;
};

Detail detailOf(const cfgNode& node) {
    switch (node.protocol) {
    case CFG_PROTOCOL_LU: return {node.lu, kLuFields};
    case CFG_PROTOCOL_NETBIOS: return {node.netbios, kNetbiosFields};
    case CFG_PROTOCOL_APPN: return {node.appn, kAppnFields};
    case CFG_PROTOCOL_TCPIP: return {node.tcpip, kTcpipFields};
    case CFG_PROTOCOL_CPIC: return {node.cpic, kCpicFields};
    case CFG_PROTOCOL_IPXSPX: return {node.ipxspx, kIpxspxFields};
    case CFG_PROTOCOL_LOCAL: return {node.local, kLocalFields};
    case CFG_PROTOCOL_NPIPE: return {node.npipe, kNpipeFields};
    default: return {nullptr, {}};
    }
}

// Calls `f` with the member of the node that holds the detail record of
// protocol `code`; true for a code without one.
template <class F>
bool onDetail(uint8_t code, F f) {
    switch (code) {
    case CFG_PROTOCOL_LU: return f(&cfgNode::lu);
    case CFG_PROTOCOL_NETBIOS: return f(&cfgNode::netbios);
    case CFG_PROTOCOL_APPN: return f(&cfgNode::appn);
    case CFG_PROTOCOL_TCPIP: return f(&cfgNode::tcpip);
    case CFG_PROTOCOL_CPIC: return f(&cfgNode::cpic);
    case CFG_PROTOCOL_IPXSPX: return f(&cfgNode::ipxspx);
    case CFG_PROTOCOL_LOCAL: return f(&cfgNode::local);
    case CFG_PROTOCOL_NPIPE: return f(&cfgNode::npipe);
    default: return true;
    }
}

// A new detail record of protocol `code`; false when memory runs out.
bool makeDetail(cfgNode& node, uint8_t code) {
    return onDetail(code, [&](auto member) {
        auto& slot = node.*member;
        slot = new std::remove_reference_t<decltype(*slot)>;
        return slot != nullptr;
    });
}

// Releases every detail record the node holds.
void dropDetails(cfgNode& node) {
    for (uint8_t code = CFG_PROTOCOL_LU; code <= CFG_PROTOCOL_NPIPE; ++code)
        onDetail(code, [&](auto member) {
            delete (node.*member);
            node.*member = nullptr;
            return true;
        });
}

// Gives the target a detail record of its own for every one the source
// holds, and for the source's protocol even when the source holds none (it
// then keeps its new-record values). A node may hold details of other
// protocols than its own (a profile's node without a protocol keeps an
// empty CPIC detail under code 0): a copy keeps them all.
void copyDetails(const cfgNode& from, cfgNode& to) {
    for (uint8_t code = CFG_PROTOCOL_LU; code <= CFG_PROTOCOL_NPIPE; ++code)
        onDetail(code, [&](auto member) {
            if (!(from.*member) && code != from.protocol) return true;
            auto& slot = to.*member;
            slot = new std::remove_reference_t<decltype(*slot)>;
            if (slot && from.*member) *slot = *(from.*member);
            return true;
        });
}

void copyNode(const cfgNode& from, cfgNode& to) {
    std::memcpy(to.name, from.name, sizeof to.name);
    std::memcpy(to.comment, from.comment, sizeof to.comment);
    dropDetails(to);
    to.protocol = from.protocol;
    copyDetails(from, to);
    // Memory ran out for the protocol's own detail: no protocol, as
    // setProtocol leaves it.
    if (to.protocol <= CFG_PROTOCOL_NPIPE && !detailOf(to).record) to.protocol = CFG_PROTOCOL_NONE;
    std::memcpy(to.remInstName, from.remInstName, sizeof to.remInstName);
    std::memcpy(to.wkstnName, from.wkstnName, sizeof to.wkstnName);
    to.platform = from.platform;
    to.nodeType = from.nodeType;
    to.ldap = from.ldap;
}

// A value against a pattern text: equal without regard to case, a
// trailing '*' matching any rest.
bool textMatches(const char* value, const char* pattern) {
    const size_t length = std::strlen(pattern);
    if (length && pattern[length - 1] == '*') return length == 1 || sqlomcpi(value, pattern, length - 1) == 0;
    return sqlomcpi(value, pattern, 0) == 0;
}

bool textsMatch(std::span<const RecordField> fields, const void* record, const void* pattern) {
    for (const RecordField& field : fields) {
        if (field.kind != RecordField::Text) continue;
        const char* wanted = textOf(field, pattern);
        if (*wanted && !textMatches(textOf(field, record), wanted)) return false;
    }
    return true;
}

}  // namespace

void nodeEntryOf(const cfgNode& node, inst::DirEntry& entry) {
    entry = inst::DirEntry{};
    putFields(kNodeFields, &node, entry);
    entry.set("protocol", std::to_string(node.protocol));
    const Detail detail = detailOf(node);
    if (detail.record) putFields(detail.fields, detail.record, entry);
}

void fillNode(const inst::DirEntry& entry, cfgNode& node) {
    takeFields(kNodeFields, entry, &node);
    const std::string code = entry.get("protocol");
    const auto protocol = static_cast<uint8_t>(code.empty() ? CFG_PROTOCOL_NONE : std::stoi(code));
    if (protocol == kSocksProtocol) {
        node.setProtocol(CFG_PROTOCOL_TCPIP);
        if (node.tcpip) node.tcpip->setSocksSecurity(1);
    } else {
        node.setProtocol(protocol);
    }
    const Detail detail = detailOf(node);
    if (detail.record) takeFields(detail.fields, entry, detail.record);
}

}  // namespace kvt::cfg

using kvt::cfg::copyNode;

KVT_EXPORT cfgNode::cfgNode(const cfgNode& other) : cfgAllocated<cfgNode>() { copyNode(other, *this); }

KVT_EXPORT cfgNode& cfgNode::operator=(const cfgNode& other) {
    if (this != &other) copyNode(other, *this);
    return *this;
}

KVT_EXPORT cfgNode::~cfgNode() { kvt::cfg::dropDetails(*this); }

KVT_EXPORT int cfgNode::setProtocol(uint8_t code) {
    kvt::cfg::dropDetails(*this);
    protocol = code;
    if (kvt::cfg::makeDetail(*this, code)) return 0;
    protocol = CFG_PROTOCOL_NONE;
    return -1;
}

KVT_EXPORT int cfgNode::setLUInfo(const char* localLu, const char* partnerLu, const char* mode) {
    if (setProtocol(CFG_PROTOCOL_LU)) return -1;
    lu->setLocalLuName(localLu);
    lu->setPartnerLuName(partnerLu);
    return lu->setMode(mode);
}

KVT_EXPORT int cfgNode::setNETBIOSInfo(uint16_t adapter, const char* nname) {
    if (setProtocol(CFG_PROTOCOL_NETBIOS)) return -1;
    netbios->setAdapter(adapter);
    return netbios->setNname(nname);
}

KVT_EXPORT int cfgNode::setAPPNInfo(const char* networkId, const char* partnerLu, const char* localLu,
                                    const char* tpName, const char* mode, uint16_t security, const char* lanAddress,
                                    const char* chgpwdLu) {
    if (setProtocol(CFG_PROTOCOL_APPN)) return -1;
    appn->setNetworkId(networkId);
    appn->setPartnerLuName(partnerLu);
    appn->setLocalLuName(localLu);
    appn->setTpName(tpName);
    appn->setMode(mode);
    appn->setSecurity(security);
    appn->setLanAddress(lanAddress);
    return appn->setChgpwdLuName(chgpwdLu);
}

KVT_EXPORT int cfgNode::setTCPIPInfo(const char* host, const char* service, uint16_t security) {
    if (setProtocol(CFG_PROTOCOL_TCPIP)) return -1;
    tcpip->setHostName(host);
    tcpip->setServiceName(service);
    return tcpip->setSocksSecurity(security);
}

KVT_EXPORT int cfgNode::setCPICInfo(const char* symDestName, uint16_t security) {
    if (setProtocol(CFG_PROTOCOL_CPIC)) return -1;
    cpic->setSymDestName(symDestName);
    return cpic->setSecurity(security);
}

KVT_EXPORT int cfgNode::setIPXSPXInfo(const char* fileServer, const char* objectName) {
    if (setProtocol(CFG_PROTOCOL_IPXSPX)) return -1;
    ipxspx->setFileServer(fileServer);
    return ipxspx->setObjectName(objectName);
}

KVT_EXPORT int cfgNode::setLOCALInfo(const char* instance) {
    if (setProtocol(CFG_PROTOCOL_LOCAL)) return -1;
    return local->setInstanceName(instance);
}

KVT_EXPORT int cfgNode::setNPIPEInfo(const char* instance, const char* computer) {
    if (setProtocol(CFG_PROTOCOL_NPIPE)) return -1;
    npipe->setInstanceName(instance);
    return npipe->setComputerName(computer);
}

KVT_EXPORT int cfgNode::isMatch(const cfgNode& pattern) const {
    using namespace kvt::cfg;
    if (!textsMatch(kNodeFields, this, &pattern)) return 0;
    if (pattern.protocol == CFG_PROTOCOL_NONE) return 1;
    if (pattern.protocol != protocol) return 0;
    const Detail mine = detailOf(*this), wanted = detailOf(pattern);
    return !wanted.record || !mine.record || textsMatch(wanted.fields, mine.record, wanted.record) ? 1 : 0;
}
