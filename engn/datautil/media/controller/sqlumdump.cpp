// The trace dump of a media controller's block: one labelled line per field
// of its queue, sequence, device, vendor and counter groups. The vendor
// options text of the INITIATE may hold credentials: it is never dumped.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "sqlt.h"
#include "sqlumedia.h"

namespace {

// Declared apart from its body to carry the format attribute, which lets the compiler check the
// arguments of each call against its format.
void line(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void line(std::string& out, const char* fmt, ...) {
    // A line is cut at 399 characters, which leaves room for a label and a name of up to 256.
    char text[400];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    out += text;
    out += '\n';
}

// A type without a case is printed as its number, so a char of value 90 gives "Device type 90" and
// a damaged block can still be dumped.
std::string deviceTypeLine(char type) {
    switch (type) {
    case SQLUM_DEV_DISK: return "Device type SQLUMC_DISK_FILE";
    case SQLUM_DEV_DISKETTE: return "Device type SQLUMC_DISKETTE_DEVICE";
    case SQLUM_DEV_NULL: return "Device type SQLUMC_NULL_DEVICE";
    case SQLUM_DEV_PIPE: return "Device type SQLUMC_PIPE_FILE";
    case SQLUM_DEV_TAPE: return "Device type SQLUMC_TAPE_DEVICE";
    default: {
        char text[32];
        std::snprintf(text, sizeof text, "Device type %d", type);
        return text;
    }
    }
}

}  // namespace

// Collects all lines in one string, sends it to the trace and, if the caller gave a buffer, copies
// it there as well. It changes nothing in the block, so it can be called in the middle of error
// handling.
void sqlumDumpMCib(const sqlumciblkh* b, char* out, size_t size) {
    std::string t;
    // The precision bounds the read, so a name that fills its field without a terminator is not
    // read beyond 17 characters. The longer names below are held to 256 in the same way.
    line(t, "Agent queue name: %.17s", b->agentQueueName);
    line(t, "Listen queue name: %.17s", b->listenQueueName);
    line(t, "Empty buffer queue name: %.17s", b->emptyQueueName);
    line(t, "Full buffer queues: %u (open %u), round robin mode %d, current index %u", b->queues.fullCount,
         b->queues.fullOpen, b->rr.mode, b->rr.current);
    line(t, "Pointer to media header slot: %p", static_cast<const void*>(b->seq.slots));
    // The counter is reached through a pointer that can still be null, for example when an error
    // comes early; -1 then stands for no counter.
    line(t, "Next sequence number: %d", b->seq.nextSeqNum ? *b->seq.nextSeqNum : -1);
    line(t, "Sequence latch held: %d", b->seq.holdsLatch);
    line(t, "Sequence number: %d", b->seq.seqNum);
    line(t, "Claimed sequence number: %d", b->claimedSeq);
    line(t, "Number of files in directory: %d", b->sessionCount);
    line(t, "Base file name: %.256s", b->foundPrefix);
    line(t, "Current index into paSeqNum array: %d", b->seqIndex);
    line(t, "media buf shared mem hdl: %p", b->bufferSet);
    line(t, "media buffer: %p", static_cast<const void*>(b->buffer));
    line(t, "FSM state: %d", b->state);
    line(t, "Taget file device: %.256s", b->targetPath);
    line(t, "File handle: %d", b->file);
    line(t, "Device open flag: %d", b->devOpen);
    t += deviceTypeLine(b->deviceType) + '\n';
    line(t, "Not writable: %d", b->notWritable);
    line(t, "vender CB: %p", b->vendorHandle);
    line(t, "Vendor library: %.256s", b->module.name);
    line(t, "Shared libaray loaded: %d", b->libLoaded);
    line(t, "Is first buf: %d", b->isFirstBuf);
    line(t, "EDU id: %u, agent EDU id: %u", b->eduId, b->agentEduId);
    line(t, "Dev inited: %u", b->devInited);
    line(t, "Media header inited: %u", b->mediaHeaderInited);
    line(t, "Original backup buf size: %u", b->originalBufferSize);
    line(t, "Restore media seq num: %d", b->restoreMediaSeq);
    line(t, "New device count: %u", b->newDeviceCount);
    line(t, "Size of transfer buffer in backup: %u", b->backupBufferSize);
    line(t, "Reason code: %d", b->reason);
    line(t, "Writer: %d", b->writer);
    line(t, "Action type: %d", b->action);
    // A class of zero is printed as a blank. As a zero character it would end the formatted text
    // early, and the device name behind it would be lost.
    line(t, "Device class: %c, device name: %.256s", b->deviceClass() ? b->deviceClass() : ' ',
         b->initiate()->deviceName);
    line(t, "Current media session (1 indexed): %u", b->mediaSession);
    line(t, "Number of buffers processed: %u", b->buffersProcessed);
    line(t, "Bytes written: %" PRIu64 ", writes: %" PRIu64, b->bytesWritten, b->writesDone);
    // sqlumReportError and sqlumLogError format their text before they dump, so this line shows
    // the very condition that caused the dump.
    line(t, "Last condition: %.256s", b->messageText);
    sqltData(SQLUM_FN_COMMON, 900, t.size(), t.data());
    // The trace above gets the full text; the caller's copy is cut to size - 1 characters and
    // always terminated. A null buffer or a size of 0 skips the copy.
    if (out && size) std::snprintf(out, size, "%s", t.c_str());
}
