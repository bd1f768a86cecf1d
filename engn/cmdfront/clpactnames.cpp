// The action routines that read tokens themselves: names, qualified names
// and raw statement text.
#include <algorithm>
#include <cstring>
#include <string>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"
#include "sqlnls.h"

namespace {

// The lexer in name mode for the life of the object.
class NameMode {
public:
    NameMode() { clp_scanner.mode = CLP_MODE_NAME; }
    ~NameMode() { clp_scanner.mode = CLP_MODE_COMMAND; }
    NameMode(const NameMode&) = delete;
    NameMode& operator=(const NameMode&) = delete;
};

// Where the reading stood before a token was read, to step back before it.
struct Place {
    const char* textPos;
    const char* tokenStart;
    const char* tokenEnd;
    int16_t endFlag, prev, current, last;
};

Place here() {
    const sqlagp_parser& p = clp_parser;
    return Place{text_pos, token_start, token_end, clp_end_flag, p.prev_token, p.current_token, p.last_token};
}

void stepBack(const Place& place) {
    text_pos = place.textPos;
    token_start = place.tokenStart;
    token_end = place.tokenEnd;
    clp_end_flag = place.endFlag;
    clp_parser.prev_token = place.prev;
    clp_parser.current_token = place.current;
    clp_parser.last_token = place.last;
    clp_scanner.token_code = SQLAG_NO_TOKEN;
}

// A token that the walk read ahead is read again from its start.
void takeBackPending() {
    if (clp_scanner.token_code == SQLAG_NO_TOKEN) return;
    text_pos = token_start;
    clp_end_flag = 0;
    clp_scanner.token_code = SQLAG_NO_TOKEN;
}

int32_t code() { return clp_scanner.token_code; }
size_t length() { return clp_scanner.token_length; }

// The next token, consumed: the callback's result.
int next() {
    clp_scanner.token_code = SQLAG_NO_TOKEN;
    const int rc = clp_next_token(&clp_scanner);
    return rc;
}

int nextNonBlank() {
    int rc = next();
    while (rc == 0 && code() == SQLAG_TOKEN_BLANKS) rc = next();
    return rc;
}

bool isWord(int32_t c) { return (c >= 0 && c <= 890) || c == SQLAG_TOKEN_NAME; }

// The current token as a name part: upper case in the code page unless it
// is a double-quoted identifier.
std::string part() {
    std::string text(clp_scanner.token_text, length());
    if (code() != SQLAG_TOKEN_DSTRING) sqlnlstoup(static_cast<uint32_t>(text.size()), clp_codepage, text.data());
    return text;
}

void put(kvtRecordField field, const std::string& text) { kvtPutText(cmdcb, sizeof cmdcb, field, text.data(), text.size()); }

// A refused name: the text from `start` up to the next blank or the end
// becomes the report's offending text, with `reject_token` before it.
int refuse(int16_t reject_token, int32_t text_number, const char* start) {
    const char* end = code() == SQLAG_TOKEN_END ? start : token_end;
    while (code() != SQLAG_TOKEN_BLANKS && code() != SQLAG_TOKEN_END) {
        if (next() != 0) break;
        if (code() != SQLAG_TOKEN_BLANKS && code() != SQLAG_TOKEN_END) end = token_end;
    }
    clp_scanner.token_code = SQLAG_NO_TOKEN;
    token_start = start;
    token_end = end > start ? end : start;
    clp_parser.prev_token = reject_token;
    clp_parser.expected_token = SQLAG_TOKEN_WORD;
    expected_msg = text_number;
    // At the end of the statement with nothing read the report names the end.
    if (end > start) clp_parser.current_token = SQLAG_TOKEN_WORD;
    return SQLAGP_SYNTAX_ERROR;
}

bool cannotStartName(int32_t c) { return c == SQLAG_TOKEN_END || c == SQLAG_TOKEN_SSTRING || c == SQLAG_TOKEN_PERIOD; }

// After a name: a period refuses it; anything else is read again later.
int noPeriodAfter(int16_t reject_token, int32_t text_number, const char* start) {
    const Place place = here();
    if (int rc = next()) return rc;
    if (code() == SQLAG_TOKEN_PERIOD) return refuse(reject_token, text_number, start);
    stepBack(place);
    return 0;
}

}  // namespace

int clp_read_name_text(int16_t reject_token, int32_t text_number, size_t limit, std::string* name) {
    NameMode mode;
    takeBackPending();
    if (int rc = nextNonBlank()) return rc;
    const char* start = token_start;
    if (cannotStartName(code()) || !(isWord(code()) || code() == SQLAG_TOKEN_DSTRING) || length() < 1 ||
        length() > limit)
        return refuse(reject_token, text_number, start);
    const std::string read = part();
    if (int rc = noPeriodAfter(reject_token, text_number, start)) return rc;
    *name = read;
    return 0;
}

int clp_read_name(int16_t reject_token, int32_t text_number, kvtRecordField field, size_t limit) {
    // The field's room (its terminator included) bounds the name too.
    const size_t room = field.width == 0 ? 0 : field.width - 1;
    std::string name;
    if (int rc = clp_read_name_text(reject_token, text_number, std::min(limit, room), &name)) return rc;
    put(field, name);
    return 0;
}

int clp_read_long_name(kvtRecordField field) { return clp_read_name(127, CLP_TEXT_LONG_NAME, field, 128); }

namespace {

constexpr size_t kSchemaMax = 30;

// The first words that mean something else under some commands: 0 when the
// name goes on, 1 when the word ended it, 2 when it is refused.
int commandFirstWord(int16_t reject_token) {
    const int32_t id = clp_cmd_id(), c = code();
    if (id == CLP_CMD_RUNSTATS && reject_token == clp_kw_INDEX && c == clp_kw_ALL) {
        constexpr uint32_t kAllIndexes = 0x28c, kOptions = 0x260, kAllIndexesBit = 0x4;
        clp_put_number(clp_parm(kAllIndexes, 2), 1);
        clp_put_number(clp_parm(kOptions, 4), clp_get_number(clp_parm(kOptions, 4)) | kAllIndexesBit);
        return 1;
    }
    if (id == CLP_CMD_REORGCHK) {
        const kvtRecordField scope = clp_parm(0x4, 4);
        const uint32_t value = c == clp_kw_USER ? 0 : c == clp_kw_SYSTEM ? 1 : c == clp_kw_ALL ? 2 : 3;
        clp_put_number(scope, value);
        return value < 3 ? 1 : 0;
    }
    const bool refused =
        (id == CLP_CMD_QUIESCE_TABLESPACES &&
         (c == clp_kw_EXCLUSIVE || c == clp_kw_INTENT || c == clp_kw_RESET || c == clp_kw_SHARE)) ||
        (id == CLP_CMD_LIST_BACKUP && c == clp_kw_FOR) || (id == CLP_CMD_RECONCILE && (c == clp_kw_FOR || c == clp_kw_VUKL));
    return refused ? 2 : 0;
}

bool namePart(int32_t c) { return isWord(c) || c == SQLAG_TOKEN_DSTRING; }

}  // namespace

int clp_read_qualified_name(int16_t reject_token, int32_t text_number, kvtRecordField schema, kvtRecordField name,
                            kvtRecordField full, size_t name_limit) {
    NameMode mode;
    takeBackPending();
    if (int rc = nextNonBlank()) return rc;
    const char* start = token_start;
    if (cannotStartName(code())) return refuse(reject_token, text_number, start);
    const int first = commandFirstWord(reject_token);
    if (first == 1) return 0;
    if (first == 2 || !namePart(code())) return refuse(reject_token, text_number, start);
    const int32_t id = clp_cmd_id();
    const bool qualifiedOnly = id == CLP_CMD_REORGCHK || id == CLP_CMD_RUNSTATS;
    if (length() < 1 || length() > kSchemaMax) {
        // Not a schema: one part under the name limit.
        if (qualifiedOnly || length() < 1 || length() > name_limit) return refuse(reject_token, text_number, start);
        const std::string one = part();
        put(name, one);
        put(full, one);
        return noPeriodAfter(reject_token, text_number, start);
    }
    const std::string first_part = part();
    put(schema, first_part);
    put(full, first_part);
    const Place afterFirst = here();
    if (int rc = next()) return rc;
    if (code() != SQLAG_TOKEN_PERIOD) {
        if (qualifiedOnly) return refuse(reject_token, text_number, start);
        stepBack(afterFirst);
        if (id == CLP_CMD_DESCRIBE_TABLE) {
            put(name, first_part);
            put(schema, "");
        }
        return 0;
    }
    if (int rc = next()) return rc;
    if (!namePart(code()) || length() < 1 || length() > name_limit) return refuse(reject_token, text_number, start);
    const std::string second = part();
    put(name, second);
    put(full, first_part + "." + second);
    return noPeriodAfter(reject_token, text_number, start);
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool stops(int32_t c, int16_t stop_token, int stop_count, const int16_t* stop_tokens) {
    if (c == SQLAG_TOKEN_END || c == stop_token) return true;
    for (int i = 0; i < stop_count && stop_tokens; ++i)
        if (c == stop_tokens[i]) return true;
    return false;
}

}  // namespace

int clp_capture_raw(int16_t stop_token, int stop_count, const int16_t* stop_tokens, size_t limit, std::string* out) {
    out->clear();
    takeBackPending();
    const char* start = text_pos;
    for (;;) {
        if (clp_next_token(&clp_scanner) != 0) return 3;
        if (stops(code(), stop_token, stop_count, stop_tokens)) break;
        clp_scanner.token_code = SQLAG_NO_TOKEN;
    }
    // The stopping token stays for the grammar; the text between loses the
    // blanks at its ends.
    const char* end = token_start;
    while (start < end && isBlank(*start)) ++start;
    while (end > start && isBlank(end[-1])) --end;
    const size_t captured = static_cast<size_t>(end - start);
    out->assign(start, captured);
    if (captured > limit) return 2;
    if (captured == 0) return 4;
    if (code() == SQLAG_TOKEN_END && stop_token != SQLAG_NO_TOKEN) return 1;
    return 0;
}

int clp_capture_text(int16_t stop_token, int stop_count, const int16_t* stop_tokens, size_t limit,
                     uint32_t* length_out, kvtRecordField field) {
    put(field, "");
    std::string text;
    const int rc = clp_capture_raw(stop_token, stop_count, stop_tokens, limit, &text);
    *length_out = static_cast<uint32_t>(text.size());
    if (rc != 0) return rc;
    if (text.size() >= field.width) return 2;
    put(field, text);
    return 0;
}

namespace {

bool quotedToken(int32_t c) { return c == SQLAG_TOKEN_DSTRING || c == SQLAG_TOKEN_SSTRING; }

// One part of a package name, 1 to `room` characters: a word upper-cased, a
// quoted part as written.
bool packagePart(size_t room, std::string& out) {
    if (!isWord(code()) && !quotedToken(code())) return false;
    if (length() < 1 || length() > room) return false;
    std::string text(clp_scanner.token_text, length());
    if (!quotedToken(code())) sqlnlstoup(static_cast<uint32_t>(text.size()), clp_codepage, text.data());
    out += text;
    return true;
}

}  // namespace

int clp_read_package_name(kvtRecordField field, size_t part_limit, size_t total_limit, int32_t text_number) {
    NameMode mode;
    takeBackPending();
    if (int rc = nextNonBlank()) return rc;
    int16_t reject = clp_kw_REBIND;
    if (code() == clp_kw_PACKAGE) {
        reject = clp_kw_PACKAGE;
        if (int rc = nextNonBlank()) return rc;
    }
    const char* start = token_start;
    std::string name;
    if (!packagePart(part_limit, name)) return refuse(reject, text_number, start);
    const Place afterFirst = here();
    if (int rc = next()) return rc;
    if (code() == SQLAG_TOKEN_PERIOD) {
        if (int rc = next()) return rc;
        // A quoted second part may take what is left of the whole name's room.
        const size_t left = total_limit > name.size() + 1 ? total_limit - name.size() - 1 : 0;
        name += '.';
        if (!packagePart(quotedToken(code()) ? left : std::min(part_limit, left), name))
            return refuse(reject, text_number, start);
    } else {
        stepBack(afterFirst);
    }
    if (name.size() >= field.width) return refuse(reject, text_number, start);
    put(field, name);
    // The walk reads the token after the name itself.
    clp_scanner.token_code = SQLAG_NO_TOKEN;
    return 0;
}

namespace {

bool tablePart(int32_t c) { return isWord(c) || c == SQLAG_TOKEN_DSTRING; }

}  // namespace

int clp_read_raw_table_name(std::string* out, int32_t text_number) {
    NameMode mode;
    takeBackPending();
    if (int rc = nextNonBlank()) return rc;
    const char* start = token_start;
    for (;;) {
        if (!tablePart(code())) return refuse(clp_parser.last_token, text_number, start);
        // A word's text is as typed; a delimited part's is its content.
        out->append(clp_scanner.token_text, length());
        const bool endsWithPeriod = length() > 0 && clp_scanner.token_text[length() - 1] == '.' &&
                                    code() != SQLAG_TOKEN_DSTRING;
        const Place after = here();
        if (int rc = endsWithPeriod ? next() : nextNonBlank()) return rc;
        if (endsWithPeriod) continue;
        if (code() != SQLAG_TOKEN_PERIOD) {
            stepBack(after);
            return 0;
        }
        *out += '.';
        if (int rc = nextNonBlank()) return rc;
    }
}
