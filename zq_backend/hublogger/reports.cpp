#include "reports.h"

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "ZQResolveMessage.h"
#include "exitstatus.h"
#include "masking.h"
#include "trace.h"

namespace {

void line(const std::string& text) { traceWrite(text); }

void codeLines(const char* errorPoint, const ZQRC& rc) {
    line(std::string("* Error point: ") + errorPoint);
    line("*         RC1: " + std::to_string(rc.GetCode()));
    line("*         RC2: " + std::to_string(rc.GetSecondaryCode()));
    line("*      Domain: " + ZQRC::domainTypeToString(rc.GetDomain()).toAscii());
}

// Five short beeps on the console, when there is one.
void SoundAlarm() {
    if (!isatty(STDERR_FILENO)) return;
    using std::chrono::milliseconds;
    for (int i = 0; i < 5; ++i) {
        (void)!write(STDERR_FILENO, "\a", 1);
        std::this_thread::sleep_for(milliseconds(500));  // the tone, then the pause
    }
    std::this_thread::sleep_for(milliseconds(1000));
}

}  // namespace

ZQRC maskedRecord(const ZQRC& rc) {
    ZQRC copy(rc);
    ZQSTRING t[ZQRC::kTokens];
    for (int i = 0; i < ZQRC::kTokens; ++i) t[i] = maskConnectString(rc.token(i));
    copy.SetZQMessage(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9]);
    copy.SetComment(maskConnectString(rc.GetComment()));
    copy.SetSystemMessage(maskConnectString(rc.GetSystemMessage()));
    return copy;
}

void ReportFatalError(const char* errorPoint, const ZQRC& rc) {
    line("***** Log Server Had a Fatal Error *****");
    codeLines(errorPoint, rc);
    line("*    SQLState: " + rc.GetSQLState().toAscii());
    line("*      SysMsg: " + printConnectStr(rc.GetSystemMessage()));
    line("*     Comment: " + printConnectStr(rc.GetComment()));
    line("***** Log Server Has Aborted!!!!!! *****");
    SoundAlarm();
    ZQResolveMessage resolver{ZQSTRING()};
    // The report is in the log stream already; the process ends either way.
    if (resolver.OpenNTEventLog(kEventSource) == 0)
        (void)resolver.LogNTEventError(maskedRecord(rc), ZQSTRING(), 0);
    exitWithCode(rc.GetCode());
}

void ReportNonFatalError(const char* errorPoint, const ZQRC& rc, ZQResolveMessage* resolver) {
    line("***** Log Server Had a Non-Fatal Error *****");
    codeLines(errorPoint, rc);
    ZQResolveMessage fresh{ZQSTRING()};
    ZQRC copy(rc);
    ZQSTRING systemText, messageText;
    if ((resolver ? *resolver : fresh).ResolveMsgs(copy, systemText, messageText, ZQSTRING(), 0) == 0) {
        line("*    SQLState: " + rc.GetSQLState().toAscii());
        line("*      SysMsg: " + printConnectStr(systemText));
        line("*  ErrorZQMsg: " + printConnectStr(messageText));
    }
    line("***** Processing will continue........ *****");
}
