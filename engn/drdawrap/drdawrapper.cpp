// The wrapper: the CLI environment under which every connection of its
// servers is made, and the server factory.
#include "drdatrace.h"
#include "drdawrap.h"
#include "sqlqg.h"

using namespace drda;

sqlqg_drda_wrapper::sqlqg_drda_wrapper(int* rc) : FencedRelational_Wrapper(rc, 'R', 0) {
    Trace trace(kFnWrapperCreate);
    const SQLRETURN cli = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_handle);
    // Only logged: the connections made under it report their own failures.
    if (!SQL_SUCCEEDED(cli)) {
        logText(kFnWrapperCreate, 1, "SQL_HANDLE_ENV alloc failed!");
        trace.error(1, &cli, sizeof cli);
    }
}

sqlqg_drda_wrapper::~sqlqg_drda_wrapper() {
    Trace trace(kFnWrapperDestroy);
    if (environment_handle != SQL_NULL_HENV && !SQL_SUCCEEDED(SQLFreeHandle(SQL_HANDLE_ENV, environment_handle)))
        logText(kFnWrapperDestroy, 1, "SQL_HANDLE_ENV free failed!");
    environment_handle = SQL_NULL_HENV;
}

int sqlqg_drda_wrapper::initialize_my_wrapper(Wrapper_Info*) { return 0; }

FencedRelational_Server* sqlqg_drda_wrapper::create_server(const char* name, int* rc) {
    Trace trace(kFnCreateServer);
    int code = 0;
    auto* server = new (&code) sqlqg_drda_server(name, this, &code);
    if (!server && code == 0) code = sqlqgError("sqlqg_drda_wrapper", -901, 1, -1, "NULL Server");
    if (rc) *rc = code;
    trace.result(code);
    return server;
}
