// The parser driver: one statement of clp_cmd_text through the parse engine
// against the front end's grammar (grammar/*.gram, compiled into
// clp_grammar.h), the statement state that the semantic actions share, and
// the error routine that turns a failed parse into a report or passes the
// statement on as SQL.
//
// A parse resets the statement state, clears cmd_parms and frees the lists of
// the previous statement; the actions then fill cmd_id, cmd_name and
// cmd_parms. A statement that the grammar does not take before a command's
// leading keywords were recognised (clp_no_command_yet still 1) goes to the
// back end unchanged as SQL (id 73); otherwise the error routine fills
// cmdcb_sqlca with the syntax-error report (-104, -7 or -7099, module
// "clpprs") and the statement's lists are freed.
#pragma once

#include <cstdint>

#include "sqlag.h"
#include "sqlca.h"
#include "sqlofile.h"

// The statement state, reset before every parse.
extern int16_t clp_no_command_yet;  // 1 until a command's leading keywords were recognised
extern int32_t expected_msg;        // a kvtclp.mo text naming what was expected, or -1
extern int32_t clp_need_password;   // a user name came without a password
extern int32_t clp_change_password; // CHANGE PASSWORD was given
// The message file that an action named as the command's temporary one
// (clp_default_msgfile): its field in cmd_parms and its handle, -1 when
// not open.
extern char* clp_msgfile_name;
extern SQLO_FHANDLE clp_msgfile_handle;

// Parses clp_cmd_text (from its fourth character when it begins "SB ", in
// any case): 0 when the statement parsed, or was passed on or excused by the
// error routine; otherwise the SQL code that cmdcb_sqlca then holds (or the
// action's result that ended the parse after filling it).
int clp_parse_statement();

// The parse step of the statement loop: the class table for the code page,
// then the parse; a failure that left no SQL code in cmdcb_sqlca sets bit 8
// of clp_exit_flags. Answers the first non-zero result, else 0.
int clp_parse_step();

// The error routine: `result` of a failed parse into `ca` (nothing when `ca`
// holds an SQL code already). 2, 5 and 8 are syntax errors: the statement is
// passed on as SQL (cmd_id 73, cmd_name "SQL", clp_cmd_text at cmd_parms+0)
// when no command was recognised, for ids 56 and 65, for ids 9 and 17 under
// server type 10, and for the partition-group statements; a CALL is excused
// while the server is not later than SQL08010, and a help topic (id 167 on)
// reports nothing; else the report -104 (SQLSTATE 42601) or -7 with three
// tokens: the offending text, the token before and the expected one, cut to
// fit the 70 bytes of the tokens. Other results: 4 -952, 11 -10, 16 -930, 19
// -968, 57 -1204, 3, 9, 10, 12 to 15 and 21 to 29 -7099, a layer's reason code
// by its mapping, any other the result itself; module "clpprs". Answers the
// SQL code that `ca` then holds (0 when passed on or excused).
int32_t clp_parse_error(int result, sqlca* ca);

// The grammar's tables in the parser record: clp_install of the generated
// clp_grammar.h, or a test's grammar (null restores clp_install).
using ClpGrammarInstall = void (*)(sqlagp_parser*);
void clpSetGrammarForTests(ClpGrammarInstall install);
