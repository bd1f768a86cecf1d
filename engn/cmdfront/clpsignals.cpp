// The signals of an invocation. The handlers only set flags, interrupt the
// running request and signal the back end; the loop's thread sees the flags
// (its blocked read returns), cleans up and ends the process with the code
// that the handler asked for.
#include <csignal>

#include "clpfront.h"
#include "clplinereader.h"
#include "clptrace.h"
#include "kvtnumbers.h"
#include "sqleapp.h"
#include "sqloproc.h"

namespace {

void ignoreBoth() {
    sqloGroupSignals(SQLO_SIGNAL_GROUP_INTERRUPT, SIG_IGN);
    sqloGroupSignals(SQLO_SIGNAL_GROUP_TERMINATE, SIG_IGN);
}

bool localRequest() { return clp_request_active && bp_link_state != 3; }

std::atomic<int> g_terminated{0};  // the end was asked for by a termination signal

}  // namespace

int clp_install_signals(void (*interrupt_handler)(int), void (*terminate_handler)(int)) {
    if (sqloGroupSignals(SQLO_SIGNAL_GROUP_INTERRUPT, interrupt_handler) == 0 &&
        sqloGroupSignals(SQLO_SIGNAL_GROUP_TERMINATE, terminate_handler) == 0 &&
        sqlohsig(SQLO_SIGNAL_INTERRUPT, terminate_handler, 0) == 0)
        return 0;
    clp_trace_text(1, "FPSYSERR: Cannot install signals");
    clp_fatal_msg(CLP_MSG_SYSTEM_ERROR, nullptr);
    return 1;
}

void clp_on_interrupt(int) {
    ignoreBoth();
    clp_stop_input = 1;
    clp_reader_wake();
    clp_bp_interrupt();
    if (clp_request_active) {
        // The running command ends with the interrupt's own result.
        if (localRequest()) sqleintr_api();
        clp_install_signals(clp_on_interrupt, clp_on_terminate);
        return;
    }
    clp_exit_flags |= CLP_EXIT_SYSTEM;
    clp_end_code = -1;
}

void clp_on_terminate(int) {
    ignoreBoth();
    // The back end's running request is interrupted as the interrupt key
    // does, so that its answer comes at once and the process can end.
    clp_bp_interrupt();
    if (localRequest()) sqleintr_api();
    g_terminated = 1;
    clp_stop_input = 1;
    clp_reader_wake();
    clp_exit_flags |= CLP_EXIT_SYSTEM;
    clp_end_code = -1;
}

void clp_end_if_asked() {
    const int32_t code = clp_end_code;
    if (code == 0) return;
    // Traced here, on the loop's thread: the trace is no work for a handler.
    if (g_terminated) clp_trace_text(2, "FPSYSERR: termpgm signal");
    clp_cleanup(code);
    sqloexit(code, static_cast<int32_t>(clp_exit_flags.load()));
}
