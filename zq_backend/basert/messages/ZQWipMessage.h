// ZQWipMessage: how a step run (an edition of a step) is progressing, sent
// by the server to each administration client that registered for it: the
// run's status, source and target, rows and bytes so far, when it was
// scheduled and completed, where it runs and to which process it belongs.
#pragma once

#include <climits>
#include <cstdint>

#include "TimeStamp.h"
#include "ZQBaseMessage.h"
#include "ZQSTRING.h"

class ZQWipMessage : public ZQBaseMessage {
public:
    ZQWipMessage();

    // Texts empty, numbers 0, type 5 and eye catcher "ZQWip"; BEStatus, the
    // two time stamps and the rest of the header stay.
    void Reset();

    ZQRC Send(unsigned int unused = UINT_MAX) override;
    // The base part's print, then the work-in-progress lines in the file
    // form, to the standard output ("" or "COUT") or appended to the file.
    void Print(const ZQSTRING& destination) const override;
    // The bytes of the work-in-progress part alone.
    unsigned long CalculateSize() override;
    ZQRC UnpackMessage(unsigned char* buffer, unsigned long* consumed = nullptr) override;

    ZQSTRING GetSourceDBName() const { return SourceDBName; }
    ZQSTRING GetTargetDBName() const { return TargetDBName; }
    ZQSTRING GetAgentSiteName() const { return AgentSiteName; }
    ZQSTRING GetTargetIRQMDName() const { return TargetIRQMDName; }
    ZQSTRING GetProcessName() const { return ProcessName; }
    // The time stamps in the text form of TimeStamp::toString.
    ZQSTRING GetScheduledTime() const { return ScheduledTime.toString(); }
    ZQSTRING GetCompletedTime() const { return CompletedTime.toString(); }

    // The work-in-progress part; its holder reads and writes it directly.
    std::int32_t BEStatus = 0;  // set by the sender; a reset keeps it
    ZQSTRING SourceDBName;
    std::int32_t SourceDBType = 0;
    ZQSTRING TargetDBName;
    std::int32_t TargetDBType = 0;
    std::int32_t RetryCount = 0;
    std::int32_t RowCountSoFar = 0;
    std::int32_t ByteCountSoFar = 0;
    TimeStamp ScheduledTime;
    TimeStamp CompletedTime;
    ZQSTRING AgentSiteName;
    ZQSTRING TargetIRQMDName;  // metadata name of the target definition
    std::int32_t BVType = 0;
    std::int32_t StepGroupType = 0;
    ZQSTRING ProcessName;

protected:
    void PartFields(FieldSizer& v) const override;
    void PartFields(FieldWriter& v) const override;
    void PartFields(FieldReader& v) override;

private:
    template <class Self, class Visitor>
    static void fields(Self& m, Visitor& v);
};
