// The engine dialect's DDL parser: one statement's text into the structs
// of ddlast.h, and those back into one canonical text. A statement outside
// the dialect is not parsed: the result names the offending token and where
// it stands, and the executors refuse the statement with the error's SQL
// code; they never pass such a text on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ddlast.h"

namespace kvt::sqlfront {

// The bounds the parser holds a text to before it copies anything.
inline constexpr size_t kMaxStatementBytes = 2 * 1024 * 1024;
inline constexpr size_t kMaxStringBytes = 32672;  // a string constant's characters
inline constexpr int kMaxNesting = 200;           // expression and parenthesis depth

// Why a statement was not parsed.
struct ParseError {
    int32_t sqlCode = 0;     // KVT_PARSE_* of tables/parsecodes.def
    uint32_t offset = 0;     // where the offending token begins
    std::string token;       // its text (at most 64 bytes), empty at the end of the text
    std::string following;   // the token before it, empty at the start
    std::string expected;    // what the grammar allows there, in words
    bool operator==(const ParseError&) const = default;
};

struct ParseResult {
    std::optional<Statement> statement;  // set when the text parsed
    ParseError error;                    // when it did not
    explicit operator bool() const { return statement.has_value(); }
};

// One statement, optionally ended by ';'; comments and blanks anywhere
// between tokens.
ParseResult parseStatement(std::string_view text);

// The statement in one spelling: keywords upper-case, every name delimited,
// one blank between words, no terminator. Parsing the text gives the same
// statement back (while the text stays within kMaxStatementBytes: quotes
// and spelled-out words make it longer than a terse original).
std::string toCanonicalText(const Statement& statement);
std::string toCanonicalText(const Expr& expression);
std::string toCanonicalText(const DataType& type);

// A generated column's catalog TEXT: "AS (", the expression as its user
// wrote it (the canonical text of a tree that was not parsed), ")".
std::string generationText(const Generation& generation);

}  // namespace kvt::sqlfront
