/*
 * Sizes, packs, unpacks, sends, resets and prints the kernel part of a message. One ordered walk
 * over the members serves the first three and the reset: PartFields passes it a sizer, writer or
 * reader, and Reset passes it a resetter. Sending and unpacking run in the base class, which gets
 * the kind's names and options from here. Print keeps its own list, so a new member has to be
 * added there as well as to the walk.
 */
#include "ZQKernelMessage.h"

#include <string>

#include "masking.h"
#include "messagefields.h"
#include "messageprint.h"
#include "trace.h"

namespace {

// Pack, unpack and send share this heading, so the heading alone does not tell which of them wrote
// a dump.
constexpr const char* kDumpLine = ">>>>>> Dumping kernel message after pack:\n";

// Any nonzero value counts as set: for ScheduleMode, 0 prints "Automatic", while 1, 2 or -1 print
// "Manual".
std::string flag(std::int32_t value, const char* set, const char* unset) { return value != 0 ? set : unset; }

}  // namespace

// The order of these calls is the wire order, so sender and receiver must agree on it. Self is
// deduced as const for sizing and writing and as non-const for reading and resetting, which lets
// one list serve both directions.
template <class Self, class Visitor>
void ZQKernelMessage::fields(Self& m, Visitor& v) {
    v.text(m.InformationResource);
    v.text(m.AliasName);
    v.list(m.TableList);
    v.list(m.DataList);
    v.list(m.PrimaryKeyList);
    v.list(m.ForeignKeyList);
    // Four numbers in a row look alike to a visitor; if only one side swapped two of them, the
    // values would land in the wrong members.
    v.number(m.RowCount);
    v.number(m.ByteCount);
    v.number(m.RowLimit);
    v.number(m.ScheduleMode);
    v.text(m.Userid);
    // Goes through its own visitor call instead of text, which sets the password apart from the
    // ordinary texts.
    v.secret(m.Password);
    v.text(m.Qualifier);
    v.text(m.ControlDatabaseID);
    v.list(m.CfgParmList);
    v.text(m.DatabaseRelease);
    v.text(m.ParentID);
    v.number(m.ParentBVEdition);
    v.number(m.SelectFlag);
    v.text(m.InfoResourceID);
    v.text(m.DataResourceID);
    v.list(m.JRTableList);
    v.text(m.DefaultDelimiter);
    v.number(m.ExternalTriggerFlag);
    v.number(m.TransformerCreateType);
    v.list(m.CaptureSchemaList);
    v.number(m.ProcessStepEdition);
}

// A virtual function cannot be a template, so each visitor type gets its own overload that
// forwards to the shared walk.
void ZQKernelMessage::PartFields(FieldSizer& v) const { fields(*this, v); }
void ZQKernelMessage::PartFields(FieldWriter& v) const { fields(*this, v); }
void ZQKernelMessage::PartFields(FieldReader& v) { fields(*this, v); }

ZQKernelMessage::ZQKernelMessage() { Reset(); }

void ZQKernelMessage::Reset() {
    FieldResetter resetter;
    fields(*this, resetter);
    // The walk does not cover the message type, so it is set separately.
    SetMessageType(ZQKernelMsg);
}

unsigned long ZQKernelMessage::CalculateSize() {
    BasertTrace trace("ZQKernelMessage::CalculateSize()");
    const unsigned long size = PartSize();
    basertDetail(3, "Calculated size = ", static_cast<long>(size));
    return size;
}

int ZQKernelMessage::PackMessage(unsigned char* part) const {
    BasertTrace trace("ZQKernelMessage::PackMessage()");
    basertDetail(3, "PackMessage\t buffer pointer = ", pointerText(part));
    // The qualified name calls the base version directly; an unqualified call would come back to
    // this override and recurse without end.
    ZQBaseMessage::PackMessage(part);
    Dump(kDumpLine);
    return 0;
}

ZQRC ZQKernelMessage::UnpackMessage(unsigned char* buffer, unsigned long*) {
    BasertTrace trace("ZQKernelMessage::UnpackMessage()");
    const ZQRC rc = UnpackKind(buffer, "ZQKernelMessage::UnpackMessage", "kernel");
    // Dumps only after a successful unpack; on failure the caller gets the return code with no
    // dump.
    if (rc == 0) Dump(kDumpLine);
    return rc;
}

ZQRC ZQKernelMessage::Send(unsigned int) {
    BasertTrace trace("ZQKernelMessage::Send()");
    // Unlike the log message, this kind traces its steps and has no fallback file, so a failed
    // send shows in the return code.
    static constexpr KindSend kKernel{
        .className = "ZQKernelMessage",
        .partName = "kernel",
        .dumpHeader = kDumpLine,
        .reportOversize = true,
        .traceSteps = true,
        .fallbackFile = false,
        .notSent = nullptr};
    return SendKind(kKernel);
}

void ZQKernelMessage::Print(const ZQSTRING& destination) const {
    BasertTrace trace("ZQKernelMessage::Print()");
    ZQBaseMessage::Print(destination);
    MessagePrint out(destination);
    // With an unusable destination the kernel block is left out; the base part's print has already
    // been called.
    if (!out.usable()) return;
    const auto n = [](long value) { return printed(value); };
    const auto t = [](const ZQSTRING& text) { return printed(text); };
    // Lists appear as entry counts only; their contents are not printed.
    const auto count = [](const auto& list) { return printed(static_cast<long>(list.entries())); };
    printBlock(out, "KERNEL",
               {
                   {"Information Resource", t(InformationResource)},
                   {"Alias Name", t(AliasName)},
                   {"Control DB Qualifier", t(Qualifier)},
                   {"Table List Entries", count(TableList)},
                   {"JR Table List Entries", count(JRTableList)},
                   {"IR Column Entries", count(DataList)},
                   {"IR Primary Key Entries", count(PrimaryKeyList)},
                   {"IR Foreign Key Entries", count(ForeignKeyList)},
                   {"Row Count", n(RowCount)},
                   {"Byte Count", n(ByteCount)},
                   {"Row Limit", n(RowLimit)},
                   {"Userid", t(Userid)},
                   {"Agent Password", t(maskText(Password))},
                   {"Control Database ID", t(ControlDatabaseID)},
                   {"Config Parm Entries", count(CfgParmList)},
                   {"Database Release", t(DatabaseRelease)},
                   {"parentID", t(ParentID), "Parent ID"},
                   {"Parent BV Edition", n(ParentBVEdition), "ParentBVEdition"},
                   {"Select Flag", flag(SelectFlag, "TRUE", "FALSE")},
                   {"Information Resource ID", t(InfoResourceID)},
                   {"Data Resource ID", t(DataResourceID)},
                   {"Schedule Mode", flag(ScheduleMode, "Manual", "Automatic")},
                   {"Default Delimiter", t(DefaultDelimiter)},
                   {"Is request from External Trigger", flag(ExternalTriggerFlag, "TRUE", "FALSE"),
                    "Is Request From External Trigger"},
                   {"Transformer create type", n(TransformerCreateType)},
                   {"Cap Schemas List Entries", count(CaptureSchemaList), "Cap Schema List Entries"},
                   {"Process Step Edition", n(ProcessStepEdition), "ProcessStepEdition"},
               });
}
