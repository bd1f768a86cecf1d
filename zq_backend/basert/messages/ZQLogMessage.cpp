/*
 * Carries a log entry's part over the wire and prints it, with one ordered walk over the members
 * for sizing, writing, reading and resetting. An entry leaves in one of two ways: Send takes its
 * turn behind the entries already handed over and then calls sendNow, while Post gives the entry
 * to the process-wide LogSender. FlushPosted waits on that same sender.
 */
#include "ZQLogMessage.h"

#include "logsender.h"
#include "messagefields.h"
#include "messageprint.h"

// The call order is the wire order and has to match on both sides. It differs from the declaration
// order in the header, so take the layout from here.
template <class Self, class Visitor>
void ZQLogMessage::fields(Self& m, Visitor& v) {
    v.number(m.LogMessageType);
    v.number(m.LogIsUpdate);
    v.number(m.EventID);
    v.text(m.EventMessage);
    v.text(m.BuildUser);
    v.text(m.BuildAction);
    v.text(m.BuildSubAction);
    v.text(m.BuildObjectName);  // the name travels before the type
    v.text(m.BuildObjectType);
    v.text(m.BuildMessage);
    v.text(m.JobSource);
    v.text(m.CLCommand);
    // The four tree numbers travel side by side as plain numbers; nothing in them would reveal a
    // swap made on one side only.
    v.number(m.TreeLeafCount);
    v.number(m.TreeLevelCount);
    v.number(m.TreeRetryCount);
    v.number(m.TreeRetryDelay);
    v.text(m.CLType);
    v.text(m.SourceDBType);
    v.text(m.SourceDBName);
    v.text(m.TargetDBType);
    v.text(m.TargetDBName);
    v.text(m.CLSubCommand);
    v.number(m.BERowCountSoFar);
    v.number(m.BEByteCountSoFar);
    v.number(m.CLStepTime);
    v.number(m.CLTotalTime);
    // Takes two members because the directions differ: writing packs ExecTS, reading fills
    // TransmitTS.
    v.stamp(m.ExecTS, m.TransmitTS);
    v.number(m.StepGroupType);
    v.text(m.ProcessName);
}

void ZQLogMessage::PartFields(FieldSizer& v) const { fields(*this, v); }
void ZQLogMessage::PartFields(FieldWriter& v) const { fields(*this, v); }
void ZQLogMessage::PartFields(FieldReader& v) { fields(*this, v); }

ZQLogMessage::ZQLogMessage() { Reset(); }

void ZQLogMessage::Reset() {
    FieldResetter resetter;
    fields(*this, resetter);
    // The type is not part of the walk, so resetting the fields does not set it.
    SetMessageType(ZQLogMsg);
}

unsigned long ZQLogMessage::CalculateSize() { return PartSize(); }

ZQRC ZQLogMessage::UnpackMessage(unsigned char* buffer, unsigned long*) {
    // The second parameter is unnamed and never written, so a caller cannot learn the consumed
    // length from it.
    return UnpackKind(buffer, "ZQLogMessage::UnpackMessage", "log");
}

ZQRC ZQLogMessage::Send(unsigned int) {
    // Must stay a named object: it lives until sendNow has returned, whereas an unnamed temporary
    // would be gone before the send began.
    const LogSender::DirectSend turn;
    return sendNow();
}

void ZQLogMessage::Post() const { LogSender::instance().post(*this); }

// Static because it concerns the entries of the whole process, not one message.
void ZQLogMessage::FlushPosted() { LogSender::instance().flush(); }

// Takes no turn itself, since Send does that before calling. LogSender is a friend and can call it
// directly; going through Send would wait for the entries handed over earlier.
ZQRC ZQLogMessage::sendNow() {
    // With fallbackFile set, an entry that cannot reach the logger is kept in the log folder's
    // file, and the return code still reports the failure.
    static constexpr KindSend kLog{
        .className = "ZQLogMessage",
        .partName = "log",
        .dumpHeader = ">>>> Dumping LOG message before send: \n",
        .reportOversize = true,
        .traceSteps = false,
        .fallbackFile = true,
        .notSent = nullptr};
    return SendKind(kLog);
}

// The lines do not follow the wire order: object type prints before object name here, but travels
// after it. The time shown is this object's own ExecTS, so on a received entry it is not the
// sender's time, which sits in TransmitTS.
void ZQLogMessage::Print(const ZQSTRING& destination) const {
    ZQBaseMessage::Print(destination);
    MessagePrint out(destination);
    // If the destination cannot be used, the log lines are skipped without any report to the
    // caller.
    if (!out.usable()) return;
    const auto n = [](long value) { return printed(value); };
    const auto t = [](const ZQSTRING& text) { return printed(text); };
    printLines(out, "======>>>>>> START LOG Message Class <<<<<<======\n",
               {
                   {"      Log Message Type : ", n(LogMessageType)},
                   {"         Log Is Update : ", n(LogIsUpdate)},
                   {"              Event ID : ", n(EventID)},
                   {"         Event Message : ", t(EventMessage)},
                   {"            Build User : ", t(BuildUser)},
                   {"          Build Action : ", t(BuildAction)},
                   {"      Build Sub Action : ", t(BuildSubAction)},
                   {"     Build Object Type : ", t(BuildObjectType)},
                   {"     Build Object Name : ", t(BuildObjectName)},
                   {"         Build Message : ", t(BuildMessage)},
                   {"            Job Source : ", t(JobSource)},
                   {"            CL Command : ", t(CLCommand)},
                   {"       Tree Leaf Count : ", n(TreeLeafCount)},
                   {"      Tree Level Count : ", n(TreeLevelCount)},
                   {"      Tree Retry Count : ", n(TreeRetryCount)},
                   {"      Tree Retry Delay : ", n(TreeRetryDelay)},
                   {"        Source DB Type : ", t(SourceDBType)},
                   {"        Source DB Name : ", t(SourceDBName)},
                   {"        Target DB Type : ", t(TargetDBType)},
                   {"        Target DB Name : ", t(TargetDBName)},
                   {"        CL Sub Command : ", t(CLSubCommand)},
                   {"   BE Row Count So Far : ", n(BERowCountSoFar)},
                   {"  BE Byte Count So Far : ", n(BEByteCountSoFar)},
                   {"          CL Step Time : ", n(CLStepTime)},
                   {"         CL Total Time : ", n(CLTotalTime)},
                   {"               Exec TS : ", t(ExecTS.toString())},
                   {"       Step Group Type : ", n(StepGroupType)},
                   {"          Process Name : ", t(ProcessName)},
               },
               "======>>>>>> END LOG Message Class <<<<<<======\n");
}
