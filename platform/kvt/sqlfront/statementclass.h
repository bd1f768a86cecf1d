// The first look that the SQL store takes at every statement text a client
// sends: which class it is of, which tables it writes and whether a second
// statement stands after a ';'. A scan of words that honours string
// constants, delimited names and comments as the store's back end reads
// them (SQLite: [name] and `name` are names; PostgreSQL: comments nest,
// E'...' takes backslash escapes, $tag$...$tag$ is a string) and reads
// nothing else, so that any text the back end might take is classified as
// the back end would split it, however long or strange.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storesession.h"

namespace kvt::sqlfront {

enum class StatementClass : uint8_t {
    Empty,          // blanks and comments only
    Definition,     // CREATE, ALTER, DROP, COMMENT, RENAME, GRANT, REVOKE, RECREATE, SET INTEGRITY: the executor's
    Passthrough,    // SELECT, VALUES, WITH, INSERT, UPDATE, DELETE, CALL (or a parenthesised query): to the back end
    EndUnitOfWork,  // COMMIT, ROLLBACK
    Other,          // anything else: refused
};

// A table that the statement writes: INSERT INTO, UPDATE, DELETE FROM,
// MERGE INTO, TRUNCATE [TABLE], REPLACE INTO. Ordinary names upper-cased,
// delimited ones as they stand; schema empty when the name is unqualified.
struct WriteTarget {
    std::string schema;
    std::string name;
    uint32_t offset = 0;
    bool operator==(const WriteTarget&) const = default;
};

// A call of the engine's scalar function CHAR with one argument in a query
// or DML text, which neither back end has under that name (SQLite's char()
// makes characters of code points, PostgreSQL reads CHAR as a type): where
// its name and its closing parenthesis stand.
struct CharCall {
    uint32_t nameAt = 0;
    uint32_t closeAt = 0;
    bool operator==(const CharCall&) const = default;
};

struct ClassifiedStatement {
    StatementClass kind = StatementClass::Empty;
    std::string firstWord;   // upper-cased; empty when the text begins with no word
    uint32_t firstAt = 0;    // where the first token begins
    bool stacked = false;    // a second statement after a ';' outside quotes and comments
    uint32_t stackedAt = 0;  // where it begins
    std::vector<WriteTarget> writes;  // in the order they stand
    std::vector<CharCall> charCalls;  // Passthrough only, in the order they stand
    bool operator==(const ClassifiedStatement&) const = default;
};

ClassifiedStatement classifyStatement(std::string_view text, StoreKind store);

// The text that goes to the back end for a query or DML: the client's, each
// CHAR(expression) written as CAST(expression AS VARCHAR(254)), the
// character form of its value that the engine's function gives.
std::string backendQueryText(std::string_view text, const ClassifiedStatement& classified);

// A query or DML text in the store's spelling of three engine forms it
// writes otherwise: the special registers CURRENT DATE, CURRENT TIME and
// CURRENT TIMESTAMP (written in two words), hexadecimal literals X'..' (a
// bit string on PostgreSQL), and on PostgreSQL delimited names, which name
// the back-end object the executor made of the same engine name ("GROUP"
// is the ordinary GROUP, made as group). Quoted texts and comments are
// left as they are; a text without such a form comes back unchanged.
std::string backendStatementText(std::string_view text, StoreKind store);

}  // namespace kvt::sqlfront
