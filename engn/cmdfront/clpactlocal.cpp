// The actions of the local commands: HISTORY, EDIT, RUNCMD, ECHO, the
// operating-system escape "!", UPDATE COMMAND OPTIONS, LIST [USER | SYSTEM]
// ODBC DATA SOURCES and LIST COMMAND OPTIONS. Each command's first action
// sets its id, its name text and its record's defaults; ECHO and "!" keep
// the rest of the statement as typed and leave only its end to the grammar.
#include <cstdlib>
#include <cstring>
#include <string>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpdirectory.h"
#include "clplexer.h"
#include "clplocal.h"
#include "kvtnumbers.h"
#include "sqloenv.h"

using namespace clplocal;

namespace {

constexpr size_t kEnvironmentRead = 81;  // bytes read of VISUAL and EDITOR

void setCommand(int32_t id, const char* name = nullptr) {
    clp_set_cmd_id(id);
    cmd_name = name ? name : clp_command_info(id).name;
}

int32_t code() { return clp_scanner.token_code; }

int next() {
    clp_scanner.token_code = SQLAG_NO_TOKEN;
    return clp_next_token(&clp_scanner);
}

void putText(uint32_t offset, uint32_t width, const char* text, size_t length) {
    kvtPutText(cmdcb, sizeof cmdcb, clp_parm(offset, width), text, length);
}

// Skips the rest of the statement without reading it: the text is taken
// as typed, so a quote in it must not reach the lexer. The end stays
// pending for the grammar.
int leaveOnlyTheEnd(const char* from) {
    text_pos = from + std::strlen(from);
    clp_end_flag = 0;
    return next();
}

// The text that the action after a command word keeps: from `from` to the
// end of the statement. Nothing is pending when such an action runs.
int keepRest(const char* from) {
    putText(kText, kTextWidth, from, std::strlen(from));
    return leaveOnlyTheEnd(from);
}

// An environment variable as an 81-byte read gives it; empty when unset.
std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return "";
    return std::string(value, strnlen(value, kEnvironmentRead - 1));
}

// The letter of an option clause: the keyword read before ON or OFF.
int16_t clauseLetter() { return clp_parser.last_token; }

int setOption(kvtRecordField field, uint8_t value) {
    clp_put_number(clp_parm(field.offset, 1), value);
    return 0;
}

// E ON: the next token, one character, chooses SQLCODE (c) or SQLSTATE (s).
int errorMode() {
    if (int rc = next()) return rc;
    const bool single = code() != SQLAG_TOKEN_END && clp_scanner.token_length == 1;
    const char c = single ? clp_scanner.token_text[0] : '\0';
    clp_scanner.token_code = SQLAG_NO_TOKEN;
    if (c == 'c' || c == 'C') return setOption(CLPF_opt_e, 2);
    if (c == 's' || c == 'S') return setOption(CLPF_opt_e, 1);
    clp_parser.prev_token = clp_parser.current_token;
    clp_parser.expected_token = clp_kw_C;
    expected_msg = CLP_TEXT_NONE;
    return SQLAGP_SYNTAX_ERROR;
}

// L, R and Z ON: the option and the file name that follows.
int fileOption(kvtRecordField flag, kvtRecordField file) {
    if (int rc = next()) return rc;
    if (code() == SQLAG_TOKEN_END) return clp_reject(CLP_TEXT_FILE_NAME);
    clp_scanner.token_code = SQLAG_NO_TOKEN;
    if (int rc = clp_copy_token(clp_parm(file.offset, file.width), kClpFileNameMax, CLP_TEXT_FILE_NAME)) return rc;
    return setOption(flag, 1);
}

struct Letter {
    int16_t keyword;
    kvtRecordField flag;
    kvtRecordField file;  // width 0: none
};

const Letter kLetters[] = {
    {.keyword = clp_kw_A, .flag = CLPF_opt_a, .file = {}}, {.keyword = clp_kw_C, .flag = CLPF_opt_c, .file = {}},
    {.keyword = clp_kw_E, .flag = CLPF_opt_e, .file = {}}, {.keyword = clp_kw_G, .flag = CLPF_opt_g, .file = {}},
    {.keyword = clp_kw_L, .flag = CLPF_opt_l, .file = CLPF_opt_l_file},
    {.keyword = clp_kw_N, .flag = CLPF_opt_n, .file = {}}, {.keyword = clp_kw_O, .flag = CLPF_opt_o, .file = {}},
    {.keyword = clp_kw_P, .flag = CLPF_opt_p, .file = {}},
    {.keyword = clp_kw_R, .flag = CLPF_opt_r, .file = CLPF_opt_r_file},
    {.keyword = clp_kw_S, .flag = CLPF_opt_s, .file = {}}, {.keyword = clp_kw_V, .flag = CLPF_opt_v, .file = {}},
    {.keyword = clp_kw_W, .flag = CLPF_opt_w, .file = {}}, {.keyword = clp_kw_X, .flag = CLPF_opt_x, .file = {}},
    {.keyword = clp_kw_Z, .flag = CLPF_opt_z, .file = CLPF_opt_z_file},
};

const Letter* letterOf(int16_t keyword) {
    for (const Letter& l : kLetters)
        if (l.keyword == keyword) return &l;
    return nullptr;
}

}  // namespace

std::string clp_default_editor() {
    const char* preferred = nullptr;
    std::string editor;
    if (sqloGetEnvInternal(SQLO_ENV_CLP_EDITOR, &preferred) == 0 && preferred && *preferred) editor = preferred;
    if (editor.empty()) editor = environmentValue("VISUAL");
    if (editor.empty()) editor = environmentValue("EDITOR");
    if (editor.empty()) editor = "vi";
    return editor.substr(0, kEditorMax);
}

int clp_act_history(sqlagp_parser*) {
    setCommand(CLP_CMD_HISTORY);
    clp_put_number(clp_parm(kHistoryOrder, 4), 0);
    clp_put_number(clp_parm(kHistoryCount, 4), kHistoryDefaultCount);
    return 0;
}

int clp_act_history_reverse(sqlagp_parser*) {
    clp_put_number(clp_parm(kHistoryOrder, 4), 1);
    return 0;
}

int clp_act_edit(sqlagp_parser*) {
    setCommand(CLP_CMD_EDIT);
    clp_put_number(clp_parm(kHistoryNumber, 4), static_cast<uint32_t>(-1));
    const std::string editor = clp_default_editor();
    putText(kEditor, kEditorMax + 1, editor.data(), editor.size());
    return 0;
}

int clp_act_editor(sqlagp_parser*) {
    return clp_copy_token(clp_parm(kEditor, kEditorMax + 1), kEditorMax, kTextEditorName);
}

int clp_act_runcmd(sqlagp_parser*) {
    setCommand(CLP_CMD_RUNCMD);
    clp_put_number(clp_parm(kHistoryNumber, 4), static_cast<uint32_t>(-1));
    return 0;
}

// The number of HISTORY, EDIT and RUNCMD.
int clp_act_history_number(sqlagp_parser*) {
    const uint32_t offset = clp_cmd_id() == CLP_CMD_HISTORY ? kHistoryCount : kHistoryNumber;
    return clp_token_to_short_in_int(clp_parm(offset, 4));
}

int clp_act_echo(sqlagp_parser*) {
    setCommand(CLP_CMD_ECHO);
    const char* afterEcho = text_pos;
    if (int rc = next()) return rc;
    if (code() == SQLAG_TOKEN_END) {
        putText(kText, kTextWidth, "", 0);
        return 0;
    }
    // Exactly one character, the separator after ECHO, is dropped.
    return keepRest(afterEcho + 1);
}

int clp_act_os_escape(sqlagp_parser*) {
    setCommand(CLP_CMD_OPERATING_SYSTEM);
    const char* afterMark = text_pos;
    if (int rc = next()) return rc;
    if (code() == SQLAG_TOKEN_END) {
        clp_parser.prev_token = SQLAG_TOKEN_END;
        clp_parser.expected_token = SQLAG_TOKEN_WORD;
        expected_msg = kTextCommandText;
        return SQLAGP_SYNTAX_ERROR;
    }
    return keepRest(afterMark);
}

int clp_act_update_options(sqlagp_parser*) {
    setCommand(CLP_CMD_UPDATE_OPTIONS);
    uint8_t block[CLPF_opt_block.width] = {};
    clp_write_option_block(block, sizeof block);
    kvtRecordField parms = clp_parm(0, CLPF_opt_block.width);
    std::memcpy(cmdcb + parms.offset, block, sizeof block);
    return 0;
}

int clp_act_option_on(sqlagp_parser*) {
    const Letter* letter = letterOf(clauseLetter());
    if (!letter) return clp_not_served();
    if (letter->keyword == clp_kw_E) return errorMode();
    if (letter->file.width != 0) return fileOption(letter->flag, letter->file);
    return setOption(letter->flag, 1);
}

int clp_act_option_off(sqlagp_parser*) {
    const Letter* letter = letterOf(clauseLetter());
    if (!letter) return clp_not_served();
    if (letter->file.width != 0) putText(letter->file.offset, letter->file.width, "", 0);
    return setOption(letter->flag, 0);
}

int clp_act_list_odbc(sqlagp_parser*) {
    clp_set_cmd_id(CLP_CMD_LIST_ODBC);
    const kvtRecordField scope = clp_parm(clpdir::kOdbcScope, 4);
    if (clp_get_number(scope) != 2) {
        clp_put_number(scope, 1);
        cmd_name = clp_command_info(CLP_CMD_LIST_ODBC).name;
    }
    return 0;
}

int clp_act_list_options(sqlagp_parser*) {
    setCommand(CLP_CMD_LIST_COMMAND_OPTIONS);
    return 0;
}
