// Dispatch of an assembled statement: parse it, report a parse error or run
// the command's handler from clp_handler_table. The statement loop runs the
// two halves around the history store; EDIT and RUNCMD run clp_dispatch
// whole.
#include <string>

#include "clpfront.h"
#include "clpparser.h"
#include "clptrace.h"

namespace {

ClpDispatcher g_standIn = nullptr;

// -1390 and -1393 end the invocation.
int endsInvocation(int32_t sqlcode) {
    if (sqlcode != CLP_SQL_NO_INSTANCE && sqlcode != CLP_SQL_INSTANCE_NOT_VALID) return 0;
    clp_exit_flags |= CLP_EXIT_SYSTEM;
    return 1;
}

// The parse and what follows it before the handler: true when the handler
// is to run; otherwise *result is the dispatch's result.
bool parseAndReport(int* result) {
    *result = 0;
    clp_parse_step();
    // The caller of the parse-only entry reads the parse's outcome itself.
    if (clp_atld_mode) return false;
    const int32_t id = clp_cmd_id();
    if (clp_options.opt_v && id != CLP_CMD_ECHO)
        clp_print(CLP_NORMAL, (std::string(clp_cmd_text) + "\r\n").c_str(), nullptr, nullptr, 0);
    if (id != CLP_CMD_UPDATE_OPTIONS) clp_log_statement(1, nullptr, nullptr);
    const sqlca ca = clp_cmdcb_sqlca();
    if (ca.sqlcode == 0) return true;
    if (id == CLP_CMD_UPDATE_OPTIONS) clp_log_statement(1, nullptr, nullptr);
    clp_print(CLP_NORMAL, nullptr, kSqlCatalogue, &ca, 1);
    clp_log_statement(0, kSqlCatalogue, &ca);
    clp_exit_flags |= CLP_EXIT_ERROR;
    *result = endsInvocation(ca.sqlcode);
    return false;
}

}  // namespace

bool clp_dispatch_parse(int* result) {
    if (g_standIn) {
        *result = g_standIn();
        return false;
    }
    return parseAndReport(result);
}

int clp_dispatch_run() {
    ClpTrace trace(CLP_TRACE_DISPATCH);
    if (clp_cmd_id() == CLP_CMD_CATALOG_APPCLU_NODE) {
        clp_set_cmd_id(CLP_CMD_NOT_SUPPORTED);
        sqlca ca;
        clp_init_sqlca(&ca);
        clp_set_sqlca(&ca, CLP_SQL_NOT_SUPPORTED, nullptr, 0, nullptr, nullptr);
        clp_put_cmdcb_sqlca(ca);
    }
    const int32_t id = clp_cmd_id();
    clp_trace_text(11, cmd_name);
    int result = clp_handler_of(id)();
    clp_trace_text(12, (std::string(cmd_name) + " " + std::to_string(result)).c_str());
    if (endsInvocation(clp_cmdcb_sqlca().sqlcode)) result = 1;
    return trace.result(result);
}

int clp_dispatch() {
    int result = 0;
    return clp_dispatch_parse(&result) ? clp_dispatch_run() : result;
}

void clpSetDispatcherForTests(ClpDispatcher dispatcher) { g_standIn = dispatcher; }
