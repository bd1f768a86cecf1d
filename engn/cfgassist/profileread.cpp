// The profile read of code 4 (cfgrprof) and the contents of codes 107 and
// 147 (cfggProf): the session keeps the profile that the last code 4 read,
// and hands out one database entry per "DB" section and one node per
// "INST" section. A profile is outside input: every part and value is cut
// to the buffer it fills, on a character boundary.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cfgacache.h"
#include "cfgatrace.h"
#include "cfgica.h"
#include "profilesections.h"

namespace cfga {

namespace {

constexpr const char* kReadTag = "cfgrprof";
constexpr int32_t kBadName = 1008;
constexpr int32_t kReadCode = 4;
constexpr int32_t kExportedProfile = 1;
constexpr int32_t kOtherProfile = 2;
// The buffers that "FILE_DESCRIPTION" values and "KVTCOMM" are read into.
constexpr size_t kValueWidth = 100;

// Copies a value of the profile into a buffer of kValueWidth bytes.
std::string bounded(const char* value) {
    char buffer[kValueWidth] = {};
    cfgSetText(buffer, sizeof buffer, value);
    return buffer;
}

void assignIf(cfgString& member, const char* value) {
    if (value) member.assign(value);
}

bool isRemoteOrDcs(char location) { return location == '1' || location == 'D'; }

// The entry of one "DB" section (step 3 of the contents).
void fillEntry(cfgSession& session, const cfgString& sectionFullName, cfgAlias& entry) {
    const cfgIProfile& profile = *session.profile;
    cfgGroup named;
    named.setName(sectionFullName.text());
    char part2[kSectionWidth] = {}, part3[kSectionWidth] = {};
    named.getPart2(part2, sizeof part2);
    named.getPart3(part3, sizeof part3);
    entry.dbSection.assign(named.name);
    entry.alias.assign(part3);
    const cfgGroup* section = sectionOf(session, named.name);
    if (!section) return;
    if (section->params && section->params->count > 0) {
        assignIf(entry.dbName, section->value("DBName"));
        assignIf(entry.comment, section->value("Comment"));
        if (const char* location = section->value("Dir_entry_type")) entry.setLocation(location);
        assignIf(entry.targetDb, section->value("TargetDatabase"));
        if (const char* node = section->value("NodeName")) entry.nodeName.assign(node);
        else if (profile.type == kExportedProfile && isRemoteOrDcs(entry.location)) entry.nodeName.assign(part2);

        const std::string inst = sectionName("INST", part2);
        if (flagSet(session, CFG_SECTION_INST) && sectionOf(session, inst)) entry.instSection.assign(inst.c_str());

        const cfgGroup* description = sectionOf(session, "FILE_DESCRIPTION");
        if (entry.location == '0' && description && description->params && description->params->count > 0) {
            assignIf(entry.systemName, description->value("KVTSYSTEM"));
            if (profile.type == kOtherProfile) entry.instance.assign(part2);
            else assignIf(entry.instance, description->value("Instance"));
        } else if (flagSet(session, CFG_SECTION_DB_NODE) && isRemoteOrDcs(entry.location)) {
            if (profile.type == kExportedProfile) {
                const std::string node = sectionName("NODE", entry.nodeName.text());
                if (const cfgGroup* found = sectionOf(session, node)) {
                    entry.nodeSection.assign(node.c_str());
                    assignIf(entry.systemName, valueOf(found, "KVTSYSTEM"));
                    assignIf(entry.instance, valueOf(found, "Instance"));
                }
            } else {
                entry.instance.assign(part2);
                const std::string node = sectionName("NODE", part2, entry.nodeName.text());
                if (sectionOf(session, node)) entry.nodeSection.assign(node.c_str());
            }
        }
    }
    const std::string odbc = sectionName("CLI_ODBC", entry.alias.text());
    const cfgGroup* source = flagSet(session, CFG_SECTION_CLI_ODBC) ? sectionOf(session, odbc) : nullptr;
    if (source) {
        entry.odbcSection.assign(odbc.c_str());
        entry.hasDataSource = 1;
        assignIf(entry.dataSource, valueOf(source, "DataSourceName"));
        if (const char* type = valueOf(source, "DataSourceType")) {
            if (sameName(type, "System")) entry.dataSourceType = CFG_CLI_ODBC_SYSTEM;
            else if (sameName(type, "User")) entry.dataSourceType = CFG_CLI_ODBC_USER;
        }
    }
}

cfgList<cfgAlias>* databaseEntries(cfgSession& session) {
    if (!flagSet(session, CFG_SECTION_DB)) return nullptr;
    cfgList<cfgString>* names = session.profile->getShortGroupNameList("DB");
    if (!names || names->count == 0) return nullptr;
    cfgList<cfgAlias>* entries = cfgList<cfgAlias>::create();
    if (!entries) return nullptr;
    for (const cfgString* name = names->first(); name; name = names->next()) {
        cfgAlias* entry = entries->append();
        if (!entry) break;  // out of memory: the entries made so far
        fillEntry(session, *name, *entry);
    }
    return entries;
}

// The protocols that a "KVTCOMM" value names (substrings, without regard
// to case).
struct Noted {
    bool tcpip, netbios, appc, npipe, ipxspx;
};

Noted protocolsNamed(const char* value) {
    std::string upper = bounded(value);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto has = [&](const char* name) { return upper.find(name) != std::string::npos; };
    return {has("TCPIP"), has("NETBIOS"), has("APPC"), has("NPIPE"), has("IPXSPX")};
}

// The node of one "INST" section (step 4 of the contents).
void fillInstanceNode(cfgSession& session, const cfgString& sectionFullName, const std::string& system,
                      uint16_t platform, cfgNode& node) {
    cfgGroup named;
    named.setName(sectionFullName.text());
    char part2[kSectionWidth] = {};
    named.getPart2(part2, sizeof part2);
    node.setName(part2);
    node.setRemInstName(part2);
    node.setWkstnName(system.c_str());
    node.setPlatform(platform);
    const cfgGroup* section = sectionOf(session, named.name);
    if (!section) return;
    Noted noted = protocolsNamed(valueOf(section, "KVTCOMM"));
    const char* type = valueOf(section, "Nodetype");
    node.setNodeType(type ? type[0] : 0);
    auto either = [&](const char* first, const char* second) {
        const char* v = valueOf(section, first);
        return v ? v : valueOf(section, second);
    };
    const char* host = either("Hostname", "IpAddress");
    const char* service = either("Portnumber", "ServiceName");
    noted.tcpip = noted.tcpip && host && service;
    const char* nname = valueOf(section, "Nname");
    noted.netbios = noted.netbios && nname;
    const char* computer = valueOf(section, "Computer_Name");
    const char* instance = valueOf(section, "Instance_Name");
    noted.npipe = noted.npipe && computer && instance;
    const char* fileServer = valueOf(section, "FileServer");
    const char* object = valueOf(section, "ObjectName");
    noted.ipxspx = noted.ipxspx && fileServer && object;
    // Only the first protocol left takes the node: each setter replaces
    // the detail of the one before.
    if (noted.tcpip) {
        const char* security = valueOf(section, "Security");
        node.setTCPIPInfo(host, service, static_cast<uint16_t>(security ? std::atoi(security) : 0));
    } else if (noted.netbios) {
        node.setNETBIOSInfo(1, nname);
    } else if (noted.npipe) {
        node.setNPIPEInfo(instance, computer);
    } else if (noted.ipxspx) {
        node.setIPXSPXInfo(fileServer, object);
    } else if (noted.appc) {
        node.setProtocol(CFG_PROTOCOL_LU);
    }
}

cfgList<cfgNode>* instanceNodes(cfgSession& session) {
    if (!flagSet(session, CFG_SECTION_INST)) return nullptr;
    const cfgGroup* description = sectionOf(session, "FILE_DESCRIPTION");
    const std::string system = bounded(valueOf(description, "KVTSYSTEM"));
    const std::string platformText = bounded(valueOf(description, "Platform"));
    const auto platform = static_cast<uint16_t>(std::strtol(platformText.c_str(), nullptr, 10));
    cfgList<cfgString>* names = session.profile->getShortGroupNameList("INST");
    if (!names || names->count == 0) return nullptr;
    cfgList<cfgNode>* nodes = cfgList<cfgNode>::create();
    if (!nodes) return nullptr;
    for (const cfgString* name = names->first(); name; name = names->next()) {
        cfgNode* node = nodes->append();
        if (!node) break;
        fillInstanceNode(session, *name, system, platform, *node);
    }
    return nodes;
}

// The profile file that the remote system's administration server reads:
// "tmp/import.spf" in its instance folder, by the separator it is written with.
std::string remoteProfileName(const char* instancePath) {
    std::string path = instancePath;
    if (path.find('\\') != std::string::npos) return path + "\\tmp\\import.spf";
    if (path.find('/') != std::string::npos) return path + "/tmp/import.spf";
    return path;
}

}  // namespace

int readProfileFile(cfgSession& session, cfgProfile& request, sqlca& ca) {
    delete session.profile;
    session.profile = nullptr;
    auto* profile = new cfgIProfile;
    if (!profile) return report(ca, CFGICA_RC_NO_MEMORY, kReadTag);
    if (profile->setName(request.name.text()) != 0) {
        delete profile;
        return report(ca, CFGICA_RC_INTERNAL, kReadTag, kBadName);
    }
    const int rc = profile->ini.readFile(request.name.text(), &ca);
    // What was read is kept, also when the read failed part-way.
    profile->fillItems();
    session.profile = profile;
    return rc;
}

int readProfile(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceReadProfile);
    auto& request = *static_cast<cfgProfile*>(data);
    int rc = readProfileFile(session, request, ca);
    if (rc != 0) trace.data(1, sizeof rc, &rc);
    if (rc != 0 || session.connectMode != CFGICA_MODE_REMOTE) return trace.result(rc);
    cfgSysInst remote;
    rc = currentInstance(session, &remote, 0, ca);
    if (rc != 0) return trace.result(rc);
    if (request.setRemoteName(remoteProfileName(remote.instancePath).c_str()) != 0)
        return trace.result(report(ca, CFGICA_RC_NO_MEMORY, kReadTag));
    return trace.result(forwardRequest(session, kReadCode, &request, ca));
}

int profileContents(cfgSession& session, void* data, int, sqlca&) {
    Trace trace(kTraceProfileContents);
    auto& contents = *static_cast<cfgProfileContents*>(data);
    contents.dbEntries = nullptr;
    contents.instanceNodes = nullptr;
    if (!session.profile) return trace.result(0);
    contents.profileType = session.profile->type;
    std::memcpy(contents.sectionFlags, session.profile->flags, sizeof contents.sectionFlags);
    contents.dbEntries = databaseEntries(session);
    contents.instanceNodes = instanceNodes(session);
    return trace.result(0);
}

}  // namespace cfga
