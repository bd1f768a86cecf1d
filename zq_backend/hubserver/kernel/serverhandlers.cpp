/*
 * Ends the process on exceptions nothing caught. serverEscapedException logs its own code and then
 * goes on into serverTerminate, so such an exception leaves two reports and the process exits with
 * kProgramTerminated.
 */
#include "serverhandlers.h"

#include <exception>

#include "exitstatus.h"
#include "kernelreport.h"
#include "servercodes.h"
#include "trace.h"

void serverTerminate() {
    ZQRC rc;
    logRunTimeError(rc, "terminate_handler", srvcode::kProgramTerminated, ZQSTRING(), 0);
    exitWithCode(srvcode::kProgramTerminated);
}

void serverEscapedException() {
    traceWrite("Caught other exception -> main()");
    traceWrite("Caught other exception -> unexpected_handler2 ()");
    ZQRC rc;
    logRunTimeError(rc, "unexpected_handler", srvcode::kUnexpectedException, ZQSTRING(), 0);
    serverTerminate();
}

void installServerHandlers() { std::set_terminate(serverTerminate); }
