/*
 * Turns one log message into one log row. ExtractLogAttrs has fillRow clear the row, set the
 * common columns and branch on the kind; error, warning and event kinds also go through the
 * resolver for their texts and their event-log entry. A run-time error ends in alert(), but only
 * after its texts were resolved and its event was written. Masking comes last, over the whole row,
 * whether or not the filling succeeded.
 */
#include "logkinds.h"

#include <string>

#include "ZQConfiguration.h"
#include "ZQLogMessage.h"
#include "ZQResolveMessage.h"
#include "failure.h"
#include "loggercodes.h"
#include "masking.h"
#include "reports.h"
#include "trace.h"
#include "zqcodes.h"

namespace {

// The MsgType text of each kind.
struct KindName {
    int kind;
    const char* name;
};
// The numbers must agree with the switch in fillRow. The order of the entries does not matter, as
// logKindName searches by number.
constexpr KindName kKindNames[] = {
    {.kind = 1, .name = "BuildtimeLogon"},
    {.kind = 2, .name = "BuildtimeLogoff"},
    {.kind = 3, .name = "BuildtimeActivity"},
    {.kind = 4, .name = "BuildtimeError"},
    {.kind = 5, .name = "BuildtimeEvent"},
    {.kind = 6, .name = "RuntimeJobBegin"},
    {.kind = 7, .name = "RuntimeJobEnd"},
    {.kind = 8, .name = "RuntimeTreeExplode"},
    {.kind = 9, .name = "RuntimeTreeRetry"},
    {.kind = 10, .name = "RuntimeCmdListBegin"},
    {.kind = 11, .name = "RuntimeCmdListStepBegin"},
    {.kind = 12, .name = "RuntimeCmdListStepEnd"},
    {.kind = 13, .name = "RuntimeCmdListEnd"},
    {.kind = 14, .name = "RuntimeError"},
    {.kind = 15, .name = "RuntimeEvent"},
    {.kind = 16, .name = "BuildtimeWarning"},
    {.kind = 17, .name = "RuntimeWarning"},
    {.kind = 18, .name = "RuntimeProcessBegin"},
    {.kind = 19, .name = "RuntimeProcessEnd"},
};

constexpr int kRuntimeError = 14;

// Must run before errorKind, which takes the step name and number for the resolver and the event
// log from the row.
void fillCommon(const ZQLogMessage& m, LogRow& row) {
    m.GetTransmitStamp().toOdbc(row.MsgTimeStamp);
    row.MsgBVName = m.GetBVName();
    row.MsgBENumber = m.GetBENumber();
    // This host comes from the return code; fillError takes ErrorHostName from the message's
    // origin queue instead.
    row.MsgHostName = m.GetRC().GetHostname();
    row.StepGroupType = m.StepGroupType;
    row.ProcessName = m.GetProcessName();
}

void fillBuild(const ZQLogMessage& m, LogRow& row) {
    row.BuildUser = m.GetBuildUser();
    row.BuildAction = m.GetBuildAction();
    row.BuildSubAction = m.GetBuildSubAction();
    row.BuildObjectName = m.GetBuildObjectName();
    row.BuildObjectType = m.GetBuildObjectType();
    row.BuildMsg = m.GetBuildMessage();
}

void fillJob(const ZQLogMessage& m, LogRow& row) {
    row.JobSource = m.GetJobSource();
    row.JobCommand = m.GetCLCommand();
}

void fillCommandList(const ZQLogMessage& m, LogRow& row) {
    row.CLType = m.GetCLType();
    row.CLSourceType = m.GetSourceDBType();
    row.CLSourceDBName = m.GetSourceDBName();
    row.CLTargetType = m.GetTargetDBType();
    row.CLTargetDBName = m.GetTargetDBName();
}

void fillCounts(const ZQLogMessage& m, LogRow& row) {
    row.CLRowCount = m.BERowCountSoFar;
    row.CLByteCount = m.BEByteCountSoFar;
    row.CLStepTime = m.CLStepTime;
}

void fillError(const ZQLogMessage& m, LogRow& row) {
    const ZQRC& rc = m.GetRC();
    row.ErrorHostName = m.GetOriginQueueHost();
    row.ErrorProcessName = rc.GetExecutableName();
    row.ErrorMethodName = rc.GetMethodName();
    row.ErrorDomain = ZQRC::domainTypeToString(rc.GetDomain());
    row.ErrorRC1 = rc.GetCode();
    row.ErrorRC2 = rc.GetSecondaryCode();
    row.ErrorSQLState = rc.GetSQLState();
    row.ErrorComment = rc.GetComment();
}

// Walks the member pointers in kLogRowTexts, so a text column is masked only if it is listed
// there.
void maskPasswords(LogRow& row) {
    for (ZQSTRING LogRow::*column : kLogRowTexts) row.*column = maskConnectString(row.*column);
}

}  // namespace

const char* logKindName(int kind) {
    for (const KindName& k : kKindNames)
        if (k.kind == kind) return k.name;
    return nullptr;
}

// The result is held until the masking is done, because a row that failed halfway still carries
// texts from the message.
ZQRC LogKinds::ExtractLogAttrs(const ZQLogMessage& m, LogRow& row) {
    const ZQRC rc = fillRow(m, row);
    maskPasswords(row);
    return rc;
}

ZQRC LogKinds::fillRow(const ZQLogMessage& m, LogRow& row) {
    // Columns that the kind does not use stay in their reset state, so a reused row shows nothing
    // of the message before.
    row.reset();
    fillCommon(m, row);
    const int kind = m.LogMessageType;
    const char* name = logKindName(kind);
    if (!name) {
        // A fixed text: the previous message's kind would tell a lie.
        row.MsgType = kUnknownKindName;
        ZQRC rc = makeFailure({.code = loggercode::kUnknownLogKind,
                               .method = "ExtractLogAttrs",
                               .tokens = {ZQSTRING::number(kind)}});
        return rc.AddComment("switch (nLogMsgType)");
    }
    row.MsgType = name;
    switch (kind) {
        case 1:
        case 2:
            row.BuildUser = m.GetBuildUser();
            break;
        case 3:
            fillBuild(m, row);
            break;
        case 4:
        case 14:
        case 16:
        case 17:
            return errorKind(m, row, kind);
        case 5:
        case 15:
            return eventKind(m, row);
        case 6:
        case 7:
        case 18:
        case 19:
            fillJob(m, row);
            break;
        case 8:
            row.TreeLeafCount = m.TreeLeafCount;
            row.TreeLevelCount = m.TreeLevelCount;
            break;
        case 9:
            row.TreeRetryCount = m.TreeRetryCount;
            row.TreeRetryDelay = m.TreeRetryDelay;
            break;
        case 10:
            fillCommandList(m, row);
            break;
        case 11:
            row.CLCurrentCmd = m.GetCLSubCommand();
            break;
        case 12:
            row.CLCurrentCmd = m.GetCLSubCommand();
            fillCounts(m, row);
            // A step end takes its system text straight from the return code; unlike the error
            // kinds it makes no catalogue lookup and no event-log entry.
            row.ErrorSystemMsg = m.GetRC().GetSystemMessage();
            row.ErrorComment = m.GetRC().GetComment();
            break;
        case 13:
            fillCommandList(m, row);
            fillCounts(m, row);
            row.CLTotalTime = m.CLTotalTime;
            break;
        // A kind added to kKindNames without a case of its own lands here and is stored with its
        // type and common columns only.
        default:
            break;
    }
    return ZQRC();
}

ZQRC LogKinds::errorKind(const ZQLogMessage& m, LogRow& row, int kind) {
    fillError(m, row);
    if (traceLevel_ != 0) traceWrite(std::string("----- About to Resolve Msg ") + logKindName(kind));
    // The resolver gets a copy, so the message's own return code is still as it arrived when it is
    // masked for the event log.
    ZQRC copy(m.GetRC());
    ZQSTRING systemText, messageText;
    const ZQRC resolved = resolver_.ResolveMsgs(copy, systemText, messageText, row.MsgBVName, row.MsgBENumber);
    // The message text is looked up first: it stands even when the secondary text failed.
    row.ErrorZQMsg = messageText;
    // A failed lookup ends the work here: ErrorSystemMsg stays unset, and neither the event-log
    // entry nor the alert follows.
    if (resolved != 0) return resolved;
    row.ErrorSystemMsg = systemText;
    // The event shows what the row shows: every connect string masked, in
    // the return code and in the step name alike.
    const ZQRC event = maskedRecord(m.GetRC());
    // Masked separately, since the row itself is masked only after fillRow has returned.
    const ZQSTRING stepName = maskConnectString(row.MsgBVName);
    // Build-time and run-time warnings, 16 and 17, are logged as warnings; the other two kinds
    // that get here, 4 and 14, as errors.
    const bool warning = kind == 16 || kind == 17;
    const ZQRC logged = warning ? resolver_.LogNTEventWarning(event, stepName, row.MsgBENumber)
                                : resolver_.LogNTEventError(event, stepName, row.MsgBENumber);
    if (logged != 0) return logged;
    if (kind == kRuntimeError) alert();
    return ZQRC();
}

ZQRC LogKinds::eventKind(const ZQLogMessage& m, LogRow& row) {
    // Set before the lookup, so the row names the event even when its text cannot be resolved; the
    // event-log entry is written only after a successful lookup.
    row.EventID = m.EventID;
    ZQSTRING text;
    if (ZQRC rc = resolver_.ResolveEvent(static_cast<std::uint32_t>(m.EventID), text); rc != 0) return rc;
    row.EventMsg = text;
    return resolver_.LogNTEventInfo(m.EventID);
}

// A missing setting means no alert: reported once, as the logger's work
// goes on without it.
void LogKinds::alert() {
    ZQRC rc;
    const int on = ZQConfiguration::getValueInt(COMP_LOG, "ALERTONERROR", rc);
    // Names the setting being read, so that the report below tells which of the two failed.
    const char* point = "ZQConfiguration::getValueString ALERTONERROR";
    ZQSTRING command;
    // The command is read only when alerts are on; with ALERTONERROR 0 a missing ALERTONERRORCL
    // goes unnoticed.
    if (rc == 0 && on != 0) {
        command = ZQConfiguration::getValueString(COMP_LOG, "ALERTONERRORCL", rc);
        point = "ZQConfiguration::getValueString ZQLOG_ALERTONERRORCL";
    }
    if (rc != 0) {
        // One flag serves both settings: after a failure of either, later failures of both are
        // silent for the life of this object.
        if (!alertSettingReported_) ReportNonFatalError(point, rc, &resolver_);
        alertSettingReported_ = true;
        return;
    }
    if (on == 0) return;
    // Zero also covers an alert that was only counted because a command is still running, and a
    // blank command line. Failed starts are reported each time, with the system's error number as
    // secondary code.
    if (const int error = alertCommand_.alert(command); error != 0) {
        ReportNonFatalError("ALERTONERRORCL",
                            makeFailure({.code = zqcode::kProcessStart,
                                         .secondary = error,
                                         .domain = ZQRC::Windows,
                                         .method = "AlertCommand::alert"}),
                            &resolver_);
    }
}
