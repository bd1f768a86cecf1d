// The server's error reporting: every failure the server reports goes
// through one of the six reporters below, with the caller's trace name as
// method name, a message number (7000 to 7999), the step name and edition
// number concerned (empty and 0 when none) and ten message tokens. Each
// report becomes one or two log messages to the logger (loggermessage.h),
// and, at kernel trace level 1 or more, a marker line and a dump of the
// reported return code on the trace.
//
//   logKernelError    a failure the server found itself: the caller's code
//                     becomes the message number, with the method name, the
//                     kernel's executable and host names and the tokens; one
//                     message (kind 14), marker "*** KERNEL ERROR ***"
//   logKernelWarning  as logKernelError, a message of kind 17, marker
//                     "*** KERNEL WARNING ***"
//   logKernelContext  a failure that the cause's code explains: the report
//                     carries a code of its own (the cause's code as its
//                     secondary code); the caller's stays as it is; marker
//                     "*** KERNEL CONTEXT ***"
//   logQMDError       a failure of the metadata library: two messages, the
//                     code as received, then rewritten as logKernelError does
//                     with the former code as secondary code and domain 2;
//                     markers "*** QMD ERROR ***", "*** KERNEL CONTEXT ***"
//   logAgentError     as logQMDError with domain 3: an agent's failure,
//                     marker "*** AGENT ERROR ***"
//   logRunTimeError   as logAgentError: any other failure (socket, queue,
//                     thread, configuration), marker "*** RUN-TIME ERROR ***"
//
// The last three send the code as received only when it is not 0: a caller
// that found the failure itself (its code still 0) gets the rewritten
// report alone, with secondary code 0.
//
// Each message names the step, the edition, the step's group type and its
// process (stepcontext.h). logKernelError reads an edition it is given: an
// edition of a process names the process instead of a step, and an edition
// that cannot be read is only traced, never reported again. The system
// message, comment, SQLSTATE and warning flag of a reported code stay as
// they are. A reporter neither throws nor fails: an unreachable logger gets
// the message in its fallback file (ZQLogMessage::Send), and the caller goes
// on with the code as the reporter left it, normally returning it.
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"
#include "failure.h"

void logKernelError(ZQRC& rc, const ZQSTRING& method, int messageNumber, const ZQSTRING& stepName,
                    int editionNumber, const FailureTokens& tokens = {});
void logKernelWarning(ZQRC& rc, const ZQSTRING& method, int messageNumber, const ZQSTRING& stepName,
                      int editionNumber, const FailureTokens& tokens = {});
void logKernelContext(const ZQRC& cause, const ZQSTRING& method, int messageNumber, const ZQSTRING& stepName,
                      int editionNumber, const FailureTokens& tokens = {});
void logQMDError(ZQRC& rc, const ZQSTRING& method, int messageNumber, const ZQSTRING& stepName,
                 int editionNumber, const FailureTokens& tokens = {});
void logAgentError(ZQRC& rc, const ZQSTRING& method, int messageNumber, const ZQSTRING& stepName,
                   int editionNumber, const FailureTokens& tokens = {});
void logRunTimeError(ZQRC& rc, const ZQSTRING& method, int messageNumber, const ZQSTRING& stepName,
                     int editionNumber, const FailureTokens& tokens = {});

// The 18 lines of a return code on the trace, from "*** ZQRC Data Start ***"
// to "*** ZQRC Data End ***", with the step's group type and process; the
// texts that may quote a connect string (system message, comment, tokens)
// show its password masked. Written whatever the trace level.
void dumpZQRC(const ZQRC& rc, const ZQSTRING& stepName, int editionNumber);
