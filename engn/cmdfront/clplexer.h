// The front end's lexer and its state during a parse: the scanner and
// parser records of the parse engine (sqlag.h), the text position, the
// character-class table and the token buffer.
//
// A parse reads the statement between clp_lex_begin and clp_lex_end;
// clp_init_char_classes runs before it. The engine reads tokens through
// clp_next_token, which drops blank runs in command mode (mode 0), folds
// words and separators to upper case and looks them up in the keyword table
// (clp_symbol_table, built from grammar/keywords.def), so that the grammar
// sees keywords by number. Name mode (mode 1), which the name-reading actions
// set for a moment, returns blank runs and splits names at periods.
//
// Limits: a word holds at most 4,000 bytes, a quoted string at most 32,702;
// the token buffer holds 32,703, so the text always has its terminating
// zero. The lexer never reads past the statement's terminating zero: a
// call after the end answers 8, and a multi-byte character that the end of
// the text cuts off is a character that may not stand (5).
#pragma once

#include <cstddef>
#include <cstdint>

#include "clpparser.h"
#include "sqlag.h"
#include "sqlca.h"

inline constexpr size_t kClpTokenBufferSize = 32703;
inline constexpr uint16_t kClpWordMax = 4000;
inline constexpr uint16_t kClpStringMax = 32702;

// The lexer's results.
enum ClpLexResult : int {
    CLP_LEX_INVALID = 5,         // a character that may not stand here, or the end inside a string
    CLP_LEX_PAST_END = 8,        // called again after the end of the text
    CLP_LEX_TOO_LONG = 10,       // a word or string longer than its limit
    CLP_LEX_LONG_UNTERMINATED = 11,  // the end inside a string already past its limit
    CLP_LEX_NO_BUFFER = 16,      // no token buffer (no memory)
};

// The scanner modes.
enum : int16_t { CLP_MODE_COMMAND = 0, CLP_MODE_NAME = 1 };

extern sqlagl_scanner clp_scanner;
extern sqlagp_parser clp_parser;
// The text position, and the positions before and after the last token read.
extern const char* text_pos;
extern const char* token_start;
extern const char* token_end;
// Set when the character reader returned the terminating zero.
extern int16_t clp_end_flag;
// Where a multi-byte character that the end of the text cuts off begins
// (the text's end when none does).
extern const char* clp_text_cut;
// The active code page (clp_init_char_classes), 0 before the first.
extern uint32_t clp_codepage;
extern SQLNLS_CHARCLASS clp_char_classes[256];
// The class table's built-in content, which stays when the code page has no map.
extern const SQLNLS_CHARCLASS* const clp_builtin_char_classes;  // 256 entries

// Reads the next character and its class (see clplexer.cpp); always 0.
int clp_get_char(uint32_t* character, int* char_class);
// Gives back the character read last.
void clp_unget_char(uint32_t character);
// The lexer: one token into the scanner record; 0 or a ClpLexResult.
int clp_lex(sqlagl_scanner* scanner);
// The token callback of the parse engine.
int clp_next_token(sqlagl_scanner* scanner);
// Clears the shared sqlca, takes the code page from the engine and fills the
// class table for it; a failure is reported through clp_parse_error into the
// shared sqlca, and its SQL code answered (0 when both worked).
int clp_init_char_classes();
// Sets the lexer up for a parse of `text`: the scanner in command mode, the
// token fields of the parser record, the positions, and a token buffer from
// the layer: 0, or CLP_LEX_NO_BUFFER.
int clp_lex_begin(const char* text);
// Gives the token buffer back.
void clp_lex_end();
