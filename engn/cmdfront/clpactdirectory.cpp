// The actions of the directory commands: CATALOG and UNCATALOG of nodes,
// databases, DCS entries and ODBC data sources, CHANGE DATABASE COMMENT and
// the three directory listings. Each command's first action runs right
// after the keywords that name it and sets its id, its name text and the
// defaults of its record; the clause actions then fill the record's fields,
// which they find by cmd_id.
#include <cstring>
#include <initializer_list>
#include <string>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpdirectory.h"
#include "clpfront.h"
#include "clplexer.h"
#include "sqle.h"
#include "sqloinst.h"

namespace {

using namespace clpdir;

// Text numbers of kvtclp.mo that the directory clauses name.
enum : int32_t {
    kTextArLibrary = 20,
    kTextChgpwdLu = 44,
    kTextComment = 80,
    kTextComputer = 82,
    kTextHost = 270,
    kTextInstance = 290,
    kTextLanAddress = 328,
    kTextLocalLu = 345,
    kTextMode = 365,
    kTextNetwork = 366,
    kTextNodeName = 370,
    kTextOdbcName = 377,
    kTextParms = 410,
    kTextRemoteLu = 420,
    kTextPath = 440,
    kTextPrincipal = 465,
    kTextRemoteInstance = 477,
    kTextService = 520,
    kTextSymDest = 550,
    kTextTarget = 620,
    kTextTpName = 680,
    kTextSystem = 735,
};

void setCommand(int32_t id, const char* name) {
    clp_set_cmd_id(id);
    cmd_name = name ? name : clp_command_info(id).name;
}

void putText(uint32_t offset, uint32_t width, const char* text) {
    kvtPutText(cmdcb, sizeof cmdcb, clp_parm(offset, width), text, std::strlen(text));
}

bool is(std::initializer_list<int32_t> ids) {
    const int32_t id = clp_cmd_id();
    for (int32_t s : ids)
        if (s == id) return true;
    return false;
}

// What every node command sets first.
void nodeDefaults(int32_t id, const char* name, uint8_t protocol) {
    setCommand(id, name);
    putText(kNodeComment, kNodeCommentWidth, "");
    clp_put_number(clp_parm(kNodeStructId, 2), SQLE_NODE_STRUCT_ID);
    clp_put_number(clp_parm(kNodeProtocol, 1), protocol);
}

// The remote system of APPC, LOCAL, NETBIOS, NPIPE and TCPIP nodes.
void remoteSystemDefaults() {
    putText(kRemoteInstance, kRemoteInstanceWidth, "");
    putText(kSystemName, kSystemNameWidth, "");
    clp_put_number(clp_parm(kOsType, 2), 0);
}

void adminFlag(uint32_t value) { clp_put_number(clp_parm(kAdminFlag, 4), value); }
bool adminGiven() { return clp_get_number(clp_parm(kAdminFlag, 4)) == 1; }

// A field of a clause that several commands share, by command.
struct Field {
    std::initializer_list<int32_t> ids;
    uint32_t offset;
    uint32_t width;  // with the terminator
    int32_t textNumber;
};

template <size_t N>
int copyFor(const Field (&table)[N]) {
    const int32_t id = clp_cmd_id();
    for (const Field& f : table)
        for (int32_t s : f.ids)
            if (s == id) return clp_copy_token(clp_parm(f.offset, f.width), f.width - 1, f.textNumber);
    return clp_not_served();
}

constexpr uint32_t P = kProtocolRecord;

const Field kRemotes[] = {
    {.ids = {CLP_CMD_CATALOG_APPCLU_NODE, CLP_CMD_CATALOG_APPN_NODE}, .offset = P + 0x9, .width = 9,
     .textNumber = kTextRemoteLu},
    {.ids = {CLP_CMD_CATALOG_APPC_NODE}, .offset = P, .width = 9, .textNumber = kTextSymDest},
    {.ids = {CLP_CMD_CATALOG_NETBIOS_NODE}, .offset = P + 0x2, .width = 9, .textNumber = kTextRemoteLu},
    {.ids = {CLP_CMD_CATALOG_TCPIP_NODE}, .offset = P, .width = 256, .textNumber = kTextHost},
    {.ids = {CLP_CMD_CATALOG_NPIPE_NODE}, .offset = P, .width = 16, .textNumber = kTextComputer},
};
const Field kLocalLus[] = {
    {.ids = {CLP_CMD_CATALOG_APPCLU_NODE}, .offset = P, .width = 9, .textNumber = kTextLocalLu},
    {.ids = {CLP_CMD_CATALOG_APPN_NODE}, .offset = P + 0x12, .width = 9, .textNumber = kTextLocalLu},
};
const Field kModes[] = {
    {.ids = {CLP_CMD_CATALOG_APPCLU_NODE}, .offset = P + 0x12, .width = 9, .textNumber = kTextMode},
    {.ids = {CLP_CMD_CATALOG_APPN_NODE}, .offset = P + 0x1b, .width = 9, .textNumber = kTextMode},
};
const Field kNetworks[] = {{.ids = {CLP_CMD_CATALOG_APPN_NODE}, .offset = P, .width = 9, .textNumber = kTextNetwork}};
const Field kChgpwdLus[] = {
    {.ids = {CLP_CMD_CATALOG_APPN_NODE}, .offset = P + 0x24, .width = 9, .textNumber = kTextChgpwdLu}};
const Field kTpNames[] = {{.ids = {CLP_CMD_CATALOG_APPN_NODE}, .offset = P + 0x2d, .width = 65, .textNumber = kTextTpName}};
const Field kLanAddresses[] = {
    {.ids = {CLP_CMD_CATALOG_APPN_NODE}, .offset = P + 0x6e, .width = 13, .textNumber = kTextLanAddress}};
const Field kInstances[] = {
    {.ids = {CLP_CMD_CATALOG_LOCAL_NODE}, .offset = P, .width = 9, .textNumber = kTextInstance},
    {.ids = {CLP_CMD_CATALOG_NPIPE_NODE}, .offset = P + 0x10, .width = 9, .textNumber = kTextInstance},
};
const Field kServers[] = {{.ids = {CLP_CMD_CATALOG_TCPIP_NODE}, .offset = P + 0x100, .width = 15, .textNumber = kTextService}};
const Field kNodeNames[] = {
    {.ids = {CLP_CMD_CATALOG_APPCLU_NODE, CLP_CMD_CATALOG_APPN_NODE, CLP_CMD_CATALOG_APPC_NODE, CLP_CMD_CATALOG_LOCAL_NODE,
             CLP_CMD_CATALOG_NETBIOS_NODE, CLP_CMD_CATALOG_NPIPE_NODE, CLP_CMD_CATALOG_TCPIP_NODE},
     .offset = kNodeName, .width = 9, .textNumber = kTextNodeName},
    {.ids = {CLP_CMD_UNCATALOG_NODE}, .offset = 0x0, .width = 9, .textNumber = kTextNodeName},
};
const Field kAtNodes[] = {{.ids = {CLP_CMD_CATALOG_DATABASE}, .offset = kDbNode, .width = 9, .textNumber = kTextNodeName}};
const Field kPaths[] = {
    {.ids = {CLP_CMD_CATALOG_DATABASE}, .offset = kDbPath, .width = 261, .textNumber = kTextPath},
    {.ids = {CLP_CMD_CHANGE_DATABASE_COMMENT}, .offset = kChangePath, .width = 261, .textNumber = kTextPath},
    {.ids = {CLP_CMD_LIST_DATABASE_DIRECTORY}, .offset = 0x0, .width = 261, .textNumber = kTextPath},
};
const Field kDcsTargets[] = {{.ids = {CLP_CMD_CATALOG_DCS_DATABASE}, .offset = kDcsTarget, .width = 19, .textNumber = kTextTarget}};
const Field kDcsLibraries[] = {{.ids = {CLP_CMD_CATALOG_DCS_DATABASE}, .offset = kDcsAr, .width = 9, .textNumber = kTextArLibrary}};
const Field kDcsParmFields[] = {{.ids = {CLP_CMD_CATALOG_DCS_DATABASE}, .offset = kDcsParms, .width = 513, .textNumber = kTextParms}};
const Field kOdbcNames[] = {
    {.ids = {CLP_CMD_CATALOG_ODBC, CLP_CMD_UNCATALOG_ODBC}, .offset = kOdbcDsn, .width = 33, .textNumber = kTextOdbcName}};
const Field kRemoteInstances[] = {
    {.ids = {CLP_CMD_CATALOG_APPC_NODE, CLP_CMD_CATALOG_NETBIOS_NODE, CLP_CMD_CATALOG_TCPIP_NODE}, .offset = kRemoteInstance,
     .width = kRemoteInstanceWidth, .textNumber = kTextRemoteInstance}};
const Field kSystems[] = {
    {.ids = {CLP_CMD_CATALOG_APPC_NODE, CLP_CMD_CATALOG_LOCAL_NODE, CLP_CMD_CATALOG_NETBIOS_NODE, CLP_CMD_CATALOG_NPIPE_NODE,
             CLP_CMD_CATALOG_TCPIP_NODE},
     .offset = kSystemName, .width = kSystemNameWidth, .textNumber = kTextSystem}};

// The security word of APPN and APPC nodes.
uint32_t securityOffset() {
    if (is({CLP_CMD_CATALOG_APPN_NODE})) return P + 0x7c;
    if (is({CLP_CMD_CATALOG_APPC_NODE})) return P + 0xa;
    return 0;
}

// The operating-system types by keyword; QUMBO stores 0.
struct OsType {
    int16_t keyword;
    uint16_t code;
};
constexpr OsType kOsTypes[] = {
    {clp_kw_UXJ, 4},  {clp_kw_HPUX, 6}, {clp_kw_LINUX, 18}, {clp_kw_KWB, 8},   {clp_kw_KYLAR, 8}, {clp_kw_NT, 5},
    {clp_kw_WIN, 5},  {clp_kw_NQW, 1},  {clp_kw_BREXA, 9},  {clp_kw_SCO, 16},  {clp_kw_SGI, 17}, {clp_kw_SNI, 13},
    {clp_kw_SUN, 7},  {clp_kw_YJ, 10},  {clp_kw_WXB, 11},   {clp_kw_WIN95, 15}, {clp_kw_QUMBO, 0},
};

struct Authentication {
    int16_t keyword;
    uint8_t code;
};
constexpr Authentication kAuthentications[] = {
    {clp_kw_SERVER, 0}, {clp_kw_CLIENT, 1}, {clp_kw_DCS, 2}, {clp_kw_SERVER_ENCRYPT, 4}, {clp_kw_DCS_ENCRYPT, 5},
    {clp_kw_KERBEROS, 7},
};
constexpr uint8_t kAuthenticationDce = 3, kAuthenticationKerberos = 7;
// REGISTER LDAP's operating-system type; CATALOG LDAP DATABASE's
// authentication type and principal.
constexpr uint32_t kLdapOsType = 0x13a, kLdapDbAuthentication = 0x242, kLdapDbPrincipal = 0x243;
uint32_t authenticationOffset() { return is({CLP_CMD_CATALOG_LDAP_DATABASE}) ? kLdapDbAuthentication : kDbAuthentication; }

// The comment fields by command.
const Field kComments[] = {
    {.ids = {CLP_CMD_CATALOG_APPCLU_NODE, CLP_CMD_CATALOG_APPN_NODE, CLP_CMD_CATALOG_APPC_NODE, CLP_CMD_CATALOG_LOCAL_NODE,
             CLP_CMD_CATALOG_NETBIOS_NODE, CLP_CMD_CATALOG_NPIPE_NODE, CLP_CMD_CATALOG_TCPIP_NODE},
     .offset = kNodeComment, .width = kNodeCommentWidth, .textNumber = kTextComment},
    {.ids = {CLP_CMD_CATALOG_DATABASE}, .offset = kDbComment, .width = 31, .textNumber = kTextComment},
    {.ids = {CLP_CMD_CATALOG_GLOBAL_DATABASE}, .offset = kGlobalComment, .width = 31, .textNumber = kTextComment},
    {.ids = {CLP_CMD_CATALOG_DCS_DATABASE}, .offset = kDcsComment, .width = 31, .textNumber = kTextComment},
    {.ids = {CLP_CMD_CHANGE_DATABASE_COMMENT}, .offset = kChangeComment, .width = 31, .textNumber = kTextComment},
};

constexpr size_t kCommentMax = 30;

// The ODBC scope: SYSTEM sets 2 before the command's first action.
void odbcScope() {
    const kvtRecordField scope = clp_parm(kOdbcScope, 4);
    if (clp_get_number(scope) != 2) clp_put_number(scope, 1);
}

}  // namespace

// ---------------------------------------------------------------- the commands' first actions

int clp_act_cat_appclu(sqlagp_parser*) {
    nodeDefaults(CLP_CMD_CATALOG_APPCLU_NODE, nullptr, SQLE_PROTOCOL_APPC);
    putText(P, 9, "");
    putText(P + 0x12, 9, "");
    return 0;
}

int clp_act_cat_appn(sqlagp_parser*) {
    nodeDefaults(CLP_CMD_CATALOG_APPN_NODE, nullptr, SQLE_PROTOCOL_APPN);
    for (const auto& [offset, width] : {std::pair<uint32_t, uint32_t>{P, 9}, {P + 0x12, 9}, {P + 0x1b, 9}, {P + 0x24, 9},
                                         {P + 0x2d, 65}, {P + 0x6e, 13}})
        putText(offset, width, "");
    clp_put_number(clp_parm(P + 0x7c, 2), 2);
    return 0;
}

int clp_act_cat_appc(sqlagp_parser*) {
    nodeDefaults(CLP_CMD_CATALOG_APPC_NODE, nullptr, SQLE_PROTOCOL_CPIC);
    remoteSystemDefaults();
    clp_put_number(clp_parm(P + 0xa, 2), 2);
    adminFlag(0);
    return 0;
}

int clp_act_cat_admin(sqlagp_parser*) {
    adminFlag(1);
    return 0;
}

int clp_act_cat_local(sqlagp_parser*) {
    const bool admin = adminGiven();
    nodeDefaults(CLP_CMD_CATALOG_LOCAL_NODE, admin ? "CATALOG ADMIN LOCAL NODE" : nullptr, SQLE_PROTOCOL_LOCAL);
    remoteSystemDefaults();
    if (admin) return 0;
    adminFlag(0);
    // The current instance by default; without one the statement stops here.
    char instance[SQLO_INSTANCE_NAME_SIZE] = {};
    const int rc = sqlogins(instance);
    if (rc == 0) {
        putText(P, 9, instance);
        return 0;
    }
    sqlca ca;
    clp_init_sqlca(&ca);
    clp_set_sqlca(&ca, CLP_SQL_NO_INSTANCE, nullptr, 0, nullptr, nullptr);
    clp_put_cmdcb_sqlca(ca);
    clp_print(CLP_NORMAL, nullptr, kSqlCatalogue, &ca, 1);
    clp_exit_flags_from_sqlcode(clp_exit_flags, ca.sqlcode);
    return rc;
}

int clp_act_cat_netbios(sqlagp_parser*) {
    nodeDefaults(CLP_CMD_CATALOG_NETBIOS_NODE, nullptr, SQLE_PROTOCOL_NETBIOS);
    remoteSystemDefaults();
    adminFlag(0);
    return 0;
}

int clp_act_cat_npipe(sqlagp_parser*) {
    nodeDefaults(CLP_CMD_CATALOG_NPIPE_NODE, nullptr, SQLE_PROTOCOL_NPIPE);
    remoteSystemDefaults();
    adminFlag(0);
    return 0;
}

int clp_act_cat_tcpip(sqlagp_parser*) {
    const bool admin = adminGiven();
    nodeDefaults(CLP_CMD_CATALOG_TCPIP_NODE, admin ? "CATALOG ADMIN TCPIP NODE" : nullptr, SQLE_PROTOCOL_TCPIP);
    remoteSystemDefaults();
    putText(P + 0x100, 15, kDefaultService);
    clp_put_number(clp_parm(kTcpipSocks, 2), 0);
    if (!admin) adminFlag(0);
    return 0;
}

int clp_act_cat_database(sqlagp_parser*) {
    setCommand(CLP_CMD_CATALOG_DATABASE, nullptr);
    clp_put_number(clp_parm(kDbEntryType, 1), SQLE_INDIRECT);
    clp_put_number(clp_parm(kDbAuthentication, 1), SQLE_AUTHENTICATION_NOT_SET);
    return 0;
}

int clp_act_cat_global(sqlagp_parser*) {
    setCommand(CLP_CMD_CATALOG_GLOBAL_DATABASE, nullptr);
    clp_put_number(clp_parm(kDbEntryType, 1), SQLE_INDIRECT);
    clp_put_number(clp_parm(kGlobalAuthentication, 1), 0);
    return 0;
}

int clp_act_cat_dcs(sqlagp_parser*) {
    setCommand(CLP_CMD_CATALOG_DCS_DATABASE, nullptr);
    clp_put_number(clp_parm(kDcsStructId, 2), SQLE_DCS_STRUCT_ID);
    return 0;
}

int clp_act_odbc_system(sqlagp_parser*) {
    clp_put_number(clp_parm(kOdbcScope, 4), 2);
    return 0;
}

int clp_act_cat_odbc(sqlagp_parser*) {
    setCommand(CLP_CMD_CATALOG_ODBC, nullptr);
    odbcScope();
    return 0;
}

int clp_act_uncat_odbc(sqlagp_parser*) {
    setCommand(CLP_CMD_UNCATALOG_ODBC, nullptr);
    odbcScope();
    return 0;
}

int clp_act_uncat_database(sqlagp_parser*) {
    setCommand(CLP_CMD_UNCATALOG_DATABASE, nullptr);
    return 0;
}

int clp_act_uncat_dcs(sqlagp_parser*) {
    setCommand(CLP_CMD_UNCATALOG_DCS_DATABASE, nullptr);
    clp_put_number(clp_parm(kDcsStructId, 2), SQLE_DCS_STRUCT_ID);
    return 0;
}

int clp_act_uncat_node(sqlagp_parser*) {
    setCommand(CLP_CMD_UNCATALOG_NODE, nullptr);
    return 0;
}

int clp_act_change_comment(sqlagp_parser*) {
    setCommand(CLP_CMD_CHANGE_DATABASE_COMMENT, nullptr);
    return 0;
}

int clp_act_list_db_directory(sqlagp_parser*) {
    setCommand(CLP_CMD_LIST_DATABASE_DIRECTORY, nullptr);
    return 0;
}

int clp_act_list_dcs_directory(sqlagp_parser*) {
    setCommand(CLP_CMD_LIST_DCS_DIRECTORY, nullptr);
    return 0;
}

int clp_act_list_node_directory(sqlagp_parser*) {
    const bool admin = clp_parser.current_token == clp_kw_ADMIN;
    setCommand(CLP_CMD_LIST_NODE_DIRECTORY, admin ? "LIST ADMIN NODE DIRECTORY" : nullptr);
    clp_put_number(clp_parm(0x0, 4), admin ? 1 : 0);
    clp_put_number(clp_parm(0x4, 4), 0);
    return 0;
}

// ---------------------------------------------------------------- clauses

int clp_act_node_name(sqlagp_parser*) { return copyFor(kNodeNames); }
int clp_act_dir_local_lu(sqlagp_parser*) { return copyFor(kLocalLus); }
int clp_act_dir_mode(sqlagp_parser*) { return copyFor(kModes); }
int clp_act_dir_network(sqlagp_parser*) { return copyFor(kNetworks); }
int clp_act_dir_tpname(sqlagp_parser*) { return copyFor(kTpNames); }
int clp_act_dir_lanaddress(sqlagp_parser*) { return copyFor(kLanAddresses); }
int clp_act_dir_chgpwdlu(sqlagp_parser*) { return copyFor(kChgpwdLus); }
int clp_act_dir_instance(sqlagp_parser*) { return copyFor(kInstances); }
int clp_act_dir_server(sqlagp_parser*) { return copyFor(kServers); }
int clp_act_remote_instance(sqlagp_parser*) { return copyFor(kRemoteInstances); }
int clp_act_system_name(sqlagp_parser*) { return copyFor(kSystems); }
int clp_act_dcs_target(sqlagp_parser*) { return copyFor(kDcsTargets); }
int clp_act_dcs_ar(sqlagp_parser*) { return copyFor(kDcsLibraries); }
int clp_act_dcs_parms(sqlagp_parser*) { return copyFor(kDcsParmFields); }
int clp_act_odbc_dsn(sqlagp_parser*) { return copyFor(kOdbcNames); }

int clp_act_dir_remote(sqlagp_parser*) {
    if (int rc = copyFor(kRemotes)) return rc;
    // A symbolic destination name is kept in upper case.
    if (is({CLP_CMD_CATALOG_APPC_NODE})) {
        char name[9] = {};
        kvtGetText(cmdcb, sizeof cmdcb, clp_parm(P, 9), name, sizeof name);
        sqlnlstoup(std::strlen(name), clp_codepage, name);
        putText(P, 9, name);
    }
    return 0;
}

int clp_act_dir_security(sqlagp_parser*) {
    const uint32_t offset = securityOffset();
    if (offset == 0) return clp_not_served();
    const int16_t matched = clp_parser.current_token;
    const uint16_t value = matched == clp_kw_NONE ? 0 : matched == clp_kw_SAME ? 1 : 2;
    clp_put_number(clp_parm(offset, 2), value);
    return 0;
}

int clp_act_dir_socks(sqlagp_parser*) {
    if (!is({CLP_CMD_CATALOG_TCPIP_NODE})) return clp_not_served();
    clp_put_number(clp_parm(kTcpipSocks, 2), 1);
    return 0;
}

int clp_act_ostype(sqlagp_parser*) {
    const bool ldap = is({CLP_CMD_REGISTER_LDAP});
    if (!ldap && !is({CLP_CMD_CATALOG_APPC_NODE, CLP_CMD_CATALOG_LOCAL_NODE, CLP_CMD_CATALOG_NETBIOS_NODE,
                      CLP_CMD_CATALOG_NPIPE_NODE, CLP_CMD_CATALOG_TCPIP_NODE}))
        return clp_not_served();
    for (const OsType& t : kOsTypes)
        if (t.keyword == clp_parser.current_token) {
            clp_put_number(clp_parm(ldap ? kLdapOsType : kOsType, 2), t.code);
            return 0;
        }
    return clp_not_served();
}

int clp_act_adapter(sqlagp_parser*) {
    if (!is({CLP_CMD_CATALOG_NETBIOS_NODE})) return clp_not_served();
    return clp_token_to_ushort(clp_parm(P, 2));
}

int clp_act_dir_comment(sqlagp_parser*) {
    const int32_t id = clp_cmd_id();
    for (const Field& f : kComments)
        for (int32_t s : f.ids) {
            if (s != id) continue;
            const size_t length = clp_scanner.token_length;
            if (length > kCommentMax) return clp_reject(f.textNumber);
            // Exactly NULL stores no comment; CHANGE ... COMMENT replaces a
            // comment by a blank when it is given empty.
            std::string text(clp_scanner.token_text, length);
            if (text == "NULL") text.clear();
            else if (text.empty() && id == CLP_CMD_CHANGE_DATABASE_COMMENT) text = " ";
            putText(f.offset, f.width, text.c_str());
            return 0;
        }
    return clp_not_served();
}

int clp_act_at_node(sqlagp_parser*) {
    if (int rc = copyFor(kAtNodes)) return rc;
    clp_put_number(clp_parm(kDbEntryType, 1), SQLE_REMOTE);
    return 0;
}

int clp_act_on_path(sqlagp_parser*) {
    if (int rc = copyFor(kPaths)) return rc;
    if (is({CLP_CMD_CATALOG_DATABASE})) clp_put_number(clp_parm(kDbEntryType, 1), SQLE_INDIRECT);
    return 0;
}

int clp_act_global_name(sqlagp_parser*) {
    if (!is({CLP_CMD_CATALOG_GLOBAL_DATABASE})) return clp_not_served();
    return clp_copy_token(clp_parm(kDbPath, 261), 255, kTextPath);
}

int clp_act_using_directory(sqlagp_parser*) {
    if (!is({CLP_CMD_CATALOG_GLOBAL_DATABASE}) || clp_parser.current_token != clp_kw_DCE) return clp_not_served();
    clp_put_number(clp_parm(kDbEntryType, 1), SQLE_DCE);
    return 0;
}

// CATALOG LDAP DATABASE keeps the type and the principal at its own offsets.
int clp_act_authentication(sqlagp_parser*) {
    if (!is({CLP_CMD_CATALOG_DATABASE, CLP_CMD_CATALOG_LDAP_DATABASE})) return clp_not_served();
    for (const Authentication& a : kAuthentications)
        if (a.keyword == clp_parser.current_token) {
            clp_put_number(clp_parm(authenticationOffset(), 1), a.code);
            return 0;
        }
    return clp_not_served();
}

int clp_act_principal(sqlagp_parser*) {
    if (!is({CLP_CMD_CATALOG_DATABASE, CLP_CMD_CATALOG_LDAP_DATABASE})) return clp_not_served();
    const uint32_t principal = is({CLP_CMD_CATALOG_LDAP_DATABASE}) ? kLdapDbPrincipal : kDbPrincipal;
    if (int rc = clp_copy_token(clp_parm(principal, 1025), 1024, kTextPrincipal)) return rc;
    const kvtRecordField authentication = clp_parm(authenticationOffset(), 1);
    if (clp_get_number(authentication) != kAuthenticationKerberos) clp_put_number(authentication, kAuthenticationDce);
    return 0;
}
