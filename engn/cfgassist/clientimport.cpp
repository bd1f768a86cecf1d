// Code 48 (cfgImpP): the profile that code 4 read, applied to this machine
// as a client. Every section is visited once, in file order, and handled
// by its kind (its name's first part in upper case): nodes, instances
// under generated node names, administration nodes, databases with their
// DCS entries, data sources and the settings sections. Each step is the
// operation of its own function code, so it follows the session's mode;
// a failed step is recorded and the walk goes on (profileimport.h).
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "cfgacache.h"
#include "cfgaentries.h"
#include "cfgaops.h"
#include "cfgcalls.h"
#include "cfgica.h"
#include "profileimport.h"
#include "profilesections.h"
#include "sqlo.h"

namespace cfga {

namespace {

constexpr const char* kTag = "cfgImpP";
constexpr int32_t kOtherProfile = 2;
constexpr int kNodeDirectory = 0;
constexpr int kAdminNodeDirectory = 1;
constexpr size_t kKindWidth = 80;
constexpr size_t kSystemWidth = 44;  // 43 characters

// The probes of the steps.
enum : uint32_t {
    kSectionProbe = 6,
    kNodeBuild = 10,
    kNodeDelete = 14,
    kNodeAdd = 16,
    kInstBuild = 20,
    kInstName = 22,
    kInstAdd = 26,
    kAdminNodeBuild = 30,
    kAdminNodeDelete = 34,
    kAdminNodeAdd = 36,
    kAdminInstBuild = 40,
    kAdminInstAdd = 44,
    kDbBuild = 50,
    kDcsBuild = 52,
    kDbDelete = 54,
    kDcsDelete = 56,
    kDcsAdd = 57,
    kDbAdd = 58,
    kCliBuild = 60,
    kOdbcBuild = 62,
    kOdbcAdd = 64,
    kCliAdd = 66,
    kCommonAdd = 72,
    kRegistryProbe = 80,
    kDbmProbe = 92,
    kNetbiosProbe = 100,
};

std::string upperKind(const cfgGroup& section) {
    char kind[kKindWidth] = {};
    section.getPart1(kind, sizeof kind);
    for (char* c = kind; *c; ++c)
        if (static_cast<unsigned char>(*c) < 128) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return kind;
}

class ClientImport {
public:
    ClientImport(cfgSession& session, sqlca& ca) : m_steps(session, kTraceImportClient, kTag, ca) {}

    int run() {
        cfgIProfile* profile = m_steps.session.profile;
        if (profile && profile->ini.groups) {
            // The sections first: the builders' lookups move the list's cursor.
            std::vector<const cfgGroup*> sections;
            for (const cfgGroup* g = profile->ini.groups->first(); g; g = profile->ini.groups->next())
                sections.push_back(g);
            for (const cfgGroup* section : sections) handle(*section);
        }
        return m_steps.finish();
    }

private:
    void handle(const cfgGroup& section);
    void description(const cfgGroup& section);
    void node(const cfgGroup& section, int kind);
    void instance(const cfgGroup& section, int kind);
    void database(const cfgGroup& section);
    void remap(const cfgGroup& section, cfgDB& db, bool& withDcs) const;
    bool catalogDcs(cfgDCS& dcs);
    void dataSource(const cfgGroup& section);
    void commonSettings(const cfgGroup& section);
    cfgSession& session() const { return m_steps.session; }
    sqlca& ca() { return m_steps.ca; }

    ImportSteps m_steps;
    uint16_t m_platform = 0;
    char m_system[kSystemWidth] = {};
    std::vector<cfgInstNode> m_instances;
};

void ClientImport::handle(const cfgGroup& section) {
    const std::string kind = upperKind(section);
    if (kind == "FILE_DESCRIPTION") description(section);
    else if (kind == "NODE") node(section, kNodeDirectory);
    else if (kind == "INST") instance(section, kNodeDirectory);
    else if (kind == "ADMINNODE") node(section, kAdminNodeDirectory);
    else if (kind == "ADMINST") instance(section, kAdminNodeDirectory);
    else if (kind == "DB") database(section);
    else if (kind == "CLI_ODBC") dataSource(section);
    else if (kind == "COMMON_ODBC") commonSettings(section);
    else if (kind == "REGISTRY_GLOBAL") importRegistry(m_steps, section, CFG_REG_GLOBAL, kRegistryProbe);
    else if (kind == "REGISTRY_LOCAL") importRegistry(m_steps, section, CFG_REG_INSTANCE, kRegistryProbe);
    else if (kind == "DBM_CONFIG") importDbmConfig(m_steps, section, kDbmProbe);
    else if (kind == "LOCAL_NETBIOS") importNetbiosName(m_steps, section, kNetbiosProbe);
}

void ClientImport::description(const cfgGroup& section) {
    // As atoi reads it, kept in 16 bits: "300abc" 300, 70000 4464, "" 0.
    if (const char* platform = valueOf(&section, "Platform")) m_platform = static_cast<uint16_t>(std::atoi(platform));
    if (const char* system = valueOf(&section, "KVTSYSTEM")) cfgSetText(m_system, sizeof m_system, system);
}

void ClientImport::node(const cfgGroup& section, int kind) {
    const bool admin = kind == kAdminNodeDirectory;
    cfgNode entry;
    m_steps.held(cfgfpNode(session(), &section, entry, ca()), admin ? kAdminNodeBuild : kNodeBuild, "cfgfpNode",
                 sectionEntry(section, "node"));
    replaceNode(m_steps, entry, kind, admin ? kAdminNodeDelete : kNodeDelete, admin ? kAdminNodeAdd : kNodeAdd);
}

// An instance (or administration server) of the profile: a node under a
// generated name with the description's system name and platform. Only
// an instance whose node was catalogued enters the instance map.
void ClientImport::instance(const cfgGroup& section, int kind) {
    const bool admin = kind == kAdminNodeDirectory;
    cfgNode entry;
    const std::string described = sectionEntry(section, admin ? "administration server" : "instance");
    if (!m_steps.held(cfgfpii(session(), &section, entry, ca()), admin ? kAdminInstBuild : kInstBuild, "cfgfpii",
                      described) &&
        !admin)
        return;
    std::string name;
    cfgList<cfgNode>* cache = admin ? session().adminNodeDirList : session().nodeDirList;
    if (!m_steps.held(generateName(cache, admin ? "DAS" : "NDE", kTag, name, ca()), kInstName, "cfgUniqueName",
                      described))
        return;
    entry.setName(name.c_str());
    entry.setWkstnName(m_system);
    entry.setPlatform(m_platform);
    if (!m_steps.held(addNode(session(), &entry, kind, ca()), admin ? kAdminInstAdd : kInstAdd,
                      admin ? "cfgaANod" : "cfgaNode", described + ", " + nodeEntry(entry)))
        return;
    (admin ? m_steps.adminNodes : m_steps.nodes).add(name.c_str());
    if (admin) return;
    cfgInstNode mapped;
    (void)mapped.setInstance(entry.remInstName);
    cfgSetText(mapped.nodeName, sizeof mapped.nodeName, name.c_str());
    m_instances.push_back(mapped);
}

// A type-2 profile points the databases of its instances at the nodes
// catalogued for them.
void ClientImport::remap(const cfgGroup& section, cfgDB& db, bool& withDcs) const {
    auto mapped = [&](const char* instance) -> const cfgInstNode* {
        for (const cfgInstNode& entry : m_instances)
            if (sameName(entry.instName, instance)) return &entry;
        return nullptr;
    };
    if (db.type == '0') {
        char instance[kKindWidth] = {};
        section.getPart2(instance, sizeof instance);
        if (const cfgInstNode* entry = mapped(instance)) {
            db.setNodename(entry->nodeName);
            db.setType('1');
            db.setPath("");
        }
    } else if (!session().serverInstalled) {
        if (const cfgInstNode* entry = mapped(db.nodename)) {
            db.setNodename(entry->nodeName);
            db.setDbname(db.name);
            withDcs = false;
        }
    }
}

// Catalogues the DCS entry, under a generated name while its own is taken
// (bounded): true when it was catalogued.
bool ClientImport::catalogDcs(cfgDCS& dcs) {
    int rc = addDcsEntry(session(), &dcs, 0, ca());
    for (int tries = 0; rc == CFGICA_RC_EXISTS && tries < kNameTries; ++tries) {
        sqloinca(&ca());
        std::string name;
        if ((rc = generateName(session().dcsList, "DCS", kTag, name, ca())) != 0) break;
        dcs.setName(name.c_str());
        rc = addDcsEntry(session(), &dcs, 0, ca());
    }
    return m_steps.held(rc, kDcsAdd, "cfgaDCS", std::string("DCS entry ") + dcs.name);
}

void ClientImport::database(const cfgGroup& section) {
    cfgDB db;
    cfgDCS dcs;
    bool withDcs = true;
    m_steps.held(cfgfpDb(session(), &section, db, ca()), kDbBuild, "cfgfpDb", sectionEntry(section, "alias", 3));
    const std::string alias = std::string("alias ") + db.name;
    const bool target = db.tdb[0] != 0;
    if (target) m_steps.held(cfgfpDcs(session(), &section, dcs, ca()), kDcsBuild, "cfgfpDcs", alias);
    // The entry of the same alias goes first; it comes back, with its DCS
    // entry, when its replacement cannot be added.
    cfgDB old;
    cfgDCS oldDcs;
    bool dbDeleted = false, dcsDeleted = false, dcsAdded = false;
    const cfgDB* cached = m_steps.databases.mayHold(db.name) ? findNamed(session().dbDirList, db.name) : nullptr;
    if (cached) {
        old = *cached;
        char name[sizeof cfgDB::name] = {};
        cfgSetText(name, sizeof name, db.name);
        dbDeleted = m_steps.held(deleteDatabase(session(), name, 0, ca()), kDbDelete, "cfgdDB", alias);
        if (dbDeleted) m_steps.databases.remove(old.name);
        if (target) {
            if (const cfgDCS* cachedDcs = findNamed(session().dcsList, old.dbname)) oldDcs = *cachedDcs;
            cfgDcsName name;
            name.setName(old.dbname);
            dcsDeleted = m_steps.held(deleteDcsEntry(session(), &name, 0, ca()), kDcsDelete, "cfgdDCS",
                                      std::string("DCS entry ") + old.dbname);
        }
    }
    if (session().profile->type == kOtherProfile) remap(section, db, withDcs);
    if (target && withDcs) {
        dcsAdded = catalogDcs(dcs);
        db.setDbname(dcs.name);
    }
    if (m_steps.held(addDatabase(session(), &db, 0, ca()), kDbAdd, "cfgaDb", alias)) {
        m_steps.databases.add(db.name);
        return;
    }
    if (!dbDeleted) return;
    sqlca scratch{};
    if (dcsAdded) {
        cfgDcsName name;
        name.setName(dcs.name);
        (void)deleteDcsEntry(session(), &name, 0, scratch);
    }
    if (dcsDeleted) (void)addDcsEntry(session(), &oldDcs, 0, scratch);
    if (addDatabase(session(), &old, 0, scratch) == 0) m_steps.databases.add(old.name);
}

// A data source: registered (one registered under its name is removed
// first, a bounded number of times), then its CLI settings written.
void ClientImport::dataSource(const cfgGroup& section) {
    cfgCliDsn cli;
    cfgODBC odbc;
    int32_t kind = CFG_CLI_ODBC_USER;
    const char* named = valueOf(&section, "DataSourceName");
    const std::string source = std::string("data source ") + (named ? named : "");
    m_steps.held(cfgfpCli(session(), &section, cli, ca()), kCliBuild, "cfgfpCli", source);
    kind = cli.kind;
    m_steps.held(cfgfpOdbc(session(), &section, odbc, kind, ca()), kOdbcBuild, "cfgfpOdbc", source);
    int rc = addOdbcSource(session(), &odbc, kind, ca());
    for (int tries = 0; rc == CFGICA_RC_EXISTS && tries < kNameTries; ++tries) {
        sqloinca(&ca());
        cfgDsnName name;
        name.setName(odbc.name);
        sqlca scratch{};
        (void)removeOdbcSource(session(), &name, kind, scratch);
        rc = addOdbcSource(session(), &odbc, kind, ca());
    }
    m_steps.held(rc, kOdbcAdd, "cfgaODBC", source);
    m_steps.held(addCliSource(session(), &cli, kind, ca()), kCliAdd, "cfgCaCli", source);
}

void ClientImport::commonSettings(const cfgGroup& section) {
    cfgCliDsn common;
    common.setName("COMMON");  // also for a section without entries
    (void)cfgReadCommonOdbc(&section, common);
    m_steps.held(addCliSource(session(), &common, common.kind, ca()), kCommonAdd, "cfgCaCli", "data source COMMON");
}

}  // namespace

int cfgImportClientProfile(cfgSession& session, sqlca& ca) {
    Trace trace(kTraceImportClient);
    ClientImport run(session, ca);
    return trace.result(run.run());
}

int importClientProfile(cfgSession& session, void*, int, sqlca& ca) { return cfgImportClientProfile(session, ca); }

}  // namespace cfga
