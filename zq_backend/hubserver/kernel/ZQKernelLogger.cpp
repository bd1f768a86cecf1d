/*
 * Turns what the kernel does (events, commands, command lists, jobs, tree retries) into log
 * records and, when the kernel trace level is high enough, into a readable block of trace lines.
 * Event sends its record directly and returns the result; the other record methods post theirs to
 * the log sender, so their callers learn nothing of its fate. Job methods pass through
 * stepJobRecord or processJobRecord into jobRecord, and command-list methods build one ListRecord
 * that feeds both record and trace. The record goes out before the trace level is asked, so
 * tracing never decides whether something is logged. BVStatistics is the exception: it makes no
 * record here and updates the stored statistics instead.
 */
#include "ZQKernelLogger.h"

#include <string>

#include "InformationResource.h"
#include "ZQLogStatistics.h"
#include "kerneltrace.h"
#include "loggermessage.h"
#include "masking.h"
#include "stepcontext.h"

namespace {

// The job type that switches a record from job to process: it selects the record kind in jobRecord
// and decides, in stepJobRecord and processJobRecord, whether the name goes into the step or the
// process field.
constexpr const char* kProcessJob = "PopProcess";

// Who a record is about.
struct Subject {
    ZQSTRING stepName;
    // The zero defaults matter to Event, which passes an empty Subject: its record then carries
    // edition 0, group type 0 and no names.
    int editionNumber = 0;
    int stepGroupType = 0;
    ZQSTRING processName;
};

// Shared by send and post, so that both ways out fill the same four fields. It overwrites them, so
// a value set on the message earlier for any of these would be lost.
void address(ZQLogMessage& message, const Subject& subject) {
    message.SetBVName(subject.stepName);
    message.SetBENumber(static_cast<std::uint32_t>(subject.editionNumber));
    message.StepGroupType = subject.stepGroupType;
    message.ProcessName = subject.processName;
}

// Sends the record once, about its subject; the result is the send's.
ZQRC send(ZQLogMessage& message, const Subject& subject) {
    address(message, subject);
    return message.Send();
}

// Hands the record about its subject to the process's log sender, which
// sends it once, after the records before it: the job's thread goes on at
// once instead of waiting for the connection to the logger.
void post(ZQLogMessage& message, const Subject& subject) {
    // The subject must be in the record before Post hands it over; this thread does not touch the
    // message afterwards.
    address(message, subject);
    message.Post();
}

// The limit is inclusive: at trace level 2 the command, list and job blocks are written but
// BVStatistics, which asks for 3, stays silent; at level 3 both appear. The level is read anew on
// each call.
bool summariesAt(int level) { return kernelTraceLevel() >= level; }

std::string text(const ZQSTRING& s) { return s.toAscii(); }

// The number is cast to the enumeration unchecked, so the text for a value outside it is whatever
// sync_sdbTypeToString gives.
ZQSTRING subTypeText(int subType) {
    return InformationResource::sync_sdbTypeToString(static_cast<sdbType>(subType));
}

// The job records: a job type of "PopProcess" makes a process record.
void jobRecord(bool start, const ZQSTRING& jobType, const Subject& subject, const char* marker) {
    // Two flags select one of four kinds: a start of "PopProcess" gives kLogProcessStart, while
    // the end of another job type gives kLogJobEnd.
    const bool processJob = jobType == ZQSTRING(kProcessJob);
    ZQLogMessage message = processJob ? loggerMessage(start ? kLogProcessStart : kLogProcessEnd)
                                      : loggerMessage(start ? kLogJobStart : kLogJobEnd);
    // Set for process records too, so the job type travels in CLCommand whatever kind was chosen.
    message.CLCommand = jobType;
    post(message, subject);
    // Writes only the head of the trace block; the caller adds the lines about the subject, since
    // step and process jobs label them differently.
    if (!summariesAt(2)) return;
    kernelTraceLine(marker);
    kernelTraceLine("TimeStamp:      ", kernelTraceStamp());
    kernelTraceLine("Job Type:       ", text(jobType));
}

// A step job's record: the name is a process's when the job is a process job.
void stepJobRecord(bool start, const ZQSTRING& jobType, const ZQSTRING& stepName, int editionNumber,
                   const ZQSTRING& processName, int stepGroupType, const char* marker) {
    // For a process job the stepName argument is really the process's name, so it moves to the
    // process field, the step field is left empty and the processName argument is not used for the
    // record. Example: "PopProcess" with stepName "P1" and processName "X" is logged with no step
    // and process "P1"; another job type keeps step "P1" and process "X".
    const bool processJob = jobType == ZQSTRING(kProcessJob);
    jobRecord(start, jobType,
              {.stepName = processJob ? ZQSTRING() : stepName,
               .editionNumber = editionNumber,
               .stepGroupType = stepGroupType,
               .processName = processJob ? stepName : processName},
              marker);
    // Asked again because the return inside jobRecord ends only that function; without this check
    // the lines below would be traced without their head.
    if (!summariesAt(2)) return;
    // The trace shows the arguments as passed, so for a process job the process's name stands
    // under "Business View" here, although the record holds it as the process name.
    kernelTraceLine("Business View:  ", text(stepName));
    kernelTraceLine("Edition Number: ", editionNumber);
    kernelTraceLine("Step Group Type:  ", stepGroupType);
    kernelTraceLine("Process Name:  ", text(processName));
}

// A process job's record, of group type 17 whatever its job type.
void processJobRecord(bool start, const ZQSTRING& jobType, const ZQSTRING& processName, int editionNumber,
                      const char* marker) {
    // The callers give no group type, so the fixed one goes into both the record and the trace.
    constexpr int kProcessGroupType = 17;
    // The mirror of stepJobRecord: here the single name is the process's, and it goes into the
    // process field only for "PopProcess". For any other job type it is logged in the step field
    // with an empty process name, while the trace still labels it "Process Name".
    const bool processJob = jobType == ZQSTRING(kProcessJob);
    jobRecord(start, jobType,
              {.stepName = processJob ? ZQSTRING() : processName,
               .editionNumber = editionNumber,
               .stepGroupType = kProcessGroupType,
               .processName = processJob ? processName : ZQSTRING()},
              marker);
    if (!summariesAt(2)) return;
    kernelTraceLine("Process Name:  ", text(processName));
    kernelTraceLine("Edition Number: ", editionNumber);
    kernelTraceLine("Step Group Type:  ", kProcessGroupType);
}

// The command-list records, with the texts of the sub-types.
struct ListRecord {
    // Holds the values of one list record once, so that the posted record and the trace block
    // cannot differ.
    ZQSTRING listType;
    Subject subject;
    ZQSTRING sourceName, sourceType, targetName, targetType;
};

// The sub-types become text here, once, and both the record and the trace use those texts.
ListRecord listRecord(const ZQSTRING& listType, const ZQSTRING& stepName, int editionNumber,
                      const ZQSTRING& processName, int stepGroupType, const ZQSTRING& sourceName, int sourceSubType,
                      const ZQSTRING& targetName, int targetSubType) {
    return {.listType = listType,
            .subject = {.stepName = stepName,
                        .editionNumber = editionNumber,
                        .stepGroupType = stepGroupType,
                        .processName = processName},
            .sourceName = sourceName,
            .sourceType = subTypeText(sourceSubType),
            .targetName = targetName,
            .targetType = subTypeText(targetSubType)};
}

// The end record adds the elapsed time.
void sendListRecord(ServerLogKind kind, const ListRecord& list, int elapsedSeconds, int rowCount = 0,
                    int byteCount = 0) {
    // Start and end records share this path. A start passes 0 seconds and takes the default
    // counts, so its time, row and byte fields are all 0; the end passes the measured values.
    ZQLogMessage message = loggerMessage(kind);
    message.BERowCountSoFar = rowCount;
    message.BEByteCountSoFar = byteCount;
    message.CLType = list.listType;
    message.SourceDBType = list.sourceType;
    message.SourceDBName = list.sourceName;
    message.TargetDBType = list.targetType;
    message.TargetDBName = list.targetName;
    message.CLStepTime = elapsedSeconds;
    post(message, list.subject);
}

// Head and tail are separate so that CommandListEnd can put the elapsed time between them;
// CommandListStart writes them back to back.
void traceListHead(const char* marker, const ListRecord& list) {
    kernelTraceLine(marker);
    kernelTraceLine("TimeStamp:         ", kernelTraceStamp());
    kernelTraceLine("Command List Type: ", text(list.listType));
    kernelTraceLine("Source IR Name:    ", text(list.sourceName));
    kernelTraceLine("Source IR Type:    ", text(list.sourceType));
    kernelTraceLine("Target IR Name:    ", text(list.targetName));
    kernelTraceLine("Target IR Type:    ", text(list.targetType));
    kernelTraceLine("Business View:     ", text(list.subject.stepName));
    kernelTraceLine("Edition Number:    ", list.subject.editionNumber);
}

void traceListTail(const ListRecord& list) {
    kernelTraceLine("Step Group Type:  ", list.subject.stepGroupType);
    kernelTraceLine("Process Name:  ", text(list.subject.processName));
}

}  // namespace

// Uses send rather than post because the caller wants the outcome: the result is that of the
// single send, and the trace lines that follow do not change it.
ZQRC ZQKernelLogger::Event(int eventNumber) {
    ZQLogMessage message = loggerMessage(kLogEvent);
    message.EventID = eventNumber;
    const ZQRC rc = send(message, {});
    if (summariesAt(2)) {
        kernelTraceLine("*** KERNEL EVENT ***");
        kernelTraceLine("Event number:   ", eventNumber);
    }
    return rc;
}

void ZQKernelLogger::CommandStart(const ZQSTRING& commandType, const ZQSTRING& stepName, int editionNumber,
                                  const ZQSTRING& processName, int stepGroupType) {
    KernelTrace trace("ZQKernelLogger::CommandStart");
    ZQLogMessage message = loggerMessage(kLogCommandStart);
    // A command's type goes into CLSubCommand, whereas a job's goes into CLCommand and a list's
    // into CLType; the three must not be mixed up.
    message.CLSubCommand = commandType;
    post(message, {.stepName = stepName,
                         .editionNumber = editionNumber,
                         .stepGroupType = stepGroupType,
                         .processName = processName});
    if (!summariesAt(2)) return;
    kernelTraceLine("*** COMMAND START ***");
    kernelTraceLine("TimeStamp:      ", kernelTraceStamp());
    kernelTraceLine("Command Type:   ", text(commandType));
    kernelTraceLine("Business View:  ", text(stepName));
    kernelTraceLine("Edition Number: ", editionNumber);
    kernelTraceLine("Step Group Type:  ", stepGroupType);
    kernelTraceLine("Process Name:  ", text(processName));
}

void ZQKernelLogger::CommandEnd(const ZQSTRING& commandType, const ZQSTRING& stepName, int editionNumber,
                                int rowCount, int byteCount, int elapsedSeconds, const ZQSTRING& processName,
                                int stepGroupType, const ZQSTRING& systemMessage, const ZQSTRING& comment) {
    KernelTrace trace("ZQKernelLogger::CommandEnd");
    ZQLogMessage message = loggerMessage(kLogCommandEnd);
    message.CLStepTime = elapsedSeconds;
    message.CLSubCommand = commandType;
    message.BERowCountSoFar = rowCount;
    message.BEByteCountSoFar = byteCount;
    // A working copy of the message's result: the texts set on it reach the record only through
    // SetRC below, which must therefore come before the post.
    ZQRC carried = message.GetRC();
    // An empty text is skipped, so the result keeps what it already held there instead of being
    // overwritten with nothing.
    if (!systemMessage.empty()) carried.SetSystemMessage(systemMessage);
    if (!comment.empty()) carried.SetComment(comment);
    message.SetRC(carried);
    post(message, {.stepName = stepName,
                         .editionNumber = editionNumber,
                         .stepGroupType = stepGroupType,
                         .processName = processName});
    if (!summariesAt(2)) return;
    kernelTraceLine("*** COMMAND END ***");
    kernelTraceLine("TimeStamp:       ", kernelTraceStamp());
    kernelTraceLine("Command Type:    ", text(commandType));
    kernelTraceLine("Business View:   ", text(stepName));
    kernelTraceLine("Edition Number:  ", editionNumber);
    kernelTraceLine("Row Count:       ", rowCount);
    kernelTraceLine("Byte Count:      ", byteCount);
    kernelTraceLine("Elapsed Time:    ", elapsedSeconds);
    kernelTraceLine("Step Group Type: ", stepGroupType);
    kernelTraceLine("Process Name:    ", text(processName));
    // Both texts pass through maskConnectString before they are written to the trace.
    kernelTraceLine("System Message:  ", text(maskConnectString(systemMessage)));
    kernelTraceLine("Comment:         ", text(maskConnectString(comment)));
}

void ZQKernelLogger::CommandListStart(const ZQSTRING& listType, const ZQSTRING& stepName, int editionNumber,
                                      const ZQSTRING& processName, int stepGroupType, const ZQSTRING& sourceName,
                                      int sourceSubType, const ZQSTRING& targetName, int targetSubType) {
    KernelTrace trace("ZQKernelLogger::CommandListStart");
    const ListRecord list = listRecord(listType, stepName, editionNumber, processName, stepGroupType, sourceName,
                                       sourceSubType, targetName, targetSubType);
    // Nothing has been measured yet, hence 0 seconds.
    sendListRecord(kLogCommandListStart, list, 0);
    if (!summariesAt(2)) return;
    traceListHead("*** COMMAND LIST START ***", list);
    traceListTail(list);
}

void ZQKernelLogger::CommandListEnd(const ZQSTRING& listType, const ZQSTRING& stepName, int editionNumber,
                                    const ZQSTRING& processName, int stepGroupType, const ZQSTRING& sourceName,
                                    int sourceSubType, const ZQSTRING& targetName, int targetSubType,
                                    int elapsedSeconds, const ZQRC& listResult, int rowCount, int byteCount) {
    KernelTrace trace("ZQKernelLogger::CommandListEnd");
    const ListRecord list = listRecord(listType, stepName, editionNumber, processName, stepGroupType, sourceName,
                                       sourceSubType, targetName, targetSubType);
    // The row and byte counts go into the record only; the trace block below shows the elapsed
    // time but not the counts.
    sendListRecord(kLogCommandListEnd, list, elapsedSeconds, rowCount, byteCount);
    if (!summariesAt(2)) return;
    traceListHead("*** COMMAND LIST END ***", list);
    kernelTraceLine("Elapsed Time:      ", elapsedSeconds);
    traceListTail(list);
    // listResult is used for this trace line alone. Code 0 prints "True"; any other code prints
    // "False".
    kernelTraceLine("Successful:        ", listResult == 0 ? "True" : "False");
}

// Start and end differ only in the flag and the marker. Both must be given the same job type: a
// start as "PopProcess" followed by an end under another type would log a process start and a job
// end, with the name in different fields.
void ZQKernelLogger::JobStart(const ZQSTRING& jobType, const ZQSTRING& stepName, int editionNumber,
                              const ZQSTRING& processName, int stepGroupType) {
    KernelTrace trace("ZQKernelLogger::JobStart");
    stepJobRecord(true, jobType, stepName, editionNumber, processName, stepGroupType, "*** JOB START ***");
}

void ZQKernelLogger::JobEnd(const ZQSTRING& jobType, const ZQSTRING& stepName, int editionNumber,
                            const ZQSTRING& processName, int stepGroupType) {
    KernelTrace trace("ZQKernelLogger::JobEnd");
    stepJobRecord(false, jobType, stepName, editionNumber, processName, stepGroupType, "*** JOB END ***");
}

// For callers that have a process name and no step or group type; the pair with JobProcessEnd
// needs the same job type in both calls, as with JobStart and JobEnd.
void ZQKernelLogger::JobProcessStart(const ZQSTRING& jobType, const ZQSTRING& processName, int editionNumber) {
    KernelTrace trace("ZQKernelLogger::JobProcessStart");
    processJobRecord(true, jobType, processName, editionNumber, "*** JOB PROCESS START ***");
}

void ZQKernelLogger::JobProcessEnd(const ZQSTRING& jobType, const ZQSTRING& processName, int editionNumber) {
    KernelTrace trace("ZQKernelLogger::JobProcessEnd");
    processJobRecord(false, jobType, processName, editionNumber, "*** JOB PROCESS END ***");
}

void ZQKernelLogger::TreeRetry(const ZQSTRING& stepName, int editionNumber, int retryCount,
                               int retryDelayMinutes) {
    // The caller knows only the step's name, so its group type and process name are looked up
    // here. The record needs them, so the lookup runs whatever the trace level.
    const StepContext context = findStepContext(stepName);
    ZQLogMessage message = loggerMessage(kLogTreeRetry);
    message.TreeRetryCount = retryCount;
    message.TreeRetryDelay = retryDelayMinutes;
    post(message, {.stepName = stepName,
                         .editionNumber = editionNumber,
                         .stepGroupType = context.stepGroupType,
                         .processName = context.processName});
    if (!summariesAt(2)) return;
    kernelTraceLine("*** TREE RETRY ***");
    kernelTraceLine("TimeStamp:      ", kernelTraceStamp());
    kernelTraceLine("Business View:  ", text(stepName));
    kernelTraceLine("Edition Number: ", editionNumber);
    kernelTraceLine("Retry Count:    ", retryCount);
    kernelTraceLine("Retry Delay:    ", retryDelayMinutes);
    kernelTraceLine("Step Group Type:  ", context.stepGroupType);
    kernelTraceLine("Process Name:  ", text(context.processName));
}

// Reduces the run to a success count for the statistics: result code 0 counts as 1, any other
// code, such as 7313, as 0. The process name and group type serve the trace only, and the update's
// own result is dropped, as this method returns nothing.
void ZQKernelLogger::BVStatistics(const ZQSTRING& stepName, const ZQRC& runResult, int elapsedSeconds,
                                  int rowCount, int byteCount, const ZQSTRING& processName, int stepGroupType) {
    KernelTrace trace("ZQKernelLogger::BVStatistics");
    {
        // The inner block ends the statistics object's life before any tracing starts.
        ZQLogStatistics statistics;
        (void)statistics.UpdateBVStats(stepName, runResult == 0 ? 1 : 0, static_cast<unsigned>(elapsedSeconds),
                                       static_cast<unsigned>(rowCount), static_cast<unsigned>(byteCount));
    }
    // One level higher than the other blocks, so level 2 leaves this one out.
    if (!summariesAt(3)) return;
    kernelTraceLine("*** BV STATISTICS ***");
    kernelTraceLine("TimeStamp:         ", kernelTraceStamp());
    kernelTraceLine("Business View:     ", text(stepName));
    kernelTraceLine("Step Group Type:   ", stepGroupType);
    kernelTraceLine("Process Name:      ", text(processName));
    kernelTraceLine("Return Code:       ", runResult.GetCode());
    kernelTraceLine("Elapsed Time:      ", elapsedSeconds);
    kernelTraceLine("Row Count:         ", rowCount);
    kernelTraceLine("Byte Count:        ", byteCount);
}
