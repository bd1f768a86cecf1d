// The LDAP directory commands through the parse-only entry: their records,
// UPDATE LDAP's refusal of items that do not fit the node's protocol, and
// the request record that each handler builds from the record, field by
// field.
#include "ClpRecordRows.h"
#include "clpactions.h"
#include "clpcommands.h"
#include "clphandlers.h"
#include "clpldap.h"

namespace {

using clptest::numberAt;
using clptest::Parsed;
using clptest::RecordRow;
using clptest::RefusedRow;
using clptest::textAt;
using clptest::tokensOf;

class ClpLdapRecords : public clptest::RecordTest {};

TEST_F(ClpLdapRecords, CatalogAndUncatalog) {
    const RecordRow rows[] = {
        {"CATALOG LDAP DATABASE d1 AS a1 AT NODE n1 GWNODE g1 AR lib PARMS \"p=1\" AUTHENTICATION KERBEROS TARGET "
         "PRINCIPAL pr@R WITH \"comment\" USER u PASSWORD secret",
         CLP_CMD_CATALOG_LDAP_DATABASE, "CATALOG LDAP DATABASE",
         {textAt(0x0, "d1"), textAt(0x13, "a1"), textAt(0x26, "n1"), textAt(0x2f, "g1"), textAt(0x38, "lib"),
          textAt(0x41, "p=1"), numberAt(0x242, 1, 7), textAt(0x243, "pr@R"), textAt(0x644, "comment"),
          textAt(0x663, "u"), textAt(0xa4c, "secret")}},
        {"CATALOG LDAP DB d1", CLP_CMD_CATALOG_LDAP_DATABASE, "CATALOG LDAP DATABASE",
         {textAt(0x0, "d1"), textAt(0x13, ""), numberAt(0x242, 1, 255), textAt(0xa4c, "")}},
        {"CATALOG LDAP DB d1 AUTHENTICATION SERVER USER u PASSWORD NULL", CLP_CMD_CATALOG_LDAP_DATABASE,
         "CATALOG LDAP DATABASE", {numberAt(0x242, 1, 0), textAt(0x663, "u"), textAt(0xa4c, "")}},
        {"CATALOG LDAP NODE n1 AS a1 USER u PASSWORD p", CLP_CMD_CATALOG_LDAP_NODE, "CATALOG LDAP NODE",
         {textAt(0x0, "n1"), textAt(0x13, "a1"), textAt(0x26, "u"), textAt(0x40f, "p")}},
        {"UNCATALOG LDAP DATABASE a1 USER u PASSWORD p", CLP_CMD_UNCATALOG_LDAP_DATABASE, "UNCATALOG LDAP DATABASE",
         {textAt(0x0, "a1"), textAt(0x13, "u"), textAt(0x3fc, "p")}},
        {"UNCATALOG LDAP NODE a1", CLP_CMD_UNCATALOG_LDAP_NODE, "UNCATALOG LDAP NODE",
         {textAt(0x0, "a1"), textAt(0x9, ""), textAt(0x3f2, "")}},
        {"DEREGISTER LDAP NODE n1 USER u", CLP_CMD_DEREGISTER_LDAP, "DEREGISTER LDAP",
         {textAt(0x0, "n1"), textAt(0x9, "u"), textAt(0x3f2, "")}},
        {"DEREGISTER KVT SERVER IN LDAP NODE n1", CLP_CMD_DEREGISTER_LDAP, "DEREGISTER LDAP", {textAt(0x0, "n1")}},
        {"REFRESH LDAP DATABASE DIRECTORY", CLP_CMD_REFRESH_LDAP_DATABASE, "REFRESH LDAP DATABASE DIRECTORY", {}},
        {"REFRESH LDAP DB DIR", CLP_CMD_REFRESH_LDAP_DATABASE, "REFRESH LDAP DATABASE DIRECTORY", {}},
        {"REFRESH LDAP NODE DIRECTORY", CLP_CMD_REFRESH_LDAP_NODE, "REFRESH LDAP NODE DIRECTORY", {}},
        {"REFRESH LDAP CLI CFG", CLP_CMD_REFRESH_LDAP_CLI, "REFRESH LDAP CLI CONFIGURATION", {}},
    };
    for (const RecordRow& row : rows) expectRecord(row);
    EXPECT_EQ(std::string(clp_cmd_text).find("secret"), std::string::npos);
}

TEST_F(ClpLdapRecords, RegisterTheProtocolsAndTheirDefaults) {
    const RecordRow rows[] = {
        {"REGISTER ADMIN LDAP AS nodea TCPIP HOSTNAME h", CLP_CMD_REGISTER_LDAP, "REGISTER ADMIN LDAP",
         {numberAt(0x0, 4, 1), textAt(0x4, "nodea"), numberAt(0xd, 1, 3), textAt(0xe, "h"), textAt(0x10e, ""),
          numberAt(0x138, 2, 1), numberAt(0x13a, 2, 0)}},
        {"REGISTER LDAP AS nodea TCPIP SECURITY SOCKS", CLP_CMD_REGISTER_LDAP, "REGISTER LDAP",
         {numberAt(0x0, 4, 0), numberAt(0xd, 1, 8)}},
        {"REGISTER KVT SERVER IN LDAP NODE nodea PROTOCOL TCPIP HOSTNAME h SVCENAME 50000 REMOTE comp INSTANCE i1 "
         "NODETYPE MPP OSTYPE LINUX WITH \"c\" USER u PASSWORD p",
         CLP_CMD_REGISTER_LDAP, "REGISTER LDAP",
         {numberAt(0xd, 1, 3), textAt(0x10e, "50000"), textAt(0x11e, "comp"), textAt(0x12e, "i1"), numberAt(0x138, 2, 4),
          numberAt(0x13a, 2, 18), textAt(0x13c, "c"), textAt(0x15b, "u"), textAt(0x544, "p")}},
        {"REGISTER LDAP AS nodea APPN NETWORK x PARTNERLU y MODE z", CLP_CMD_REGISTER_LDAP, "REGISTER LDAP",
         {numberAt(0xd, 1, 2), numberAt(0x8a, 2, 2), textAt(0xe, "x"), textAt(0x17, "y"), textAt(0x29, "z")}},
        {"REGISTER LDAP AS nodea APPN NETWORK x PARTNERLU y MODE z TPNAME tp SECURITY SAME LANADDRESS 400000000001 "
         "CHGPWDLU cl",
         CLP_CMD_REGISTER_LDAP, "REGISTER LDAP",
         {numberAt(0x8a, 2, 1), textAt(0x3b, "tp"), textAt(0x7c, "400000000001"), textAt(0x32, "cl")}},
        {"REGISTER LDAP AS nodea NETBIOS NNAME w1 NODETYPE DCS", CLP_CMD_REGISTER_LDAP, "REGISTER LDAP",
         {numberAt(0xd, 1, 1), textAt(0x10, "w1"), numberAt(0x138, 2, 6)}},
        {"REGISTER LDAP AS nodea NPIPE", CLP_CMD_REGISTER_LDAP, "REGISTER LDAP", {numberAt(0xd, 1, 7)}},
    };
    for (const RecordRow& row : rows) expectRecord(row);
    const RefusedRow refused[] = {
        {"REGISTER LDAP AS nodeabcde TCPIP", 370},
        {"REGISTER LDAP AS n TCPIP HOSTNAME " + std::string(256, 'h'), 270},
        {"REGISTER LDAP AS n TCPIP SVCENAME " + std::string(15, 's'), 520},
        {"REGISTER LDAP AS n APPN NETWORK x PARTNERLU y MODE z TPNAME " + std::string(65, 't'), 680},
        {"CATALOG LDAP NODE n AS abcdefghi", 372},
        {"CATALOG LDAP DB d USER " + std::string(1001, 'u'), 710},
        {"CATALOG LDAP DB d WITH \"" + std::string(31, 'c') + "\"", 80},
    };
    for (const RefusedRow& row : refused) expectRefused(row);
    const Parsed p = parse("CATALOG LDAP DB d USER u PASSWORD " + std::string(257, 'p'));
    EXPECT_EQ(p.ca.sqlcode, -1403) << "the password clause's refusal, with the user";
    EXPECT_EQ(tokensOf(p.ca), (std::vector<std::string>{"u"}));
    expectRecord({"CATALOG LDAP DB d USER u PASSWORD " + std::string(256, 'p'), CLP_CMD_CATALOG_LDAP_DATABASE,
                  "CATALOG LDAP DATABASE", {textAt(0xa4c, std::string(256, 'p'))}});
}

// Without a directory server the node's protocol is never read: every item
// fails with -2032 naming its keyword.
TEST_F(ClpLdapRecords, UpdateItemsOfAnUnreadNodeAreRefusedByName) {
    const RecordRow bare = {"UPDATE LDAP NODE nodea WITH \"new\" USER u PASSWORD p", CLP_CMD_UPDATE_LDAP,
                            "UPDATE LDAP",
                            {textAt(0x0, "nodea"), numberAt(0x9, 1, 85), numberAt(0x7c, 2, 85), textAt(0x1b2, "new"),
                             textAt(0x1d1, "u"), textAt(0x5ba, "p")}};
    expectRecord(bare);
    for (const char* item : {"HOSTNAME h", "SVCENAME s", "NNAME n", "IPX_ADDRESS 01.02", "NETWORK n", "PARTNERLU p",
                             "TPNAME t", "MODE m", "SECURITY NONE", "LANADDRESS l", "CHGPWDLU c"}) {
        const std::string statement = std::string("UPDATE LDAP NODE nodea ") + item;
        SCOPED_TRACE(statement);
        const Parsed p = parse(statement);
        EXPECT_EQ(p.ca.sqlcode, -2032);
        const std::string keyword(item, std::string(item).find(' '));
        EXPECT_EQ(tokensOf(p.ca), (std::vector<std::string>{keyword}));
    }
}

// The requests point into cmd_parms: a text by its address, or null.
class ClpLdapRequests : public clptest::RecordTest {
protected:
    const char* at(uint32_t offset) { return reinterpret_cast<const char*>(clp_parms() + offset); }
    void parsed(const std::string& statement) { ASSERT_EQ(parse(statement).ca.sqlcode, 0) << statement; }
};

TEST_F(ClpLdapRequests, CatalogDatabaseWithoutAsPassesTheNameTwice) {
    parsed("CATALOG LDAP DB d1 AT NODE n1");
    kvtLdapCatalogDatabaseData r{};
    clp_ldap_catalog_database_request(&r);
    EXPECT_EQ(r.alias, at(0x0));
    EXPECT_EQ(r.name, at(0x0));
    EXPECT_STREQ(r.name, "d1");
    EXPECT_EQ(r.node_name, at(0x26));
    EXPECT_EQ(r.comment, nullptr);
    EXPECT_EQ(r.gateway_node, nullptr);
    EXPECT_EQ(r.parameters, nullptr);
    EXPECT_EQ(r.ar_library, nullptr);
    EXPECT_EQ(r.authentication, 255);
    EXPECT_EQ(r.principal, nullptr);
    EXPECT_EQ(r.user, nullptr);
    EXPECT_EQ(r.password, nullptr);

    parsed("CATALOG LDAP DB d1 AS a1 GWNODE g AR l PARMS 'x' AUTHENTICATION DCE SERVER PRINCIPAL pp WITH 'c' USER u "
           "PASSWORD p");
    clp_ldap_catalog_database_request(&r);
    EXPECT_EQ(r.alias, at(0x13));
    EXPECT_EQ(r.name, at(0x0));
    EXPECT_EQ(r.node_name, at(0x26)) << "the node is passed even when empty";
    EXPECT_EQ(r.gateway_node, at(0x2f));
    EXPECT_EQ(r.parameters, at(0x41));
    EXPECT_EQ(r.ar_library, at(0x38));
    EXPECT_EQ(r.authentication, 3);
    EXPECT_EQ(r.principal, at(0x243));
    EXPECT_EQ(r.comment, at(0x644));
    EXPECT_EQ(r.user, at(0x663));
    EXPECT_EQ(r.password, at(0xa4c));
}

TEST_F(ClpLdapRequests, RegisterPassesTheChosenProtocolsFieldsOnly) {
    kvtLdapRegisterData r{};
    parsed("REGISTER ADMIN LDAP AS nodea TCPIP HOSTNAME h NODETYPE DCS");
    clp_ldap_register_request(&r);
    EXPECT_EQ(r.node_name, at(0x4));
    EXPECT_EQ(r.node_type, 7) << "the administration server, whatever the node type";
    EXPECT_EQ(r.protocol, 3);
    EXPECT_EQ(r.host_name, at(0xe));
    EXPECT_EQ(r.service_name, at(0x10e)) << "passed even when empty";
    EXPECT_EQ(r.netbios_name, nullptr);
    EXPECT_EQ(r.network_id, nullptr);
    EXPECT_EQ(r.computer, nullptr);
    EXPECT_EQ(r.instance, nullptr);
    EXPECT_EQ(r.reserved, 0);

    parsed("REGISTER LDAP AS nodea NPIPE REMOTE c1 INSTANCE i1 NODETYPE MPP OSTYPE SUN USER u");
    clp_ldap_register_request(&r);
    EXPECT_EQ(r.node_type, 4);
    EXPECT_EQ(r.os_type, 7);
    EXPECT_EQ(r.protocol, 7);
    for (const char* field : {r.host_name, r.service_name, r.netbios_name, r.network_id, r.partner_lu, r.tp_name, r.mode,
                              r.lan_address, r.change_password_lu})
        EXPECT_EQ(field, nullptr);
    EXPECT_EQ(r.security, 0);
    EXPECT_EQ(r.computer, at(0x11e));
    EXPECT_EQ(r.instance, at(0x12e));
    EXPECT_EQ(r.user, at(0x15b));
    EXPECT_EQ(r.password, nullptr) << "a user without a password passes a null password";

    parsed("REGISTER LDAP AS nodea APPN NETWORK x PARTNERLU y MODE z WITH 'c'");
    clp_ldap_register_request(&r);
    EXPECT_EQ(r.network_id, at(0xe));
    EXPECT_EQ(r.partner_lu, at(0x17));
    EXPECT_EQ(r.tp_name, at(0x3b));
    EXPECT_EQ(r.mode, at(0x29));
    EXPECT_EQ(r.lan_address, at(0x7c));
    EXPECT_EQ(r.change_password_lu, at(0x32));
    EXPECT_EQ(r.security, 2);
    EXPECT_EQ(r.host_name, nullptr);
    EXPECT_EQ(r.node_type, 1);
    EXPECT_EQ(r.comment, at(0x13c));

    parsed("REGISTER LDAP AS nodea NETBIOS");
    clp_ldap_register_request(&r);
    EXPECT_EQ(r.netbios_name, at(0x10));
    EXPECT_EQ(r.host_name, nullptr);
}

TEST_F(ClpLdapRequests, TheNodeAndUncatalogRequests) {
    parsed("CATALOG LDAP NODE n1 AS a1 USER u");
    kvtLdapCatalogNodeData node{};
    clp_ldap_catalog_node_request(&node);
    EXPECT_EQ(node.alias, at(0x13));
    EXPECT_EQ(node.node_name, at(0x0));
    EXPECT_EQ(node.user, at(0x26));
    EXPECT_EQ(node.password, nullptr);

    parsed("UNCATALOG LDAP DB a1 USER u PASSWORD p");
    kvtLdapUncatalogDatabaseData database{};
    clp_ldap_uncatalog_database_request(&database);
    EXPECT_EQ(database.alias, at(0x0));
    EXPECT_EQ(database.user, at(0x13));
    EXPECT_EQ(database.password, at(0x3fc));

    parsed("UNCATALOG LDAP NODE a1");
    kvtLdapUncatalogNodeData uncatalog{};
    clp_ldap_uncatalog_node_request(&uncatalog);
    EXPECT_EQ(uncatalog.node.name, at(0x0));
    EXPECT_EQ(uncatalog.node.user, nullptr);
    EXPECT_EQ(uncatalog.node.password, nullptr);

    parsed("DEREGISTER LDAP NODE n1 USER u PASSWORD p");
    kvtLdapDeregisterData deregister{};
    clp_ldap_deregister_request(&deregister);
    EXPECT_EQ(deregister.node.name, at(0x0));
    EXPECT_EQ(deregister.node.user, at(0x9));
    EXPECT_EQ(deregister.node.password, at(0x3f2));

    parsed("UPDATE LDAP NODE n1 WITH 'c' USER u");
    kvtLdapUpdateData update{};
    clp_ldap_update_request(&update);
    EXPECT_EQ(update.node_name, at(0x0));
    EXPECT_EQ(update.comment, at(0x1b2));
    EXPECT_EQ(update.node_type, 85);
    EXPECT_EQ(update.protocol, 85);
    EXPECT_EQ(update.security, 85);
    for (const char* field : {update.host_name, update.service_name, update.netbios_name, update.network_id,
                              update.partner_lu, update.tp_name, update.mode, update.lan_address,
                              update.change_password_lu, update.ipx_address, update.password})
        EXPECT_EQ(field, nullptr);
    EXPECT_EQ(update.user, at(0x1d1));
}

}  // namespace
