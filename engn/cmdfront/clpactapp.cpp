// The clause actions of the application and instance commands (FORCE
// APPLICATION, SET RUNTIME DEGREE, GET SNAPSHOT, SET CLIENT), of CALL and
// INVOKE, of REDISTRIBUTE, of CREATE and DROP DATABASE, and the comment
// clause. Each chooses its field by cmd_id and rejects, without a text
// number, under a command it does not serve.
#include <strings.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"
#include "sqlocp.h"
#include "sqlu.h"

namespace {

// Text numbers handed to clp_reject and the copy helpers, so that a refused token is reported with
// the text of its own clause.
enum : int32_t {
    kTextApplicationId = 10,
    kTextCodeset = 50,
    kTextComment = 80,
    kTextGroupName = 368,
    kTextParameter = 450,
};

// FORCE APPLICATION and SET RUNTIME DEGREE: the count, then the handles.
constexpr uint32_t kHandleCount = 0x0, kHandles = 0x4, kHandleMax = 5000, kForceMode = 0x4e24;

// GET SNAPSHOT's request fields.
constexpr uint32_t kRequests = 0x4, kAgentId = 0x8, kFirstRequest = 0xc, kRequestEntry = 44, kRequestName = 4;
// 0x10 is also the name field of the first request entry (0xc + 4), so an application id and an
// alias written there share the same bytes.
constexpr uint32_t kApplicationId = 0x10, kFcm = 0x13c, kDcs = 0x13e, kWriteToFile = 0x140;
constexpr size_t kApplicationIdMax = 35;
// The request types that ALL ON expands to, in entry order. The array's size also sets the request
// count and the number of names the alias is copied to.
constexpr uint32_t kAllOnTypes[] = {2, 5, 6, 8, 13, 22, 36};

// CALL's parameter entries in block 0.
constexpr uint32_t kCallEntry = 1036, kCallCount = 0x108, kCallList = 0x10c, kCallValueMax = 1024;
constexpr int kCallSlot = 0;
constexpr uint32_t kCallStep = 5;

// INVOKE's USING text.
constexpr uint32_t kInvokeLength = 0x106, kInvokeText = 0x108;
constexpr size_t kInvokeMax = 65535;

// The Max lengths leave out the terminating null, so the fields and buffers sized from them add 1.
constexpr size_t kGroupNameMax = 18;
// The short codeset name may fill the record only up to the address word that follows it: 0x690 -
// 0x65c gives 52 bytes, terminator included.
constexpr size_t kCodesetMax = 17, kShortCodesetRoom = 0x690 - 0x65c;
constexpr uint32_t kShortCodeset = 0x65c, kCodesetAddress = 0x690, kCollation = 0x520;
constexpr size_t kCommentMax = 30;

void put(uint32_t offset, uint32_t width, uint64_t value) { clp_put_number(clp_parm(offset, width), value); }
uint64_t get(uint32_t offset, uint32_t width) { return clp_get_number(clp_parm(offset, width)); }

// Tells whether the current command is one of `ids`. The actions test this before their first
// write, because the same offset means different fields under different commands.
bool served(std::initializer_list<int32_t> ids) {
    for (int32_t id : ids)
        if (id == clp_cmd_id()) return true;
    return false;
}

int16_t current() { return clp_parser.current_token; }

// Reads the flag that clp_act_snapshot_dcs sets. The DCS clause must therefore have run before a
// subject action picks its type; a flag set later does not change a type already stored.
bool dcs() { return get(kDcs, 2) != 0; }

// One request of GET SNAPSHOT: +4 becomes 1 and the first entry's type
// `type` (`dcsType` under DCS, when it has one).
int request(uint32_t type, uint32_t dcsType = 0) {
    put(kRequests, 4, 1);
    // With request(2, 34) the stored type is 34 under DCS and 2 otherwise. A subject without a DCS
    // type, such as request(5), stores 5 in both cases.
    put(kFirstRequest, 4, dcs() && dcsType != 0 ? dcsType : type);
    return 0;
}

// An application handle: the next slot while the list has room. FORCE
// then drops the rest and keeps the count at 5000; SET RUNTIME DEGREE counts
// them still.
int handle(bool countBeyond) {
    const uint32_t count = static_cast<uint32_t>(get(kHandleCount, 4));
    // The limit guards the field after the list: slot 4999 starts at 0x4 + 4 * 4999 = 0x4e20, and
    // the next would start at 0x4e24, which is kForceMode.
    if (count < kHandleMax) {
        // The count rises only after the conversion succeeds, so a refused handle is not counted.
        if (int rc = clp_token_to_uint32(clp_parm(kHandles + 4 * count, 4))) return rc;
        put(kHandleCount, 4, count + 1);
        return 0;
    }
    // A handle beyond the limit is still parsed, though its value is dropped, so a malformed
    // number is refused wherever it stands in the list.
    uint32_t ignored = 0;
    if (!clp_parse_ulong(clp_scanner.token_text, &ignored)) return clp_reject(CLP_TEXT_CANONICAL);
    // The count can pass 5000 here while only 5000 handles are stored, so it must not be used as a
    // bound for reading the list.
    if (countBeyond) put(kHandleCount, 4, count + 1);
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- applications

int clp_act_app_handle(sqlagp_parser*) {
    switch (clp_cmd_id()) {
    case CLP_CMD_FORCE_APPLICATION: return handle(false);
    case CLP_CMD_SET_RUNTIME_DEGREE: return handle(true);
    case CLP_CMD_GET_SNAPSHOT:
        // The agent id needs both a request type and the number itself. request() returns 0 in
        // every case, so its result is not checked.
        request(4, 32);
        return clp_token_to_uint32(clp_parm(kAgentId, 4));
    default: return clp_reject(CLP_TEXT_NONE);
    }
}

int clp_act_all_handles(sqlagp_parser*) {
    if (!served({CLP_CMD_FORCE_APPLICATION, CLP_CMD_SET_RUNTIME_DEGREE})) return clp_not_served();
    // The largest 32-bit count stands for all applications, and no handle is stored with it. It
    // replaces whatever count was there.
    put(kHandleCount, 4, UINT32_MAX);
    return 0;
}

int clp_act_mode_async(sqlagp_parser*) {
    if (!served({CLP_CMD_FORCE_APPLICATION})) return clp_not_served();
    put(kForceMode, 2, 0);
    return 0;
}

// ---------------------------------------------------------------- GET SNAPSHOT

int clp_act_snapshot_dcs(sqlagp_parser*) {
    if (!served({CLP_CMD_GET_SNAPSHOT})) return clp_not_served();
    put(kDcs, 2, 1);
    return 0;
}

// Turns the subject keyword, which is the current token, into the single request's type. The
// second number, where given, replaces the first under DCS. Names and ids that follow the keyword
// are stored by other actions.
int clp_act_snapshot_subject(sqlagp_parser*) {
    if (!served({CLP_CMD_GET_SNAPSHOT})) return clp_not_served();
    const int16_t word = current();
    if (word == clp_kw_DATABASE) return request(2, 34);
    if (word == clp_kw_APPLICATIONS) return request(6, 33);
    if (word == clp_kw_APPLID) return request(3, 31);
    if (word == clp_kw_TABLES) return request(5);
    if (word == clp_kw_TABLESPACES) return request(13);
    if (word == clp_kw_BUFFERPOOLS) return request(22);
    if (word == clp_kw_REMOTE_DATABASES) return request(37);
    if (word == clp_kw_REMOTE_APPLICATIONS) return request(39);
    if (word == clp_kw_SQL) return request(36);
    return clp_not_served();
}

int clp_act_snapshot_all_subject(sqlagp_parser*) {
    if (!served({CLP_CMD_GET_SNAPSHOT})) return clp_not_served();
    const int16_t word = current();
    if (word == clp_kw_DATABASES) return request(9, 35);
    if (word == clp_kw_APPLICATIONS) return request(10, 30);
    if (word == clp_kw_BUFFERPOOLS) return request(23);
    if (word == clp_kw_REMOTE_DATABASES) return request(38);
    if (word == clp_kw_REMOTE_APPLICATIONS) return request(40);
    // ON is the one word here that makes several requests, so it bypasses request() and its DCS
    // choice.
    if (word != clp_kw_ON) return clp_not_served();
    // Writes the seven types 44 bytes apart, at 0xc, 0x38, 0x64 and so on. The names stay unset
    // until clp_act_snapshot_all_on copies the alias.
    put(kRequests, 4, std::size(kAllOnTypes));
    for (size_t i = 0; i < std::size(kAllOnTypes); ++i)
        put(kFirstRequest + kRequestEntry * static_cast<uint32_t>(i), 4, kAllOnTypes[i]);
    return 0;
}

// ALL ON alias: the alias, already at +10 (the first entry's name), into
// the other six entries.
int clp_act_snapshot_all_on(sqlagp_parser*) {
    if (!served({CLP_CMD_GET_SNAPSHOT})) return clp_not_served();
    const std::string alias = clp_cmdcb_text(clp_parm(kFirstRequest + kRequestName, kRequestEntry - kRequestName));
    // Starts at 1 because entry 0 is the source of the alias. The second entry's name, for
    // example, goes to 0xc + 44 + 4 = 0x3c.
    for (uint32_t i = 1; i < std::size(kAllOnTypes); ++i)
        clp_put_cmdcb_text(clp_parm(kFirstRequest + kRequestEntry * i + kRequestName, kRequestEntry - kRequestName),
                           alias);
    return 0;
}

int clp_act_snapshot_applid(sqlagp_parser*) {
    if (!served({CLP_CMD_GET_SNAPSHOT})) return clp_not_served();
    // Stores only the id; the request type comes from the subject action, which gives 3 or, under
    // DCS, 31 for APPLID.
    return clp_copy_token(clp_parm(kApplicationId, kApplicationIdMax + 1), kApplicationIdMax, kTextApplicationId);
}

// LOCKS ON alias (8), LOCKS FOR APPLICATION [APPLID] id (20) and LOCKS FOR
// APPLICATION AGENTID n (21).
int clp_act_snapshot_locks(sqlagp_parser*) {
    if (!served({CLP_CMD_GET_SNAPSHOT})) return clp_not_served();
    // The three forms are told apart by tokens alone. ON is itself the current token, so only the
    // type is set here. In the other two forms the current token is already the id or number to
    // store.
    if (current() == clp_kw_ON) return request(8);
    // The keyword before the value decides how it is read: after AGENTID it must convert to a
    // number, otherwise it is copied as text of at most 35 characters.
    if (clp_parser.prev_token == clp_kw_AGENTID) {
        request(21);
        return clp_token_to_uint32(clp_parm(kAgentId, 4));
    }
    request(20);
    return clp_copy_token(clp_parm(kApplicationId, kApplicationIdMax + 1), kApplicationIdMax, kTextApplicationId);
}

int clp_act_snapshot_fcm(sqlagp_parser*) {
    if (!served({CLP_CMD_GET_SNAPSHOT})) return clp_not_served();
    request(1);
    put(kFcm, 2, 1);
    return 0;
}

int clp_act_snapshot_write(sqlagp_parser*) {
    if (!served({CLP_CMD_GET_SNAPSHOT})) return clp_not_served();
    put(kWriteToFile, 2, 1);
    return 0;
}

int clp_act_snapshot_internal(sqlagp_parser* parser) {
    // Fails on purpose and writes no field: the syntax error returned names ALL as the token that
    // was expected.
    parser->expected_token = clp_kw_ALL;
    return SQLAGP_SYNTAX_ERROR;
}

// ---------------------------------------------------------------- SET CLIENT

int clp_act_client_setting(sqlagp_parser*) {
    if (!served({CLP_CMD_SET_CLIENT})) return clp_not_served();
    // The action runs on the value, so the setting's keyword is the previous token. Each setting
    // is a pair of 16-bit words, type then value: CONNECT followed by 2 puts 1 at 0x0 and 2 at
    // 0x2.
    const int16_t setting = clp_parser.prev_token, word = current();
    uint32_t type = 0, at = 0;
    if (setting == clp_kw_CONNECT) type = 1, at = 0x0;
    if (setting == clp_kw_CONNECT_DBPARTITIONNUM || setting == clp_kw_CONNECT_NODE) type = 7, at = 0x14;
    if (setting == clp_kw_ATTACH_DBPARTITIONNUM || setting == clp_kw_ATTACH_NODE) type = 8, at = 0x18;
    if (type == 0) return clp_not_served();
    put(at, 2, type);
    // Only the connect partition setting accepts the catalog words, stored as -2 in 16 bits
    // (0xfffe). For the other settings such a word goes on to the number conversion.
    if (type == 7 && (word == clp_kw_CATALOG_DBPARTITIONNUM || word == clp_kw_CATALOG_NODE)) {
        put(at + 2, 2, static_cast<uint16_t>(-2));
        return 0;
    }
    return clp_token_to_ushort(clp_parm(at + 2, 2));
}

// ---------------------------------------------------------------- CALL and INVOKE

namespace {

// Appends one entry to CALL's parameter list: the length at +0, the marker flag at +4, the text at
// +8 and a null after it. A marker has length 0 and flag 1. The longest value needs 8 + 1024 + 1 =
// 1033 bytes, which fits the 1036 of an entry.
int callParameter(bool marker) {
    const size_t length = marker ? 0 : clp_scanner.token_length;
    if (!marker && (length < 1 || length > kCallValueMax)) return clp_reject(kTextParameter);
    if (int rc = clp_list_grow(kCallEntry, clp_parm(kCallList, 4), clp_parm(kCallCount, 4), kCallStep, kCallSlot))
        return rc;
    // The count must be read after clp_list_grow, which has by then counted the new entry; that
    // entry is therefore element count - 1.
    const uint32_t count = static_cast<uint32_t>(get(kCallCount, 4));
    uint8_t* entry = clp_list_element(kCallSlot, kCallEntry, count - 1);
    if (!entry) return clp_reject(kTextParameter);
    const uint32_t words[2] = {static_cast<uint32_t>(length), marker ? 1u : 0u};
    kvtPut32(entry, kCallEntry, kvtRecordField{0, 4}, words[0]);
    kvtPut32(entry, kCallEntry, kvtRecordField{4, 4}, words[1]);
    std::memcpy(entry + 8, clp_scanner.token_text, length);
    entry[8 + length] = 0;
    return 0;
}

}  // namespace

int clp_act_call_marker(sqlagp_parser*) {
    if (!served({CLP_CMD_CALL})) return clp_not_served();
    return callParameter(true);
}

int clp_act_call_value(sqlagp_parser*) {
    if (!served({CLP_CMD_CALL})) return clp_not_served();
    return callParameter(false);
}

int clp_act_invoke_using(sqlagp_parser*) {
    if (!served({CLP_CMD_INVOKE})) return clp_not_served();
    uint32_t length = 0;
    // Captures with an empty list of stop keywords, straight into the record's text field. A
    // failed capture and an empty text are refused alike.
    const int rc = clp_capture_text(SQLAG_NO_TOKEN, 0, nullptr, kInvokeMax, &length,
                                    clp_parm(kInvokeText, static_cast<uint32_t>(kInvokeMax + 1)));
    if (rc != 0 || length == 0) return clp_reject(kTextParameter);
    // The stored length is one more than the captured length: a text of 3 characters gives 4.
    put(kInvokeLength, 2, length + 1);
    return 0;
}

// ---------------------------------------------------------------- REDISTRIBUTE

int clp_act_group_name(sqlagp_parser*) {
    if (!served({CLP_CMD_REDISTRIBUTE})) return clp_not_served();
    const kvtRecordField field = clp_parm(0x0, kGroupNameMax + 1);
    // A name without double quotes needs no delimiter removal and is copied directly.
    if (clp_parser.current_token != SQLAG_TOKEN_DSTRING) return clp_copy_token(field, kGroupNameMax, kTextGroupName);
    // The name as written, quotes and all, through the utilities' delimiter
    // removal in the application's code page.
    const size_t written = token_end > token_start ? static_cast<size_t>(token_end - token_start) : 0;
    const std::string delimited(token_start, written);
    // The limit is checked on the scanner's token length, not on the `written` length, which
    // includes the quotes. An empty delimited name is refused as well.
    if (clp_scanner.token_length < 1 || clp_scanner.token_length > kGroupNameMax) return clp_reject(kTextGroupName);
    uint32_t codepage = 0;
    if (int rc = sqlurgds_app(&codepage)) return rc;
    char name[kGroupNameMax + 1] = {};
    if (int rc = sqlurdel_app(delimited.c_str(), delimited.size(), name, sizeof name, codepage)) return rc;
    clp_put_cmdcb_text(field, name);
    return 0;
}

// ---------------------------------------------------------------- CREATE and DROP DATABASE

int clp_act_at_dbpartitionnum(sqlagp_parser*) {
    // Only the displayed name and the record's flag change. The command id stays as it was, so the
    // later clauses of the same command are still served.
    switch (clp_cmd_id()) {
    case CLP_CMD_CREATE_DATABASE:
        cmd_name = "CREATE DATABASE AT NODE";
        put(0x7a0, 2, 1);
        return 0;
    case CLP_CMD_DROP_DATABASE:
        cmd_name = "DROP DATABASE AT NODE";
        put(0x3fc, 2, 1);
        return 0;
    default: return clp_not_served();
    }
}

// SERVER, CLIENT or DCS: accepted; the record keeps no authentication.
int clp_act_create_authentication(sqlagp_parser*) {
    return served({CLP_CMD_CREATE_DATABASE}) ? 0 : clp_not_served();
}

int clp_act_codeset(sqlagp_parser*) {
    if (!served({CLP_CMD_CREATE_DATABASE})) return clp_not_served();
    // The codeset as typed goes into a local buffer because the record keeps only the short name
    // looked up from it.
    uint8_t work[kCodesetMax + 1] = {};
    if (int rc = clp_copy_token_into(work, sizeof work, kCodesetMax, kTextCodeset, CLP_COPY_PLAIN)) return rc;
    char shortName[kShortCodesetRoom] = {};
    sqloGetShortCodesetName(reinterpret_cast<const char*>(work), shortName);
    // Forces a terminator in the last byte, so the text copy below stays within the buffer even if
    // the lookup fills it.
    shortName[sizeof shortName - 1] = 0;
    clp_put_cmdcb_text(clp_parm(kShortCodeset, static_cast<uint32_t>(kShortCodesetRoom)), shortName);
    // The address word holds the short name's offset in the record, marked with
    // CLP_ADDRESS_OFFSET, and not a pointer.
    put(kCodesetAddress, 4, CLP_ADDRESS_OFFSET | kShortCodeset);
    return 0;
}

int clp_act_collate(sqlagp_parser*) {
    if (!served({CLP_CMD_CREATE_DATABASE})) return clp_not_served();
    const struct {
        int16_t keyword;
        int32_t code;
    } kCollations[] = {{clp_kw_SYSTEM, 0},         {clp_kw_IDENTITY, -2},        {clp_kw_COMPATIBILITY, -4},
                       {clp_kw_NLSCHAR, -8},       {clp_kw_IDENTITY_16BIT, -10}, {clp_kw_UCA400_NO, -11}};
    // A keyword outside the table keeps -2, the same code as IDENTITY. The negative codes are
    // stored as 32-bit two's complement, so -2 becomes 0xfffffffe.
    int32_t code = -2;
    for (const auto& c : kCollations)
        if (c.keyword == current()) code = c.code;
    put(kCollation, 4, static_cast<uint32_t>(code));
    return 0;
}

// ---------------------------------------------------------------- comments

int clp_act_comment(sqlagp_parser*) {
    // Where each command's record keeps its comment. The seven CATALOG ... NODE commands share
    // offset 0x8. A command appears in one row only, so the order of the rows does not matter.
    const struct {
        std::initializer_list<int32_t> ids;
        uint32_t offset;
    } kComments[] = {
        {{CLP_CMD_CREATE_DATABASE}, 0x624},
        {{CLP_CMD_UPDATE_HISTORY}, 0x125},
        {{CLP_CMD_CATALOG_APPCLU_NODE, CLP_CMD_CATALOG_APPN_NODE, CLP_CMD_CATALOG_APPC_NODE, CLP_CMD_CATALOG_LOCAL_NODE,
          CLP_CMD_CATALOG_NETBIOS_NODE, CLP_CMD_CATALOG_NPIPE_NODE, CLP_CMD_CATALOG_TCPIP_NODE},
         0x8},
        {{CLP_CMD_CATALOG_DATABASE}, 0x136},
        {{CLP_CMD_CATALOG_DCS_DATABASE}, 0x6},
        {{CLP_CMD_CATALOG_GLOBAL_DATABASE}, 0x131},
        {{CLP_CMD_CHANGE_DATABASE_COMMENT}, 0x118},
        {{CLP_CMD_CATALOG_LDAP_DATABASE}, 0x644},
        {{CLP_CMD_REGISTER_LDAP}, 0x13c},
        {{CLP_CMD_UPDATE_LDAP}, 0x1b2},
    };
    for (const auto& c : kComments) {
        if (!served(c.ids)) continue;
        const kvtRecordField field = clp_parm(c.offset, kCommentMax + 1);
        if (int rc = clp_copy_token_or_null(field, kCommentMax, kTextComment)) return rc;
        // An empty comment under CHANGE DATABASE COMMENT is stored as a single blank. This has to
        // follow the copy, which would otherwise overwrite the blank.
        if (clp_cmd_id() == CLP_CMD_CHANGE_DATABASE_COMMENT && clp_scanner.token_length == 0)
            clp_put_cmdcb_text(field, " ");
        return 0;
    }
    return clp_not_served();
}
