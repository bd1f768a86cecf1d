// The actions of the LDAP directory commands. A value clause is a keyword,
// which @ldap_item notes (and, under UPDATE LDAP, checks against the node's
// protocol), and its value, which @ldap_value stores in the field that the
// command and the keyword name. The alias of CATALOG LDAP DATABASE and
// UNCATALOG LDAP DATABASE, the database name, the authentication, the
// operating-system type, the comment, the user and the password are the
// shared clauses'.
#include <initializer_list>
#include <string>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"

namespace {

void begin(int32_t id) {
    clp_set_cmd_id(id);
    cmd_name = clp_command_info(id).name;
}

enum : int32_t {
    kTextArLibrary = 20,
    kTextChgpwdLu = 44,
    kTextRemote = 82,
    kTextHost = 270,
    kTextInstance = 290,
    kTextIpxAddress = 305,
    kTextLanAddress = 328,
    kTextMode = 365,
    kTextNetwork = 366,
    kTextNodeName = 370,
    kTextNodeAlias = 372,
    kTextParms = 410,
    kTextPartnerLu = 420,
    kTextService = 520,
    kTextTpName = 680,
};

// Protocol codes; 85 until the registered node's protocol is known.
enum : uint8_t {
    kNetbios = 1,
    kAppn = 2,
    kTcpip = 3,
    kIpxSpx = 5,
    kNpipe = 7,
    kTcpipSocks = 8,
    kUnknown = 85,
};
constexpr uint16_t kSecurityProgram = 2, kSecurityNotGiven = 85;
constexpr int32_t kSqlItemNotValid = -2032;
constexpr int kEndParse = 1;

// A value clause's field: the command, the keyword before the value, the
// offset, the limit and its text number, and under UPDATE LDAP the
// protocols that take it.
struct Item {
    int32_t id;
    int16_t keyword;
    uint32_t offset;
    size_t limit;
    int32_t textNumber;
    std::initializer_list<uint8_t> protocols = {};
};

const Item kItems[] = {
    {CLP_CMD_CATALOG_LDAP_DATABASE, clp_kw_NODE, 0x26, 8, kTextNodeName},
    {CLP_CMD_CATALOG_LDAP_DATABASE, clp_kw_GWNODE, 0x2f, 8, kTextNodeName},
    {CLP_CMD_CATALOG_LDAP_DATABASE, clp_kw_AR, 0x38, 8, kTextArLibrary},
    {CLP_CMD_CATALOG_LDAP_DATABASE, clp_kw_PARMS, 0x41, 512, kTextParms},
    {CLP_CMD_CATALOG_LDAP_NODE, clp_kw_AS, 0x13, 8, kTextNodeAlias},
    {CLP_CMD_REGISTER_LDAP, clp_kw_HOSTNAME, 0xe, 255, kTextHost},
    {CLP_CMD_REGISTER_LDAP, clp_kw_SVCENAME, 0x10e, 14, kTextService},
    {CLP_CMD_REGISTER_LDAP, clp_kw_NNAME, 0x10, 8, kTextNodeName},
    {CLP_CMD_REGISTER_LDAP, clp_kw_NETWORK, 0xe, 8, kTextNetwork},
    {CLP_CMD_REGISTER_LDAP, clp_kw_PARTNERLU, 0x17, 8, kTextPartnerLu},
    {CLP_CMD_REGISTER_LDAP, clp_kw_MODE, 0x29, 8, kTextMode},
    {CLP_CMD_REGISTER_LDAP, clp_kw_CHGPWDLU, 0x32, 8, kTextChgpwdLu},
    {CLP_CMD_REGISTER_LDAP, clp_kw_TPNAME, 0x3b, 64, kTextTpName},
    {CLP_CMD_REGISTER_LDAP, clp_kw_LANADDRESS, 0x7c, 12, kTextLanAddress},
    {CLP_CMD_REGISTER_LDAP, clp_kw_REMOTE, 0x11e, 15, kTextRemote},
    {CLP_CMD_REGISTER_LDAP, clp_kw_INSTANCE, 0x12e, 8, kTextInstance},
    {CLP_CMD_UPDATE_LDAP, clp_kw_PARTNERLU, 0xa, 8, kTextPartnerLu, {kAppn}},
    {CLP_CMD_UPDATE_LDAP, clp_kw_CHGPWDLU, 0x13, 8, kTextChgpwdLu, {kAppn}},
    {CLP_CMD_UPDATE_LDAP, clp_kw_TPNAME, 0x1c, 64, kTextTpName, {kAppn}},
    {CLP_CMD_UPDATE_LDAP, clp_kw_LANADDRESS, 0x5d, 12, kTextLanAddress, {kAppn}},
    {CLP_CMD_UPDATE_LDAP, clp_kw_MODE, 0x6a, 8, kTextMode, {kAppn}},
    {CLP_CMD_UPDATE_LDAP, clp_kw_NETWORK, 0x73, 8, kTextNetwork, {kAppn}},
    {CLP_CMD_UPDATE_LDAP, clp_kw_SECURITY, 0x7c, 0, CLP_TEXT_NONE, {kAppn}},
    {CLP_CMD_UPDATE_LDAP, clp_kw_HOSTNAME, 0x7e, 255, kTextHost, {kTcpip, kTcpipSocks}},
    {CLP_CMD_UPDATE_LDAP, clp_kw_SVCENAME, 0x17e, 14, kTextService, {kTcpip, kTcpipSocks}},
    {CLP_CMD_UPDATE_LDAP, clp_kw_NNAME, 0x18d, 8, kTextNodeName, {kNetbios}},
    {CLP_CMD_UPDATE_LDAP, clp_kw_IPX_ADDRESS, 0x196, 27, kTextIpxAddress, {kIpxSpx}},
};

// The keyword of the value clause being read.
int16_t g_itemKeyword = -1;

const Item* itemOf(int16_t keyword) {
    const int32_t id = clp_cmd_id();
    for (const Item& i : kItems)
        if (i.id == id && i.keyword == keyword) return &i;
    return nullptr;
}

// Where each command keeps its node name, or alias, that @ldap_node_name
// reads, and its text number.
struct NodeName {
    int32_t id;
    uint32_t offset;
    int32_t textNumber;
};
constexpr NodeName kNodeNames[] = {
    {CLP_CMD_CATALOG_LDAP_NODE, 0x0, kTextNodeName},   {CLP_CMD_UNCATALOG_LDAP_NODE, 0x0, kTextNodeAlias},
    {CLP_CMD_DEREGISTER_LDAP, 0x0, kTextNodeName},     {CLP_CMD_REGISTER_LDAP, 0x4, kTextNodeName},
    {CLP_CMD_UPDATE_LDAP, 0x0, kTextNodeName},
};
constexpr size_t kNodeNameMax = 8;

// REGISTER LDAP's fields.
constexpr uint32_t kRegisterAdmin = 0x0, kRegisterProtocol = 0xd, kRegisterSecurity = 0x8a, kRegisterNodeType = 0x138,
                   kRegisterOsType = 0x13a;
// UPDATE LDAP's protocol byte and security word.
constexpr uint32_t kUpdateProtocol = 0x9, kUpdateSecurity = 0x7c;

void clear(uint32_t offset, uint32_t width) { clp_clear_field(clp_parm(offset, width)); }

// -2032 naming the clause's keyword: the item does not fit the protocol.
int itemNotValid(const char* keyword) {
    const std::string text = keyword;
    sqlca ca;
    clp_init_sqlca(&ca);
    const char* texts[] = {text.c_str()};
    const uint16_t lengths[] = {static_cast<uint16_t>(text.size())};
    clp_set_sqlca(&ca, kSqlItemNotValid, nullptr, 1, texts, lengths);
    clp_put_cmdcb_sqlca(ca);
    return kEndParse;
}

const char* keywordText(int16_t keyword) {
    struct Text {
        int16_t keyword;
        const char* text;
    };
    static constexpr Text kTexts[] = {
        {clp_kw_HOSTNAME, "HOSTNAME"}, {clp_kw_SVCENAME, "SVCENAME"},     {clp_kw_NNAME, "NNAME"},
        {clp_kw_IPX_ADDRESS, "IPX_ADDRESS"}, {clp_kw_NETWORK, "NETWORK"}, {clp_kw_PARTNERLU, "PARTNERLU"},
        {clp_kw_TPNAME, "TPNAME"},     {clp_kw_MODE, "MODE"},             {clp_kw_SECURITY, "SECURITY"},
        {clp_kw_LANADDRESS, "LANADDRESS"}, {clp_kw_CHGPWDLU, "CHGPWDLU"},
    };
    for (const Text& t : kTexts)
        if (t.keyword == keyword) return t.text;
    return "";
}

bool fits(const Item& item, uint8_t protocol) {
    for (uint8_t p : item.protocols)
        if (p == protocol) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- first actions

int clp_act_ldap_catalog_database(sqlagp_parser*) {
    constexpr uint32_t kCleared = 2893, kAuthentication = 0x242;
    constexpr uint8_t kAuthenticationNotGiven = 255;
    begin(CLP_CMD_CATALOG_LDAP_DATABASE);
    clear(0x0, kCleared);
    clp_put_number(clp_parm(kAuthentication, 1), kAuthenticationNotGiven);
    return 0;
}

int clp_act_ldap_catalog_node(sqlagp_parser*) {
    begin(CLP_CMD_CATALOG_LDAP_NODE);
    clear(0x26, 0x40f + 257 - 0x26);
    return 0;
}

int clp_act_ldap_uncatalog_database(sqlagp_parser*) {
    begin(CLP_CMD_UNCATALOG_LDAP_DATABASE);
    clear(0x13, 0x3fc + 257 - 0x13);
    return 0;
}

int clp_act_ldap_uncatalog_node(sqlagp_parser*) {
    begin(CLP_CMD_UNCATALOG_LDAP_NODE);
    clear(0x9, 0x3f2 + 257 - 0x9);
    return 0;
}

int clp_act_ldap_deregister(sqlagp_parser*) {
    begin(CLP_CMD_DEREGISTER_LDAP);
    clear(0x9, 0x3f2 + 257 - 0x9);
    return 0;
}

int clp_act_ldap_register(sqlagp_parser*) {
    begin(CLP_CMD_REGISTER_LDAP);
    clp_put_number(clp_parm(kRegisterAdmin, 4), 0);
    clp_put_number(clp_parm(kRegisterNodeType, 2), 1);
    clp_put_number(clp_parm(kRegisterOsType, 2), 0);
    clear(0x11e, 0x138 - 0x11e);     // the remote computer and the instance
    clear(0x13c, 0x544 + 257 - 0x13c);  // the comment, the user and the password
    return 0;
}

int clp_act_ldap_admin(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_REGISTER_LDAP) return clp_not_served();
    clp_put_number(clp_parm(kRegisterAdmin, 4), 1);
    cmd_name = "REGISTER ADMIN LDAP";
    return 0;
}

int clp_act_ldap_update(sqlagp_parser*) {
    begin(CLP_CMD_UPDATE_LDAP);
    clear(0x9, 0x5ba + 257 - 0x9);
    clp_put_number(clp_parm(kUpdateProtocol, 1), kUnknown);
    clp_put_number(clp_parm(kUpdateSecurity, 2), kSecurityNotGiven);
    return 0;
}

int clp_act_ldap_refresh_database(sqlagp_parser*) {
    begin(CLP_CMD_REFRESH_LDAP_DATABASE);
    return 0;
}

int clp_act_ldap_refresh_node(sqlagp_parser*) {
    begin(CLP_CMD_REFRESH_LDAP_NODE);
    return 0;
}

int clp_act_ldap_refresh_cli(sqlagp_parser*) {
    begin(CLP_CMD_REFRESH_LDAP_CLI);
    return 0;
}

// ---------------------------------------------------------------- clauses

int clp_act_ldap_node_name(sqlagp_parser*) {
    for (const NodeName& n : kNodeNames)
        if (n.id == clp_cmd_id()) return clp_copy_token(clp_parm(n.offset, kNodeNameMax + 1), kNodeNameMax, n.textNumber);
    return clp_not_served();
}

// UPDATE LDAP NODE node: the registered node's protocol would be read from
// the directory here. The layer has no directory server (sqloIsLdapEnabled
// answers 0), so the protocol stays unknown (85, set by the first action)
// and every item is refused.
int clp_act_ldap_update_node(sqlagp_parser* parser) { return clp_act_ldap_node_name(parser); }

int clp_act_ldap_item(sqlagp_parser*) {
    const int16_t keyword = clp_parser.current_token;
    const Item* item = itemOf(keyword);
    if (!item) return clp_not_served();
    g_itemKeyword = keyword;
    if (clp_cmd_id() != CLP_CMD_UPDATE_LDAP) return 0;
    const uint8_t protocol = static_cast<uint8_t>(clp_get_number(clp_parm(kUpdateProtocol, 1)));
    return fits(*item, protocol) ? 0 : itemNotValid(keywordText(keyword));
}

int clp_act_ldap_value(sqlagp_parser*) {
    const Item* item = itemOf(g_itemKeyword);
    if (!item || item->limit == 0) return clp_not_served();
    return clp_copy_token(clp_parm(item->offset, static_cast<uint32_t>(item->limit + 1)), item->limit, item->textNumber);
}

// The protocol keyword sets the code and clears its fields.
int clp_act_ldap_protocol(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_REGISTER_LDAP) return clp_not_served();
    const int16_t k = clp_parser.current_token;
    uint8_t protocol = kNpipe;
    if (k == clp_kw_TCPIP) {
        protocol = kTcpip;
        clear(0xe, 256);
        clear(0x10e, 15);
    } else if (k == clp_kw_NETBIOS) {
        protocol = kNetbios;
        clear(0x10, 9);
    } else if (k == clp_kw_APPN) {
        protocol = kAppn;
        clp_put_number(clp_parm(kRegisterSecurity, 2), kSecurityProgram);
        for (const auto& [offset, width] : {std::pair<uint32_t, uint32_t>{0xe, 9}, {0x17, 9}, {0x29, 9}, {0x32, 9},
                                             {0x3b, 65}, {0x7c, 13}})
            clear(offset, width);
    }
    clp_put_number(clp_parm(kRegisterProtocol, 1), protocol);
    return 0;
}

int clp_act_ldap_socks(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_REGISTER_LDAP) return clp_not_served();
    clp_put_number(clp_parm(kRegisterProtocol, 1), kTcpipSocks);
    return 0;
}

int clp_act_ldap_security(sqlagp_parser*) {
    const int32_t id = clp_cmd_id();
    if (id != CLP_CMD_REGISTER_LDAP && id != CLP_CMD_UPDATE_LDAP) return clp_not_served();
    const int16_t k = clp_parser.current_token;
    const uint16_t security = k == clp_kw_NONE ? 0 : k == clp_kw_SAME ? 1 : kSecurityProgram;
    clp_put_number(clp_parm(id == CLP_CMD_REGISTER_LDAP ? kRegisterSecurity : kUpdateSecurity, 2), security);
    return 0;
}

int clp_act_ldap_node_type(sqlagp_parser*) {
    if (clp_cmd_id() != CLP_CMD_REGISTER_LDAP) return clp_not_served();
    const int16_t k = clp_parser.current_token;
    clp_put_number(clp_parm(kRegisterNodeType, 2), k == clp_kw_MPP ? 4 : k == clp_kw_DCS ? 6 : 1);
    return 0;
}
