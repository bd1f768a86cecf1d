// Code 112 (cfgcProf): one database of the session's profile catalogued on
// this machine: the node it is reached through (or an equal one already
// there), a DCS entry when the profile names a target database, the
// database, and its data source with the CLI settings. Each step is the
// operation of its own function code, so it follows the session's mode;
// when a step fails, what this request added is removed again, newest
// first, and the failing step's result is the answer.
#include <string>

#include "cfgacache.h"
#include "cfgaentries.h"
#include "cfgatrace.h"
#include "cfgica.h"
#include "profilesections.h"
#include "sqlo.h"

namespace cfga {

namespace {

constexpr const char* kTag = "cfgcProf";
constexpr int32_t kBadRequest = 1008;
constexpr int32_t kExportedProfile = 1;
constexpr int32_t kOtherProfile = 2;
constexpr int kNodeDirectory = 0;

// The prefix of generated node names by protocol code; none for others.
const char* prefixOf(uint8_t protocol) {
    switch (protocol) {
    case CFG_PROTOCOL_TCPIP: return "TCP";
    case CFG_PROTOCOL_NETBIOS: return "NET";
    case CFG_PROTOCOL_LU: return "CPI";
    case CFG_PROTOCOL_IPXSPX: return "IPX";
    case CFG_PROTOCOL_APPN: return "APP";
    case CFG_PROTOCOL_LOCAL: return "LOC";
    case CFG_PROTOCOL_NPIPE: return "NPI";
    default: return "";
    }
}

}  // namespace

// Whether two nodes reach the same place: the same protocol with the same
// details (texts without regard to case). A missing detail on either side,
// and a protocol without a comparison, never match.
bool sameNodeDetails(const cfgNode& a, const cfgNode& b) {
    if (a.protocol != b.protocol) return false;
    switch (a.protocol) {
    case CFG_PROTOCOL_TCPIP:
        return a.tcpip && b.tcpip && sameName(a.tcpip->hostName, b.tcpip->hostName) &&
               sameName(a.tcpip->serviceName, b.tcpip->serviceName) && a.tcpip->security == b.tcpip->security;
    case CFG_PROTOCOL_NETBIOS:
        return a.netbios && b.netbios && a.netbios->adapter == b.netbios->adapter &&
               sameName(a.netbios->nname, b.netbios->nname);
    case CFG_PROTOCOL_LU:  // the CPIC detail that a profile's node without a protocol carries
        return a.cpic && b.cpic && sameName(a.cpic->symDestName, b.cpic->symDestName) &&
               a.cpic->security == b.cpic->security;
    case CFG_PROTOCOL_IPXSPX:
        return a.ipxspx && b.ipxspx && sameName(a.ipxspx->fileServer, b.ipxspx->fileServer) &&
               sameName(a.ipxspx->objectName, b.ipxspx->objectName);
    case CFG_PROTOCOL_APPN:
        return a.appn && b.appn && sameName(a.appn->networkId, b.appn->networkId) &&
               sameName(a.appn->partnerLuName, b.appn->partnerLuName) &&
               sameName(a.appn->localLuName, b.appn->localLuName) && sameName(a.appn->tpName, b.appn->tpName) &&
               sameName(a.appn->mode, b.appn->mode) && a.appn->security == b.appn->security &&
               sameName(a.appn->lanAddress, b.appn->lanAddress) &&
               sameName(a.appn->chgpwdLuName, b.appn->chgpwdLuName);
    case CFG_PROTOCOL_LOCAL: return a.local && b.local && sameName(a.local->instanceName, b.local->instanceName);
    case CFG_PROTOCOL_NPIPE:
        return a.npipe && b.npipe && sameName(a.npipe->instanceName, b.npipe->instanceName) &&
               sameName(a.npipe->computerName, b.npipe->computerName);
    default: return false;
    }
}

namespace {

// One request: the records it builds and what it added.
class Catalog {
public:
    Catalog(cfgSession& session, cfgProfileCatalogRequest& request, sqlca& ca)
        : m_session(session), m_request(request), m_entry(*request.entry), m_ca(ca) {}

    int run() {
        int rc = node();
        if (rc == 0) rc = database();
        if (rc == 0) rc = dataSource();
        if (rc != 0) undo();
        return rc;
    }

private:
    int node();
    int findNode();
    int catalogNode();
    int database();
    int catalogDcs();
    int dataSource();
    void undo();
    const char* aliasToUse() const {
        return m_request.alias.length() > 0 ? m_request.alias.text() : m_entry.alias.text();
    }
    int32_t type() const { return m_session.profile->type; }

    cfgSession& m_session;
    cfgProfileCatalogRequest& m_request;
    const cfgAlias& m_entry;
    sqlca& m_ca;
    cfgNode m_node;
    cfgDB m_db;
    cfgDCS m_dcs;
    cfgODBC m_odbc;
    cfgCliDsn m_cli;
    std::string m_nodeName;
    std::string m_dcsName;
    bool m_instanceNode = false;
    int32_t m_kind = CFG_CLI_ODBC_SYSTEM;
    bool m_nodeAdded = false, m_dcsAdded = false, m_dbAdded = false, m_sourceAdded = false;
};

int Catalog::findNode() {
    const bool nodeSection = flagSet(m_session, CFG_SECTION_DB_NODE) && sectionOf(m_session, m_entry.nodeSection.text());
    auto fromNodeSection = [&] {
        const int rc = cfgfpNode(m_session, m_entry.nodeSection.text(), m_node, m_ca);
        if (rc == 0) m_nodeName = m_node.name;
        return rc;
    };
    auto fromInstSection = [&] {
        if (flagSet(m_session, CFG_SECTION_INST) && sectionOf(m_session, m_entry.instSection.text())) {
            if (const int rc = cfgfpii(m_session, m_entry.instSection.text(), m_node, m_ca)) return rc;
            if (const cfgGroup* description = sectionOf(m_session, "FILE_DESCRIPTION")) {
                if (const char* system = valueOf(description, "KVTSYSTEM")) m_node.setWkstnName(system);
                if (const char* platform = valueOf(description, "ServerType")) m_node.setPlatform(platform);
            }
            m_nodeName = m_entry.nodeName.text();
            m_node.setName(m_nodeName.c_str());
            m_instanceNode = true;
        }
        return 0;
    };
    if (type() == kExportedProfile) return nodeSection ? fromNodeSection() : 0;
    if (type() != kOtherProfile) return 0;
    if (m_request.nodeSource == 1) return fromInstSection();
    if (m_request.nodeSource == 2) return nodeSection ? fromNodeSection() : 0;
    return nodeSection ? fromNodeSection() : fromInstSection();
}

int Catalog::catalogNode() {
    cfgList<cfgNode>* cached = m_session.nodeDirList;
    if (!m_nodeName.empty() && cached) {
        if (const cfgNode* there = findNamed(cached, m_nodeName.c_str())) {
            if (sameNodeDetails(*there, m_node)) return 0;  // the database goes through the node that is there
            const char* prefix = there->protocol == m_node.protocol ? prefixOf(m_node.protocol) : "";
            if (const int rc = generateName(cached, prefix, kTag, m_nodeName, m_ca)) return rc;
            m_node.setName(m_nodeName.c_str());
        }
    } else if (m_nodeName.empty() && cached) {
        if (const int rc = generateName(cached, prefixOf(m_node.protocol), kTag, m_nodeName, m_ca)) return rc;
        m_node.setName(m_nodeName.c_str());
    }
    const int rc = addNode(m_session, &m_node, kNodeDirectory, m_ca);
    if (rc != 0) return rc;
    m_nodeName = m_node.name;
    m_nodeAdded = true;
    return 0;
}

int Catalog::node() {
    if (m_entry.nodeSection.length() == 0 && m_entry.instSection.length() == 0) return 0;
    if (const int rc = findNode()) return rc;
    if (type() != kExportedProfile && type() != kOtherProfile) return 0;
    if (m_nodeName.empty() && !m_instanceNode && m_node.protocol == CFG_PROTOCOL_NONE) return 0;  // none was found
    return catalogNode();
}

int Catalog::catalogDcs() {
    cfgfpDcs(m_session, m_entry.dbSection.text(), m_dcs, m_ca);
    int rc = addDcsEntry(m_session, &m_dcs, 0, m_ca);
    // A name in use is no failure: a generated one takes its place.
    for (int tries = 0; rc == CFGICA_RC_EXISTS && tries < kNameTries; ++tries) {
        sqloinca(&m_ca);
        std::string name;
        if ((rc = generateName(m_session.dcsList, "DCS", kTag, name, m_ca)) != 0) return rc;
        m_dcs.setName(name.c_str());
        rc = addDcsEntry(m_session, &m_dcs, 0, m_ca);
    }
    if (rc != 0) return rc;
    m_dcsName = m_dcs.name;
    m_dcsAdded = true;
    return 0;
}

int Catalog::database() {
    const cfgGroup* section = flagSet(m_session, CFG_SECTION_DB) ? sectionOf(m_session, m_entry.dbSection.text())
                                                                   : nullptr;
    if (!section || !section->params || section->params->count == 0) return 0;
    if ((type() == kExportedProfile || !m_instanceNode) && valueOf(section, "TargetDatabase"))
        if (const int rc = catalogDcs()) return rc;
    if (const int rc = cfgfpDb(m_session, section, m_db, m_ca)) return rc;
    m_db.setName(aliasToUse());
    m_db.setComment(m_request.comment.length() > 0 ? m_request.comment.text() : m_entry.comment.text());
    if (!m_nodeName.empty()) m_db.setNodename(m_nodeName.c_str());
    if (m_dcsAdded) {
        m_db.setDbname(m_dcsName.c_str());
    } else if (type() == kOtherProfile) {
        m_db.setDbname(m_entry.alias.text());
        m_db.setType('1');
    }
    if (const int rc = addDatabase(m_session, &m_db, 0, m_ca)) return rc;
    m_dbAdded = true;
    return 0;
}

int Catalog::dataSource() {
    const bool found = flagSet(m_session, CFG_SECTION_CLI_ODBC) && sectionOf(m_session, m_entry.odbcSection.text());
    if (found) {
        cfgfpCli(m_session, m_entry.odbcSection.text(), m_cli, m_ca);
        m_kind = m_cli.kind;
        cfgfpOdbc(m_session, m_entry.odbcSection.text(), m_odbc, m_kind, m_ca);
    }
    if (m_entry.hasDataSource) {
        m_kind = m_entry.dataSourceType;
        m_odbc.setName(m_entry.dataSource.text());
    }
    if (!found && !m_entry.hasDataSource) return 0;
    int rc = addOdbcSource(m_session, &m_odbc, m_kind, m_ca);
    for (int tries = 0; rc == CFGICA_RC_EXISTS && tries < kNameTries; ++tries) {
        sqloinca(&m_ca);
        std::string name;
        cfgList<cfgODBC>* cached = m_kind == CFG_CLI_ODBC_USER ? m_session.userOdbcList : m_session.systemOdbcList;
        if ((rc = generateName(cached, "DSN", kTag, name, m_ca)) != 0) return rc;
        m_odbc.setName(name.c_str());
        rc = addOdbcSource(m_session, &m_odbc, m_kind, m_ca);
    }
    if (rc != 0) return rc;
    m_sourceAdded = true;
    m_cli.setName(m_odbc.name);
    if (flagSet(m_session, CFG_SECTION_CLI_ODBC)) (void)m_cli.removeParm("DBALIAS");
    m_cli.addParm("DBALIAS", aliasToUse());
    return addCliSource(m_session, &m_cli, m_kind, m_ca);
}

void Catalog::undo() {
    // Each with a status of its own: the caller's keeps the failing step's.
    sqlca scratch{};
    if (m_sourceAdded) {
        cfgDsnName name;
        name.setName(m_odbc.name);
        (void)removeOdbcSource(m_session, &name, m_kind, scratch);
    }
    if (m_dbAdded) {
        char alias[sizeof cfgDB::name] = {};
        cfgSetText(alias, sizeof alias, m_db.name);
        scratch = sqlca{};
        (void)deleteDatabase(m_session, alias, 0, scratch);
    }
    if (m_dcsAdded) {
        cfgDcsName name;
        name.setName(m_dcsName.c_str());
        scratch = sqlca{};
        (void)deleteDcsEntry(m_session, &name, 0, scratch);
    }
    if (m_nodeAdded) {
        char name[sizeof cfgNode::name] = {};
        cfgSetText(name, sizeof name, m_nodeName.c_str());
        scratch = sqlca{};
        (void)deleteNode(m_session, name, kNodeDirectory, scratch);
    }
}

}  // namespace

int catalogFromProfile(cfgSession& session, void* data, int, sqlca& ca) {
    Trace trace(kTraceCatalogProfile);
    auto* request = static_cast<cfgProfileCatalogRequest*>(data);
    if (!request || !request->entry) return trace.result(report(ca, CFGICA_RC_INTERNAL, kTag, kBadRequest));
    if (!session.profile || !session.profile->ini.groups) return trace.result(0);
    Catalog run(session, *request, ca);
    return trace.result(run.run());
}

}  // namespace cfga
