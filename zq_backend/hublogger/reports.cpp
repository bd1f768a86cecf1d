/*
 * Builds each failure report in memory and hands it to the trace in a single write. Both kinds
 * share the lines for the error point and the codes. The fatal report takes its texts from the
 * record as it stands, then sounds the alarm, writes the event and ends the process; the non-fatal
 * one has the texts resolved first and returns.
 */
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

// A report's lines, written as one block with one write (traceWrite), so
// that reports of threads that fail at once never interleave.
class Block {
public:
    Block& operator<<(const std::string& line) {
        // The line break goes before a line, not after it, so the block does not end in one.
        text_ += text_.empty() ? "" : "\n";
        text_ += line;
        return *this;
    }
    void write() const { traceWrite(text_); }

private:
    std::string text_;
};

void codeLines(Block& block, const char* errorPoint, const ZQRC& rc) {
    block << std::string("* Error point: ") + errorPoint << "*         RC1: " + std::to_string(rc.GetCode())
          << "*         RC2: " + std::to_string(rc.GetSecondaryCode())
          << "*      Domain: " + ZQRC::domainTypeToString(rc.GetDomain()).toAscii();
}

// Five short beeps on the console, when there is one.
void SoundAlarm() {
    // Standard error is asked because standard output may be the log file. On a terminal the
    // caller is held for 3.5 seconds: five times 500 ms and 1000 ms at the end.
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
    // The indexes run to 9, so kTokens must be at least 10.
    copy.SetZQMessage(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9]);
    copy.SetComment(maskConnectString(rc.GetComment()));
    copy.SetSystemMessage(maskConnectString(rc.GetSystemMessage()));
    return copy;
}

void ReportFatalError(const char* errorPoint, const ZQRC& rc) {
    Block block;
    block << "***** Log Server Had a Fatal Error *****";
    codeLines(block, errorPoint, rc);
    block << "*    SQLState: " + rc.GetSQLState().toAscii()
          << "*      SysMsg: " + std::string(printConnectStr(rc.GetSystemMessage()))
          << "*     Comment: " + std::string(printConnectStr(rc.GetComment()))
          << "***** Log Server Has Aborted!!!!!! *****";
    block.write();
    SoundAlarm();
    ZQResolveMessage resolver{ZQSTRING()};
    // The report is in the log stream already; the process ends either way.
    if (resolver.OpenNTEventLog(kEventSource) == 0)
        (void)resolver.LogNTEventError(maskedRecord(rc), ZQSTRING(), 0);
    exitWithCode(rc.GetCode());
}

void ReportNonFatalError(const char* errorPoint, const ZQRC& rc, ZQResolveMessage* resolver) {
    Block block;
    block << "***** Log Server Had a Non-Fatal Error *****";
    codeLines(block, errorPoint, rc);
    ZQResolveMessage fresh{ZQSTRING()};
    // The texts are resolved on a copy, which leaves the caller's record as it was.
    ZQRC copy(rc);
    ZQSTRING systemText, messageText;
    // When the texts cannot be resolved, the report still goes out with its error point and codes,
    // without these three lines.
    if ((resolver ? *resolver : fresh).ResolveMsgs(copy, systemText, messageText, ZQSTRING(), 0) == 0) {
        block << "*    SQLState: " + rc.GetSQLState().toAscii()
              << "*      SysMsg: " + std::string(printConnectStr(systemText))
              << "*  ErrorZQMsg: " + std::string(printConnectStr(messageText));
    }
    block << "***** Processing will continue........ *****";
    block.write();
}
