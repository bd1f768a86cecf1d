// The front end's process-wide state and its reset for tests.
#include <cstring>

#include "clpfront.h"
#include "clplinereader.h"
#include "clpparser.h"

int16_t clp_result_mode = 0;
int16_t clp_atld_mode = 0;
std::atomic<uint32_t> clp_exit_flags{0};
std::atomic<int32_t> clp_interrupted{0};
std::atomic<int32_t> clp_stop_input{0};
std::atomic<int16_t> clp_request_active{0};
std::atomic<int16_t> bp_link_state{0};
std::atomic<int32_t> clp_end_code{0};
int32_t clp_queue_id_mode = 0, clp_queue_id = 0;
std::atomic<clp_getpw_fn> clp_getpw_callback{nullptr};
std::atomic<clp_getstr_fn> clp_getstr_callback{nullptr};
std::atomic<clp_putstr_fn> clp_putstr_callback{nullptr};

uint8_t cmdcb[CLP_CMDCB_SIZE];
uint8_t msgline[CLP_MSGLINE_SIZE];
uint8_t clp_option_record[CLP_OPTREC_SIZE];
const char* cmd_name = "";
int16_t clp_msgfile_is_temp = 0;

ClpOptions clp_options;
char options_text[264];

SQLO_FHANDLE clp_report_file = -1;
SQLO_FHANDLE clp_output_file = -1;
SQLO_STREAM clp_history_stream = nullptr;
int32_t clp_output_suppressed = 0;

// The reader's and the lexer's own state, reset with the rest.
void clpResetReaderForTests();
void clpResetLexerForTests();

void clpResetForTests() {
    clp_result_mode = 0;
    clp_exit_flags = 0;
    clp_interrupted = 0;
    clp_stop_input = 0;
    clp_request_active = 0;
    bp_link_state = 0;
    clp_end_code = 0;
    clp_reader_wake_reset();
    clp_queue_id_mode = clp_queue_id = 0;
    clp_getpw_callback = nullptr;
    clp_getstr_callback = nullptr;
    clp_putstr_callback = nullptr;
    clp_blocks_free();
    std::memset(cmdcb, 0, sizeof cmdcb);
    std::memset(msgline, 0, sizeof msgline);
    std::memset(clp_option_record, 0, sizeof clp_option_record);
    cmd_name = "";
    clp_msgfile_is_temp = 0;
    std::memset(&clp_options, 0, sizeof clp_options);
    clp_options_defaults();
    options_text[0] = '\0';
    clp_report_file = clp_output_file = -1;
    clp_history_stream = nullptr;
    clp_output_suppressed = 0;
    clp_history_free();
    clpResetReaderForTests();
    clpResetLexerForTests();
    clpSetDispatcherForTests(nullptr);
    clpSetBackEndConnectForTests(nullptr);
    clpResetLinkForTests();
    clp_msgs_pending = 0;
    clpSetServerLevelForTests(nullptr);
    clpSetGrammarForTests(nullptr);
}
