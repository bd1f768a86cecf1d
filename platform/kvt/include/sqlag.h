// The parse engine (libkvtabind.so): a table-driven walk of a grammar that a
// front end supplies as constant data (node, rule and action tables, built by
// tools/grammarc), over tokens that the front end's lexer gives through the
// scanner record, with keywords looked up in a hashed symbol table.
//
// The walk (sqlagp_parse), fixed here:
// - A nonterminal is a chain of alternatives: the rule table gives the first
//   node of its first alternative, and the alternative field of an
//   alternative's first node the first node of the next one (-1: none left).
//   Inside an alternative, next links the elements; -1 ends the alternative,
//   and the nonterminal has matched.
// - Ordered choice with one token of lookahead: the alternatives are tried in
//   order by their first element alone; once it matched, the nonterminal is
//   committed to that alternative (the actions of untaken alternatives never
//   run; nothing is ever undone).
// - Elements: kind 1 a token class and kind 2 a keyword match when the
//   pending token has that code, and consume it; kind 3 runs an action; kind
//   4 walks a nonterminal. An action answering 0 has matched; answering 2 as
//   the first element of an alternative it means "not this alternative",
//   elsewhere it is a syntax error; any other answer ends the parse with it.
// - A nonterminal that fails before a token was consumed in it has not
//   matched; when none of its alternatives matched and one of them has flag 0
//   on its first node (an optional alternative), it has matched nothing.
// - A node whose next is itself repeats: it is tried again after every match
//   and, when it does not match (an action answering 2 counts as not
//   matching), the walk goes on at its alternative.
// - A required element (any but the first of an alternative) that does not
//   match sets expected_token and the parse answers 2: a token element sets
//   its own token; a nonterminal the token that its first alternative asks
//   for first or, when it failed inside a committed alternative, the one that
//   failed there. A nonterminal 0 that does not match answers 2 the same way.
// - The token callback's non-zero results (the lexer's 5, 8, 10, 11, ...)
//   end the parse unchanged. Tables that point outside themselves, or a walk
//   nested more than SQLAGP_MAX_DEPTH deep, answer SQLAGP_BAD_TABLES.
// Actions share the scanner and parser records with the engine: the pending
// token is the scanner's token_code (-1: none, the next element reads one
// through the callback); an action may read tokens itself through the
// callback, give one back by leaving its code there, or end the parse early
// by moving its text position to the end of the text.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqlnls.h"
#include "sqlocp.h"

#ifdef __cplusplus
extern "C" {
#endif

// Token codes of the scanner: keywords 0 to 890 by their number, then the
// lexer's own codes.
#define SQLAG_TOKEN_BLANKS 892   // a run of blanks; the length counts them
#define SQLAG_TOKEN_WORD 893     // a word (command mode)
#define SQLAG_TOKEN_SEP 894      // , ( ) or !
#define SQLAG_TOKEN_END 895      // the end of the text
#define SQLAG_TOKEN_DSTRING 896  // a string in double quotes
#define SQLAG_TOKEN_SSTRING 897  // a string in single quotes
#define SQLAG_TOKEN_NAME 898     // a word (name mode)
#define SQLAG_TOKEN_PERIOD 899   // a period (name mode)
#define SQLAG_NO_TOKEN (-1)      // token_code: none pending

// Node kinds.
#define SQLAGP_KIND_TOKEN 1     // value: a token class, 893 to 897
#define SQLAGP_KIND_KEYWORD 2   // value: a keyword number
#define SQLAGP_KIND_ACTION 3    // value: the action's index in the action table
#define SQLAGP_KIND_RULE 4      // value: the nonterminal's number in the rule table
#define SQLAGP_FLAG_OPTIONAL 0  // on an alternative's first node: the alternative is optional
#define SQLAGP_FLAG_REQUIRED 1
#define SQLAGP_NONE (-1)        // next, alternative: none

// Results of the engine besides the callback's and the actions'.
#define SQLAGP_SYNTAX_ERROR 2
#define SQLAGP_BAD_TABLES 3
#define SQLAGP_MAX_DEPTH 1000

// One node of the node table: six 16-bit fields.
typedef struct sqlagp_node {
    int16_t kind;
    int16_t flag;
    int16_t value;
    int16_t zero;         // 0 in every node
    int16_t next;         // the node that follows when this one is taken
    int16_t alternative;  // the node tried instead (the next alternative), or a repetition's way on
} sqlagp_node;

struct sqlagp_parser;
struct sqlagl_scanner;

// A semantic action: 0 goes on, 2 rejects (see above), anything else ends the
// parse with that result. It is given the parser record.
typedef int (*sqlagp_action)(struct sqlagp_parser* parser);
// The lexer: sets the scanner's token code, text and length; 0 or its error.
typedef int (*sqlagl_lexer)(struct sqlagl_scanner* scanner);
// The token callback of the parser record: reads the next token through
// sqlagl_get_token (so that the engine counts what was read) and answers the
// reader's result.
typedef int (*sqlagp_token_callback)(struct sqlagl_scanner* scanner);

// One keyword of a symbol table.
typedef struct sqlags_symbol {
    int32_t reserved1;                  // 0
    int32_t number;                     // the keyword's number, its place in the table
    int32_t reserved2;                  // 0
    const struct sqlags_symbol* next;   // the next record of the same bucket, or null
    int32_t length;                     // the text's length (the low 16 bits are read)
    const char* text;                   // upper case, zero-terminated
    int32_t reserved3;                  // 0
} sqlags_symbol;

// The table descriptor: the buckets and the number index.
typedef struct sqlags_table {
    const sqlags_symbol* const* buckets;    // bucket_count heads, null for an empty bucket
    const sqlags_symbol* const* by_number;  // symbol_count records in number order
    int32_t reserved[2];                    // 0
    int32_t bucket_count;
    int32_t symbol_count;
} sqlags_table;

typedef int32_t (*sqlags_hash)(const char* text, int32_t length, int32_t bucket_count);

// The record handed to sqlags_find_symbol.
typedef struct sqlags_symbol_table {
    sqlags_hash hasher;                // sqlags_hasher: the function the buckets were built with
    const sqlags_table* table;
    int32_t reserved1;                 // 0
    int32_t reserved2;                 // 1
    int32_t reserved3;                 // 0
} sqlags_symbol_table;

// A message token of sqlage_prepare_sqlca.
typedef struct sqlags_string {
    uint16_t length;
    const char* text;
} sqlags_string;

// The scanner record: the lexer's state that the engine and the front end share.
typedef struct sqlagl_scanner {
    int16_t mode;                         // 0 command mode, 1 name mode
    int16_t past_end;                     // set once the lexer was called after the end of the text
    char* token_text;                     // the token buffer (32,703 bytes in the front end)
    uint16_t token_length;                // bytes of the token's text (a blank run: its count)
    int32_t token_code;                   // the pending token's code, SQLAG_NO_TOKEN for none
    sqlagl_lexer lexer;
    SQLNLS_CHARCLASS* char_classes;       // 256 entries
    const sqlags_symbol_table* symbols;   // the keyword table
    // Position words: the lexer copies next_position into last_position at
    // every call; sqlagl_get_token counts the tokens read in next_position[0].
    uint32_t last_position[2];
    uint32_t next_position[2];
} sqlagl_scanner;

// The parser record, in the order the front end fills it.
typedef struct sqlagp_parser {
    const sqlagp_node* nodes;
    int32_t node_count;
    const int32_t* start_area;            // two words
    int32_t start_count;                  // 1
    const int16_t* rules;                 // the first node of each nonterminal
    int32_t rule_count;
    const sqlagp_action* actions;
    int16_t action_count;
    int16_t expected_token;               // set when a required element fails; -1 at the start
    int16_t prev_token;                   // the token before the current one; -1 at the start
    sqlagp_token_callback token_callback;
    sqlagl_scanner* scanner;
    int16_t token_list[30];               // filled by actions
    int16_t token_list_count;
    int16_t current_token;                // stored by the token callback
    int16_t last_token;
    const sqlags_table* keyword_table;
    const sqlags_symbol_table* symbol_table;
    int16_t* end_flag;                    // the lexer's end flag
    int16_t* current_token_field;
    int16_t* last_token_field;
    const char* texts[3];                 // short texts of the front end (not read by this engine)
    const int16_t* keyword_numbers;       // keyword numbers that actions copy into token_list
} sqlagp_parser;

// Parses from nonterminal `start` (0); `reserved` is 1. 0 when the
// nonterminal matched, else the result that ended the parse (see above).
int sqlagp_parse(sqlagp_parser* parser, int32_t start, int32_t reserved);

// Calls the scanner's lexer once and answers its result; counts the token.
int16_t sqlagl_get_token(sqlagl_scanner* scanner);

// Finds a keyword: mode 0 by `text` of `length` bytes (exact bytes; the table
// holds upper case), mode 1 by `number`. `reserved` is 0. 0 and *found set
// when found; 1 when not (*found null); SQLAGP_BAD_TABLES for a call without
// a table or a place for the record.
int sqlags_find_symbol(const sqlags_symbol_table* table, int32_t reserved, const char* text, int32_t length,
                       int32_t number, const sqlags_symbol** found, int32_t mode);

// The bucket of a text: FNV-1a over its bytes, modulo the bucket count (0
// for a count below 1).
int32_t sqlags_hasher(const char* text, int32_t length, int32_t bucket_count);

// Fills the sqlca's SQL code with `message` and its message tokens with the
// first 15 of `tokens` (through sqlegsca). 0, or 1 when tokens were left out
// or a record is missing (nothing is written without an sqlca).
int sqlage_prepare_sqlca(struct sqlca* ca, int32_t count, int32_t message, const sqlags_string* tokens);

// The process's country and code page (1208 for a UTF-8 locale), from
// sqlogetcpcc: 0, or its failure code.
int sqlagi_gtcp(sqlnls_countrycode* info);

#ifdef __cplusplus
}  // extern "C"
#endif
