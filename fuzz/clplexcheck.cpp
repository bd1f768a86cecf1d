// The properties of the command line's lexer (clplexcheck.h).
#include "clplexcheck.h"

#include <cstring>
#include <vector>

#include "clplexer.h"
#include "sqlnls.h"

namespace {

std::string describe(const sqlagl_scanner& s, const std::string& what) {
    return what + " (code " + std::to_string(s.token_code) + ", length " + std::to_string(s.token_length) + ")";
}

// What is wrong with the token just read, or "".
std::string checkToken(const sqlagl_scanner& s, const char* text, size_t length) {
    // Takes the scanner right after a successful clp_next_token, while text_pos, token_start and
    // token_end still describe that token.
    const int32_t code = s.token_code;
    const bool name = s.mode == CLP_MODE_NAME;
    const bool keyword = code >= 0 && code <= 890;
    // Each mode has codes of its own; keywords, the end and both kinds of quoted string are
    // accepted in either mode.
    const bool own = name ? (code == SQLAG_TOKEN_BLANKS || code == SQLAG_TOKEN_NAME || code == SQLAG_TOKEN_PERIOD)
                          : (code == SQLAG_TOKEN_WORD || code == SQLAG_TOKEN_SEP);
    if (!keyword && !own && code != SQLAG_TOKEN_END && code != SQLAG_TOKEN_DSTRING && code != SQLAG_TOKEN_SSTRING)
        return describe(s, "a code outside the mode's");
    // The upper bound lets the position stand just behind the closing zero: for a text of 3 bytes,
    // offsets 0 to 4 are accepted.
    if (text_pos < text || text_pos > text + length + 1) return describe(s, "the text position left the text");
    // A blank run is judged by its count alone, and the checks of the token text below are skipped
    // for it.
    if (code == SQLAG_TOKEN_BLANKS) {
        if (token_end - token_start != s.token_length) return describe(s, "a blank run's count is not what it skipped");
        return "";
    }
    if (s.token_text[s.token_length] != '\0') return describe(s, "the token text is not closed");
    const bool quoted = code == SQLAG_TOKEN_DSTRING || code == SQLAG_TOKEN_SSTRING;
    if (s.token_length > (quoted ? kClpStringMax : kClpWordMax)) return describe(s, "a token over its limit");
    if ((code == SQLAG_TOKEN_END || code == SQLAG_TOKEN_SEP || code == SQLAG_TOKEN_PERIOD) && s.token_length != 1)
        return describe(s, "a one-character token of another length");
    // A word is the bytes between the positions noted around it.
    if (!quoted && code != SQLAG_TOKEN_END &&
        (token_end - token_start != s.token_length || std::memcmp(token_start, s.token_text, s.token_length) != 0))
        return describe(s, "a word that is not the text it was read from");
    return "";
}

}  // namespace

// Sets the lexer's global state from the first byte, then reads tokens until the end, a refusal or
// a broken property. The scanner, the class map and the code page are globals shared between
// inputs, so they are set again here for each one.
ClpLexCheck checkClpLexInput(const std::uint8_t* data, std::size_t size) {
    ClpLexCheck check;
    if (size == 0) return check;
    const std::uint8_t flags = data[0];
    std::vector<char> text(data + 1, data + size);
    text.push_back('\0');
    // The lexer sees a zero-terminated text, so a zero byte inside the input ends it early, and
    // the limits below use that shorter length.
    const size_t length = std::strlen(text.data());
    // Bit 1 picks the built-in classes with code page 850, otherwise the map for 1208 is loaded.
    // Both branches set the map and the code page together, so that neither is left from the input
    // before.
    if (flags & 2) {
        std::memcpy(clp_char_classes, clp_builtin_char_classes, sizeof clp_char_classes);
        clp_codepage = 850;
    } else {
        SQLNLS_MAPWORK work{};
        if (sqlnls_getmap(1208, &work, clp_char_classes) != 0) {
            check.failure = "no UTF-8 map";
            return check;
        }
        clp_codepage = 1208;
    }
    if (clp_lex_begin(text.data()) != 0) {
        check.failure = "no token buffer";
        return check;
    }
    clp_scanner.mode = flags & 1 ? CLP_MODE_NAME : CLP_MODE_COMMAND;
    bool ended = false;
    // Allows length + 2 calls, so a lexer that stops advancing ends as a failure and not as a
    // hang. A text of 2 bytes gets at most 4.
    for (size_t call = 0; call <= length + 1 && check.failure.empty(); ++call) {
        check.result = clp_next_token(&clp_scanner);
        if (check.result != 0) {
            const int r = check.result;
            if (r != CLP_LEX_INVALID && r != CLP_LEX_PAST_END && r != CLP_LEX_TOO_LONG && r != CLP_LEX_LONG_UNTERMINATED)
                check.failure = "a result outside 0, 5, 8, 10, 11: " + std::to_string(r);
            // A refusal with a known code is a proper end of the text, so it must not be reported
            // as a missing one.
            ended = true;
            break;
        }
        ++check.tokens;
        check.failure = checkToken(clp_scanner, text.data(), length);
        if (clp_scanner.token_code == SQLAG_TOKEN_END) {
            // One more call behind the end token must be refused without moving the position, so a
            // caller that reads too far stays inside the text.
            const char* at = text_pos;
            check.result = clp_next_token(&clp_scanner);
            if (check.result != CLP_LEX_PAST_END || text_pos != at)
                check.failure = "a call after the end did not answer 8 in place";
            ended = true;
            break;
        }
    }
    if (!ended && check.failure.empty()) check.failure = "the end did not come within one call per byte";
    clp_lex_end();
    return check;
}
