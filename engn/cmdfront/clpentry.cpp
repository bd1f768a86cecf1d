// The exported entry points: one invocation per call, the cancel and the
// caller's callbacks.
#include <ctime>
#include <cstring>

#include "clpfront.h"
#include "clplinereader.h"
#include "clptrace.h"
#include "kvtexport.h"
#include "sqleapp.h"
#include "sqloproc.h"

namespace {

using InitFn = int (*)(int*, int, char**);

// The frame of both entries: initialisation and the statements inside the
// layer's exception filter, then the interrupt message.
int invoke(InitFn init, int argc, char** argv) {
    tzset();
    // The flags are gathered with |= throughout an invocation, so bits left by an earlier call in
    // the same process would show up in this one.
    clp_exit_flags = 0;
    int rc = 0;
    try {
        // argc means that no statement words follow, and it holds unless init sets another index.
        int first_word = argc;
        rc = init(&first_word, argc, argv);
        if (rc == 0) rc = clp_run_input(first_word, argc, argv);
    } catch (...) {
        // An exception that the filter does not accept goes on to the caller. For an accepted one
        // rc keeps the value it had, as the interrupted assignment did not take place.
        if (!sqloFunctionFilter(nullptr)) throw;
    }
    if (rc != 0) clp_exit_flags |= CLP_EXIT_SYSTEM;
    if (clp_interrupted) {
        const sqlca ca = [] {
            sqlca c;
            clp_init_sqlca(&c);
            clp_set_sqlca(&c, CLP_SQL_INTERRUPTED, nullptr, 0, nullptr, nullptr);
            return c;
        }();
        clp_print(CLP_NORMAL, nullptr, kSqlCatalogue, &ca, 1);
    }
    // Comes after the interrupt message, so the message is out before the process may end here.
    clp_end_if_asked();
    return rc;
}

}  // namespace

extern "C" KVT_EXPORT int clp_api(int argc, char** argv, struct sqlca* result, int32_t queue_id_mode,
                                  int32_t queue_id) {
    ClpTrace trace(CLP_TRACE_API);
    // With a result area the outcome goes back to the caller. Without one the process ends below,
    // after clp_term, with the flags as its exit code.
    clp_result_mode = result ? 1 : 0;
    clp_queue_id_mode = queue_id_mode;
    clp_queue_id = queue_id;
    const int rc = invoke(clp_init, argc, argv);
    clp_term(rc);
    if (!result) sqloexit(1, static_cast<int32_t>(clp_exit_flags.load()));
    *result = clp_cmdcb_sqlca();
    return trace.result(rc);
}

// Parses without running a handler, since clp_dispatch_parse stops after the parse in this mode.
// result must not be null, because it is written unconditionally.
extern "C" KVT_EXPORT int atld_clp_api(int argc, char** argv, void** parms_out, int16_t* msgfile_out,
                                       struct sqlca* result) {
    ClpTrace trace(CLP_TRACE_ATLD_API);
    clp_result_mode = 1;
    clp_atld_mode = 1;
    const int rc = invoke(clp_atld_init, argc, argv);
    clp_atld_term(rc);
    *result = clp_cmdcb_sqlca();
    // Points into the static cmdcb: the caller must not free it, and a later invocation may
    // overwrite the contents.
    if (parms_out) *parms_out = cmdcb + CLPF_cmd_parms.offset;
    if (msgfile_out) *msgfile_out = clp_msgfile_is_temp;
    return trace.result(rc);
}

extern "C" KVT_EXPORT void clp_cancel(void) {
    ClpTrace trace(CLP_TRACE_CANCEL);
    // The exchange lets just the first cancel act; repeats return while the flag is still set.
    if (clp_interrupted.exchange(1)) return;
    // Set before the wake, so that a reader that wakes finds the stop already in place.
    clp_stop_input = 1;
    clp_reader_wake();
    clp_bp_interrupt();
    if (clp_request_active && bp_link_state != 3) sqleintr_api();
    clp_exit_flags |= CLP_EXIT_SYSTEM;
}

// Returns the function just installed, not the previous one, as do the two setters below.
extern "C" KVT_EXPORT clp_getpw_fn clp_set_getpw_callback(clp_getpw_fn fn) {
    clp_getpw_callback = fn;
    return fn;
}

extern "C" KVT_EXPORT clp_getstr_fn clp_set_getstr_callback(clp_getstr_fn fn) {
    clp_getstr_callback = fn;
    return fn;
}

extern "C" KVT_EXPORT clp_putstr_fn clp_set_putstr_callback(clp_putstr_fn fn) {
    clp_putstr_callback = fn;
    return fn;
}
