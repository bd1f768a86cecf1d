// The kinds of log message (ZQLogMessage::LogMessageType) and what the
// logger makes of each: which columns of the log row it fills, the texts it
// resolves from the message catalogue, the event-log entries it writes and,
// for a run-time error, the alert command of the configuration.
//
//   kinds 1-5, 16     build time: log-on, log-off, activity, error, event, warning
//   kinds 6-15, 17-19 run time: job, tree, command list and process begin and
//                     end, error, event, warning
//
// A kind outside 1 to 19 is stored with the type text "Unknown" and its
// common columns, and reported as 5003.
#pragma once

#include "LogRow.h"
#include "alertcommand.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQLogMessage;
class ZQResolveMessage;

// The MsgType text of a kind; null for a kind outside 1 to 19.
const char* logKindName(int kind);
inline constexpr const char* kUnknownKindName = "Unknown";

class LogKinds {
public:
    explicit LogKinds(ZQResolveMessage& resolver) : resolver_(resolver) {}

    void setTraceLevel(int level) { traceLevel_ = level; }

    // Resets the row and fills it from the message by its kind; for the
    // error, warning and event kinds resolves the texts and writes the
    // event log; for a run-time error starts the alert command when the
    // configuration value ALERTONERROR of component Log is not 0
    // (alertcommand.h: in the background, one at a time). Every text of the
    // row shows the password of any connect string in it masked, as the
    // event log does: no password is stored. Returns
    // success, 5003 for an unknown kind, or the failure of a resolution or an
    // event-log write (the row keeps what was gathered before it).
    ZQRC ExtractLogAttrs(const ZQLogMessage& message, LogRow& row);

private:
    ZQRC fillRow(const ZQLogMessage& message, LogRow& row);
    ZQRC errorKind(const ZQLogMessage& message, LogRow& row, int kind);
    ZQRC eventKind(const ZQLogMessage& message, LogRow& row);
    void alert();

    ZQResolveMessage& resolver_;
    AlertCommand alertCommand_;
    int traceLevel_ = 0;
    // A missing alert setting is reported once, not for every error.
    bool alertSettingReported_ = false;
};
