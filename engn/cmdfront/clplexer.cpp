// The lexer: characters by their class, then tokens in command or name mode.
#include "clplexer.h"

#include <array>
#include <cstring>
#include <initializer_list>

namespace {

// A set of character classes, as bits.
constexpr uint32_t classes(std::initializer_list<int> list) {
    uint32_t bits = 0;
    for (int c : list) bits |= 1u << c;
    return bits;
}

constexpr uint32_t kCommandWord = classes({1, 2, 5, 6, 7, 8, 9, 10, 12, 13, 14});
constexpr uint32_t kNameStart = classes({1, 2, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15});
constexpr uint32_t kNameWord = classes({1, 2, 5, 6, 7, 8, 9, 11, 12, 13, 14});
constexpr uint32_t kSeparator = classes({11, 15, 17, 18});
constexpr int kClassEnd = 4, kClassLead = 5;

bool in(uint32_t set, int charClass) { return charClass >= 0 && charClass < 32 && (set >> charClass & 1u); }

// The operator characters that words keep: & * % - ~ + ; < = > [ ] | ^ { },
// the grave accent and byte 127.
constexpr std::array<bool, 128> operators() {
    std::array<bool, 128> t{};
    for (const char* c = "&*%-~+;<=>[]|^{}`\x7f"; *c; ++c) t[static_cast<unsigned char>(*c)] = true;
    return t;
}
constexpr std::array<bool, 128> kOperators = operators();

bool isOperator(uint32_t c) { return c < 128 && kOperators[c]; }

bool isBlank(uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool commandWord(uint32_t c, int cls) { return isOperator(c) || in(kCommandWord, cls); }
bool nameStart(uint32_t c, int cls) { return isOperator(c) || c == '(' || c == ')' || in(kNameStart, cls); }
bool nameWord(uint32_t c, int cls) { return isOperator(c) || c == '!' || in(kNameWord, cls); }

// The bytes of a character value: its first byte in the lowest 8 bits.
int byteCount(uint32_t c) { return c < 0x100 ? 1 : c < 0x10000 ? 2 : c < 0x1000000 ? 3 : 4; }

// The token's text as it grows, within its limit: a character that does
// not fit whole is not stored, and marks the token as too long.
class TokenText {
public:
    TokenText(sqlagl_scanner& s, uint16_t limit) : m_s(s), m_limit(limit) {}
    void add(uint32_t c) {
        const int n = byteCount(c);
        if (m_over || m_s.token_length + n > m_limit) {
            m_over = true;
            return;
        }
        for (int i = 0; i < n; ++i) m_s.token_text[m_s.token_length++] = static_cast<char>(c >> (8 * i));
    }
    bool over() const { return m_over; }

private:
    sqlagl_scanner& m_s;
    uint16_t m_limit;
    bool m_over = false;
};

int finish(sqlagl_scanner& s, int32_t code, int result) {
    s.token_text[s.token_length] = '\0';
    s.token_code = result == 0 ? code : SQLAG_NO_TOKEN;
    return result;
}

// A run of blanks: its count, no text.
int blanks(sqlagl_scanner& s) {
    uint32_t count = 1, c = 0;
    int cls = 0;
    for (;;) {
        clp_get_char(&c, &cls);
        if (!isBlank(c)) break;
        ++count;
    }
    clp_unget_char(c);
    s.token_length = static_cast<uint16_t>(count > UINT16_MAX ? UINT16_MAX : count);
    s.token_code = SQLAG_TOKEN_BLANKS;
    return 0;
}

int word(sqlagl_scanner& s, uint32_t first, int32_t code, bool (*belongs)(uint32_t, int)) {
    TokenText text(s, kClpWordMax);
    text.add(first);
    uint32_t c = 0;
    int cls = 0;
    for (;;) {
        clp_get_char(&c, &cls);
        if (cls == kClassEnd || !belongs(c, cls)) break;
        text.add(c);
    }
    clp_unget_char(c);
    return finish(s, code, text.over() ? CLP_LEX_TOO_LONG : 0);
}

// A quoted string: its content without the quotes, a doubled quote as one.
int quoted(sqlagl_scanner& s, uint32_t quote) {
    const int32_t code = quote == '"' ? SQLAG_TOKEN_DSTRING : SQLAG_TOKEN_SSTRING;
    TokenText text(s, kClpStringMax);
    uint32_t c = 0;
    int cls = 0;
    for (;;) {
        clp_get_char(&c, &cls);
        if (cls == kClassEnd) {
            clp_unget_char(c);
            return finish(s, code, text.over() ? CLP_LEX_LONG_UNTERMINATED : CLP_LEX_INVALID);
        }
        if (c == quote) {
            clp_get_char(&c, &cls);
            if (c != quote || cls == kClassEnd) {
                clp_unget_char(c);
                break;
            }
        }
        text.add(c);
    }
    return finish(s, code, text.over() ? CLP_LEX_TOO_LONG : 0);
}

// A character that may not stand here: itself as the text.
int invalid(sqlagl_scanner& s, uint32_t c) {
    TokenText(s, 4).add(c);
    return finish(s, SQLAG_NO_TOKEN, CLP_LEX_INVALID);
}

}  // namespace

int clp_get_char(uint32_t* character, int* char_class) {
    *character = 0;
    *char_class = kClassEnd;
    // Never read past the terminating zero: after it, only flags change.
    if (clp_scanner.past_end) return 0;
    if (clp_end_flag) {
        clp_scanner.past_end = 1;
        clp_end_flag = 0;
        return 0;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(text_pos);
    if (p[0] == 0) {
        ++text_pos;
        clp_end_flag = 1;
        return 0;
    }
    const SQLNLS_CHARCLASS* table = clp_scanner.char_classes ? clp_scanner.char_classes : clp_builtin_char_classes;
    const SQLNLS_CHARCLASS entry = table[p[0]];
    uint32_t value = p[0];
    int length = 1, cls = entry.charClass;
    if (cls == kClassLead && entry.length > 1) {
        // A lead byte whose character the end of the text cuts off stands
        // alone as a character that may not stand; the bytes after it are
        // read one at a time up to the first zero, never beyond it.
        bool whole = text_pos < clp_text_cut;
        for (int i = 1; whole && i < entry.length; ++i) whole = p[i] != 0;
        if (whole) {
            for (int i = 1; i < entry.length; ++i) value |= static_cast<uint32_t>(p[i]) << (8 * i);
            length = entry.length;
        } else {
            cls = 0;
        }
    }
    text_pos += length;
    *character = value;
    *char_class = cls;
    return 0;
}

void clp_unget_char(uint32_t character) {
    if (character == 0) {
        // The terminating zero (or nothing, when the reader read nothing).
        if (clp_end_flag) {
            clp_end_flag = 0;
            --text_pos;
        }
        return;
    }
    text_pos -= byteCount(character);
}

int clp_lex(sqlagl_scanner* scanner) {
    sqlagl_scanner& s = *scanner;
    std::memcpy(s.last_position, s.next_position, sizeof s.last_position);
    s.token_length = 0;
    if (s.token_text == nullptr) return CLP_LEX_NO_BUFFER;
    if (s.past_end) return finish(s, SQLAG_NO_TOKEN, CLP_LEX_PAST_END);
    uint32_t c = 0;
    int cls = 0;
    clp_get_char(&c, &cls);
    if (s.past_end) return finish(s, SQLAG_NO_TOKEN, CLP_LEX_PAST_END);
    if (isBlank(c)) return blanks(s);
    if (cls == kClassEnd) {
        s.token_length = 1;  // the zero itself, closed by another
        s.token_text[0] = s.token_text[1] = '\0';
        s.token_code = SQLAG_TOKEN_END;
        return 0;
    }
    if (c == '"' || c == '\'') return quoted(s, c);
    if (s.mode == CLP_MODE_NAME) {
        if (nameStart(c, cls)) return word(s, c, SQLAG_TOKEN_NAME, nameWord);
        if (c == '.') {
            TokenText(s, 1).add(c);
            return finish(s, SQLAG_TOKEN_PERIOD, 0);
        }
        return invalid(s, c);
    }
    if (commandWord(c, cls)) return word(s, c, SQLAG_TOKEN_WORD, commandWord);
    if (in(kSeparator, cls)) {
        TokenText(s, 1).add(c);
        return finish(s, SQLAG_TOKEN_SEP, 0);
    }
    return invalid(s, c);
}
