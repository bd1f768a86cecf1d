// The profile export of codes 47 and 150 (cfgExpP): what the session's
// caches hold, written section by section into a configuration profile.
//
// The sections go to a new file beside the profile (0600: CLI parameters
// may hold a password), which replaces the profile by a rename only when
// the whole export succeeded; a failed export removes its own file and
// leaves a profile that was there before as it was.
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

#include "cfgacache.h"
#include "cfgatrace.h"
#include "cfgica.h"
#include "kvtnumbers.h"
#include "profileexclusions.h"
#include "profiletext.h"
#include "sqlofile.h"
#include "sqloinst.h"

namespace cfga {

namespace {

constexpr const char* kExportTag = "cfgExpP";
constexpr const char* kNodeTag = "cfgwNodE";
constexpr const char* kDbTag = "cfgwDbE";
constexpr const char* kAppendTag = "cfgwEndF";
constexpr uint32_t kOpenOptions = SQLO_OPEN_CREATE | SQLO_OPEN_READ | SQLO_OPEN_WRITE | SQLO_OPEN_FRESH;  // 0x1E
constexpr uint32_t kProfileMode = 0600;

// The diagnostic numbers of the section writers.
constexpr int32_t kNoDetail = 1;
constexpr int32_t kNotWritable = 49;
constexpr int32_t kBadValue = 1008;

// The node kinds of cfgwNodE.
constexpr int kNodeSection = 1;
constexpr int kAdminNodeSection = 2;
// A node without a protocol, as a new node entry and a profile read name it.
constexpr uint8_t kProtocolNull = 255;

// The node type of a partitioned server (no authentication or KVTCOMM key
// in "INST") and the node type whose "NNAME" kind 4 leaves out.
constexpr uint16_t kPartitionedNodeType = 2;
constexpr int kNodeTypeWithoutNname = 5;

// The sections an export writes, after its kind.
struct Switches {
    bool registryGlobal, registryLocal, dbmConfig, adminNodes, nodes, commonCli, localAppc, localNetbios, instance,
        databases, databaseNodes, dataSources;
    bool any() const {
        return registryGlobal || registryLocal || dbmConfig || adminNodes || nodes || commonCli || localAppc ||
               localNetbios || instance || databases || databaseNodes || dataSources;
    }
};

Switches switchesOf(const cfgExportRequest& r) {
    switch (r.exportKind) {
    case 1:
        return {.registryGlobal = r.registryGlobal != 0, .registryLocal = r.registryLocal != 0,
                .dbmConfig = r.dbmConfig != 0, .adminNodes = r.adminNodes != 0, .nodes = r.nodes != 0,
                .commonCli = r.commonCli != 0, .localAppc = r.localAppc != 0, .localNetbios = r.localNetbios != 0,
                .instance = r.instance != 0, .databases = r.databases != 0, .databaseNodes = r.databaseNodes != 0,
                .dataSources = r.dataSources != 0};
    case 3:
        return {.registryGlobal = false, .registryLocal = false, .dbmConfig = false, .adminNodes = false,
                .nodes = false, .commonCli = false, .localAppc = false, .localNetbios = false, .instance = true,
                .databases = true, .databaseNodes = true, .dataSources = true};
    default: {
        const bool all = r.exportKind == 4;
        return {.registryGlobal = all, .registryLocal = true, .dbmConfig = true, .adminNodes = true, .nodes = true,
                .commonCli = true, .localAppc = false, .localNetbios = false, .instance = true, .databases = true,
                .databaseNodes = true, .dataSources = true};
    }
    }
}

// The value of the first cached variable of that name.
const char* registryValue(cfgList<cfgReg>* list, const char* name) {
    const cfgReg* variable = findNamed(list, name);
    return variable ? variable->value : nullptr;
}

// The first cached database-manager parameter of that name.
const cfgDBMCFG* dbmParameter(cfgList<cfgDBMCFG>* list, const char* name) {
    if (!list) return nullptr;
    return list->find([name](const cfgDBMCFG& p) { return sameName(p.name.text(), name); });
}

// A name as the name comparison sees it: letters in lower case.
std::string folded(const char* name) {
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// The first element of a list by each name (compared as sqlomcpi does), made
// once per export: the databases' nodes, DCS entries and data sources are
// found without a walk of their lists for each database.
template <class T, class Name>
std::unordered_map<std::string, const T*> firstByName(cfgList<T>* list, Name name) {
    std::unordered_map<std::string, const T*> index;
    for (const T* element = list ? list->first() : nullptr; element; element = list->next())
        index.emplace(folded(name(*element)), element);
    return index;
}

template <class T>
const T* lookUp(const std::unordered_map<std::string, const T*>& index, const char* name) {
    const auto found = index.find(folded(name));
    return found == index.end() ? nullptr : found->second;
}

// One export: the request, the session, the open file and the section text.
class Export {
public:
    Export(cfgSession& session, cfgExportRequest& request, sqlca& ca)
        : m_session(session), m_request(request), m_ca(ca) {}

    int run();

private:
    int openFile();
    int finish(int rc);
    int append();  // cfgwEndF
    int fileDescription();
    int registry(cfgList<cfgReg>* list, const char* section, bool exclude, bool (*excluded)(const char*));
    int dbmConfig();
    int nodes(cfgList<cfgNode>* list, int kind);
    int node(const cfgNode& node, int kind);  // cfgwNodE
    bool appcValues(const cfgNode& node);
    int commonCli();
    int localAppc();
    int localNetbios();
    int instance();  // cfgwInst
    int databases();
    void indexForDatabases();
    int database(const cfgDB& entry);  // cfgwDbE
    int dataSources(const cfgDB& entry);
    int dataSource(const char* alias, const cfgCliDsn& source);  // cfgwODBC

    cfgSession& m_session;
    cfgExportRequest& m_request;
    sqlca& m_ca;
    Switches m_on{};
    ProfileText m_text;
    // Made when the databases are written.
    std::unordered_map<std::string, const cfgNode*> m_nodes;
    std::unordered_map<std::string, const cfgDCS*> m_dcs;
    std::unordered_map<std::string, const cfgODBC*> m_userSources, m_systemSources;
    // The CLI settings groups of each alias ("DBALIAS"), user and system.
    std::unordered_map<std::string, std::vector<const cfgCliDsn*>> m_userByAlias, m_systemByAlias;
    std::string m_temporary;
    SQLO_FHANDLE m_file = -1;
};

void logMark(const char* first, const char* second) {
    const std::string text = std::string(first) + second;
    sqlt_logerr_string(kLogComponent, kTraceExport, 1, "Header:\n", text.c_str(), SQLT_LEVEL_INFO);
}

// A name for the new file beside the profile that no other export of this
// process or another one uses.
std::string temporaryName(const char* profile) {
    static std::atomic<unsigned> exports{0};
    return std::string(profile) + "." + std::to_string(getpid()) + "." +
           std::to_string(exports.fetch_add(1, std::memory_order_relaxed)) + ".tmp";
}

int Export::run() {
    logMark("**** EXPORT ****", "*     START    *");
    sqlt_logerr_string(kLogComponent, kTraceExport, 2, "ProfileName", m_request.profileName, SQLT_LEVEL_INFO);
    if (!m_text.reserve()) {
        logFailure(kTraceExport, 3, "sqlogmblk: rc = ", SQLO_NO_MEMORY);
        return finish(report(m_ca, CFGICA_RC_NO_MEMORY, kExportTag));
    }
    if (const int rc = openFile()) return finish(rc);
    m_on = switchesOf(m_request);
    // A kind-1 export that selects nothing leaves an empty profile.
    if (!m_on.any()) return finish(0);
    int rc = fileDescription();
    if (rc == 0 && m_on.registryGlobal)
        rc = registry(m_session.globalRegList, "REGISTRY_GLOBAL", m_request.exportKind != 4, excludedGlobalVariable);
    if (rc == 0 && m_on.registryLocal)
        rc = registry(m_session.instanceRegList, "REGISTRY_LOCAL", m_request.exportKind != 4, excludedLocalVariable);
    if (rc == 0 && m_on.dbmConfig) rc = dbmConfig();
    if (rc == 0 && m_on.adminNodes) rc = nodes(m_session.adminNodeDirList, kAdminNodeSection);
    if (rc == 0 && m_on.nodes) rc = nodes(m_session.nodeDirList, kNodeSection);
    if (rc == 0 && m_on.commonCli) rc = commonCli();
    if (rc == 0 && m_on.localAppc) rc = localAppc();
    if (rc == 0 && m_on.localNetbios) rc = localNetbios();
    if (rc == 0 && m_on.instance) rc = instance();
    if (rc == 0 && m_on.databases) rc = databases();
    return finish(rc);
}

int Export::openFile() {
    m_temporary = temporaryName(m_request.profileName);
    const int rc = sqloopenp(m_temporary.c_str(), kOpenOptions, kProfileMode, &m_file);
    if (rc >= 0) return 0;
    m_file = -1;
    logFailure(kTraceExport, 4, "Open file failed: rc = ", static_cast<uint32_t>(rc));
    logFile(kTraceExport, 4, m_request.profileName);
    return report(m_ca, cfgicaOpenFailure(rc), kExportTag);
}

int Export::finish(int rc) {
    logMark("*     END      *", "**** EXPORT ****");
    if (m_file >= 0) {
        // The new profile reaches the disk before it takes the old one's place.
        if (rc == 0 && fsync(m_file) != 0) {
            logFailure(kTraceExport, 5, "Write to file failed: rc = ", errno);
            rc = report(m_ca, CFGICA_RC_WRITE, kAppendTag);
        }
        (void)sqloclose(m_file);
        m_file = -1;
        if (rc == 0 && sqlomove(m_temporary.c_str(), m_request.profileName, 0) != 0) {
            logFile(kTraceExport, 6, m_request.profileName);
            rc = report(m_ca, CFGICA_RC_FILE, kExportTag);
        }
        if (rc != 0) (void)sqlodelete(m_temporary.c_str(), 0);
    }
    return rc;
}

int Export::append() {
    if (m_text.failed()) return report(m_ca, CFGICA_RC_NO_MEMORY, kExportTag);
    int rc = sqlochgfileptr(m_file, 0, 0, 2, nullptr);
    if (rc != 0) {
        logFailure(kTraceAppend, 1, "Change file pointer position failed: rc = ", static_cast<uint32_t>(rc));
        return report(m_ca, CFGICA_RC_FILE, kAppendTag);
    }
    size_t written = 0;
    rc = sqlowrite(m_file, m_text.data(), m_text.size(), &written);
    if (rc != 0 || written != m_text.size()) {
        logFailure(kTraceAppend, 2, "Write to file failed: rc = ", static_cast<uint32_t>(rc));
        return report(m_ca, CFGICA_RC_WRITE, kAppendTag);
    }
    return 0;
}

int Export::fileDescription() {
    m_text.clear();
    m_text.line(";Use BINARY file transfer");
    m_text.header("FILE_DESCRIPTION");
    // The product's name without its family letter, then version, release
    // and modification from the signature.
    const char* product = sqlo_my_product();
    char signature[SQLO_SIGNATURE_SIZE + 1] = {};
    (void)sqlosignature(signature);
    std::string application = product && *product ? product + 1 : "";
    application += std::string(" ") + signature[4] + "." + signature[6] + "." + signature[7];
    m_text.entry("APPLICATION", application.c_str());
    m_text.entry("FILE_CONTENT", "KVT TOV Exported Data Sources");
    m_text.entry("FILE_TYPE", "Vendrick");
    m_text.entry("FILE_FORMAT_VERSION", "2.0");
    m_text.entry("Platform", static_cast<int32_t>(sqlo_my_platform()));
    m_text.entry("KVTSYSTEM", m_session.currentSystemName);
    m_text.entry("Instance", m_session.instanceName);
    return append();
}

int Export::registry(cfgList<cfgReg>* list, const char* section, bool exclude, bool (*excluded)(const char*)) {
    m_text.clear();
    m_text.header(section);
    for (const cfgReg* variable = list ? list->first() : nullptr; variable; variable = list->next()) {
        if (!exclude || !excluded(variable->name)) m_text.entry(variable->name, variable->value);
    }
    return append();
}

int Export::dbmConfig() {
    cfgList<cfgDBMCFG>* cached = m_session.dbmConfigList;
    // Kind 1 may replace cached values by its own, by name.
    cfgList<cfgDBMCFG>* given = m_request.exportKind == 1 && m_request.dbmParms && m_request.dbmParms->count > 0
                                    ? m_request.dbmParms
                                    : nullptr;
    const cfgDBMCFG* nodeType = dbmParameter(cached, "NODETYPE");
    const bool dropNname = m_request.exportKind == 4 && nodeType && std::atoi(nodeType->value.text()) ==
                                                                        kNodeTypeWithoutNname;
    // The values to write, read before the walk (the lookups move the cursor).
    std::vector<std::pair<std::string, std::string>> entries;
    for (const cfgDBMCFG* p = cached ? cached->first() : nullptr; p; p = cached->next())
        entries.emplace_back(p->name.text(), p->value.text());
    m_text.clear();
    m_text.header("DBM_CONFIG");
    for (auto& [name, value] : entries) {
        if (listed(name.c_str(), kDbmAlwaysExcluded)) continue;
        if (m_request.exportKind == 4 ? dropNname && sameName(name.c_str(), "NNAME")
                                      : excludedButKind4(name.c_str()))
            continue;
        const cfgDBMCFG* replaced = dbmParameter(given, name.c_str());
        m_text.entry(name.c_str(), replaced ? replaced->value.text() : value.c_str());
    }
    return append();
}

int Export::nodes(cfgList<cfgNode>* list, int kind) {
    for (const cfgNode* entry = list ? list->first() : nullptr; entry; entry = list->next()) {
        if (entry->ldap) continue;
        if (const int rc = node(*entry, kind)) return rc;
    }
    return 0;
}

// The connection values of an APPC node's symbolic destination, when the
// session holds the local APPC settings and the query gives them.
bool Export::appcValues(const cfgNode& entry) {
    if (!m_session.localAppc) return false;
    cfgbAPPC appc;
    appc.setSymDestName(entry.cpic->symDestName);
    sqlca scratch{};
    const bool got = readAppcValues(m_session, &appc, 0, scratch) == 0;
    if (got) {
        m_text.entry("Protocol", "APPC");
        if (appc.linkType == 1) m_text.entry("LinkAddress", appc.serverHwAddr);
        else m_text.entry("TCPIPServerName", appc.serverHostName);
        m_text.entry("PartnerLU_NetID", appc.serverLUNetId);
        m_text.entry("PartnerLU_Name", appc.serverLUName);
        m_text.entry("PartnerCP_NetID", appc.serverCPNetId);
        m_text.entry("PartnerCP_Name", appc.serverCPName);
        m_text.entry("SessionMode", appc.mode);
        m_text.entry("SessionLimit", appc.sessionLimit);
        m_text.entry("MaxRUSize", appc.maxrusize);
        m_text.entry("Tpname", appc.tpName);
        m_text.flag("TPName_Hex", appc.tpNameHex != 0);
        m_text.flag("RunAPPCEngineInQuietMode", appc.runQuietMode != 0);
    }
    cfgList<cfgString>::release(appc.linkList);
    cfgList<cfgString>::release(appc.modeList);
    appc.linkList = appc.modeList = nullptr;
    return got;
}

int Export::node(const cfgNode& entry, int kind) {
    const char* section = kind == kAdminNodeSection ? "ADMINNODE" : "NODE";
    m_text.clear();
    m_text.header(section, entry.name);
    // A node without a protocol (also one that was never given any) is the
    // header and "(null)".
    if (entry.protocol == kProtocolNull || entry.protocol == CFG_PROTOCOL_NONE) {
        m_text.entry("Protocol", "(null)");
        return append();
    }
    const bool detail = (entry.protocol == CFG_PROTOCOL_NETBIOS && entry.netbios) ||
                        (entry.protocol == CFG_PROTOCOL_TCPIP && entry.tcpip) ||
                        (entry.protocol == CFG_PROTOCOL_CPIC && entry.cpic) ||
                        (entry.protocol == CFG_PROTOCOL_IPXSPX && entry.ipxspx) ||
                        (entry.protocol == CFG_PROTOCOL_LOCAL && entry.local) ||
                        (entry.protocol == CFG_PROTOCOL_NPIPE && entry.npipe);
    // LU (0), APPN (2) and codes without a profile form cannot be written.
    const bool writable = entry.protocol == CFG_PROTOCOL_NETBIOS ||
                          (entry.protocol >= CFG_PROTOCOL_TCPIP && entry.protocol <= CFG_PROTOCOL_NPIPE);
    if (!writable) return report(m_ca, CFGICA_RC_INTERNAL, kNodeTag, kNotWritable);
    if (!detail) return report(m_ca, CFGICA_RC_INTERNAL, kNodeTag, kNoDetail);
    if (entry.wkstnName[0]) m_text.entry("KVTSYSTEM", entry.wkstnName);
    if (entry.remInstName[0]) m_text.entry("Instance", entry.remInstName);
    if (entry.comment[0]) m_text.entry("Comment", entry.comment);
    m_text.entry("ServerType", entry.getPlatform());
    const char nodeType[2] = {entry.nodeType, 0};
    m_text.entry("Nodetype", nodeType);
    switch (entry.protocol) {
    case CFG_PROTOCOL_NETBIOS:
        m_text.entry("Protocol", "NETBIOS");
        m_text.entry("Nname", entry.netbios->nname);
        m_text.entry("Adapter", static_cast<int32_t>(static_cast<int16_t>(entry.netbios->adapter)));
        break;
    case CFG_PROTOCOL_TCPIP:
        m_text.entry("Protocol", "TCPIP");
        m_text.entry("Hostname", entry.tcpip->hostName);
        m_text.entry("Portnumber", entry.tcpip->serviceName);
        m_text.entry("Security", static_cast<int32_t>(entry.tcpip->security));
        break;
    case CFG_PROTOCOL_CPIC: {
        static constexpr const char* kSecurity[] = {"none", "same", "program"};
        if (entry.cpic->security > 2) return report(m_ca, CFGICA_RC_INTERNAL, kNodeTag, kBadValue);
        (void)appcValues(entry);
        m_text.entry("SymDestName", entry.cpic->symDestName);
        m_text.entry("Security", kSecurity[entry.cpic->security]);
        break;
    }
    case CFG_PROTOCOL_IPXSPX:
        m_text.entry("Protocol", "IPXSPX");
        m_text.entry("FileServer", entry.ipxspx->fileServer);
        m_text.entry("ObjectName", entry.ipxspx->objectName);
        break;
    case CFG_PROTOCOL_LOCAL:
        m_text.entry("Protocol", "LOCAL");
        m_text.entry("instance_name", entry.local->instanceName);
        break;
    case CFG_PROTOCOL_NPIPE:
        m_text.entry("Protocol", "NPIPE");
        m_text.entry("computer_name", entry.npipe->computerName);
        m_text.entry("npipe_instance", entry.npipe->instanceName);
        break;
    }
    return append();
}

int Export::commonCli() {
    cfgList<cfgCliDsn>* settings = m_session.systemCliList;
    const cfgCliDsn* common = findNamed(settings, "COMMON");
    if (!common || !common->params || common->params->count == 0) return 0;
    m_text.clear();
    m_text.header("COMMON_ODBC");
    for (const cfgINIparam* p = common->params->first(); p; p = common->params->next()) m_text.entry(p->name, p->value);
    return append();
}

// A text field of the request, read within its width.
std::string field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

int Export::localAppc() {
    m_text.clear();
    m_text.header("Local_APPC");
    m_text.entry("LU_Name", field(m_request.luName, sizeof m_request.luName).c_str());
    m_text.entry("LU_NetID", field(m_request.luNetId, sizeof m_request.luNetId).c_str());
    m_text.entry("CP_Name", field(m_request.cpName, sizeof m_request.cpName).c_str());
    m_text.entry("XIDBlk", field(m_request.xidBlock, sizeof m_request.xidBlock).c_str());
    m_text.entry("XIDNum", field(m_request.xidNumber, sizeof m_request.xidNumber).c_str());
    m_text.flag("DefaultLLU", m_request.defaultLu != 0);
    m_text.flag("QuietMode", m_request.quietMode != 0);
    return append();
}

int Export::localNetbios() {
    m_text.clear();
    m_text.header("LOCAL_NETBIOS");
    m_text.entry("Nname", field(m_request.netbiosName, sizeof m_request.netbiosName).c_str());
    return append();
}

int Export::instance() {
    m_text.clear();
    m_text.header("INST", m_session.instanceName);
    m_text.entry("instance_name", m_session.instanceName);
    uint16_t nodeType = 0;
    if (const cfgDBMCFG* p = dbmParameter(m_session.dbmConfigList, "NODETYPE")) {
        nodeType = static_cast<uint16_t>(std::atoi(p->value.text()));
        m_text.entryUnsigned16("NodeType", nodeType);
    }
    m_text.entry("ServerType", cfgNode::getPlatform(static_cast<uint16_t>(sqlo_my_platform())));
    if (nodeType != kPartitionedNodeType) {
        if (const cfgDBMCFG* p = dbmParameter(m_session.dbmConfigList, "AUTHENTICATION"))
            m_text.entry("Authentication", cfgDB::getAuthentication(static_cast<uint16_t>(std::atoi(p->value.text()))));
        const char* comm = registryValue(m_session.userRegList, "KVTCOMM");
        if (!comm) comm = registryValue(m_session.instanceRegList, "KVTCOMM");
        if (comm) m_text.entry("KVTCOMM", comm);
    }
    return append();
}

int Export::databases() {
    cfgList<cfgDB>* cached = m_session.dbDirList;
    // The entries to write: kind 1 names them (and their order) by alias.
    std::vector<const cfgDB*> chosen;
    cfgList<cfgString>* aliases = m_request.exportKind == 1 ? m_request.aliasList : nullptr;
    if (aliases) {
        const auto byAlias = firstByName(cached, [](const cfgDB& db) { return db.name; });
        for (const cfgString* alias = aliases->first(); alias; alias = aliases->next())
            if (const cfgDB* entry = lookUp(byAlias, alias->text())) chosen.push_back(entry);
    } else {
        for (const cfgDB* entry = cached ? cached->first() : nullptr; entry; entry = cached->next())
            chosen.push_back(entry);
    }
    indexForDatabases();
    for (const cfgDB* entry : chosen) {
        if (entry->type == '4') continue;  // registered through LDAP: not this machine's to export
        if (m_on.databaseNodes && !m_on.nodes) {
            const cfgNode* at = lookUp(m_nodes, entry->nodename);
            if (at && !at->ldap)
                if (const int rc = node(*at, kNodeSection)) return rc;
        }
        if (const int rc = database(*entry)) return rc;
        if (m_on.dataSources)
            if (const int rc = dataSources(*entry)) return rc;
    }
    return 0;
}

int Export::database(const cfgDB& entry) {
    if (entry.type != '0' && entry.type != '1') return report(m_ca, CFGICA_RC_INTERNAL, kDbTag, kBadValue);
    m_text.clear();
    m_text.header("DB", entry.nodename[0] ? entry.nodename : "!LOCAL", entry.name);
    const cfgDCS* dcs = entry.type == '1' ? lookUp(m_dcs, entry.dbname) : nullptr;
    if (entry.type == '0') {
        m_text.entry("Dir_entry_type", "INDIRECT");
        m_text.entry("Drive", entry.path);
    } else {
        m_text.entry("Dir_entry_type", dcs ? "DCS" : "REMOTE");
        m_text.entry("Authentication", entry.getAuthentication());
        if (entry.principalname[0]) m_text.entry("PrincipalName", entry.principalname);
    }
    m_text.entry("DBName", entry.dbname);
    if (entry.comment[0]) m_text.entry("Comment", entry.comment);
    if (dcs) {
        m_text.entry("TargetDatabase", dcs->tdb);
        if (dcs->ar[0]) m_text.entry("ApplicationRequestor", dcs->ar);
        if (dcs->parm[0]) m_text.entry("ARParameters", dcs->parm);
    }
    return append();
}

// The alias a CLI settings group names in its first "DBALIAS", or null.
const char* aliasOf(const cfgCliDsn& group) {
    if (!group.params) return nullptr;
    const cfgINIparam* alias = group.params->find([](const cfgINIparam& p) { return sameName(p.name, "DBALIAS"); });
    return alias ? alias->value : nullptr;
}

std::unordered_map<std::string, std::vector<const cfgCliDsn*>> groupsByAlias(cfgList<cfgCliDsn>* settings) {
    std::unordered_map<std::string, std::vector<const cfgCliDsn*>> byAlias;
    for (const cfgCliDsn* group = settings ? settings->first() : nullptr; group; group = settings->next())
        if (const char* alias = aliasOf(*group)) byAlias[folded(alias)].push_back(group);
    return byAlias;
}

void Export::indexForDatabases() {
    auto name = [](const auto& element) { return element.name; };
    m_nodes = firstByName(m_session.nodeDirList, name);
    m_dcs = firstByName(m_session.dcsList, name);
    m_userSources = firstByName(m_session.userOdbcList, name);
    m_systemSources = firstByName(m_session.systemOdbcList, name);
    m_userByAlias = groupsByAlias(m_session.userCliList);
    m_systemByAlias = groupsByAlias(m_session.systemCliList);
}

// cfgfCLI and the pass over its collection: the user's, then the system's
// data sources of the alias that are registered ODBC data sources.
int Export::dataSources(const cfgDB& entry) {
    struct Pass {
        const std::unordered_map<std::string, std::vector<const cfgCliDsn*>>& byAlias;
        const std::unordered_map<std::string, const cfgODBC*>& registered;
    };
    for (const Pass& pass : {Pass{m_userByAlias, m_userSources}, Pass{m_systemByAlias, m_systemSources}}) {
        const auto collected = pass.byAlias.find(folded(entry.name));
        if (collected == pass.byAlias.end()) continue;
        for (const cfgCliDsn* source : collected->second) {
            if (!lookUp(pass.registered, source->name)) continue;
            if (const int rc = dataSource(entry.name, *source)) return rc;
        }
    }
    return 0;
}

int Export::dataSource(const char* alias, const cfgCliDsn& source) {
    m_text.clear();
    m_text.header("CLI_ODBC", alias);
    m_text.entry("DataSourceName", source.name);
    m_text.entry("DataSourceType", source.kind == CFG_CLI_ODBC_USER ? "User" : "System");
    int32_t count = 0;
    for (const cfgINIparam* p = source.params ? source.params->first() : nullptr; p; p = source.params->next()) {
        m_text.entry(p->name, p->value);
        ++count;
    }
    m_text.flag("ODBCParameters", count > 1);
    return append();
}

}  // namespace

int exportProfile(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceExport);
    auto* request = static_cast<cfgExportRequest*>(data);
    if (!request->profileName || !*request->profileName)
        return trace.result(report(ca, CFGICA_RC_INTERNAL, kExportTag, kBadValue));
    Export run(session, *request, ca);
    return trace.result(run.run());
}

}  // namespace cfga
