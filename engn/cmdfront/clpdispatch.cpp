// Dispatch of an assembled statement. Parsing and the command handlers come
// later; until then every statement ends as not supported (-1297), which
// the result report prints and the exit flags count as an error. In the
// parse-only mode nothing runs.
#include "clpfront.h"
#include "clptrace.h"

namespace {

constexpr int32_t kNotSupportedCommand = 132;

int notSupported() {
    if (clp_atld_mode) return 0;
    clp_log_statement(1, nullptr, nullptr);
    clp_set_cmd_id(kNotSupportedCommand);
    sqlca ca;
    clp_init_sqlca(&ca);
    clp_set_sqlca(&ca, CLP_SQL_NOT_SUPPORTED, nullptr, 0, nullptr, nullptr);
    clp_put_cmdcb_sqlca(ca);
    clp_exit_flags_from_sqlcode(clp_exit_flags, ca.sqlcode);
    clp_print_result(0, kSqlCatalogue, ca);
    return 0;
}

ClpDispatcher g_dispatcher = notSupported;

}  // namespace

int clp_dispatch() {
    ClpTrace trace(CLP_TRACE_DISPATCH);
    return trace.result(g_dispatcher());
}

void clpSetDispatcherForTests(ClpDispatcher dispatcher) { g_dispatcher = dispatcher ? dispatcher : notSupported; }
