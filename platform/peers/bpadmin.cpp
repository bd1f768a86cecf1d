// The back-end peer's administration commands (bpadmin.h). Every field read
// from the control block is bounded by its record; texts end within their
// fields whatever the front end sent.
#include "bpadmin.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "clprecords.h"
#include "kvtnumbers.h"
#include "sqle.h"

namespace kvtpeers {

namespace {

// The command numbers that runAdminCommand answers to; any other number falls through to false
// there.
constexpr int32_t kAttach = 2, kCreateDatabase = 9, kDetach = 15, kDropDatabase = 17, kForce = 21, kGetInstance = 28,
                  kQueryClient = 51, kSetClient = 69;
// The code attach answers with when the record carries a new password.
constexpr int32_t kNotSupported = -1297;
// Bounds the list that force builds, so a count of 5,001 reads 5,000 handles.
constexpr uint32_t kHandlesMax = 5000;
constexpr char kProductId[] = "SQL08015";

// The client settings by type (1 CONNECT, 2 SQLRULES, 3 DISCONNECT,
// 4 SYNCPOINT, 5 MAX_NETBIOS_CONNECTIONS, 7 CONNECT_DBPARTITIONNUM,
// 8 ATTACH_DBPARTITIONNUM), as SET CLIENT left them.
struct ClientSetting {
    uint16_t type;
    const char* name;
    // Sixteen bits wide, so the "no node" value is held as 65535 and settingText turns it back
    // into -1.
    uint16_t value;
    uint16_t initial;
};
constexpr uint16_t kCatalogNode = 65534, kNoNode = 65535;
// One table for the whole process: setClient changes it, queryClient reads it, and its row order
// is the order of QUERY CLIENT's lines. DISCONNECT (type 3) therefore comes before SQLRULES (type
// 2).
std::array<ClientSetting, 7> g_client;

void resetClient() {
    g_client = {{{1, "CONNECT", 1, 1},
                 {3, "DISCONNECT", 1, 1},
                 {2, "SQLRULES", 1, 1},
                 {4, "SYNCPOINT", 1, 1},
                 {5, "MAX_NETBIOS_CONNECTIONS", 1, 1},
                 {7, "CONNECT_DBPARTITIONNUM", kCatalogNode, kCatalogNode},
                 {8, "ATTACH_DBPARTITIONNUM", kNoNode, kNoNode}}};
}

// Fills the table during static initialisation. Without it the names would be null, and
// queryClient would build strings from null pointers.
struct ClientInit {
    ClientInit() { resetClient(); }
} g_clientInit;

// A setting's value as QUERY CLIENT names it.
std::string settingText(const ClientSetting& s) {
    // These tables are indexed by the raw value. The first two have an empty entry 0 because their
    // named values start at 1.
    static const char* const kDisconnect[] = {"", "EXPLICIT", "CONDITIONAL", "AUTOMATIC"};
    static const char* const kSqlrules[] = {"", "KVT", "STD"};
    static const char* const kSyncpoint[] = {"NONE", "ONEPHASE", "TWOPHASE"};
    // A value beyond its table is shown as a number, so the index stays in range: type 3 with
    // value 2 gives CONDITIONAL, with value 9 it gives "9".
    switch (s.type) {
    case 3: return s.value <= 3 ? kDisconnect[s.value] : std::to_string(s.value);
    case 2: return s.value <= 2 ? kSqlrules[s.value] : std::to_string(s.value);
    case 4: return s.value <= 2 ? kSyncpoint[s.value] : std::to_string(s.value);
    case 7: return s.value == kCatalogNode ? "CATALOG_DBPARTITIONNUM" : std::to_string(s.value);
    case 8: return s.value == kNoNode ? "-1" : std::to_string(s.value);
    default: return std::to_string(s.value);
    }
}

// A view of the caller's control block, which it neither owns nor copies. CLPP_ offsets count from
// the command parameters and must go through parm() first; CLPF_ fields are already positions in
// the block.
class Record {
public:
    explicit Record(uint8_t* cmdcb) : m_cmdcb(cmdcb) {}
    kvtRecordField parm(uint32_t offset, uint32_t width) const {
        return kvtRecordField{CLPF_cmd_parms.offset + offset, width};
    }
    std::string text(kvtRecordField field) const {
        char out[1100] = {};
        const int length = kvtGetText(m_cmdcb, CLP_CMDCB_SIZE, field, out, sizeof out);
        // A failed read and a blank field both come back as an empty string, so callers treat them
        // alike.
        return length > 0 ? std::string(out, static_cast<size_t>(length)) : std::string();
    }
    std::string parmText(kvtRecordField field) const { return text(parm(field.offset, field.width)); }
    uint32_t number(uint32_t offset, uint32_t width) const {
        uint64_t v = 0;
        // A field that cannot be read counts as 0, which callers cannot tell from a stored zero.
        if (kvtGetUint(m_cmdcb, CLP_CMDCB_SIZE, parm(offset, width), width, &v) != 0) return 0;
        return static_cast<uint32_t>(v);
    }
    void putText(kvtRecordField field, const std::string& value) {
        kvtPutText(m_cmdcb, CLP_CMDCB_SIZE, field, value.data(), value.size());
    }
    // A bare pointer with no bound of its own; whoever writes through it must stay within the
    // field.
    uint8_t* parms() { return m_cmdcb + CLPF_cmd_parms.offset; }

private:
    uint8_t* m_cmdcb;
};

std::string upper(std::string text) {
    // Changes ASCII letters only, whatever the locale is.
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return text;
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

void fromSqlca(const sqlca& ca, BpAdminAnswer& answer) {
    answer.code = ca.sqlcode;
    answer.tokens.clear();
    // A negative length counts as none and one past the field is cut to the field, so the string
    // below reads only sqlerrmc.
    const size_t length = ca.sqlerrml < 0 ? 0 : std::min<size_t>(static_cast<size_t>(ca.sqlerrml), sizeof ca.sqlerrmc);
    if (length == 0) return;
    std::string all(ca.sqlerrmc, length);
    size_t start = 0;
    // Cuts at each separator; the rest after the last one is pushed below, even when empty. Two
    // texts with one separator between them give two tokens, and a text with a separator at its
    // end gives that text and an empty token.
    for (size_t end; (end = all.find(SQLCA_TOKEN_SEPARATOR, start)) != std::string::npos; start = end + 1)
        answer.tokens.push_back(all.substr(start, end - start));
    answer.tokens.push_back(all.substr(start));
}

std::string attachedInstance() {
    char name[9] = {};
    sqlca ca{};
    sqlegins_api(name, &ca);
    // The length of 8 is given outright because a full name need not end in a zero byte; the
    // padding is then trimmed. A nonzero code gives an empty name and leaves the command's answer
    // alone.
    return ca.sqlcode == 0 ? trimmed(std::string(name, 8)) : std::string();
}

std::string processUser() {
    // Goes by the effective user id, and gives an empty name when that id has no passwd entry.
    const passwd* pw = getpwuid(geteuid());
    return pw && pw->pw_name ? pw->pw_name : "";
}

void attach(Record& r, BpAdminAnswer& answer) {
    const std::string instance = r.parmText(CLPP_attach_instance), user = r.parmText(CLPP_attach_user);
    std::string password = r.parmText(CLPP_attach_password);
    if (!r.parmText(CLPP_attach_new_password).empty()) {
        answer.code = kNotSupported;  // the interface changes no password
    } else {
        sqlca ca{};
        // Empty fields travel as null pointers, and a password given without a user is dropped.
        sqleatin_api(instance.empty() ? nullptr : instance.c_str(), user.empty() ? nullptr : user.c_str(),
                     user.empty() || password.empty() ? nullptr : password.c_str(), &ca);
        fromSqlca(ca, answer);
    }
    explicit_bzero(password.data(), password.size());
    // The passwords go no further than the call: the answer's block is
    // the record that came, and it must not carry them back.
    for (kvtRecordField f : {CLPP_attach_password, CLPP_attach_new_password, CLPP_attach_confirm_password})
        r.putText(r.parm(f.offset, f.width), "");
    // Only a negative code stops here; after a warning the attachment stands, so the instance and
    // authorisation id are still written.
    if (answer.code < 0) return;
    // With no user in the record the attachment is shown under the process's own user.
    const std::string name = attachedInstance(), authid = upper(user.empty() ? processUser() : user);
    r.putText(CLPF_cmdcb_instance, name);
    r.putText(CLPF_cmdcb_instance_authid, authid);
    // The attachment display's tokens: the authorisation id and the instance.
    answer.tokens = {authid, name};
    answer.errp = kProductId;
}

void detach(Record& r, BpAdminAnswer& answer) {
    sqlca ca{};
    sqledtin_api(&ca);
    fromSqlca(ca, answer);
    if (ca.sqlcode < 0) return;
    r.putText(CLPF_cmdcb_instance_authid, "");
    // Asked again after the detach, so the block shows what the interface now reports, or an empty
    // name if it reports an error.
    r.putText(CLPF_cmdcb_instance, attachedInstance());
}

void getInstance(Record& r, BpAdminAnswer& answer) {
    char name[8] = {};
    sqlca ca{};
    sqlegins_api(name, &ca);
    fromSqlca(ca, answer);
    // Copies exactly eight bytes with no terminator, and only on code 0, so otherwise the record
    // keeps what it held.
    if (ca.sqlcode == 0) std::memcpy(r.parms() + CLPP_instance_name.offset, name, sizeof name);
}

void dropDatabase(Record& r, BpAdminAnswer& answer) {
    const std::string alias = r.parmText(CLPP_drop_alias);
    sqlca ca{};
    sqledrpd_api(alias.c_str(), "", &ca);
    fromSqlca(ca, answer);
}

// CREATE DATABASE through the interface: the record's name, alias, path
// and comment; the interface chooses the store. The table-space
// descriptors and the rest of the record are the product's own business.
void createDatabase(Record& r, BpAdminAnswer& answer) {
    const std::string name = r.parmText(CLPP_create_name), alias = r.parmText(CLPP_create_alias),
                      path = r.parmText(CLPP_create_path), comment = r.parmText(CLPP_create_comment);
    sqledbdesc descriptor{};
    std::memcpy(descriptor.sqldbdid, SQLE_DBDESC_EYECATCHER, sizeof descriptor.sqldbdid);
    // A comment longer than the field is cut and still ends in a zero byte.
    std::snprintf(descriptor.sqldbcmt, sizeof descriptor.sqldbcmt, "%s", comment.c_str());
    descriptor.sqldbnsg = -1;
    descriptor.sqltsext = -1;
    sqlca ca{};
    sqlecrea_api(name.c_str(), alias.empty() ? nullptr : alias.c_str(), path.empty() ? nullptr : path.c_str(),
                 &descriptor, nullptr, 0, nullptr, &ca);
    fromSqlca(ca, answer);
}

// FORCE APPLICATION: ALL as -1; of a list, 5,000 handles at most whatever
// the count says.
void force(Record& r, BpAdminAnswer& answer) {
    // The signed reading turns 0xFFFFFFFF into -1. Any other negative count, such as -2, yields an
    // empty list.
    const int32_t count = static_cast<int32_t>(r.number(CLPP_handle_count.offset, 4));
    std::vector<uint32_t> handles;
    if (count != SQLE_FORCE_ALL) {
        const uint32_t n = count < 0 ? 0 : std::min<uint32_t>(static_cast<uint32_t>(count), kHandlesMax);
        for (uint32_t i = 0; i < n; ++i) handles.push_back(r.number(CLPP_handles.offset + 4 * i, 4));
    }
    const uint16_t mode = static_cast<uint16_t>(r.number(CLPP_force_mode.offset, 2));
    sqlca ca{};
    // The count passed is that of the handles collected, not the record's own, so the interface
    // never reads past the vector.
    sqlefrce_api(count == SQLE_FORCE_ALL ? SQLE_FORCE_ALL : static_cast<int32_t>(handles.size()), handles.data(),
                 mode, &ca);
    fromSqlca(ca, answer);
}

void setClient(Record& r, BpAdminAnswer&) {
    // Pairs of type and value lie four bytes apart: the third has its type at 8 and its value at
    // 10. The count is held to the slots of the record.
    const uint32_t count = std::min<uint32_t>(r.number(CLPP_client_setting_count.offset, 2), CLP_CLIENT_SLOTS);
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t type = static_cast<uint16_t>(r.number(4 * i, 2));
        const uint16_t value = static_cast<uint16_t>(r.number(4 * i + 2, 2));
        // An unknown type changes nothing, and when a type comes twice the later value stands.
        for (ClientSetting& s : g_client)
            if (s.type == type) s.value = value;
    }
}

void queryClient(BpAdminAnswer& answer) {
    answer.lines = true;
    for (const ClientSetting& s : g_client) answer.text.push_back(std::string(s.name) + " = " + settingText(s));
}

}  // namespace

// True means the command was recognised, not that it succeeded; failure is in answer.code. On
// false the answer is untouched, so the caller can try another handler.
bool runAdminCommand(int32_t id, uint8_t* cmdcb, BpAdminAnswer& answer) {
    Record r(cmdcb);
    switch (id) {
    case kAttach: attach(r, answer); return true;
    case kDetach: detach(r, answer); return true;
    case kGetInstance: getInstance(r, answer); return true;
    case kCreateDatabase: createDatabase(r, answer); return true;
    case kDropDatabase: dropDatabase(r, answer); return true;
    case kForce: force(r, answer); return true;
    case kSetClient: setClient(r, answer); return true;
    case kQueryClient: queryClient(answer); return true;
    default: return false;
    }
}

void resetClientSettingsForTests() { resetClient(); }

}  // namespace kvtpeers
