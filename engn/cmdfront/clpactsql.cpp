// The actions of the SQL statements that the command line parses itself:
// CONNECT, CLOSE, COMMIT and ROLLBACK, the cursor statements, positioned
// DELETE and UPDATE, DESCRIBE, queries, CALL and INVOKE, DISCONNECT,
// RELEASE and SET CONNECTION, and CHANGE ISOLATION. The
// statements whose text the back end runs copy it into cmd_parms+0 and end
// the parse there.
#include <strings.h>

#include <cstring>
#include <string>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clphandlers.h"
#include "clplexer.h"
#include "sqleapp.h"

namespace {

constexpr size_t kCursorMax = 18;

enum : int32_t {
    kTextCursorName = 90,
    kTextSqlWord = 200,
    kTextSingleMode = 488,
    kTextQuery = CLP_TEXT_LONE_PRODUCT_WORD,
};

void command(int32_t id, const char* name) {
    clp_set_cmd_id(id);
    cmd_name = name;
}

// A field of a statement's record (clpsql.def) within cmdcb.
kvtRecordField parm(kvtRecordField field) { return clp_parm(field.offset, field.width); }
void put(kvtRecordField field, uint64_t value) { clp_put_number(parm(field), value); }
uint64_t get(kvtRecordField field) { return clp_get_number(parm(field)); }
void putText(kvtRecordField field, const std::string& text) { clp_put_cmdcb_text(parm(field), text); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* skipBlanks(const char* p) {
    while (*p && isBlank(*p)) ++p;
    return p;
}

// [from, end of the statement) without the blanks at its ends.
std::string textFrom(const char* from) {
    from = skipBlanks(from);
    size_t length = std::strlen(from);
    while (length > 0 && isBlank(from[length - 1])) --length;
    return std::string(from, length);
}

// The parse ends here: the next token read is the end of the statement.
void moveToEnd() {
    text_pos += std::strlen(text_pos);
    clp_end_flag = 0;
    clp_scanner.token_code = SQLAG_NO_TOKEN;
}

// The start of the token the walk has read ahead, else the text position.
const char* pendingStart() { return clp_scanner.token_code != SQLAG_NO_TOKEN ? token_start : text_pos; }

// A text cut to at most `room` bytes on a character boundary.
std::string cutToCharacter(std::string text, size_t room) {
    if (text.size() <= room) return text;
    text.resize(room);
    uint32_t dangling = 0;
    if (sqlnlsFixDangling(clp_codepage, text.data(), text.size(), &dangling) == 0) text.resize(text.size() - dangling);
    return text;
}

// The name of a cursor of the command line: upper case; SQLCUR... names
// the back end's own cursors and is refused; at most 18 bytes are kept.
int cursorName() {
    std::string name(clp_scanner.token_text ? clp_scanner.token_text : "", clp_scanner.token_length);
    sqlnlstoup(static_cast<uint32_t>(name.size()), clp_codepage, name.data());
    if (name.size() >= 6 && strncasecmp(name.c_str(), "SQLCUR", 6) == 0) return clp_reject(kTextCursorName);
    putText(CLPP_cursor_name, cutToCharacter(name, kCursorMax));
    return 0;
}

// The token after the current one (blanks skipped): its code, or -1 with
// *rc set when the lexer failed.
int32_t nextCode(int* rc) {
    clp_scanner.token_code = SQLAG_NO_TOKEN;
    *rc = clp_next_token(&clp_scanner);
    return *rc == 0 ? clp_scanner.token_code : -1;
}

bool callPassedOn = false;

}  // namespace

// ---------------------------------------------------------------- CONNECT

int clp_act_connect_start(sqlagp_parser*) {
    command(CLP_CMD_CONNECT, "SQL");
    put(CLPP_connect_request, CLP_CONNECT_PLAIN);
    for (const kvtRecordField field : {CLPP_connect_alias, CLPP_connect_user, CLPP_connect_password,
                                       CLPP_connect_new_password, CLPP_connect_confirm_password})
        putText(field, "");
    return 0;
}

int clp_act_connect_reset(sqlagp_parser*) {
    put(CLPP_connect_request, CLP_CONNECT_RESET);
    return 0;
}

int clp_act_connect_mode(sqlagp_parser*) {
    const int16_t word = clp_parser.current_token;
    const uint64_t add = word == clp_kw_EXCLUSIVE ? 4 : 2;
    put(CLPP_connect_request, get(CLPP_connect_request) + add);
    return 0;
}

int clp_act_connect_single(sqlagp_parser*) {
    if (get(CLPP_connect_request) != CLP_CONNECT_EXCLUSIVE) return clp_reject(kTextSingleMode);
    put(CLPP_connect_request, CLP_CONNECT_SINGLE);
    return 0;
}

// ---------------------------------------------------------------- CLOSE, COMMIT, ROLLBACK

int clp_act_close_start(sqlagp_parser*) {
    command(CLP_CMD_CLOSE, "SQL");
    put(CLPP_cursor_with_release, 0);
    return 0;
}

int clp_act_close_release(sqlagp_parser*) {
    put(CLPP_cursor_with_release, 1);
    return 0;
}

int clp_act_commit_start(sqlagp_parser*) {
    command(CLP_CMD_COMMIT, "SQL");
    return 0;
}

int clp_act_rollback_start(sqlagp_parser*) {
    command(CLP_CMD_ROLLBACK, "SQL");
    return 0;
}

// ---------------------------------------------------------------- cursors

int clp_act_cursor_name(sqlagp_parser*) { return cursorName(); }

int clp_act_declare_start(sqlagp_parser*) {
    command(CLP_CMD_DECLARE_CURSOR, "SQL");
    put(CLPP_cursor_with_hold, 0);
    return 0;
}

int clp_act_with_hold(sqlagp_parser*) {
    put(CLPP_cursor_with_hold, 1);
    return 0;
}

int clp_act_declare_query(sqlagp_parser*) {
    int rc = 0;
    if (clp_scanner.token_code == SQLAG_NO_TOKEN && nextCode(&rc) < 0) return rc;
    if (clp_scanner.token_code == SQLAG_TOKEN_END) return clp_reject(kTextQuery);
    putText(CLPP_statement_text, textFrom(token_start));
    moveToEnd();
    return 0;
}

int clp_act_open_start(sqlagp_parser*) {
    command(CLP_CMD_OPEN, "SQL");
    return 0;
}

int clp_act_fetch_start(sqlagp_parser*) {
    command(CLP_CMD_FETCH, "SQL");
    put(CLPP_fetch_rows, 1);
    put(CLPP_fetch_all_rows, 0);
    put(CLPP_fetch_lob_all, 0);
    put(CLPP_fetch_lob_files, 1);
    put(CLPP_fetch_lob_mode, 0);
    return 0;
}

int clp_act_fetch_rows(sqlagp_parser*) { return clp_token_to_uint32(parm(CLPP_fetch_rows)); }

int clp_act_fetch_all_rows(sqlagp_parser*) {
    put(CLPP_fetch_all_rows, 1);
    return 0;
}

int clp_act_fetch_lob_all(sqlagp_parser*) {
    put(CLPP_fetch_lob_all, 1);
    return 0;
}

int clp_act_fetch_lob_mode(sqlagp_parser*) {
    const int16_t word = clp_parser.current_token;
    const uint32_t mode = word == clp_kw_NEW ? CLP_LOB_NEW : word == clp_kw_OVERWRITE ? CLP_LOB_OVERWRITE
                          : word == clp_kw_APPEND ? CLP_LOB_APPEND : 0;
    if (mode == 0) return clp_reject(CLP_TEXT_NONE);
    put(CLPP_fetch_lob_mode, mode);
    return 0;
}

// DELETE ... WHERE CURRENT OF name and UPDATE ... WHERE CURRENT OF name: the
// text up to the name, then 19 blanks more than the name takes, then the
// rest; the name's place is blank, for the back end to write its own
// cursor's name there.
int clp_act_positioned(sqlagp_parser*) {
    int rc = 0;
    int32_t before[3] = {-1, -1, -1};
    int32_t code = clp_scanner.token_code;
    if (code == SQLAG_NO_TOKEN && (code = nextCode(&rc)) < 0) return rc;
    for (;;) {
        if (code == SQLAG_TOKEN_END) return SQLAGP_SYNTAX_ERROR;
        if (before[0] == clp_kw_WHERE && before[1] == clp_kw_CURRENT && before[2] == clp_kw_OF) break;
        before[0] = before[1];
        before[1] = before[2];
        before[2] = code;
        if ((code = nextCode(&rc)) < 0) return rc;
    }
    if (int refused = cursorName()) return refused;
    const char* text = clp_text_start;
    const size_t nameStart = static_cast<size_t>(token_start - text), nameEnd = static_cast<size_t>(token_end - text);
    const std::string rest = token_end;
    if (nameEnd + CLP_POSITIONED_GAP + rest.size() + 1 > CLPP_statement_text.width) return clp_reject(CLP_TEXT_NONE);
    command(CLP_CMD_POSITIONED, "SQL");
    uint8_t* area = clp_parms();
    std::memset(area, ' ', CLPP_statement_text.width);
    std::memcpy(area, text, nameEnd);
    std::memset(area + nameStart, ' ', nameEnd - nameStart);
    std::memcpy(area + nameEnd + CLP_POSITIONED_GAP, rest.c_str(), rest.size() + 1);
    put(CLPP_positioned_name_offset, nameStart);
    clp_no_command_yet = 0;
    moveToEnd();
    return 0;
}

// ---------------------------------------------------------------- DESCRIBE and queries

namespace {

int describeTable(const char* name, uint32_t kind) {
    command(CLP_CMD_DESCRIBE_TABLE, name);
    put(CLPP_describe_kind, kind);
    put(CLPP_describe_notice, 0);
    return clp_read_qualified_name(clp_kw_TABLE, CLP_TEXT_TABLE_NAME, parm(CLPP_describe_schema),
                                   parm(CLPP_describe_table), parm(CLPP_describe_full_name), 128);
}

}  // namespace

int clp_act_describe_table(sqlagp_parser*) { return describeTable("DESCRIBE TABLE", CLP_DESCRIBE_TABLE); }

int clp_act_describe_indexes(sqlagp_parser*) {
    return describeTable("DESCRIBE INDEXES FOR TABLE", CLP_DESCRIBE_INDEXES);
}

int clp_act_describe_statement(sqlagp_parser*) {
    const char* from = skipBlanks(pendingStart());
    if (*from == '\0') return SQLAGP_SYNTAX_ERROR;
    command(CLP_CMD_DESCRIBE, "SQL");
    putText(CLPP_statement_text, textFrom(from));
    moveToEnd();
    return 0;
}

int clp_act_query(sqlagp_parser*) {
    command(CLP_CMD_QUERY, "SQL");
    putText(CLPP_statement_text, textFrom(clp_text_start));
    moveToEnd();
    return 0;
}

// ---------------------------------------------------------------- CALL and INVOKE

int clp_act_call(sqlagp_parser*) {
    const char* after = skipBlanks(pendingStart());
    // The server's level decides the form; it is asked for once.
    if (clp_cmdcb_text(CLPF_cmdcb_server_prdid).empty())
        if (int rc = clp_run_server_level()) return rc;
    uint8_t type = 0;
    kvtGet8(cmdcb, sizeof cmdcb, CLPF_cmdcb_server_type, &type);
    const std::string level = clp_cmdcb_text(CLPF_cmdcb_server_prdid);
    const bool callForm = strncasecmp(after, "SQLJ", 4) == 0 || type == 10 || type == 'c' ||
                          (!level.empty() && sqleIsLaterProdID(level.c_str(), "SQL08010"));
    callPassedOn = !callForm;
    if (callForm) {
        command(CLP_CMD_CALL, "CALL");
        put(CLPP_call_count, 0);
        put(CLPP_call_list, 0);
        return 0;
    }
    command(CLP_CMD_CALL_STATEMENT, "SQL");
    putText(CLPP_statement_text, textFrom(clp_text_start));
    moveToEnd();
    return 0;
}

int clp_act_call_passed_on(sqlagp_parser*) { return callPassedOn ? 0 : SQLAGP_SYNTAX_ERROR; }

int clp_act_invoke_start(sqlagp_parser*) {
    command(CLP_CMD_INVOKE, "INVOKE STORED PROCEDURE");
    put(CLPP_invoke_using_length, 0);
    return 0;
}

// ---------------------------------------------------------------- connections

int clp_act_disconnect_start(sqlagp_parser*) {
    command(CLP_CMD_DISCONNECT, "SQL DISCONNECT");
    return 0;
}

int clp_act_release_start(sqlagp_parser*) {
    command(CLP_CMD_RELEASE, "SQL RELEASE");
    return 0;
}

int clp_act_connection_target(sqlagp_parser*) {
    const int16_t word = clp_parser.current_token;
    const uint64_t kind = word == clp_kw_CURRENT ? uint64_t{CLP_TARGET_CURRENT}
                          : word == clp_kw_ALL   ? uint64_t{CLP_TARGET_ALL}
                                                 : uint64_t{CLP_TARGET_ALIAS};
    put(CLPP_target_kind, kind);
    return 0;
}

int clp_act_target_sql(sqlagp_parser*) {
    return get(CLPP_target_kind) == CLP_TARGET_ALL ? 0 : clp_reject(kTextSqlWord);
}

int clp_act_set_connection(sqlagp_parser*) {
    command(CLP_CMD_SET_CONNECTION, "SQL SET CONNECTION");
    return 0;
}

// ---------------------------------------------------------------- isolation

int clp_act_change_isolation(sqlagp_parser*) {
    command(CLP_CMD_CHANGE_ISOLATION,
            clp_parser.current_token == clp_kw_SQLISL ? "CHANGE SQLISL" : "CHANGE ISOLATION");
    return 0;
}

int clp_act_isolation_level(sqlagp_parser*) {
    const int16_t word = clp_parser.current_token;
    const struct {
        int16_t keyword;
        uint16_t level;
    } levels[] = {{clp_kw_CS, CLP_ISOLATION_CS}, {clp_kw_RR, CLP_ISOLATION_RR}, {clp_kw_UR, CLP_ISOLATION_UR},
                  {clp_kw_RS, CLP_ISOLATION_RS}, {clp_kw_NC, CLP_ISOLATION_NC}};
    for (const auto& l : levels)
        if (l.keyword == word) {
            put(CLPP_isolation_level, l.level);
            return 0;
        }
    return clp_reject(CLP_TEXT_NONE);
}
