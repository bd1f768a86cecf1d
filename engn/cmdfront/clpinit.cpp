// Initialisation and termination of an invocation.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "clpbplink.h"
#include "clpfront.h"
#include "clplinereader.h"
#include "clptrace.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqleapp.h"
#include "sqlf.h"
#include "sqlnls.h"
#include "sqlocp.h"
#include "sqloenv.h"
#include "sqloinst.h"
#include "sqloproc.h"

namespace {

// Size of the buffer that initEnvironment formats its two trial messages into.
constexpr size_t kProbeSize = 1024;

// Prints the message of an SQL code or a CLP message number.
void printCode(const char* catalogue, int32_t code) {
    // The code travels in a fresh sqlca with no message tokens, because clp_print takes its
    // message number from there.
    sqlca ca;
    clp_init_sqlca(&ca);
    clp_set_sqlca(&ca, code, nullptr, 0, nullptr, nullptr);
    clp_print(CLP_NORMAL, "\n", catalogue, &ca, 0);
}

// Puts the process-wide state back to its starting values, so that a second invocation in the same
// process inherits no link state, interrupt, end code or history. It has to run before
// clp_options_setup, since clp_options_defaults would overwrite options already parsed.
void resetForInvocation() {
    setvbuf(stdout, nullptr, _IONBF, 0);
    kvtPut32(clp_option_record, sizeof clp_option_record, CLPF_opt_rec_length, CLP_OPTREC_SIZE);
    clp_request_active = 0;
    kvtPut32(cmdcb, sizeof cmdcb, CLPF_cmdcb_length, CLP_CMDCB_SIZE);
    bp_link_state = 0;
    clp_stop_input = 0;
    clp_interrupted = 0;
    clp_end_code = 0;
    clp_reader_wake_reset();
    clp_history_free();
    clp_options_defaults();
}

// Steps shared with the parse-only entry: the environment and the two
// catalogues.
int initEnvironment() {
    // A failure here is reported only after clp_init_state has run, so rc is held across the calls
    // in between.
    const int rc = sqleInitApplicationEnvironment(0, 0, 0, nullptr);
    uint32_t codepage = 0;
    sqlnls_countrycode country{};
    sqlogetcpcc(&country, &codepage);
    clp_init_state();
    if (rc != 0) {
        clp_trace_text(3, "FPSYSERR: Initialization failed");
        printCode(kSqlCatalogue, rc);
        return 1;
    }
    char probe[kProbeSize];
    sqlca ca;
    clp_init_sqlca(&ca);
    // Formatting a message that must exist shows whether the catalogue can be read. On success the
    // text is thrown away; a negative result ends initialisation with 1.
    ca.sqlcode = CLP_SQL_NO_INSTANCE;
    if (clp_format(probe, sizeof probe, 0, kSqlCatalogue, ca) < 0) {
        clp_trace_text(4, "FPSYSERR: Cannot find SQL message file");
        clp_print(CLP_NORMAL, probe, nullptr, nullptr, 0);
        return 1;
    }
    ca.sqlcode = CLP_MSG_SYSTEM_ERROR;
    if (clp_format(probe, sizeof probe, 0, kClpCatalogue, ca) < 0) {
        clp_trace_text(5, "FPSYSERR: Cannot find CLP message file");
        clp_print(CLP_NORMAL, probe, nullptr, nullptr, 0);
        return 1;
    }
    return 0;
}

// Stores the path in cmdcb and returns 0, or prints a message, adds the system flag to the exit
// flags and returns 1.
int installPath() {
    char path[SQLO_PATH_SIZE] = {};
    if (sqledflt(nullptr, path) == 0) {
        clp_put_cmdcb_text(CLPF_cmdcb_install_path, path);
        return 0;
    }
    clp_trace_text(6, "FPSYSERR: Cannot get INSTALL PATH");
    printCode(kSqlCatalogue, CLP_SQL_NO_INSTANCE);
    clp_exit_flags |= CLP_EXIT_SYSTEM;
    return 1;
}

// The result of a failed option or back-end step: -7016 naming the message
// that was just printed.
void failureResult() {
    // Outside result mode no caller reads the sqlca, so the printed message is enough. In result
    // mode this must run before anything else is printed, as clp_message_id would then name
    // another message.
    if (!clp_result_mode) return;
    sqlca ca;
    clp_init_sqlca(&ca);
    sqlf_error_format(CLP_SQL_BAD_OPTION, clp_message_id().c_str(), &ca);
    clp_put_cmdcb_sqlca(ca);
}

// The results are dropped on purpose: the open functions report their own failures and leave -1 or
// null behind, which clp_close_option_files skips.
void openFiles() {
    if (clp_options.opt_r) (void)clp_open_appending(clp_options.opt_r_file, clp_report_file);
    if (clp_options.opt_l) (void)clp_open_history_stream(clp_options.opt_l_file, clp_history_stream);
    if (clp_options.opt_z) (void)clp_open_appending(clp_options.opt_z_file, clp_output_file);
}

// True when the first word after the options is a lone "?"; clp_init then makes no back-end
// connection. The bounds test comes first because there may be no word at all.
bool helpOnly(int first_word, int argc, char** argv) {
    return first_word < argc && std::strcmp(argv[first_word], "?") == 0;
}

// Option e chooses the form: 2 gives the SQL code in decimal, 1 the SQLSTATE, 0 prints nothing.
// The precision in "%.5s" stops the copy at five characters, so the field needs no terminator.
void showResultCode() {
    const sqlca ca = clp_cmdcb_sqlca();
    char text[32] = {};
    if (clp_options.opt_e == 2) std::snprintf(text, sizeof text, "%ld", static_cast<long>(ca.sqlcode));
    if (clp_options.opt_e == 1) std::snprintf(text, sizeof text, "%.5s", ca.sqlstate);
    if (clp_options.opt_e) clp_screen(text);
}

}  // namespace

int clp_open_appending(const char* name, SQLO_FHANDLE& handle) {
    int rc = sqloopenp(name, SQLO_OPEN_KEEP | SQLO_OPEN_CREATE | SQLO_OPEN_READ | SQLO_OPEN_WRITE | SQLO_OPEN_FRESH,
                       0, &handle);
    // An existing file is no failure: its pointer is moved before the first write, and the result
    // of that move replaces rc. A usable file therefore always ends with 0.
    if (rc == static_cast<int>(SQLO_FILE_EXISTED)) rc = sqlochgfileptr(handle, 0, 0, 2, nullptr);
    if (rc != 0) {
        // When the open worked but the pointer move failed, the file is still open and has to be
        // closed before the handle is overwritten.
        if (handle >= 0) sqloclose(handle);
        handle = -1;
        (void)clp_file_error(rc, name);  // outside result mode this ends the process
    }
    return rc;
}

int clp_open_history_stream(const char* name, SQLO_STREAM& stream) {
    const int rc = sqloOpenStreamFile(name, SQLO_OPEN_APPEND | SQLO_OPEN_WRITE | SQLO_OPEN_READ, 0, &stream);
    if (rc != 0) {
        stream = nullptr;
        (void)clp_file_error(rc, name);
    }
    return rc;
}

// Resetting the handles makes a repeated call harmless; both clp_term and the exit routine,
// through clp_cleanup, come here.
void clp_close_option_files() {
    if (clp_report_file >= 0) sqloclose(clp_report_file);
    if (clp_output_file >= 0) sqloclose(clp_output_file);
    if (clp_history_stream) sqlofclo(clp_history_stream);
    clp_report_file = clp_output_file = -1;
    clp_history_stream = nullptr;
}

int clp_init(int* first_word, int argc, char** argv) {
    ClpTrace trace(CLP_TRACE_INIT);
    resetForInvocation();
    if (initEnvironment() != 0 || installPath() != 0) return trace.result(1);
    // Signals stay ignored until the back end is connected; the real handlers replace this further
    // down, once bp_link_state is 1. With "?" they remain ignored until clp_term.
    if (clp_install_signals(SIG_IGN, SIG_IGN) != 0) return trace.result(1);
    // Registered before the options are read and files are opened, so that a process exit in a
    // later step still closes them.
    if (sqloexitlist(SQLO_EXITLIST_ADD, clp_exit_routine) != 0) {
        clp_trace_text(7, "FPSYSERR: Cannot install exitlist");
        clp_fatal_msg(CLP_MSG_SYSTEM_ERROR, nullptr);
        return trace.result(1);
    }
    int rc = clp_options_setup(first_word, argc, argv);
    if (rc == 0 && !helpOnly(*first_word, argc, argv)) {
        rc = clp_bp_connect();
        if (rc == 0) {
            bp_link_state = 1;
            clp_install_signals(clp_on_interrupt, clp_on_terminate);
        }
    }
    if (rc != 0) failureResult();
    if (rc == 0) openFiles();
    // Set on failure too, as is the environment flag below; only then does a failed rc return.
    kvtPut32(cmdcb, sizeof cmdcb, CLPF_cmdcb_ready, 1);
    const char* environment = nullptr;
    sqloGetEnvInternal(SQLO_ENV_BP_ENVIRONMENT, &environment);
    // An unset variable and an empty one both give 0.
    kvtPut32(clp_option_record, sizeof clp_option_record, CLPF_bp_env_flag, environment && *environment ? 1 : 0);
    if (rc != 0) return trace.result(rc);
    clp_blocks_free();
    clp_write_option_record();
    return trace.result(clp_history_init());
}

int clp_atld_init(int* first_word, int argc, char** argv) {
    ClpTrace trace(CLP_TRACE_ATLD_INIT);
    resetForInvocation();
    if (initEnvironment() != 0) return trace.result(1);
    const int rc = clp_options_setup(first_word, argc, argv);
    if (rc != 0) {
        failureResult();
        return trace.result(rc);
    }
    ClpOptions& o = clp_options;
    // Parsing needs no files or output, so whatever the options asked for is switched off after
    // setup. With opt_e at 0, showResultCode prints nothing.
    o.opt_l = o.opt_r = o.opt_o = o.opt_z = o.opt_a = o.opt_e = o.opt_v = o.opt_p = 0;
    o.opt_l_file[0] = o.opt_r_file[0] = o.opt_f_file[0] = o.opt_z_file[0] = '\0';
    return 0;
}

void clp_cleanup(int32_t) {
    clp_close_option_files();
    clp_bp_close_queues();
    sqloexitlist(SQLO_EXITLIST_DONE, clp_exit_routine);
}

// A request still running is interrupted before the cleanup closes the queues: through
// clp_bp_interrupt in link state 3, otherwise through sqleintr_api.
void clp_exit_routine(int32_t code) {
    if (clp_request_active) {
        clp_trace_text(8, "FPEXIT: FP_API");
        if (bp_link_state == 3) {
            clp_trace_text(9, "FPEXIT: NOBP");
            clp_bp_interrupt();
        } else {
            clp_trace_text(10, "FPEXIT: !BP_SERVREQ");
            sqleintr_api();
        }
    }
    clp_cleanup(code);
}

void clp_term(int rc) {
    ClpTrace trace(CLP_TRACE_TERM);
    trace.result(rc);
    sqloexitlist(SQLO_EXITLIST_REMOVE, clp_exit_routine);
    // The handlers belong to the invocation: a caller that gets its result
    // back finds its signals at their defaults again.
    clp_install_signals(SIG_DFL, SIG_DFL);
    showResultCode();
    clp_history_free();
    // The exit routine no longer runs: the files are closed here, so that an
    // invocation in result mode leaves none open for the next.
    clp_close_option_files();
    // In result mode control returns to the caller. Otherwise the process ends with the flags
    // gathered in clp_exit_flags; rc is only traced.
    if (!clp_result_mode) sqloexit(1, static_cast<int32_t>(clp_exit_flags.load()));
}

void clp_atld_term(int) { showResultCode(); }
