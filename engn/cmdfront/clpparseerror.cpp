// The parse-error routine: the SQL code of a failed parse, the syntax-error
// report with its three tokens, and the statements that go on as SQL.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"
#include "clptrace.h"
#include "sqleapp.h"
#include "sqlomsg.h"
#include "sqlz.h"

namespace {

constexpr const char* kModule = "clpprs  ";  // sqlerrp's 8 bytes
constexpr int32_t kSyntaxError = -104, kInvalidCharacter = -7, kInternalError = -7099;
constexpr size_t kTokenRoom = 70;  // sqlerrmc: the three tokens and their separators
constexpr int kFirstNonKeyword = 891;

// Texts of the reports.
enum : int32_t { kMsgNoTokenBefore = 9003, kMsgEndOfStatement = 9004, kMsgTokenKind = 9007, kMsgString = 40 };

// The SQL code of a parse result other than a syntax error.
int32_t sqlcodeOf(int result) {
    switch (result) {
    case 4: return -952;
    case CLP_LEX_LONG_UNTERMINATED: return -10;
    case CLP_LEX_NO_BUFFER: return -930;
    case 19: return -968;
    case 57: return -1204;
    case 3:
    case 9:
    case CLP_LEX_TOO_LONG: return kInternalError;
    default: break;
    }
    if ((result >= 12 && result <= 15) || (result >= 21 && result <= 29)) return kInternalError;
    return result;
}

bool isReasonCode(int result) { return result < -999999 || result > 999999; }

bool isSyntaxError(int result) { return result == SQLAGP_SYNTAX_ERROR || result == CLP_LEX_INVALID || result == 8; }

// A message's text, 79 characters wide: its first line, or (`whole`) all
// its lines without carriage returns.
std::string messageText(const char* catalogue, int32_t number, bool whole = false) {
    sqlca ca;
    clp_init_sqlca(&ca);
    ca.sqlcode = number;
    char text[kClpMessageMax];
    sqlaintp_api(text, sizeof text, 79, catalogue, &ca);
    std::string out = text;
    if (whole) {
        std::erase(out, '\r');
        while (!out.empty() && out.back() == '\n') out.pop_back();
    } else {
        out.resize(std::min(out.find_first_of("\r\n"), out.size()));
    }
    return out;
}

std::string tokenKind() { return "<" + messageText(kSqlCatalogue, kMsgTokenKind, true) + ">"; }

// A keyword's text by its number; false when the table has none.
bool keywordText(int16_t number, std::string& out, int& lookup) {
    const sqlags_symbol* found = nullptr;
    lookup = sqlags_find_symbol(clp_parser.symbol_table, 0, nullptr, 0, number, &found, 1);
    if (lookup != 0 || found == nullptr) return false;
    out.assign(found->text, static_cast<size_t>(found->length & 0xFFFF));
    return true;
}

// Up to 29 characters of the statement, blanks left out.
std::string blankFree() {
    std::string out;
    for (const char* p = clp_cmd_text; *p && out.size() < 29; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') out += *p;
    return out;
}

bool startsWith(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// The statements that the back end gets as SQL although the grammar did not
// take them.
bool passedOn(const std::string& text) {
    const int32_t id = clp_cmd_id();
    uint8_t serverType = 0;
    kvtGet8(cmdcb, sizeof cmdcb, CLPF_cmdcb_server_type, &serverType);
    return clp_no_command_yet == 1 || id == CLP_CMD_RELEASE || id == CLP_CMD_ROLLBACK ||
           (serverType == 10 && (id == CLP_CMD_CREATE_DATABASE || id == CLP_CMD_DROP_DATABASE)) ||
           startsWith(text, "CREATEDATABASEPARTITIONGROUP") || startsWith(text, "DROPDATABASEPARTITIONGROUP");
}

void passOn() {
    clp_free_lists();
    clp_set_cmd_id(CLP_CMD_SQL);
    cmd_name = "SQL";
    clp_put_cmdcb_text(clp_parm(0, CLPF_cmd_parms.width), clp_cmd_text);
}

// The offending text: the token that failed, the end of the statement, or
// for a character that may not stand that character with all its bytes.
std::string offendingText(int result) {
    const size_t length = token_end > token_start ? static_cast<size_t>(token_end - token_start) : 0;
    if (result == CLP_LEX_INVALID) {
        const size_t bytes = clp_char_classes[static_cast<unsigned char>(*token_start)].length;
        return std::string(token_start, std::min<size_t>(std::max<size_t>(bytes, 1), strnlen(token_start, 4)));
    }
    if (clp_parser.current_token == SQLAG_TOKEN_END) return messageText(kSqlCatalogue, kMsgEndOfStatement);
    return std::string(token_start, length);
}

// The name of a token that is not a keyword.
std::string classText(int16_t token) {
    if (token == SQLAG_TOKEN_END) return messageText(kSqlCatalogue, kMsgEndOfStatement);
    if (token == SQLAG_TOKEN_DSTRING || token == SQLAG_TOKEN_SSTRING) return messageText(kClpCatalogue, kMsgString);
    return tokenKind();
}

struct Report {
    std::string offending, before, expected;
    int lookup = 0;  // the failed keyword lookup's result, or 0
};

Report buildReport(int result) {
    Report r;
    r.offending = offendingText(result);
    const int16_t prev = clp_parser.prev_token;
    bool found = true;
    if (prev == SQLAG_NO_TOKEN) {
        r.before = messageText(kSqlCatalogue, kMsgNoTokenBefore);
    } else if (prev < kFirstNonKeyword) {
        found = keywordText(prev, r.before, r.lookup);
    } else if (prev == SQLAG_TOKEN_DSTRING || prev == SQLAG_TOKEN_SSTRING) {
        r.before = messageText(kClpCatalogue, kMsgString);
    } else {
        r.before = tokenKind();
    }
    const int16_t expected = clp_parser.expected_token;
    if (expected < 0 || !found) return r;
    if (expected < kFirstNonKeyword) {
        if (!keywordText(expected, r.expected, r.lookup)) r.expected.clear();
    } else if (expected_msg != -1) {
        r.expected = messageText(kClpCatalogue, expected_msg);
    } else {
        r.expected = classText(expected);
    }
    return r;
}

// A text cut to at most `room` bytes, never inside a character.
void cutToCharacter(std::string& text, size_t room) {
    if (text.size() <= room) return;
    text.resize(room);
    uint32_t dangling = 0;
    if (sqlnlsFixDangling(clp_codepage, text.data(), text.size(), &dangling) == 0) text.resize(text.size() - dangling);
}

int32_t syntaxError(int result, sqlca* ca) {
    // A help topic reports nothing (its help is shown), and needs no back end.
    if (clp_cmd_id() >= CLP_CMD_FIRST_HELP) return 0;
    if (clp_cmdcb_text(CLPF_cmdcb_server_prdid).empty()) clp_run_server_level();
    const std::string text = blankFree();
    if (passedOn(text)) {
        passOn();
        return 0;
    }
    if (startsWith(text, "CALL") && !sqleIsLaterProdID(clp_cmdcb_text(CLPF_cmdcb_server_prdid).c_str(), "SQL08010"))
        return 0;
    Report r = buildReport(result);
    const int32_t code = r.lookup != 0 ? kInternalError : result == CLP_LEX_INVALID ? kInvalidCharacter : kSyntaxError;
    if (code == kSyntaxError && r.offending.size() + r.before.size() + r.expected.size() + 3 > kTokenRoom) {
        const size_t others = r.before.size() + r.expected.size();
        cutToCharacter(r.offending, others < kTokenRoom - 3 ? kTokenRoom - 3 - others : 0);
    }
    cutToCharacter(r.offending, kTokenRoom);
    const char* texts[] = {r.offending.c_str(), r.before.c_str(), r.expected.c_str()};
    const uint16_t lengths[] = {static_cast<uint16_t>(r.offending.size()), static_cast<uint16_t>(r.before.size()),
                                static_cast<uint16_t>(r.expected.size())};
    clp_set_sqlca(ca, code, kModule, 3, texts, lengths);
    if (code == kSyntaxError) std::memcpy(ca->sqlstate, "42601", sizeof ca->sqlstate);
    if (code == kInternalError) ca->sqlerrd[0] = r.lookup;
    return code;
}

}  // namespace

int32_t clp_parse_error(int result, sqlca* ca) {
    ClpTrace trace(CLP_TRACE_PARSE_ERROR);
    if (ca->sqlcode != 0) return trace.result(ca->sqlcode);
    if (isReasonCode(result)) {
        // A failure of the layer (no code page, no class map): its own SQL code.
        sqlzRcToSqlca(result, ca);
        std::memcpy(ca->sqlerrp, kModule, sizeof ca->sqlerrp);
        return trace.result(ca->sqlcode);
    }
    if (isSyntaxError(result)) return trace.result(syntaxError(result, ca));
    const int32_t code = sqlcodeOf(result);
    clp_set_sqlca(ca, code, kModule, 0, nullptr, nullptr);
    return trace.result(code);
}
