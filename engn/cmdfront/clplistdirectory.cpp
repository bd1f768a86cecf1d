// The directory listings: LIST [ADMIN] NODE DIRECTORY [SHOW DETAIL], LIST
// DATABASE DIRECTORY [ON path] and LIST DCS DIRECTORY, each a scan of the
// administration interface printed as a header, the count and one block of
// labelled lines per entry. Every label is a message of kvtclp.mo whose one
// insert is the entry's value, inserted whole (host names, global names,
// paths, parameter strings and principals may pass an sqlca's 70 bytes).
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "clpactions.h"
#include "clpdirectory.h"
#include "clpfront.h"
#include "clphandlers.h"
#include "sqle.h"
#include "sqloinst.h"
#include "sqlomsg.h"
#include "sqlotext.h"

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr int kTextOfSize = 1024;
constexpr int32_t kMsgNoOsName = 802;
constexpr uint16_t kDatabaseScanVersion = 8;

// ---------------------------------------------------------------- lines

void lineEnd() { clp_print(CLP_REPORT, kLineEnd, nullptr, nullptr, 0); }

// Message `number` with `value` of any length as its insert: the value is
// never read as a format, and neither cut to a token's room nor, when
// empty, left out.
void line(int32_t number, std::string_view value) {
    clp_format_inserts(number, {std::string(value)});
    const std::string text = clp_message_text();
    clp_print(CLP_REPORT, text.c_str(), nullptr, nullptr, 0);
}

void lineOnly(int32_t number) {
    const sqlca ca = clp_message_sqlca(number);
    clp_print(CLP_REPORT, nullptr, kClpCatalogue, &ca, 0);
}

// The text of message `number`, unwrapped.
std::string textOf(int32_t number) {
    sqlca ca;
    clp_init_sqlca(&ca);
    ca.sqlcode = number;
    char text[kTextOfSize];
    sqlaintp_api(text, sizeof text, 0, kClpCatalogue, &ca);
    return text;
}

void lineWithText(int32_t number, int32_t textNumber) { line(number, textOf(textNumber)); }

// The lines of host names, global names and paths, which may pass an
// sqlca's token room, take the same form.
void formattedLine(int32_t number, std::string_view value) { line(number, value); }

std::string unsignedText(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    return text;
}

std::string signedText(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

// A fixed field at its full width, or up to its zero.
std::string_view fixed(const char* field, size_t width) { return {field, strnlen(field, width)}; }

// The field without the blanks and tabs that end it.
std::string_view trimmed(const char* field, size_t width) {
    std::string_view text = fixed(field, width);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

#define FIXED(record, member) fixed(record.member, sizeof record.member)
#define TRIMMED(record, member) trimmed(record.member, sizeof record.member)

void reportResult() {
    const sqlca ca = clp_cmdcb_sqlca();
    clp_exit_flags_from_sqlcode(clp_exit_flags, ca.sqlcode);
    clp_print_result(0, kSqlCatalogue, ca);
}

bool failed() { return clp_cmdcb_sqlca().sqlcode != 0; }

// ---------------------------------------------------------------- node directory

struct OsName {
    uint16_t code;
    const char* name;
};
constexpr OsName kOsNames[] = {
    {1, "NQW"},        {4, "UXJ"},         {5, "WIN"},        {6, "HPUX"},         {7, "SUN"},         {8, "KYLAR"},
    {9, "BREXA"},      {10, "YJ"},         {11, "WXB"},       {13, "SNI"},         {15, "WIN95"},      {16, "SCO"},
    {17, "SGI"},       {18, "LINUX"},      {22, "HPUX-PA64"}, {24, "LINUXWGX"},    {25, "LINUXK64"},   {26, "LINUXIA64"},
    {27, "LINUXPPC"},  {28, "LINUXPPC64"}, {30, "LINUXAMD64"}, {31, "HPUX-IA"},    {32, "HPUX-IA64"},
};

std::string osName(uint16_t code) {
    for (const OsName& o : kOsNames)
        if (o.code == code) return o.name;
    return textOf(kMsgNoOsName);
}

int32_t protocolText(uint8_t protocol) {
    constexpr int32_t kTexts[] = {4511, 4509, 4510, 4508, 4507, 4512, 4513, 4514};
    return protocol < std::size(kTexts) ? kTexts[protocol] : 4506;
}

int32_t securityText(uint16_t security) { return security <= 2 ? 4515 + security : 4506; }

void protocolLines(const sqleninfo_dx& e) {
    switch (e.protocol) {
    case 0:
        line(4568, FIXED(e, local_lu));
        line(4569, FIXED(e, partner_lu));
        line(4570, FIXED(e, mode));
        break;
    case 1:
        line(4565, unsignedText(e.adapter_number));
        line(4566, FIXED(e, partner_lu));
        break;
    case 2:
        line(4567, FIXED(e, network_id));
        line(4568, FIXED(e, local_lu));
        line(4577, FIXED(e, partner_lu));
        line(4586, FIXED(e, transaction_tp));
        line(4570, FIXED(e, mode));
        lineWithText(4574, securityText(e.security_type));
        line(4587, FIXED(e, adapter_address));
        line(4585, FIXED(e, chgpwd_lu));
        break;
    case 3:
        formattedLine(4571, TRIMMED(e, hostname));
        line(4572, FIXED(e, service_name));
        if (e.security_type == 1) lineWithText(4574, 4580);
        break;
    case 4:
        line(4573, FIXED(e, sym_dest_name));
        lineWithText(4574, securityText(e.security_type));
        break;
    case 5:
        line(4575, FIXED(e, fileserver));
        line(4576, FIXED(e, objectname));
        break;
    case 6: line(4579, FIXED(e, instance_name)); break;
    case 7:
        line(4581, FIXED(e, computer_name));
        line(4579, FIXED(e, instance_name));
        break;
    default: break;
    }
}

void nodeEntry(unsigned number, const sqleninfo_dx& e, bool detail) {
    line(4561, unsignedText(number));
    lineEnd();
    line(4562, FIXED(e, nodename));
    line(4563, TRIMMED(e, comment));
    lineWithText(4588, (e.flags & 4) ? 4504 : 4513);
    lineWithText(4564, protocolText(e.protocol));
    protocolLines(e);
    if (detail) {
        line(4582, FIXED(e, remote_instname));
        line(4583, FIXED(e, system_name));
        line(4584, osName(e.os_type));
    }
    lineEnd();
}

int listNodeDirectory() {
    const bool admin = clp_get_number(clp_parm(0x0, 4)) == 1, detail = clp_get_number(clp_parm(0x4, 4)) != 0;
    uint16_t scope = admin ? SQLE_SCAN_ADMIN_NODES : SQLE_SCAN_INSTANCE_NODES;
    if (sqloIsLdapEnabled()) scope += SQLE_SCAN_LDAP;
    uint16_t handle = 0, count = 0;
    clp_admin_call([&](sqlca* ca) { sqlenops_dx(&handle, scope, &count, ca); });
    if (!failed()) {
        lineEnd();
        lineOnly(4560);
        lineEnd();
        line(4523, unsignedText(count));
        lineEnd();
        for (unsigned i = 1; i <= count && !clp_stop_input && !failed(); ++i) {
            sqleninfo_dx* entry = nullptr;
            clp_admin_call([&](sqlca* ca) { sqlengne_dx(handle, &entry, ca); });
            if (!failed() && entry) nodeEntry(i, *entry, detail);
        }
        clp_admin_call([&](sqlca* ca) { sqlencls_dx(handle, ca); });
    }
    reportResult();
    return 0;
}

// ---------------------------------------------------------------- database directory

int32_t entryTypeText(char type) {
    switch (type) {
    case '0': return 4502;
    case '1': return 4501;
    case '2': return 4500;
    case '3': return 4503;
    case '4': return 4504;
    default: return 4506;
    }
}

int32_t authenticationText(uint16_t authentication) {
    switch (authentication) {
    case 0: return 4518;
    case 1: return 4519;
    case 2: return 4520;
    case 3: return 4503;
    case 4: return 4521;
    case 5: return 4522;
    case 7: return 4524;
    default: return 4506;
    }
}

// The release level: the last run of non-blank characters of the type text.
std::string_view releaseLevel(const sqledinfo& e) {
    std::string_view text = trimmed(e.dbtype, sizeof e.dbtype);
    const size_t blank = text.find_last_of(' ');
    return blank == std::string_view::npos ? text : text.substr(blank + 1);
}

// The long name when it extends the 8-character name, else that name.
std::string_view databaseName(const sqledinfo_dx& d) {
    const std::string_view longName = fixed(d.long_dbname, 18);
    const bool extends = !longName.empty() && longName.front() != ' ' &&
                         sqlomcpi(std::string(longName).c_str(), std::string(FIXED(d.entry, dbname)).c_str(), 8) == 0;
    return extends ? longName : FIXED(d.entry, dbname);
}

// The local database directory of an indirect entry: the whole path that the
// extended entry holds, else the short field.
std::string_view localDirectory(const sqledinfo_dx& d) {
    const std::string_view path = trimmed(d.path, sizeof d.path);
    return path.empty() ? TRIMMED(d.entry, drive) : path;
}

void databaseEntry(unsigned number, const sqledinfo_dx& d, bool onPath) {
    const sqledinfo& e = d.entry;
    line(4527, unsignedText(number));
    lineEnd();
    line(4528, FIXED(e, alias));
    if (e.type != '3') line(4529, databaseName(d));
    switch (e.type) {
    case '0': formattedLine(4530, onPath ? "" : localDirectory(d)); break;
    case '3': formattedLine(4537, onPath ? "" : TRIMMED(e, glbdbname)); break;
    case '2': line(4531, onPath ? FIXED(e, intname) : ""); break;
    default: line(4532, onPath ? "" : FIXED(e, nodename)); break;
    }
    line(4533, releaseLevel(e));
    line(4534, TRIMMED(e, comment));
    lineWithText(4535, entryTypeText(e.type));
    if (e.type != '3' && e.authentication != SQLE_AUTHENTICATION_NOT_SET)
        lineWithText(4536, authenticationText(e.authentication));
    if (e.authentication == 3 || (e.authentication == 7 && e.dceprincipal[0] != ' '))
        line(4538, TRIMMED(e, dceprincipal));
    line(4539, signedText(e.cat_nodenum));
    if (onPath) line(4540, signedText(e.nodenum));
    lineEnd();
}

int listDatabaseDirectory() {
    const std::string path = clp_cmdcb_text(clp_parm(0x0, 261));
    uint16_t handle = 0, count = 0;
    clp_admin_call([&](sqlca* ca) { sqledosd_dx(path.c_str(), &handle, kDatabaseScanVersion, &count, ca); });
    if (!failed()) {
        lineEnd();
        if (path.empty()) lineOnly(4525);
        else formattedLine(4526, path);
        lineEnd();
        line(4523, unsignedText(count));
        lineEnd();
        for (unsigned i = 1; i <= count && !clp_stop_input; ++i) {
            sqledinfo_dx* entry = nullptr;
            clp_admin_call([&](sqlca* ca) { sqledgne_dx(handle, &entry, ca); });
            if (failed() || !entry) {
                reportResult();
                continue;
            }
            databaseEntry(i, *entry, !path.empty());
        }
        clp_admin_call([&](sqlca* ca) { sqledcls_dx(handle, ca); });
    }
    reportResult();
    return 0;
}

// ---------------------------------------------------------------- DCS directory

// The requester's name: its first 8 characters without the blanks and tabs
// that end them.
std::string_view requesterName(const sql_dir_entry& e) { return trimmed(e.ar, std::min<size_t>(8, sizeof e.ar)); }

void dcsEntry(unsigned number, const sql_dir_entry& e) {
    line(4542, unsignedText(number));
    lineEnd();
    line(4543, fixed(e.ldb, 8));
    line(4544, fixed(e.tdb, 18));
    line(4545, requesterName(e));
    line(4546, trimmed(e.parm, 512));
    line(4547, trimmed(e.comment, 30));
    char release[16];
    std::snprintf(release, sizeof release, "0x%-4.4x", static_cast<unsigned>(e.release));
    line(4548, release);
    lineEnd();
}

int listDcsDirectory() {
    int16_t count = 0;
    clp_admin_call([&](sqlca* ca) { sqlegdsc_api(&count, ca); });
    if (!failed()) {
        lineEnd();
        lineOnly(4541);
        lineEnd();
        line(4523, unsignedText(static_cast<uint16_t>(count)));
        lineEnd();
        sql_dir_entry entry{};
        entry.struct_id = SQLE_DCS_STRUCT_ID;
        for (int i = 1; i <= count && !failed(); ++i) {
            int16_t wanted = 1;
            clp_admin_call([&](sqlca* ca) { sqlegdgt_api(&wanted, &entry, ca); });
            if (!failed()) dcsEntry(static_cast<unsigned>(i), entry);
        }
        // The scan is closed however the listing ended; the report shows the
        // listing's own result.
        const sqlca listed = clp_cmdcb_sqlca();
        clp_admin_call([&](sqlca* ca) { sqlegdcl_api(ca); });
        if (listed.sqlcode == 0) clp_put_cmdcb_sqlca(listed);
    }
    reportResult();
    return 0;
}

#undef TRIMMED
#undef FIXED

}  // namespace

const ClpHandlerEntry clp_listing_handlers[] = {
    {CLP_CMD_LIST_NODE_DIRECTORY, listNodeDirectory},
    {CLP_CMD_LIST_DATABASE_DIRECTORY, listDatabaseDirectory},
    {CLP_CMD_LIST_DCS_DIRECTORY, listDcsDirectory},
};
const size_t clp_listing_handler_count = std::size(clp_listing_handlers);
