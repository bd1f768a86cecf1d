// ZQKernelLogger: the records that trace a run of the server through the
// logger: the kernel's start and stop events, the start and end of every
// job, command list and agent command, the retries of tree jobs, and the
// statistics of a step run. Each member sends one log message of its kind
// (loggermessage.h) without waiting for an answer and then, at kernel trace
// level 2 or more, writes its summary lines on the trace; BVStatistics
// instead adds the run to the step's statistics row (ZQLogStatistics) and
// writes its summary from level 3. At level 4 the members but Event and
// TreeRetry write their enter and exit lines ("ZQKernelLogger::JobStart").
//
// Job kinds: a job type equal to "PopProcess" (exactly) is a process job,
// kinds 18 and 19 with the name in ProcessName; any other job type gives
// kinds 6 and 7 with the name in BVName. JobProcessStart and JobProcessEnd
// always carry step group type 17.
//
// The members but Event hand their record to the process's log sender
// (ZQLogMessage::Post), which sends it once, in the order of the calls: the
// caller does not wait for the connection to the logger, which cost a job's
// thread about as much as two statements on the control database. Event
// sends on the caller's thread, after the records handed before it.
//
// No member throws. A record that cannot be sent is in the logger's fallback
// file (ZQLogMessage::Send); only Event returns the send's result, so that
// the kernel can repeat its start event until the logger takes it.
#pragma once

#include "ZQRC.h"
#include "ZQSTRING.h"

class ZQKernelLogger {
public:
    ZQKernelLogger() = delete;

    static ZQRC Event(int eventNumber);
    static void CommandStart(const ZQSTRING& commandType, const ZQSTRING& stepName, int editionNumber,
                             const ZQSTRING& processName, int stepGroupType);
    // The system message and the comment of the agent's reply travel in the
    // record's return code, each when it is not empty.
    static void CommandEnd(const ZQSTRING& commandType, const ZQSTRING& stepName, int editionNumber, int rowCount,
                           int byteCount, int elapsedSeconds, const ZQSTRING& processName, int stepGroupType,
                           const ZQSTRING& systemMessage, const ZQSTRING& comment);
    // The sub-types are sdbType numbers, recorded as their texts.
    static void CommandListStart(const ZQSTRING& listType, const ZQSTRING& stepName, int editionNumber,
                                 const ZQSTRING& processName, int stepGroupType, const ZQSTRING& sourceName,
                                 int sourceSubType, const ZQSTRING& targetName, int targetSubType);
    static void CommandListEnd(const ZQSTRING& listType, const ZQSTRING& stepName, int editionNumber,
                               const ZQSTRING& processName, int stepGroupType, const ZQSTRING& sourceName,
                               int sourceSubType, const ZQSTRING& targetName, int targetSubType, int elapsedSeconds,
                               const ZQRC& listResult, int rowCount = 0, int byteCount = 0);
    static void JobStart(const ZQSTRING& jobType, const ZQSTRING& stepName, int editionNumber,
                         const ZQSTRING& processName, int stepGroupType);
    static void JobEnd(const ZQSTRING& jobType, const ZQSTRING& stepName, int editionNumber,
                       const ZQSTRING& processName, int stepGroupType);
    static void JobProcessStart(const ZQSTRING& jobType, const ZQSTRING& processName, int editionNumber);
    static void JobProcessEnd(const ZQSTRING& jobType, const ZQSTRING& processName, int editionNumber);
    // The step's group type and process are read from the step (stepcontext.h).
    static void TreeRetry(const ZQSTRING& stepName, int editionNumber, int retryCount, int retryDelayMinutes);
    // Sends nothing: the run (successful when the code is 0) goes into the
    // step's statistics row; a failure there is not this record's to report.
    static void BVStatistics(const ZQSTRING& stepName, const ZQRC& runResult, int elapsedSeconds, int rowCount,
                             int byteCount, const ZQSTRING& processName, int stepGroupType);
};
