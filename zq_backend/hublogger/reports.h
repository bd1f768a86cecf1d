// The logger's reports of its own failures, on its log stream (standard
// output: the console, or HUBLOGGER.LOG in service mode). A fatal report also
// sounds the alarm on a console, writes an error event and ends the process
// with the failure's code (exitstatus.h); a non-fatal one returns. Texts that
// could carry a connect string are written with its password masked.
#pragma once

#include "ZQRC.h"

class ZQResolveMessage;

// The source of the logger's event-log entries.
inline constexpr const char* kEventSource = "Tarnel";

[[noreturn]] void ReportFatalError(const char* errorPoint, const ZQRC& rc);
// resolver resolves the code's texts; a fresh one is used when it is null.
void ReportNonFatalError(const char* errorPoint, const ZQRC& rc, ZQResolveMessage* resolver);

// A copy of rc whose texts (tokens, comment, system message) show every
// connect-string password masked: the form that goes to the event log.
ZQRC maskedRecord(const ZQRC& rc);
