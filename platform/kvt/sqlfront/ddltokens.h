// The token reader of the engine dialect: a statement's text into words,
// names, constants and symbols. Blanks and comments (-- to the end of the
// line, /* ... */) separate tokens and leave none. Lengths are bounded on
// the text itself, before anything is copied.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::sqlfront {

enum class TokenKind : uint8_t {
    End,            // after the last token
    Word,           // an ordinary identifier: keywords and undelimited names
    Name,           // a delimited identifier "..."
    String,         // '...'
    HexString,      // X'...'
    GraphicString,  // G'...' or N'...'
    Integer,        // digits
    Decimal,        // digits with a point
    Float,          // digits with an exponent
    Symbol,         // ( ) , . ; + - * / || = <> < > <= >= and their like
    Bad,            // a text that is no token: failure says why
};

struct Token {
    TokenKind kind = TokenKind::End;
    uint32_t offset = 0;
    uint32_t length = 0;
    int32_t failure = 0;  // KVT_PARSE_* of a Bad token
};

// Every token of the text up to and including the first Bad one, then End
// at the end of the text.
std::vector<Token> readTokens(std::string_view text);

// The characters of a quoted token ('...' or "..."): the quotes off, each
// doubled quote single.
std::string unquoted(std::string_view quoted);

// A token's text within its statement.
inline std::string_view tokenText(std::string_view text, const Token& token) {
    return text.substr(token.offset, token.length);
}

}  // namespace kvt::sqlfront
