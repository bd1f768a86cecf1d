#include "ZQWipMessage.h"

#include <string>

#include "messagefields.h"
#include "messageprint.h"

template <class Self, class Visitor>
void ZQWipMessage::fields(Self& m, Visitor& v) {
    v.number(m.BEStatus);
    v.text(m.SourceDBName);
    v.number(m.SourceDBType);
    v.text(m.TargetDBName);
    v.number(m.TargetDBType);
    v.number(m.RetryCount);
    v.number(m.RowCountSoFar);
    v.number(m.ByteCountSoFar);
    v.stamp(m.ScheduledTime);
    v.stamp(m.CompletedTime);
    v.text(m.AgentSiteName);
    v.text(m.TargetIRQMDName);
    v.number(m.BVType);
    v.number(m.StepGroupType);
    v.text(m.ProcessName);
}

void ZQWipMessage::PartFields(FieldSizer& v) const { fields(*this, v); }
void ZQWipMessage::PartFields(FieldWriter& v) const { fields(*this, v); }
void ZQWipMessage::PartFields(FieldReader& v) { fields(*this, v); }

ZQWipMessage::ZQWipMessage() { Reset(); }

void ZQWipMessage::Reset() {
    const std::int32_t status = BEStatus;  // the sender's to set, not the reset's
    FieldResetter resetter;
    fields(*this, resetter);
    BEStatus = status;
    SetMessageType(ZQWipMsg);
}

unsigned long ZQWipMessage::CalculateSize() { return PartSize(); }

ZQRC ZQWipMessage::UnpackMessage(unsigned char* buffer, unsigned long*) {
    return UnpackKind(buffer, "ZQWipMessage::UnpackMessage", "work-in-progress");
}

ZQRC ZQWipMessage::Send(unsigned int) {
    static constexpr KindSend kWip{
        .className = "ZQWipMessage",
        .partName = "wip",
        .dumpHeader = ">>>> Dumping WIP message before send: \n",
        .reportOversize = true,
        .traceSteps = false,
        .fallbackFile = false,
        .notSent = nullptr};
    return SendKind(kWip);
}

void ZQWipMessage::Print(const ZQSTRING& destination) const {
    ZQBaseMessage::Print(destination);
    MessagePrint out(destination);
    if (!out.usable()) return;
    const auto n = [](long value) { return printed(value); };
    const auto t = [](const ZQSTRING& text) { return printed(text); };
    printLines(out, "======>>>>>> START WIP Message Class <<<<<<======\n",
               {
                   {"     BE Status : ", n(BEStatus)},
                   {"  SourceDBName : ", t(SourceDBName)},
                   {"  SourceDBType : ", n(SourceDBType)},
                   {"  TargetDBName : ", t(TargetDBName)},
                   {"  TargetDBType : ", n(TargetDBType)},
                   {"    RetryCount : ", n(RetryCount)},
                   {" RowCountSoFar : ", n(RowCountSoFar)},
                   {"ByteCountSoFar : ", n(ByteCountSoFar)},
                   {"   ScheduledTS : ", t(ScheduledTime.toString())},
                   {"   CompletedTS : ", t(CompletedTime.toString())},
                   {" AgentSiteName : ", t(AgentSiteName)},
                   {"TargetIRQMDName: ", t(TargetIRQMDName)},
                   {"        BVType : ", n(BVType)},
                   {"       Step Group Type : ", n(StepGroupType)},
                   {"          Process Name : ", t(ProcessName)},
               },
               "");
}
