/*
 * Turns a failure into log messages and trace lines. The public reporters fill the return code
 * through fillReported, look up the step's context, then hand the result to sendReport for the
 * logger and to traceReport for the trace. The three reporters for failures that came from
 * elsewhere share reportTwice, which first passes on the code as received. Except in
 * logKernelContext, which builds its own, the caller's return code is rewritten in place, so after
 * the call it holds the server's message number and no longer the original code.
 */
#include "kernelreport.h"

#include "ZQBusinessEdition.h"
#include "kerneltrace.h"
#include "loggermessage.h"
#include "masking.h"
#include "stepcontext.h"

namespace {

constexpr const char* kKernelContextMarker = "*** KERNEL CONTEXT ***";

// The reported code: the message number, the caller's method, the kernel's
// names and the tokens.
void fillReported(ZQRC& rc, const ZQSTRING& method, int messageNumber, const FailureTokens& tokens) {
    const auto settings = kernelTraceSettings();
    // The domain and the secondary code are not touched here: reportTwice sets both itself, and
    // logKernelError and logKernelWarning leave them as the caller had them.
    rc.SetCode(messageNumber);
    rc.SetMethodName(method);
    rc.SetExecutableName(settings->executableName);
    rc.SetHostname(settings->hostName);
    rc.SetZQMessage(tokens[0], tokens[1], tokens[2], tokens[3], tokens[4], tokens[5], tokens[6], tokens[7],
                    tokens[8], tokens[9]);
}

// One report to the logger; an undelivered one is in the fallback file.
void sendReport(ServerLogKind kind, const ZQRC& rc, const ZQSTRING& stepName, int editionNumber,
                const StepContext& context) {
    ZQLogMessage message = loggerMessage(kind);
    message.StepGroupType = context.stepGroupType;
    message.ProcessName = context.processName;
    message.SetBVName(stepName);
    // The cast wraps a negative edition number: -1 goes out as 4294967295.
    message.SetBENumber(static_cast<std::uint32_t>(editionNumber));
    message.SetRC(rc);
    (void)message.Send();
}

void traceReport(const char* marker, const ZQRC& rc, const ZQSTRING& stepName, int editionNumber) {
    // dumpZQRC does not look at the trace level, so this test is what keeps reports off the trace
    // at level 0.
    if (kernelTraceLevel() < 1) return;
    kernelTraceLine(marker);
    dumpZQRC(rc, stepName, editionNumber);
}

// The failure as received, then rewritten into the server's own report. A
// code of 0 carries no failure (a found job without an agent, a reply of
// the wrong kind): a record of it would name no message, so only the
// server's own report goes out.
void reportTwice(const char* marker, ZQRC::domainType domain, ZQRC& rc, const ZQSTRING& method,
                 int messageNumber, const ZQSTRING& stepName, int editionNumber, const FailureTokens& tokens) {
    // Looked up once, by step name, for both messages, so they name the same group type and
    // process.
    const StepContext context = findStepContext(stepName);
    if (rc.GetCode() != 0) {
        sendReport(kLogError, rc, stepName, editionNumber, context);
        traceReport(marker, rc, stepName, editionNumber);
    }
    // Must come before fillReported, which overwrites the code. With a received code of 100 and
    // message number 7035, the first message carries 100 and the second carries 7035 with 100 as
    // secondary code. With a received code of 0 only the second goes out, and its secondary code
    // is 0.
    rc.SetSecondaryCode(rc.GetCode());
    rc.SetDomain(domain);
    fillReported(rc, method, messageNumber, tokens);
    sendReport(kLogError, rc, stepName, editionNumber, context);
    traceReport(kKernelContextMarker, rc, stepName, editionNumber);
}

ZQSTRING masked(const ZQSTRING& text) { return maskConnectString(text); }

}  // namespace

void logKernelError(ZQRC& rc, const ZQSTRING& method, int messageNumber, const ZQSTRING& stepName,
                    int editionNumber, const FailureTokens& tokens) {
    static constexpr const char* kMarker = "*** KERNEL ERROR ***";
    // Filled before the edition is read, so the caller gets the message number back on each of the
    // paths below, also where nothing is sent to the logger.
    fillReported(rc, method, messageNumber, tokens);
    if (editionNumber != 0) {
        // Read quietly: a missing edition must not be reported through here again.
        ZQBusinessEdition edition;
        if (edition.Retrieve(editionNumber, ZQBusinessEdition::quietly) != 0) {
            // The step name is left out here, so the trace shows the edition number alone.
            traceReport(kMarker, rc, ZQSTRING(), editionNumber);
            return;
        }
        if (edition.getBVType() == ZQBusinessEdition::kProcessBVType) {
            // The name is the process's: no step is read.
            sendReport(kLogError, rc, ZQSTRING(), editionNumber, {.stepGroupType = 0, .processName = stepName});
            // The trace has no place of its own for the name on this path: the dump shows the
            // process's name on its "Business view" line, while the log message carries it as the
            // process.
            traceReport(kMarker, rc, stepName, editionNumber);
            return;
        }
    }
    sendReport(kLogError, rc, stepName, editionNumber, findStepContext(stepName));
    traceReport(kMarker, rc, stepName, editionNumber);
}

// Unlike logKernelError it does not read the edition: stepName is taken as a step's name whatever
// the edition's type. What makes it a warning is the kind of the message; the code's warning flag
// is not set here.
void logKernelWarning(ZQRC& rc, const ZQSTRING& method, int messageNumber, const ZQSTRING& stepName,
                      int editionNumber, const FailureTokens& tokens) {
    fillReported(rc, method, messageNumber, tokens);
    sendReport(kLogWarning, rc, stepName, editionNumber, findStepContext(stepName));
    traceReport("*** KERNEL WARNING ***", rc, stepName, editionNumber);
}

void logKernelContext(const ZQRC& cause, const ZQSTRING& method, int messageNumber, const ZQSTRING& stepName,
                      int editionNumber, const FailureTokens& tokens) {
    // A new return code, because the caller still needs the cause unchanged. For a cause of 7100
    // the report carries messageNumber as its code and 7100 as its secondary code, and the caller
    // goes on returning 7100.
    ZQRC own(0, cause.GetCode(), ZQRC::WhsSrv);
    fillReported(own, method, messageNumber, tokens);
    sendReport(kLogError, own, stepName, editionNumber, findStepContext(stepName));
    traceReport(kKernelContextMarker, own, stepName, editionNumber);
}

void logQMDError(ZQRC& rc, const ZQSTRING& method, int messageNumber, const ZQSTRING& stepName,
                 int editionNumber, const FailureTokens& tokens) {
    reportTwice("*** QMD ERROR ***", ZQRC::WhsQMD, rc, method, messageNumber, stepName, editionNumber, tokens);
}

void logAgentError(ZQRC& rc, const ZQSTRING& method, int messageNumber, const ZQSTRING& stepName,
                   int editionNumber, const FailureTokens& tokens) {
    reportTwice("*** AGENT ERROR ***", ZQRC::WhsSrv, rc, method, messageNumber, stepName, editionNumber, tokens);
}

void logRunTimeError(ZQRC& rc, const ZQSTRING& method, int messageNumber, const ZQSTRING& stepName,
                     int editionNumber, const FailureTokens& tokens) {
    reportTwice("*** RUN-TIME ERROR ***", ZQRC::WhsSrv, rc, method, messageNumber, stepName, editionNumber,
                tokens);
}

void dumpZQRC(const ZQRC& rc, const ZQSTRING& stepName, int editionNumber) {
    kernelTraceLine("*** ZQRC Data Start ***");
    kernelTraceLine("TimeStamp:       ", kernelTraceStamp());
    kernelTraceLine("Return code:     ", rc.GetCode());
    kernelTraceLine("Secondary code:  ", rc.GetSecondaryCode());
    kernelTraceLine("Is Warning:      ", rc.GetWarning() == 1 ? "TRUE" : "FALSE");
    kernelTraceLine("Domain:          ", static_cast<long>(rc.GetDomain()));
    kernelTraceLine("Method name:     ", rc.GetMethodName().toAscii());
    kernelTraceLine("SQLState:        ", rc.GetSQLState().toAscii());
    kernelTraceLine("System Message:  ", masked(rc.GetSystemMessage()).toAscii());
    kernelTraceLine("Comment:         ", masked(rc.GetComment()).toAscii());
    kernelTraceLine("Executable name: ", rc.GetExecutableName().toAscii());
    kernelTraceLine("Host name:       ", rc.GetHostname().toAscii());
    kernelTraceLine("Business view:   ", stepName.toAscii());
    kernelTraceLine("Edition number:  ", std::to_string(static_cast<unsigned>(editionNumber)));
    // The dump gets only the step name, so it looks the context up again, even when the reporter
    // has just done so for the message.
    const StepContext context = findStepContext(stepName);
    kernelTraceLine("Step Group Type: ", context.stepGroupType);
    kernelTraceLine("Process Name:    ", context.processName.toAscii());
    std::string parameters;
    // Each token is masked by itself and followed by one blank, so an empty token shows only as an
    // extra blank: A, an empty token and B give "A  B ".
    for (int i = 0; i < ZQRC::kTokens; ++i) parameters += masked(rc.token(i)).toAscii() + " ";
    kernelTraceLine("Parameters:      ", parameters);
    kernelTraceLine("*** ZQRC Data End ***");
}
