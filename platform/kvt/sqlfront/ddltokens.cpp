/*
 * Cuts a statement's text into tokens in one pass from left to right, without copying: a token is
 * a kind with an offset and a length into the text. Reader::run() alternates between skipping
 * blanks and comments and asking next() for a token, which chooses the rule by the first one or
 * two characters. The rules are const and only measure; m_at moves in run() and in the skipping
 * alone. The first Bad token ends the reading, so the list closes with either End or Bad.
 * unquoted() later turns a quoted token's text into its characters.
 */
#include "ddltokens.h"

#include <algorithm>

#include "fieldtext.h"
#include "kvtnumbers.h"
#include "sqlfront.h"
#include "sqlidentifier.h"

namespace kvt::sqlfront {

namespace {

using kvt::values::isDigit;

// Counts the whole constant, point and exponent included: 64 characters pass, 65 make a Bad token.
constexpr size_t kMaxNumberChars = 64;

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// A quoted token at the start of `text`: its length with both quotes and
// the number of characters it stands for (a doubled quote is one); length 0
// when the closing quote is missing.
struct Quoted {
    size_t length = 0;
    size_t characters = 0;
};

// The text must not be empty, as its first character decides which quote closes it. For 'it''s'
// the loop counts i and t, takes the pair at 3 and 4 as one, counts s and stops at 6: length 7,
// characters 4. The count is in bytes, so a UTF-8 character may add more than one.
Quoted quoted(std::string_view text) {
    const char quote = text[0];
    Quoted q;
    for (size_t n = 1; n < text.size(); ++n, ++q.characters) {
        if (text[n] != quote) continue;
        if (n + 1 < text.size() && text[n + 1] == quote) {
            ++n;
            continue;
        }
        q.length = n + 1;
        return q;
    }
    return {};
}

class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    std::vector<Token> run() {
        std::vector<Token> tokens;
        for (;;) {
            if (!skipBlanksAndComments(tokens)) return tokens;
            if (m_at == m_text.size()) break;
            const Token t = next();
            tokens.push_back(t);
            if (t.kind == TokenKind::Bad) return tokens;
            m_at += t.length;
        }
        tokens.push_back({TokenKind::End, offset(m_at), 0, 0});
        return tokens;
    }

private:
    // Token keeps 32-bit offsets, which hold for texts below 4 GiB.
    uint32_t offset(size_t at) const { return static_cast<uint32_t>(at); }
    std::string_view rest() const { return m_text.substr(m_at); }

    Token make(TokenKind kind, size_t length, int32_t failure = 0) const {
        // The length is cut to what is left of the text, so that tokenText never reaches past the
        // end even when a rule passes a bound instead of a measured length.
        return {kind, offset(m_at), static_cast<uint32_t>(std::min(length, m_text.size() - m_at)), failure};
    }

    // False after an unended comment, which it appends as a Bad token.
    bool skipBlanksAndComments(std::vector<Token>& tokens) {
        while (m_at < m_text.size()) {
            const std::string_view r = rest();
            if (isBlank(r[0])) {
                ++m_at;
            } else if (r.starts_with("--")) {
                const size_t end = r.find('\n');
                m_at = end == std::string_view::npos ? m_text.size() : m_at + end + 1;
            } else if (r.starts_with("/*")) {
                const size_t end = r.find("*/", 2);
                if (end == std::string_view::npos) {
                    tokens.push_back(make(TokenKind::Bad, 2, KVT_PARSE_SYNTAX));
                    return false;
                }
                m_at += end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    Token next() const {
        const std::string_view r = rest();
        const char c = r[0];
        const bool quoteFollows = r.size() > 1 && r[1] == '\'';
        // The prefixed constants come before the words, or X'41' would be read as the word X and
        // the string '41'. The quote must follow at once: X '41' is indeed a word and a string.
        if ((c == 'X' || c == 'x') && quoteFollows) return hexString();
        if ((c == 'G' || c == 'g' || c == 'N' || c == 'n') && quoteFollows) return string(1, TokenKind::GraphicString);
        if (isLetter(c)) return word();
        if (c == '"') return delimitedName();
        if (c == '\'') return string(0, TokenKind::String);
        if (isDigit(c) || (c == '.' && r.size() > 1 && isDigit(r[1]))) return number();
        return symbol();
    }

    Token word() const {
        const size_t length = kvt::values::identifierLength(rest());
        // Only a name beyond the bound stops a letter from starting one.
        if (length == 0) return make(TokenKind::Bad, kvt::values::kMaxIdentifier + 1, KVT_PARSE_NAME_TOO_LONG);
        return make(TokenKind::Word, length);
    }

    Token delimitedName() const {
        const size_t length = kvt::values::identifierLength(rest());
        if (length != 0) return make(TokenKind::Name, length);
        // The name is already refused here; measuring it again as a quoted text only finds the
        // reason and how much of the text the Bad token covers.
        const Quoted q = quoted(rest());
        if (q.length == 0) return make(TokenKind::Bad, rest().size(), KVT_PARSE_UNENDED_STRING);
        const bool tooLong = q.length - 2 > kvt::values::kMaxIdentifier;
        return make(TokenKind::Bad, q.length, tooLong ? KVT_PARSE_NAME_TOO_LONG : KVT_PARSE_BAD_NAME);
    }

    // A string constant, `prefix` letters after its start (G'...').
    Token string(size_t prefix, TokenKind kind) const {
        const Quoted q = quoted(rest().substr(prefix));
        if (q.length == 0) return make(TokenKind::Bad, rest().size(), KVT_PARSE_UNENDED_STRING);
        // The bound applies to the characters that the constant stands for, so a doubled quote
        // counts once.
        if (q.characters > kMaxStringBytes) return make(TokenKind::Bad, prefix + q.length, KVT_PARSE_STRING_TOO_LONG);
        return make(kind, prefix + q.length);
    }

    Token hexString() const {
        const Quoted q = quoted(rest().substr(1));
        if (q.length == 0) return make(TokenKind::Bad, rest().size(), KVT_PARSE_UNENDED_STRING);
        // The digits start behind the X and the quote: X'4142' has a quoted length of 6, which
        // leaves the four digits 4142, or two bytes. X'' passes as a constant of no bytes.
        const std::string_view digits = rest().substr(2, q.length - 2);
        if (digits.size() % 2 != 0 || !std::all_of(digits.begin(), digits.end(), isHexDigit))
            return make(TokenKind::Bad, 1 + q.length, KVT_PARSE_BAD_HEX);
        if (digits.size() / 2 > kMaxStringBytes) return make(TokenKind::Bad, 1 + q.length, KVT_PARSE_STRING_TOO_LONG);
        return make(TokenKind::HexString, 1 + q.length);
    }

    // digits [. digits] [E [+|-] digits], or . digits ...; an E without
    // digits after it is not part of the number.
    Token number() const {
        const std::string_view r = rest();
        size_t n = 0;
        while (n < r.size() && isDigit(r[n])) ++n;
        TokenKind kind = TokenKind::Integer;
        if (n < r.size() && r[n] == '.') {
            kind = TokenKind::Decimal;
            ++n;
            while (n < r.size() && isDigit(r[n])) ++n;
        }
        if (n < r.size() && (r[n] == 'E' || r[n] == 'e')) {
            // A second index looks ahead, and n follows only once a digit is found. In 1.5E-3 it
            // goes from 4 over the sign to 6 and the token is a Float of 6 characters; in 12E+ it
            // finds no digit, so the token stays the Integer 12 and the E starts the next one.
            size_t e = n + 1;
            if (e < r.size() && (r[e] == '+' || r[e] == '-')) ++e;
            if (e < r.size() && isDigit(r[e])) {
                while (e < r.size() && isDigit(r[e])) ++e;
                kind = TokenKind::Float;
                n = e;
            }
        }
        if (n > kMaxNumberChars) return make(TokenKind::Bad, n, KVT_PARSE_BAD_NUMBER);
        return make(kind, n);
    }

    Token symbol() const {
        static constexpr std::string_view kPairs[] = {"<=", ">=", "<>", "!=", "||"};
        const std::string_view r = rest();
        // Pairs are tried first, or <= would be read as < and =. A single | is in neither list and
        // is a bad character.
        for (std::string_view pair : kPairs)
            if (r.starts_with(pair)) return make(TokenKind::Symbol, 2);
        if (std::string_view("(),.;+-*/=<>:?").find(r[0]) != std::string_view::npos) return make(TokenKind::Symbol, 1);
        return make(TokenKind::Bad, characterLength(r), KVT_PARSE_BAD_CHARACTER);
    }

    // The bytes of the UTF-8 character `r` begins with, so that a bad
    // character is reported whole.
    static size_t characterLength(std::string_view r) {
        const auto lead = static_cast<unsigned char>(r[0]);
        size_t n = 1;
        // Only a lead byte takes continuation bytes with it, up to four bytes in all: E2 82 AC
        // gives 3, while a stray continuation byte gives 1.
        if (lead >= 0xC0)
            while (n < r.size() && n < 4 && (static_cast<unsigned char>(r[n]) & 0xC0) == 0x80) ++n;
        return n;
    }

    std::string_view m_text;
    size_t m_at = 0;
};

}  // namespace

std::vector<Token> readTokens(std::string_view text) { return Reader(text).run(); }

// Takes a whole token with both its quotes, so at least two characters, and without a prefix
// letter, since the first character is taken as the quote. Any quote met inside is the first of a
// pair, as the reader has ensured; it is copied and its twin skipped.
std::string unquoted(std::string_view quoted) {
    std::string out;
    out.reserve(quoted.size() - 2);
    for (size_t i = 1; i + 1 < quoted.size(); ++i) {
        out += quoted[i];
        if (quoted[i] == quoted[0]) ++i;
    }
    return out;
}

}  // namespace kvt::sqlfront
