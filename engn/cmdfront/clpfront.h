// The front end's own interface: the process-wide state of an invocation and
// the routines that its files share. Nothing here is exported; clpapi.h
// holds the six exports.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "clpapi.h"
#include "clpcommands.h"
#include "clprecords.h"
#include "sqlca.h"
#include "sqlofile.h"

inline constexpr const char* kClpCatalogue = "kvtclp.mo";
inline constexpr const char* kSqlCatalogue = "kvtsql.mo";

// Messages of kvtclp.mo that the front end raises.
enum ClpMessage : int32_t {
    CLP_MSG_COMPLETED = 1000,
    CLP_MSG_BAD_OPTION = 1001,
    CLP_MSG_BAD_OPTION_VALUE = 1002,
    CLP_MSG_BAD_SETTING = 1003,
    CLP_MSG_FILE_WITH_WORDS = 1004,
    CLP_MSG_FILE_ERROR = 1005,
    CLP_MSG_TOO_LONG = 1006,
    CLP_MSG_END_INSIDE_STATEMENT = 1007,
    CLP_MSG_NO_BACK_END = 1015,
    CLP_MSG_SEND_FAILED = 1016,
    CLP_MSG_QUEUE_FAILED = 1017,
    CLP_MSG_SYSTEM_ERROR = 1018,
    CLP_MSG_DIRECTORY = 1019,
    CLP_MSG_APPLICATIONS_FORCED = 1024,
    CLP_MSG_NOTICE = 1033,
    CLP_MSG_SQL_FAILED = 1034,
    CLP_MSG_HELP_STARTED = 1052,
    CLP_MSG_NO_WINDOW = 1061,
    CLP_MSG_BAD_CLAUSE = 1054,
    CLP_MSG_BANNER_FIRST = 4000,
    CLP_MSG_BANNER_PRODUCT = 4001,
    CLP_MSG_BANNER_LAST = 4012,
    CLP_MSG_PRODUCT_LINE = 4013,
    CLP_MSG_RUN_QUESTION = 4027,
    CLP_MSG_INSTANCE = 4650,
    CLP_MSG_PROMPT = 4031,
    CLP_MSG_CONTINUE_PROMPT = 4032,
    CLP_MSG_SQLCA_FIRST = 5230,
    CLP_MSG_DATALINKS_ADDED = 10200,
    CLP_MSG_DATALINKS_DROPPED = 10201,
    CLP_MSG_HISTORY_NUMBER = 10220,
};

// SQL codes of kvtsql.mo that the front end raises.
enum ClpSqlCode : int32_t {
    CLP_SQL_RANGE_REVERSED = -263,
    CLP_SQL_INTERRUPTED = -952,
    CLP_SQL_PASSWORD = -1403,
    CLP_SQL_SEE_LINES = -7032,
    CLP_SQL_NOT_SUPPORTED = -1297,
    CLP_SQL_NO_INSTANCE = -1390,
    CLP_SQL_INSTANCE_NOT_VALID = -1393,
    CLP_SQL_BAD_OPTION = -7016,
};

// Bits of clp_exit_flags.
enum : uint32_t { CLP_EXIT_NO_ROW = 1, CLP_EXIT_WARNING = 2, CLP_EXIT_ERROR = 4, CLP_EXIT_SYSTEM = 8 };


inline constexpr size_t kClpStatementMax = 65535;   // characters of a statement
inline constexpr size_t kClpMessageMax = 4096;      // bytes of a formatted message
inline constexpr size_t kClpFileNameMax = 260;      // characters of an option's file name

// ---------------------------------------------------------------- state

struct ClpOptions {
    uint32_t bp_start_tries, bp_start_wait, bp_queue_wait, bp_input_wait;
    uint8_t opt_c, opt_o, opt_l, opt_r, opt_f, opt_e, opt_a, opt_p, opt_t;
    char opt_t_char;
    uint8_t opt_s, opt_v, opt_w, opt_z, opt_g, opt_u;
    char opt_u_char;
    uint8_t opt_n, opt_x;
    char opt_l_file[kClpFileNameMax + 1], opt_r_file[kClpFileNameMax + 1], opt_f_file[kClpFileNameMax + 1],
        opt_z_file[kClpFileNameMax + 1];
};

extern int16_t clp_result_mode;
extern int16_t clp_atld_mode;                 // set by atld_clp_api for the life of the library
extern std::atomic<uint32_t> clp_exit_flags;
extern std::atomic<int32_t> clp_interrupted;
extern std::atomic<int32_t> clp_stop_input;
extern std::atomic<int16_t> clp_request_active;
extern std::atomic<int16_t> bp_link_state;
// Set by the signal handlers: the loop's thread ends the process with this
// code (and the flags) once it sees it; 0 when no end is asked for.
extern std::atomic<int32_t> clp_end_code;
extern int32_t clp_queue_id_mode, clp_queue_id;
extern std::atomic<clp_getpw_fn> clp_getpw_callback;
extern std::atomic<clp_getstr_fn> clp_getstr_callback;
extern std::atomic<clp_putstr_fn> clp_putstr_callback;

extern uint8_t cmdcb[CLP_CMDCB_SIZE];
extern uint8_t msgline[CLP_MSGLINE_SIZE];
extern uint8_t clp_option_record[CLP_OPTREC_SIZE];
extern const char* cmd_name;
extern int16_t clp_msgfile_is_temp;

extern ClpOptions clp_options;
extern char options_text[264];

// The files that the options open; -1 or null when closed.
extern SQLO_FHANDLE clp_report_file;
extern SQLO_FHANDLE clp_output_file;
extern SQLO_STREAM clp_history_stream;
extern int32_t clp_output_suppressed;

// Resets every process-wide variable of the front end to its state at load,
// except clp_atld_mode, for tests.
void clpResetForTests();

// ---------------------------------------------------------------- records

sqlca clp_cmdcb_sqlca();
void clp_put_cmdcb_sqlca(const sqlca& ca);
int32_t clp_cmd_id();
void clp_set_cmd_id(int32_t id);
std::string clp_cmdcb_text(kvtRecordField field);
void clp_put_cmdcb_text(kvtRecordField field, const std::string& text);
// The shared message text: the text area of msgline.
char* clp_message_text();
// Writes the option record: its header and the option block as it fits.
void clp_write_option_record();
// Writes the option block's 1079 bytes (fewer when `size` is smaller).
void clp_write_option_block(uint8_t* out, size_t size);
// Reads an option block of that form into clp_options (UPDATE COMMAND OPTIONS).
void clp_read_option_block(const uint8_t* in, size_t size);

// Attaches a zeroed block of `size` data bytes in slot `slot` (0 to 14),
// replacing the slot's block: its data, or null (no memory: the slot is then
// empty). The block's first word holds `size`; the slot of cmdcb gets the
// allocation's size and the slot reference.
void* clp_block_attach(int slot, uint32_t size);
// Gives the block of `slot` (attaching one when it has none) `size` data
// bytes, keeping its data and zeroing what is added: its data, or null (no
// memory: the block stays as it was).
void* clp_block_resize(int slot, uint32_t size);
// The data of the block in `slot` and its size; null and 0 when it has none.
void* clp_block_data(int slot);
uint32_t clp_block_size(int slot);
// The block of `slot` as a queue element: the allocation, its first word
// set to the element's length (*length); null when the slot has none.
void* clp_block_element(int slot, uint32_t* length);
// Frees the block of `slot` and clears its slot.
void clp_block_free(int slot);
// Frees the blocks that the front end attached and clears every slot and
// cmdcb_has_blocks. The address words of cmdcb are never read.
void clp_blocks_free();
// How many blocks the front end holds.
int clp_blocks_held();

// ---------------------------------------------------------------- sqlca and output

void clp_init_sqlca(sqlca* ca);
void clp_set_sqlca(sqlca* ca, int32_t code, const char* module, int count, const char* const* texts,
                   const uint16_t* lengths);
// An sqlca of CLP message `number` with its tokens.
sqlca clp_message_sqlca(int32_t number, std::initializer_list<std::string> tokens = {});
// Formats the sqlca's message into `buffer` and notes its identifier.
int clp_format(char* buffer, int size, int width, const char* catalogue, const sqlca& ca);
// Formats CLP message `number` with `inserts` of any length into the
// shared text (unwrapped); notes its identifier.
int clp_format_inserts(int32_t number, const std::vector<std::string>& inserts);
// The identifier of the message formatted last: "SQL0952N", "KVT1002E".
std::string clp_message_id();
std::string clp_message_id_of(const char* catalogue, int32_t number);

// A text to the screen: the put-string callback, else standard output.
void clp_screen(const char* text);

enum ClpWhere { CLP_NORMAL = 1, CLP_SCREEN = 2, CLP_REPORT = 3 };
void clp_print(int where, const char* text, const char* catalogue, const sqlca* ca, int wrap);
void clp_print_result(int success_message, const char* catalogue, const sqlca& ca);
void clp_show_sqlca();
void clp_fatal_msg(int32_t number, const long* code);
int clp_file_error(int code, const char* file_name);
void clp_msg_1054(const char* token1, const char* token2);
void clp_exit_flags_from_sqlcode(std::atomic<uint32_t>& flags, int32_t sqlcode);

// ---------------------------------------------------------------- utilities

void clp_format_prdid(const char* product_id, const char* server_type, char* out);
int clp_parse_ulong(const char* text, uint32_t* out);
int clp_parse_int64(const char* text, int64_t* out);
int clp_parse_uint64(const char* text, uint64_t* out);
size_t clp_remove_char(char* buffer, size_t length, char character);
int clp_install_file_exists(const char* relative_name);
int clp_load_function(const char* library_name, const char* function_name, void** address_out);

// ---------------------------------------------------------------- options

void clp_options_defaults();
int clp_options_setup(int* first_word, int argc, char** argv);
int clp_options_parse(int* first_word, int argc, char** argv);

// ---------------------------------------------------------------- statements

extern char clp_cmd_text[kClpStatementMax + 1];

int clp_run_input(int first_word, int argc, char** argv);
int clp_statement_loop(int from_words, int rerun);
int clp_add_line(char* line, char* statement, int* continuation_out, int* comment_out, char* typed, int quiet);
int clp_is_comment(const char* text);
char* clp_trim(char* text, size_t length, int mode);
void clp_cut_line(char* text, int add_blank);
void clp_prompt(int32_t message_number);
void clp_banner(int where);
void clp_log_statement(int kind, const char* catalogue, const sqlca* ca);
void clp_init_state();
// Blanks the typed text (and the history text) of the characters
// [offset, offset + length) of clp_cmd_text, as a clause does that blanks a
// password there.
void clp_blank_typed_range(size_t offset, size_t length);
// Blanks the word after each USING, PASSWORD, NEW and CONFIRM of `text`.
void clp_mask_secrets(std::string& text);

// The command history.
struct ClpHistorySlot {
    char* typed;   // the statement as typed, lines joined by CR LF
    char* parsed;  // the statement as parsed
};
extern ClpHistorySlot* clp_history;
extern int32_t clp_history_size, clp_history_next, clp_history_count;
int clp_history_init();
void clp_history_free();
void clp_history_add();
void clp_history_append(const char* line);
const ClpHistorySlot* clp_history_get(int32_t number);
int32_t clp_history_slot_of(int32_t number);
const char* clp_history_typed_text(int32_t number);

// The yes/no question of a running command: *answer_out 0 for yes, 1 for
// no (also at the end of the input or on a stop).
void clp_ask_yes_no(int32_t message, int* answer_out);
// The one reader of standard input, shared by the statements and the answers.
class ClpLineReader;
ClpLineReader& clp_stdin_reader();

// ---------------------------------------------------------------- invocation

int clp_init(int* first_word, int argc, char** argv);
int clp_atld_init(int* first_word, int argc, char** argv);
void clp_term(int rc);
void clp_atld_term(int rc);
void clp_cleanup(int32_t code);
void clp_exit_routine(int32_t code);
int clp_install_signals(void (*interrupt_handler)(int), void (*terminate_handler)(int));
void clp_on_interrupt(int signal);
void clp_on_terminate(int signal);
// On the loop's thread: when a handler asked for the end of the process,
// cleans up and ends it with the handler's code and the flags.
void clp_end_if_asked();

// ---------------------------------------------------------------- dispatch

// Parses and runs clp_cmd_text: a parse error is printed and logged, sets
// bit 4 and answers 0; a parsed command runs its handler (CATALOG APPCLU
// NODE the refusal of id 132 with -1297), whose result is the answer; -1390
// and -1393 set bit 8 and answer 1. In atld mode the parse is all.
int clp_dispatch();
// Its two halves, which the statement loop runs around the history store:
// the parse with the echo of option v, the statement log and the report of a
// parse error (true when the handler is to run; otherwise *result is the
// dispatch's result), then the handler.
bool clp_dispatch_parse(int* result);
int clp_dispatch_run();

// ---------------------------------------------------------------- the back-end link

// 1 while the command's temporary message file has text not yet shown.
extern int16_t clp_msgs_pending;

// Finds the back end of the command window, or starts it, and opens the
// three queues: 0, or 1 after its message (1015, 1017, 1018, 1061).
int clp_bp_connect();
// Starts <install>/bin/kvtbp with the queue id, bp_queue_wait and the
// window value, and opens its request and input queues: 0 or 1.
int clp_bp_start();
// Sends what the link state asks: the option record and its echo (state 1),
// then the control block and its blocks (state 3): 0 or 1 (1016, 1017, 1018).
int clp_bp_send();
// Reads the answered control block (state 3 only): 0 or 1 (1017, 1018); a
// back end that ends while TERMINATE waits is its answer.
int clp_bp_read_cmdcb();
// Reads and prints message lines up to the last one, then with `then_cmdcb`
// a further answered control block: 0 or 1.
int clp_bp_read_msglines(int then_cmdcb);
// Reads one message line into msgline, its text converted to the console's
// code page: 0 or 1.
int clp_bp_read_msgline();
// Prints what the command's progress file holds beyond what was shown.
void clp_bp_show_progress();
// The end of an invocation: the end block (cmd_id -1) when the link is
// ready and the result is not 1; the option files closed, after TERMINATE
// a short wait for the back end's request queue to go, the queues closed.
void clp_bp_close(int last_result, int32_t last_command_id);
// Sends the interrupt to the back end; safe in a signal handler.
void clp_bp_interrupt();
// The forwarding operation: sends cmdcb, reads the answer, and with
// `report` folds its SQL code and prints its result with the announcement:
// 0, or the link's code. The register and stack forms do the same.
int clp_bp_execute(int report);
int clp_bp_execute_stack(int report);
// Handler 87's work: the server's product level into cmdcb_server_prdid
// (the forwarding operation without a report): 0 or the link's code.
int clp_query_server_level();
// Prints the connection information of cmdcb_sqlca (ATTACH: the instance's).
void clp_show_connection_info();
// Closes the files of options r, l and z.
void clp_close_option_files();
// Opens the file of option r or z, kept and appended to, or the history
// stream of option l: 0, or the failure, reported with the file's name by
// clp_file_error (which ends the process outside result mode).
int clp_open_appending(const char* name, SQLO_FHANDLE& handle);
int clp_open_history_stream(const char* name, SQLO_STREAM& stream);

// ---------------------------------------------------------------- questions

// The current folder and drive: 0, or 1 when either query fails (the
// drive's failure also prints 1018).
int clp_get_current_dir(char* drive, char* directory);
int clp_get_current_dir_stack(char* drive, char* directory);
// The three-way question: *answer_out 2, 3 or 4 (4 at the end of the input
// or on a stop).
void clp_ask_choice(int32_t message, int* answer_out);
// Reads a password of at most `max_chars` characters into `buffer` (room
// max_chars + 1) without echo, through the password callback or the
// controlling terminal: 1 when the whole input fits, 0 when more was typed
// (or it could not be read). Nothing of it stays in the reader's memory.
int clp_get_password(char* buffer, const char* prompt, int max_chars);

// ---------------------------------------------------------------- stand-ins of tests

using ClpDispatcher = int (*)();
using ClpServerLevel = void (*)();
// Stand-ins of tests; null restores the built-in one. A dispatcher stand-in
// replaces the whole dispatch (parse and handler) and runs where the parse
// runs, before the history store.
void clpSetDispatcherForTests(ClpDispatcher dispatcher);
void clpSetBackEndConnectForTests(int (*connect)());
// The built-in connect, which a stand-in may call.
int clp_bp_find_or_start();
void clpSetServerLevelForTests(ClpServerLevel level);
// Closes the link's queues and forgets the back end, for tests.
void clpResetLinkForTests();
