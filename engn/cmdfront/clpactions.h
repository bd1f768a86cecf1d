// The semantic actions' shared routines and the actions that many commands'
// clauses share. The parse engine calls an action (clp_act_<name>, named by
// the grammar's @name) each time the walk passes it; it answers 0 to go on,
// 2 to reject the statement at the current token, or another code that ends
// the parse with it. A rejection names, where it can, a text of kvtclp.mo in
// expected_msg that the syntax-error report shows as the expected item.
//
// The routines work on the current token (clp_scanner: its code, text and
// length) and write into cmd_parms through bounded fields: clp_parm(offset,
// width) is the field `width` bytes wide at `offset` of cmd_parms, so nothing
// is ever written outside the command control block, whatever an offset
// says. Texts are stored with their terminator. A shared clause action
// chooses its field by cmd_id and rejects, without a text number, under a
// command it does not serve.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "clprecords.h"
#include "sqlag.h"

// Text numbers of kvtclp.mo that the routines and shared actions name.
enum ClpTextNumber : int32_t {
    CLP_TEXT_NONE = -1,
    CLP_TEXT_TOPIC = 40,
    CLP_TEXT_LONG_NAME = 70,
    CLP_TEXT_ALIAS = 100,
    CLP_TEXT_DATABASE_NAME = 110,
    CLP_TEXT_DOUBLE = 180,
    CLP_TEXT_FILE_NAME = 210,
    CLP_TEXT_FLOAT = 260,
    CLP_TEXT_SHORT_IN_INT = 300,
    CLP_TEXT_INT = 360,
    CLP_TEXT_PROCEDURE_NAME = 460,
    CLP_TEXT_LONE_PRODUCT_WORD = 500,
    CLP_TEXT_CONNECTION_ALIAS = 510,
    CLP_TEXT_SHORT = 540,
    CLP_TEXT_TABLE_NAME = 610,
    CLP_TEXT_CANONICAL = 700,
    CLP_TEXT_USHORT = 720,
    CLP_TEXT_LOG_FILE_NAME = 7609,
};

// The field of cmd_parms at `offset`, `width` bytes wide.
kvtRecordField clp_parm(uint32_t offset, uint32_t width);
// A number of `field.width` bytes (1, 2, 4 or 8; another width writes
// nothing and reads 0) into or out of cmdcb.
void clp_put_number(kvtRecordField field, uint64_t value);
uint64_t clp_get_number(kvtRecordField field);
// Zeroes a field of cmdcb (nothing for a field that does not fit).
void clp_clear_field(kvtRecordField field);

// ---------------------------------------------------------------- rejection

// Rejects at the current token: prev_token takes last_token, expected_token
// becomes a word (893) and expected_msg `text_number`; answers 2. The
// scanner's pending token stays as it is, so that the walk still sees what
// the statement consumed.
int clp_reject(int32_t text_number);
// The rejection of a shared action under a command it does not serve: no
// text number and no expected token; answers 2.
int clp_not_served();

// ---------------------------------------------------------------- tokens

// The current token into `field`: 1 to `limit` bytes (the empty token is
// refused), else rejected with `text_number`; the field keeps what it held.
int clp_copy_token(kvtRecordField field, size_t limit, int32_t text_number);
// As clp_copy_token, the empty token accepted; the text NULL (any case, not
// quoted) stores an empty field.
int clp_copy_token_or_null(kvtRecordField field, size_t limit, int32_t text_number);
// The copy rules over any text area of `width` bytes (a list element's):
// plain (1 to `limit` bytes), any length up to `limit`, or that with the
// NULL rule. A null area refuses.
enum ClpCopyRule : int { CLP_COPY_PLAIN, CLP_COPY_ANY_LENGTH, CLP_COPY_OR_NULL };
int clp_copy_token_into(uint8_t* area, size_t width, size_t limit, int32_t text_number, int rule);
// The current token into a field exactly `field.width` bytes wide: 1 to
// `limit` (at most the width) bytes, a value of the full width stored
// without its terminator; nothing is written past the field.
int clp_copy_token_in_width(kvtRecordField field, size_t limit, int32_t text_number);
// The current token is the word NULL (any case, not quoted).
bool clp_token_is_null();

// The current token as a number into a field of the number's width. Every
// form refuses the empty token, trailing characters and values outside its
// range, each with its text number (540, 300, 360, 720, 180, 260, 700, 700,
// 700 in this order); the field keeps what it held. The 64-bit and the
// uint32 forms also ask for the canonical form (no "+", no leading zeros
// beyond the value's own digits except on 0, no "-" on the unsigned ones).
int clp_token_to_short(kvtRecordField field);        // -32768 to 32767, 16 bits
int clp_token_to_short_in_int(kvtRecordField field); // -32768 to 32767, 32 bits
int clp_token_to_int(kvtRecordField field);          // 32 bits
int clp_token_to_ushort(kvtRecordField field);       // 0 to 65535, no "-", 16 bits
int clp_token_to_double(kvtRecordField field);       // decimal, read in the "C" locale, 64 bits
int clp_token_to_float(kvtRecordField field);        // decimal, read in the current locale, 32 bits
int clp_token_to_int64(kvtRecordField field);
int clp_token_to_uint64(kvtRecordField field);
int clp_token_to_uint32(kvtRecordField field);
// The signed 16-bit value of the current token (the rule of
// clp_token_to_short): 1 and *value, or 0.
int clp_token_short_value(int16_t* value);

// ---------------------------------------------------------------- names and text

// Reads the next token (blanks skipped, the lexer in its name mode) as one
// name of at most `limit` bytes: a keyword or word upper-cased in the code
// page, a double-quoted identifier as written; a period after it, the end of
// the statement, a single-quoted string or a period instead of it are
// refused: prev_token becomes `reject_token`, expected_msg `text_number`, and
// the refused text is what the report shows; the field keeps what it held.
int clp_read_name(int16_t reject_token, int32_t text_number, kvtRecordField field, size_t limit);
// clp_read_name with limit 128, text number 70 and rejection token 127.
int clp_read_long_name(kvtRecordField field);
// Reads schema.name, or one part (kept in `schema`, moved to `name` under
// DESCRIBE): the first part at most 30 bytes, the second at most
// `name_limit`; `full` gets the text joined by the period. Under RUNSTATS,
// REORGCHK, QUIESCE TABLESPACES, LIST BACKUP and RECONCILE some first words
// mean something else or are refused. The fields are written as the parts
// are read.
int clp_read_qualified_name(int16_t reject_token, int32_t text_number, kvtRecordField schema, kvtRecordField name,
                            kvtRecordField full, size_t name_limit);
// Captures the statement's text from here up to (not including) the end,
// `stop_token` or one of the `stop_count` `stop_tokens`, which stays the
// pending token: 0 stored in `field` with its length in *length_out; 1 the
// statement ended while `stop_token` (not -1) was awaited; 2 longer than
// `limit` (the length still reported); 3 the lexer failed; 4 nothing came.
int clp_capture_text(int16_t stop_token, int stop_count, const int16_t* stop_tokens, size_t limit,
                     uint32_t* length_out, kvtRecordField field);
// The capture of clp_capture_text into `out` (also when it is refused, as
// far as it was read), for the actions that rework the text before storing.
int clp_capture_raw(int16_t stop_token, int stop_count, const int16_t* stop_tokens, size_t limit, std::string* out);
// Reads a package name (REBIND): an optional PACKAGE, then a part of 1 to
// `part_limit` characters, optionally a period and a second part (a quoted
// one may use what is left of `total_limit`); words are upper-cased, quoted
// parts kept as written. A refusal names `text_number` with PACKAGE, or
// REBIND when the statement had no PACKAGE, as the token before.
int clp_read_package_name(kvtRecordField field, size_t part_limit, size_t total_limit, int32_t text_number);

// Blanks the current token, a password, in the statement text, the typed
// text and the lexer's buffer.
void clp_blank_password_token();

// ---------------------------------------------------------------- lists

// Makes room for one more element of `element_size` bytes in the list that
// block slot `slot` holds, whose element-area address word and count (16 or
// 32 bits) are the fields given, `step` elements at a time; the count then
// counts the new element, which the caller fills (clp_list_element). 0 done;
// 1 refused (slot 15 or more, size 0, a count without a block); 16 no memory:
// every block is freed and the address and count are 0.
int clp_list_grow(uint32_t element_size, kvtRecordField address_field, kvtRecordField count_field, uint32_t step,
                  int slot);
// Element `index` of the list in `slot`, or null when it lies outside the block.
uint8_t* clp_list_element(int slot, uint32_t element_size, uint32_t index);
// Frees every attached block, clears the slots and cmdcb_has_blocks.
void clp_free_lists();
// Names the command's temporary message file in `field`: the instance path,
// then "\tmp\kvt<process id>.msg"; 2 when the path cannot be had or the name
// does not fit.
int clp_default_msgfile(kvtRecordField field);

// ---------------------------------------------------------------- actions

// The statement and name rules, HELP and the lone product word.
int clp_act_command_start(sqlagp_parser* parser);
int clp_act_keyword_as_name(sqlagp_parser* parser);
int clp_act_expect_word(sqlagp_parser* parser);
int clp_act_help(sqlagp_parser* parser);
int clp_act_help_topic(sqlagp_parser* parser);
int clp_act_kvt_alone(sqlagp_parser* parser);
// The shared clauses.
int clp_act_alias(sqlagp_parser* parser);
int clp_act_database_name(sqlagp_parser* parser);
int clp_act_file_name(sqlagp_parser* parser);
int clp_act_partition_scope(sqlagp_parser* parser);
int clp_act_show_detail(sqlagp_parser* parser);
int clp_act_dcs_detail(sqlagp_parser* parser);
// The partition numbers.
int clp_act_partition_number(sqlagp_parser* parser);
int clp_act_partition_range(sqlagp_parser* parser);
int clp_act_start_partition(sqlagp_parser* parser);
