// The handlers of the LDAP directory commands: the request of each call,
// field by field from the command's record, then the call with the request
// marked active, and the result report.
#include "clpldap.h"

#include "clpactions.h"
#include "clpdirectory.h"
#include "clpfront.h"
#include "clphandlers.h"

namespace {

// A text of the record: its address, or null when it is empty.
const char* text(uint32_t offset) {
    // Only the first byte is tested, so an omitted text, left as an empty string, reaches the
    // interface as null.
    const char* at = reinterpret_cast<const char*>(clp_parms() + offset);
    return *at ? at : nullptr;
}
// A text that the call always gets, empty or not.
const char* always(uint32_t offset) { return reinterpret_cast<const char*>(clp_parms() + offset); }
// Reads a field of the given width in bytes; the builders narrow the result to the request's
// member.
uint64_t number(uint32_t offset, uint32_t width) { return clp_get_number(clp_parm(offset, width)); }

// The protocols for which clp_ldap_register_request fills extra fields.
enum : uint8_t { kNetbios = 1, kAppn = 2, kTcpip = 3, kTcpipSocks = 8 };
constexpr uint16_t kAdminNodeType = 7, kNotChanged = 85;

// Returns 0 even when the call failed: the SQL code reaches the caller through cmdcb, the exit
// flags and the printed result, not through the handler's return value.
int report() {
    const sqlca ca = clp_cmdcb_sqlca();
    clp_exit_flags_from_sqlcode(clp_exit_flags, ca.sqlcode);
    clp_print_result(1, kSqlCatalogue, ca);
    return 0;
}

// The request lives on this stack frame and the lambda captures it by reference, so the
// administration call has to finish before run returns. A new command needs only its request type,
// a builder and the interface function.
template <typename Request, typename Build, typename Call>
int run(Build build, Call call) {
    Request request{};
    build(&request);
    clp_admin_call([&](sqlca* ca) { call(SQLE_LDAP_API_VERSION, &request, ca); });
    return report();
}

int registerNode() { return run<kvtLdapRegisterData>(clp_ldap_register_request, kvtLdapRegister); }
int deregisterNode() { return run<kvtLdapDeregisterData>(clp_ldap_deregister_request, kvtLdapDeregister); }
int catalogDatabase() { return run<kvtLdapCatalogDatabaseData>(clp_ldap_catalog_database_request, kvtLdapCatalogDatabase); }
int catalogNode() { return run<kvtLdapCatalogNodeData>(clp_ldap_catalog_node_request, kvtLdapCatalogNode); }
int uncatalogDatabase() {
    return run<kvtLdapUncatalogDatabaseData>(clp_ldap_uncatalog_database_request, kvtLdapUncatalogDatabase);
}
int uncatalogNode() { return run<kvtLdapUncatalogNodeData>(clp_ldap_uncatalog_node_request, kvtLdapUncatalogNode); }
int update() { return run<kvtLdapUpdateData>(clp_ldap_update_request, kvtLdapUpdate); }

// Taking the function as a template argument gives each refresh command its own parameterless
// handler that fits the table. There is no request to build, and the outcome is read from the
// sqlca.
template <int (*Refresh)(sqlca*)>
int refresh() {
    clp_admin_call([](sqlca* ca) { Refresh(ca); });
    return report();
}

}  // namespace

void clp_ldap_register_request(kvtLdapRegisterData* r) {
    *r = kvtLdapRegisterData{};
    r->node_name = always(0x4);
    r->computer = text(0x11e);
    r->instance = text(0x12e);
    // A 1 in the record's first word overrides the node type field: the request then gets 7,
    // whatever stands at 0x138.
    r->node_type = number(0x0, 4) == 1 ? kAdminNodeType : static_cast<uint16_t>(number(0x138, 2));
    r->os_type = static_cast<uint16_t>(number(0x13a, 2));
    r->protocol = static_cast<uint8_t>(number(0xd, 1));
    // The protocols share one area of the record, so the offsets mean different things: 0xe is the
    // host name for TCP/IP but the network id for APPN. Reading another protocol's fields would
    // yield pieces of unrelated text.
    switch (r->protocol) {
    case kTcpip:
    case kTcpipSocks:
        r->host_name = always(0xe);
        r->service_name = always(0x10e);
        break;
    case kNetbios: r->netbios_name = always(0x10); break;
    case kAppn:
        r->network_id = always(0xe);
        r->partner_lu = always(0x17);
        r->tp_name = always(0x3b);
        r->mode = always(0x29);
        r->security = static_cast<uint16_t>(number(0x8a, 2));
        r->lan_address = always(0x7c);
        r->change_password_lu = always(0x32);
        break;
    default: break;  // NPIPE and others: no protocol field
    }
    r->reserved = 0;
    r->comment = text(0x13c);
    r->user = text(0x15b);
    // In each record with a user and a password, the password starts 0x3e9 (1001) bytes after the
    // user, here 0x15b + 0x3e9 = 0x544. A change to one offset has to keep the other in step.
    r->password = text(0x544);
}

void clp_ldap_deregister_request(kvtLdapDeregisterData* r) {
    *r = kvtLdapDeregisterData{};
    // The same three offsets as in clp_ldap_uncatalog_node_request; the name is passed even when
    // empty, while user and password become null.
    r->node = {.name = always(0x0), .user = text(0x9), .password = text(0x3f2)};
}

void clp_ldap_uncatalog_node_request(kvtLdapUncatalogNodeData* r) {
    *r = kvtLdapUncatalogNodeData{};
    r->node = {.name = always(0x0), .user = text(0x9), .password = text(0x3f2)};
}

// Without AS the database's name is its alias too.
void clp_ldap_catalog_database_request(kvtLdapCatalogDatabaseData* r) {
    *r = kvtLdapCatalogDatabaseData{};
    r->alias = text(0x13) ? text(0x13) : always(0x0);
    r->name = always(0x0);
    r->comment = text(0x644);
    r->node_name = always(0x26);
    r->gateway_node = text(0x2f);
    r->parameters = text(0x41);
    r->ar_library = text(0x38);
    // A single byte in the record, widened for the request; the principal's text begins at the
    // very next byte, so a wider read would take in its first character.
    r->authentication = static_cast<uint16_t>(number(0x242, 1));
    r->principal = text(0x243);
    r->user = text(0x663);
    r->password = text(0xa4c);
}

void clp_ldap_catalog_node_request(kvtLdapCatalogNodeData* r) {
    *r = kvtLdapCatalogNodeData{};
    // Unlike the database's alias, an empty one is passed as it stands, with no fallback to the
    // node name.
    r->alias = always(0x13);
    r->node_name = always(0x0);
    r->user = text(0x26);
    r->password = text(0x40f);
}

void clp_ldap_uncatalog_database_request(kvtLdapUncatalogDatabaseData* r) {
    *r = kvtLdapUncatalogDatabaseData{};
    // The record holds just the alias, so the user follows at 0x13.
    r->alias = always(0x0);
    r->user = text(0x13);
    r->password = text(0x3fc);
}

void clp_ldap_update_request(kvtLdapUpdateData* r) {
    *r = kvtLdapUpdateData{};
    r->node_name = always(0x0);
    r->comment = text(0x1b2);
    // Node type and protocol are not taken from the record; both get the fixed marker.
    r->node_type = kNotChanged;
    r->protocol = kNotChanged;
    // No switch on the protocol is needed here: the record gives every protocol field its own
    // offset, so all are passed and the empty ones become null.
    r->host_name = text(0x7e);
    r->service_name = text(0x17e);
    r->netbios_name = text(0x18d);
    r->network_id = text(0x73);
    r->partner_lu = text(0xa);
    r->tp_name = text(0x1c);
    r->mode = text(0x6a);
    r->security = static_cast<uint16_t>(number(0x7c, 2));
    r->lan_address = text(0x5d);
    r->change_password_lu = text(0x13);
    r->ipx_address = text(0x196);
    r->user = text(0x1d1);
    r->password = text(0x5ba);
}

// Pairs each command number with its handler. The three refresh commands go through refresh, the
// others through run.
const ClpHandlerEntry clp_ldap_handlers[] = {
    {CLP_CMD_REFRESH_LDAP_DATABASE, refresh<sqleLdapRefreshDatabase>},
    {CLP_CMD_REFRESH_LDAP_NODE, refresh<sqleLdapRefreshNode>},
    {CLP_CMD_REFRESH_LDAP_CLI, refresh<sqleLdapRefreshCLI>},
    {CLP_CMD_REGISTER_LDAP, registerNode},
    {CLP_CMD_DEREGISTER_LDAP, deregisterNode},
    {CLP_CMD_CATALOG_LDAP_DATABASE, catalogDatabase},
    {CLP_CMD_CATALOG_LDAP_NODE, catalogNode},
    {CLP_CMD_UNCATALOG_LDAP_DATABASE, uncatalogDatabase},
    {CLP_CMD_UNCATALOG_LDAP_NODE, uncatalogNode},
    {CLP_CMD_UPDATE_LDAP, update},
};
// Computed from the table, so a new row needs no change here.
const size_t clp_ldap_handler_count = std::size(clp_ldap_handlers);
