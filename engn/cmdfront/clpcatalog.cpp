// The handlers of CATALOG and UNCATALOG of nodes, databases and DCS entries
// and of CHANGE DATABASE COMMENT: each hands the record that the parse left
// in cmd_parms to one call of the administration interface, reports its
// result and, after a change of the node or database directory, tells the
// user when the instance keeps a cached copy of the directories.
#include <algorithm>
#include <cstring>
#include <string>

#include "clpactions.h"
#include "clpdirectory.h"
#include "clpfront.h"
#include "clphandlers.h"
#include "sqle.h"
#include "sqlf.h"
#include "kvtnumbers.h"
#include "sqloenv.h"

namespace {

using namespace clpdir;

// Runs the catalogue commands as parameterless handlers, which the table at the end ties to
// command ids. A handler copies its values out of cmd_parms into local strings or zeroed records,
// passes them to an administration call inside clp_admin_call, and ends in report. The outcome
// travels through the sqlca in cmdcb rather than through return values, so report must run before
// anything else makes another administration call. Some node handlers first rewrite fields of
// cmd_parms, and this has to happen before the records are built from them.
constexpr int32_t kMsgDirectoryCache = 1056;
constexpr uint16_t kTokenDirCache = 40;
constexpr const char* kDefaultLocalInstance = "LOCAL";

// ---------------------------------------------------------------- cmd_parms

std::string text(uint32_t offset, uint32_t width) { return clp_cmdcb_text(clp_parm(offset, width)); }

// A text field of cmd_parms into a record's field of `size` bytes, cut to
// leave its terminator.
void copyText(char* out, size_t size, uint32_t offset, uint32_t width) {
    // An overlong value is cut silently: a 9-byte field takes at most 8 characters and the zero.
    // The size must be at least 1, because size - 1 would wrap around at 0.
    const std::string value = text(offset, width);
    const size_t n = std::min(value.size(), size - 1);
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
}

uint16_t number16(uint32_t offset) { return static_cast<uint16_t>(clp_get_number(clp_parm(offset, 2))); }
uint8_t number8(uint32_t offset) { return static_cast<uint8_t>(clp_get_number(clp_parm(offset, 1))); }

// The member's own size serves both as the room in the record and as the width read from
// cmd_parms, so the two layouts must agree. The member must be an array, since sizeof a pointer
// would give the wrong width.
#define FIELD(record, member, offset) copyText(record.member, sizeof record.member, offset, sizeof record.member)

// The protocol byte is read here, so a handler that wants another protocol must store it in
// cmd_parms before this runs.
sqle_node_struct nodeEntry() {
    sqle_node_struct node{};
    node.struct_id = number16(kNodeStructId);
    node.codepage = number16(kNodeCodepage);
    FIELD(node, comment, kNodeComment);
    FIELD(node, nodename, kNodeName);
    node.protocol = number8(kNodeProtocol);
    return node;
}

sqle_node_ext extension() {
    sqle_node_ext ext{};
    FIELD(ext, remote_instance, kRemoteInstance);
    FIELD(ext, system_name, kSystemName);
    ext.os_type = number16(kOsType);
    return ext;
}

// Every protocol's record, of which the node entry's protocol picks one.
struct ProtocolRecords {
    sqle_node_appc appc{};
    sqle_node_netb netbios{};
    sqle_node_appn appn{};
    sqle_node_tcpip tcpip{};
    sqle_node_cpic cpic{};
    sqle_node_local local{};
    sqle_node_npipe npipe{};
};

// All protocols lay their fields over the same bytes from here on, so an offset such as P + 0x9
// has a meaning only together with the protocol.
constexpr uint32_t P = kProtocolRecord;

// Fills the one record that the protocol selects and returns its address inside `r`, so the caller
// must keep `r` alive until the administration call is over. An unlisted protocol yields null,
// which the callers pass on as it is.
void* protocolRecord(uint8_t protocol, ProtocolRecords& r) {
    switch (protocol) {
    case SQLE_PROTOCOL_APPC:
        FIELD(r.appc, local_lu, P);
        FIELD(r.appc, partner_lu, P + 0x9);
        FIELD(r.appc, mode, P + 0x12);
        return &r.appc;
    case SQLE_PROTOCOL_NETBIOS:
        r.netbios.adapter = number16(P);
        FIELD(r.netbios, remote_nname, P + 0x2);
        return &r.netbios;
    case SQLE_PROTOCOL_APPN:
        FIELD(r.appn, network_id, P);
        FIELD(r.appn, remote_lu, P + 0x9);
        FIELD(r.appn, local_lu, P + 0x12);
        FIELD(r.appn, mode, P + 0x1b);
        FIELD(r.appn, chgpwd_lu, P + 0x24);
        FIELD(r.appn, tp_name, P + 0x2d);
        FIELD(r.appn, lan_address, P + 0x6e);
        r.appn.security = number16(P + 0x7c);
        return &r.appn;
    case SQLE_PROTOCOL_TCPIP:
    // SOCKS shares the TCP/IP record; the two differ just in the protocol number of the node
    // entry.
    case SQLE_PROTOCOL_SOCKS:
        FIELD(r.tcpip, hostname, P);
        FIELD(r.tcpip, service_name, P + 0x100);
        return &r.tcpip;
    case SQLE_PROTOCOL_CPIC:
        FIELD(r.cpic, sym_dest_name, P);
        r.cpic.security = number16(P + 0xa);
        return &r.cpic;
    case SQLE_PROTOCOL_LOCAL: FIELD(r.local, instance_name, P); return &r.local;
    case SQLE_PROTOCOL_NPIPE:
        FIELD(r.npipe, computer_name, P);
        FIELD(r.npipe, instance_name, P + 0x10);
        return &r.npipe;
    default: return nullptr;
    }
}

#undef FIELD

// ---------------------------------------------------------------- the frame

// After a successful change: the directory cache's notice when dbm.cfg
// turns the cache on. A failed read only leaves its code in cmdcb_sqlca.
void directoryCacheNotice() {
    // A warning counts as no success here: any code other than 0 ends the notice before the
    // configuration is read.
    if (clp_cmdcb_sqlca().sqlcode != 0) return;
    uint16_t cached = 0;
    // The item points at the local `cached`, into which the call delivers the 16-bit setting, so
    // both must live until the call returns.
    sqlfupd item{.token = kTokenDirCache, .ptrvalue = reinterpret_cast<char*>(&cached)};
    clp_admin_call([&](sqlca* ca) { sqlfxsys(1, &item, ca); });
    // The sqlca is looked at again because it now holds the outcome of the configuration read, no
    // longer that of the command.
    if (cached != 1 || clp_cmdcb_sqlca().sqlcode != 0) return;
    const sqlca notice = clp_message_sqlca(kMsgDirectoryCache);
    clp_print(CLP_NORMAL, nullptr, kClpCatalogue, &notice, 1);
    clp_log_statement(0, kClpCatalogue, &notice);
}

// Takes its copy of the sqlca first, because the notice makes an administration call of its own;
// exit flags and printed result thus belong to the command. The return of 0 lets the statement
// loop go on even when the command failed.
int report(bool notice) {
    const sqlca ca = clp_cmdcb_sqlca();
    clp_exit_flags_from_sqlcode(clp_exit_flags, ca.sqlcode);
    clp_print_result(1, kSqlCatalogue, ca);
    if (notice) directoryCacheNotice();
    return 0;
}

// ---------------------------------------------------------------- nodes

// The local node's instance, when the statement named none.
void fillLocalInstance() {
    // Writes the name back into cmd_parms, where protocolRecord later picks it up as the local
    // record's instance_name. A name in the statement wins, then a non-empty environment value,
    // then LOCAL.
    if (!text(P, 9).empty()) return;
    const char* instance = nullptr;
    sqloGetEnvInternal(SQLO_ENV_LOCAL_INSTANCE, &instance);
    clp_put_cmdcb_text(clp_parm(P, 9), instance && *instance ? instance : kDefaultLocalInstance);
}

uint16_t directoryOf() { return clp_get_number(clp_parm(kAdminFlag, 4)) != 0 ? SQLE_NODE_DIR_ADMIN : SQLE_NODE_DIR_INSTANCE; }

// A node through sqlectnd_dx into `directory` with its remote system; the
// ADMIN flag is cleared after the call, whatever its outcome.
int catalogNodeDx(uint16_t directory) {
    // The entry, the extension and the protocol record are all built before the call, and
    // `records` stays in this frame because `protocol` points into it.
    sqle_node_struct node = nodeEntry();
    sqle_node_ext ext = extension();
    ProtocolRecords records;
    void* protocol = protocolRecord(node.protocol, records);
    clp_admin_call([&](sqlca* ca) { sqlectnd_dx(&node, protocol, directory, &ext, ca); });
    // directoryOf reads this same field, so a flag left set could send a later node to the ADMIN
    // directory. The callers have evaluated directoryOf by now, as it is an argument.
    clp_put_number(clp_parm(kAdminFlag, 4), 0);
    return report(true);
}

// Serves the APPCLU and APPN ids through the call that takes neither a directory nor a remote
// system.
int catalogNode() {
    sqle_node_struct node = nodeEntry();
    ProtocolRecords records;
    void* protocol = protocolRecord(node.protocol, records);
    clp_admin_call([&](sqlca* ca) { sqlectnd_api(&node, protocol, ca); });
    return report(true);
}

// Also serves NETBIOS and NPIPE, since the protocol byte selects the record. The directory is
// fixed to the instance's, without a look at the ADMIN flag.
int catalogAppcNode() { return catalogNodeDx(SQLE_NODE_DIR_INSTANCE); }

int catalogLocalNode() {
    fillLocalInstance();
    return catalogNodeDx(directoryOf());
}

int catalogTcpipNode() {
    // The SOCKS mark replaces the protocol in cmd_parms before catalogNodeDx reads it; both
    // nodeEntry and protocolRecord then see SOCKS.
    if (number16(kTcpipSocks) == 1) clp_put_number(clp_parm(kNodeProtocol, 1), SQLE_PROTOCOL_SOCKS);
    return catalogNodeDx(directoryOf());
}

int uncatalogNode() {
    const std::string name = text(0x0, 9);
    clp_admin_call([&](sqlca* ca) { sqleuncn_api(name.c_str(), ca); });
    return report(true);
}

// ---------------------------------------------------------------- databases

int catalogDatabase() {
    // The strings are locals so that the c_str() pointers handed to the call stay valid until it
    // returns. The widths count the terminator: 9 for an alias means 8 characters.
    const std::string name = text(kDbName, 19), alias = text(kDbAlias, 9), node = text(kDbNode, 9),
                      path = text(kDbPath, 261), comment = text(kDbComment, 31), principal = text(kDbPrincipal, 1025);
    const char type = static_cast<char>(number8(kDbEntryType));
    const uint16_t authentication = number8(kDbAuthentication);
    clp_admin_call([&](sqlca* ca) {
        sqlecadb_api(name.c_str(), alias.c_str(), type, node.c_str(), path.c_str(), comment.c_str(), authentication,
                     principal.c_str(), ca);
    });
    return report(true);
}

// Differs from catalogDatabase in where the comment and the authentication lie in the record, and
// it passes no principal.
int catalogGlobalDatabase() {
    const std::string name = text(kDbName, 19), alias = text(kDbAlias, 9), node = text(kDbNode, 9),
                      path = text(kDbPath, 261), comment = text(kGlobalComment, 31);
    const char type = static_cast<char>(number8(kDbEntryType));
    const uint16_t authentication = number8(kGlobalAuthentication);
    clp_admin_call([&](sqlca* ca) {
        sqlectdd_api(name.c_str(), alias.c_str(), type, node.c_str(), path.c_str(), comment.c_str(), authentication, ca);
    });
    return report(true);
}

int uncatalogDatabase() {
    const std::string alias = text(0x0, 9);
    clp_admin_call([&](sqlca* ca) { sqleuncd_api(alias.c_str(), ca); });
    return report(true);
}

int changeComment() {
    const std::string alias = text(0x0, 9), path = text(kChangePath, 261), comment = text(kChangeComment, 31);
    clp_admin_call([&](sqlca* ca) { sqledcgd_api(alias.c_str(), path.c_str(), comment.c_str(), ca); });
    // The cache notice is left out for a changed comment, even after success.
    return report(false);
}

// ---------------------------------------------------------------- DCS entries

int catalogDcs() {
    sql_dir_entry entry{};
    entry.struct_id = number16(kDcsStructId);
    // The parse leaves the release level to the record's format: the level
    // that the listing shows for the entry.
    entry.release = SQLE_DCS_STRUCT_ID;
    // The codepage lies 4 bytes after the structure id; the two bytes at +2 are not read, as the
    // release is set above.
    entry.codepage = number16(kDcsStructId + 4);
    copyText(entry.comment, sizeof entry.comment, kDcsComment, sizeof entry.comment);
    copyText(entry.ldb, sizeof entry.ldb, kDcsLocal, sizeof entry.ldb);
    copyText(entry.tdb, sizeof entry.tdb, kDcsTarget, sizeof entry.tdb);
    copyText(entry.ar, sizeof entry.ar, kDcsAr, sizeof entry.ar);
    copyText(entry.parm, sizeof entry.parm, kDcsParms, sizeof entry.parm);
    clp_admin_call([&](sqlca* ca) { sqlegdad_api(&entry, ca); });
    return report(true);
}

int uncatalogDcs() {
    // The name comes from the field that catalogDcs uses for the local database, not from offset 0
    // as in the other two UNCATALOG handlers.
    const std::string name = text(kDcsLocal, 9);
    clp_admin_call([&](sqlca* ca) { sqlegdel_api(name.c_str(), ca); });
    return report(true);
}

}  // namespace

// Several ids may share a handler, as the node rows show; what differs between them then comes
// from cmd_parms.
const ClpHandlerEntry clp_catalog_handlers[] = {
    {CLP_CMD_UNCATALOG_DATABASE, uncatalogDatabase},
    {CLP_CMD_UNCATALOG_DCS_DATABASE, uncatalogDcs},
    {CLP_CMD_UNCATALOG_NODE, uncatalogNode},
    {CLP_CMD_CATALOG_APPCLU_NODE, catalogNode},
    {CLP_CMD_CATALOG_APPN_NODE, catalogNode},
    {CLP_CMD_CATALOG_APPC_NODE, catalogAppcNode},
    {CLP_CMD_CATALOG_LOCAL_NODE, catalogLocalNode},
    {CLP_CMD_CATALOG_NETBIOS_NODE, catalogAppcNode},
    {CLP_CMD_CATALOG_NPIPE_NODE, catalogAppcNode},
    {CLP_CMD_CATALOG_TCPIP_NODE, catalogTcpipNode},
    {CLP_CMD_CATALOG_DATABASE, catalogDatabase},
    {CLP_CMD_CATALOG_GLOBAL_DATABASE, catalogGlobalDatabase},
    {CLP_CMD_CATALOG_DCS_DATABASE, catalogDcs},
    {CLP_CMD_CHANGE_DATABASE_COMMENT, changeComment},
};
const size_t clp_catalog_handler_count = std::size(clp_catalog_handlers);
