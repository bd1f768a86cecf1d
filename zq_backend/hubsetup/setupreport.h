// The set-up program's report of a run and its usage screen.
//
// The report goes to standard error as the result's code (no line end),
// and, when $ZQS_LOGGING names a folder, to the report file
// "<folder>/RZT2RG<code>.LOG" (created 0600, replaced, never opened through
// a link), which also becomes standard output for the rest of the run. A
// report file that cannot be opened is named on standard error with the
// reason, and the report's lines go to standard output.
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"

// Writes the report of a run of the function code: for a failure the
// lines of message 45601, the command line, the context and the result's
// fields, then message 45602; for a success message 45603 and a line of
// message 45608 and the code.
void writeReport(const ZQRC& result, const ZQSTRING& context, int functionCode, const ZQSTRING& commandLine);

// The usage screen on standard output; the console is cleared first when
// standard output is a terminal.
void printUsage();
