// ZQLogMessage: one log entry on its way from a warehouse process to the
// logger: what happened (kind and event number), to which build object or
// step run it belongs, and the counts and times of the run.
//
// Its part travels behind the base part. On the wire the execution time is
// packed from ExecTS, but a receiver finds it in TransmitTS (the logger takes
// a row's time from there); the receiver's own ExecTS keeps its value.
//
// When the logger cannot be reached, Send appends the printed entry to
// "HUBLOGGERC.LOG" in the log folder (logdir.h) and still returns the
// transport's failure.
//
// Post hands a copy of the entry to the process's log sender, a thread that
// sends each entry it is handed once, exactly as Send does (its own
// connection, no answer awaited, the fallback file when the logger cannot
// be reached), in the order handed. The caller does not wait for the
// connection: a record costs its thread the copy and a wake-up. Send
// first waits until every entry handed before it has gone, so that the
// entries of one thread leave in the order of its calls, whichever of the
// two it used, and an entry sent after a Post arrives after it. While the
// runtime trace level is 3 or more (the send traces), a Post sends on the
// caller's thread, so that the lines stay in the order of the calls. The entries
// still waiting when the program ends (exitWithCode or exit) leave first;
// those that cannot leave within the connect time-out go to the fallback
// file.
#pragma once

#include <climits>
#include <cstdint>

#include "TimeStamp.h"
#include "ZQBaseMessage.h"
#include "ZQSTRING.h"

class ZQLogMessage : public ZQBaseMessage {
public:
    ZQLogMessage();

    // Texts empty, numbers 0, type 3 and eye catcher "ZQLog"; ExecTS and the
    // rest of the header stay.
    void Reset();

    ZQRC Send(unsigned int unused = UINT_MAX) override;
    // Hands a copy to the log sender and returns at once (see above).
    void Post() const;
    // Waits until every entry handed to the log sender so far has gone.
    static void FlushPosted();
    // The base part's print, then the log part's lines in the file form, to
    // the standard output ("" or "COUT") or appended to the named file.
    void Print(const ZQSTRING& destination) const override;
    // The bytes of the log part alone.
    unsigned long CalculateSize() override;
    ZQRC UnpackMessage(unsigned char* buffer, unsigned long* consumed = nullptr) override;

    ZQSTRING GetEventMessage() const { return EventMessage; }
    ZQSTRING GetBuildUser() const { return BuildUser; }
    ZQSTRING GetBuildAction() const { return BuildAction; }
    ZQSTRING GetBuildSubAction() const { return BuildSubAction; }
    ZQSTRING GetBuildObjectType() const { return BuildObjectType; }
    ZQSTRING GetBuildObjectName() const { return BuildObjectName; }
    ZQSTRING GetBuildMessage() const { return BuildMessage; }
    ZQSTRING GetJobSource() const { return JobSource; }
    ZQSTRING GetCLCommand() const { return CLCommand; }
    ZQSTRING GetCLType() const { return CLType; }
    ZQSTRING GetSourceDBType() const { return SourceDBType; }
    ZQSTRING GetSourceDBName() const { return SourceDBName; }
    ZQSTRING GetTargetDBType() const { return TargetDBType; }
    ZQSTRING GetTargetDBName() const { return TargetDBName; }
    ZQSTRING GetCLSubCommand() const { return CLSubCommand; }
    ZQSTRING GetProcessName() const { return ProcessName; }
    // ExecTS in the text form of TimeStamp::toString.
    ZQSTRING GetExecTS() const { return ExecTS.toString(); }

    // The log part; its holder reads and writes it directly.
    std::int32_t LogMessageType = 0;  // build-time kinds 1-5, 16; run-time kinds 6-15, 17-19
    std::int32_t LogIsUpdate = 0;
    std::int32_t EventID = 0;  // message number, resolved into text by the logger
    ZQSTRING EventMessage;
    ZQSTRING BuildUser;
    ZQSTRING BuildAction;
    ZQSTRING BuildSubAction;
    ZQSTRING BuildObjectType;
    ZQSTRING BuildObjectName;
    ZQSTRING BuildMessage;
    ZQSTRING JobSource;
    ZQSTRING CLCommand;
    std::int32_t TreeLeafCount = 0;
    std::int32_t TreeLevelCount = 0;
    std::int32_t TreeRetryCount = 0;
    std::int32_t TreeRetryDelay = 0;
    ZQSTRING CLType;
    ZQSTRING SourceDBType;
    ZQSTRING SourceDBName;
    ZQSTRING TargetDBType;
    ZQSTRING TargetDBName;
    ZQSTRING CLSubCommand;
    std::int32_t BERowCountSoFar = 0;
    std::int32_t BEByteCountSoFar = 0;
    std::int32_t CLStepTime = 0;
    std::int32_t CLTotalTime = 0;
    TimeStamp ExecTS;
    std::int32_t StepGroupType = 0;
    ZQSTRING ProcessName;

protected:
    void PartFields(FieldSizer& v) const override;
    void PartFields(FieldWriter& v) const override;
    void PartFields(FieldReader& v) override;

private:
    friend class LogSender;
    // The send itself, without waiting for the entries handed before.
    ZQRC sendNow();

    template <class Self, class Visitor>
    static void fields(Self& m, Visitor& v);
};
