// The media controller's socket device: a listening data socket whose
// senders deliver formatted data blocks, read block by block into the
// controller's media buffers; and the device information block.
#include <stdio.h>
#include <string.h>

#include <new>

#include "sqlomem.h"
#include "sqloque.h"
#include "sqlumciblkh.h"
#include "sqluSocket.h"
#include "sqluint.h"
#include "sqlusBufferFormat.h"
#include "sqlusockdev.h"

namespace {

const char* const kModule = "sqlusock2";
constexpr int32_t kInvalidInput = -2032;
constexpr uint32_t kSlotSize = 32768;  // S of the reader's slots

// sqlusInitSocketMedia copies as many bytes as the message field holds out of the socket's secret,
// so equal sizes keep that copy inside both.
static_assert(sizeof(sqlumSocketPortMessage::secret) == SQLU_SOCKET_SECRET_SIZE,
              "the port message carries the whole secret");

// What the device record keeps of an open socket device.
struct SocketState {
    // The record owns both objects, and endState deletes them. Either may be null while the device
    // is only partly set up.
    sqluSocket* socket;
    FormattedDataBuffer* reader;
};

// The text is cut to size - 1 characters and always terminated. `out` is untouched on failure, and
// the block belongs to the caller.
int allocText(SQLO_MEM_POOL pool, size_t size, const char* text, char** out) {
    void* block = nullptr;
    if (sqlogmblk(pool, size, SQLO_MEM_CLEAR, &block) != 0) return SQLU_SOCKET_RC_NO_MEMORY;
    *out = static_cast<char*>(block);
    snprintf(*out, size, "%s", text);
    return 0;
}

void freeBlock(void* block) {
    if (block) (void)sqlofmblkEx(block);
}

// Accepts a partly built state, which the failure path of sqlusInitSocketMedia relies on. `first`
// must be initialised by the caller; a code already in it is kept, otherwise the socket's failure
// comes before the reader's.
void endState(SocketState* state, int* first) {
    if (!state) return;
    if (state->socket) {
        const int rc = state->socket->iTerm();
        if (rc != 0 && *first == 0) *first = rc;
        delete state->socket;
    }
    if (state->reader) {
        const int rc = state->reader->cleanup();
        if (rc != 0 && *first == 0) *first = rc;
        delete state->reader;
    }
    delete state;
}

}  // namespace

int sqlusAllocDeviceInfo(sqlusDeviceInfo** out) {
    *out = nullptr;
    void* block = nullptr;
    if (sqlogmblk(nullptr, sizeof(sqlusDeviceInfo), SQLO_MEM_CLEAR, &block) != 0) {
        sqluReportErrToDiag("Alloc Memory", SQLU_SOCKET_RC_NO_MEMORY, 0, __LINE__, kModule);
        return SQLU_SOCKET_RC_NO_MEMORY;
    }
    auto* info = static_cast<sqlusDeviceInfo*>(block);
    // The chain stops at the first failed text. The info block was allocated cleared, so the
    // pointers not reached are null and sqlusFreeDeviceInfo can release the partial block.
    if (allocText(nullptr, 65, "ZOVOVADEZI", &info->name) != 0 || allocText(nullptr, 9, "5.0", &info->version) != 0 ||
        allocText(nullptr, 9, "KVT", &info->product) != 0) {
        sqluReportErrToDiag("Alloc Memory", SQLU_SOCKET_RC_NO_MEMORY, 0, __LINE__, kModule);
        sqlusFreeDeviceInfo(info);
        return SQLU_SOCKET_RC_NO_MEMORY;
    }
    *out = info;
    return 0;
}

int sqlusockAlloc(sqlusDeviceInfo** out) { return sqlusAllocDeviceInfo(out); }

void sqlusFreeDeviceInfo(sqlusDeviceInfo* info) {
    if (!info) return;
    freeBlock(info->name);
    freeBlock(info->version);
    freeBlock(info->product);
    freeBlock(info);
}

// Frees only the information block; the state pointer is merely dropped. An open state therefore
// has to go through endState first, as sqlusSocketMediaClose does.
int sqlusockClose(sqlumSocketDevice* device) {
    if (!device) return 0;
    sqlusFreeDeviceInfo(static_cast<sqlusDeviceInfo*>(device->deviceInfo));
    device->deviceInfo = nullptr;
    device->state = nullptr;
    return 0;
}

// Each step runs only while rc is 0, so the first failure falls through to the common end. The
// information block is attached to the device early and stays there after a later failure, until
// sqlusockClose frees it.
extern "C" int sqlusInitSocketMedia(sqlumciblkh* block, void* out) {
    auto* result = static_cast<int32_t*>(out);
    if (!block || !result || block->socketDevice.kind != SQLUM_SOCKET_DEVICE_KIND) {
        sqluReportErrToDiag("Invalid Input Parameter", kInvalidInput, 0, __LINE__, kModule);
        if (result) result[0] = kInvalidInput, result[1] = 0;
        return kInvalidInput;
    }
    sqlumSocketDevice& device = block->socketDevice;
    sqlusDeviceInfo* info = nullptr;
    int rc = sqlusAllocDeviceInfo(&info);
    if (rc != 0) sqluReportErrToDiag("Init Socket Stuff", rc, 0, __LINE__, kModule);
    device.deviceInfo = info;
    auto* state = rc == 0 ? new (std::nothrow) SocketState{} : nullptr;
    if (rc == 0 && !state) rc = SQLU_SOCKET_RC_NO_MEMORY;
    if (rc == 0 && !(state->socket = new (std::nothrow) sqluSocket)) rc = SQLU_SOCKET_RC_NO_MEMORY;
    if (rc == 0)
        rc = state->socket->initListen(int32_t(device.connections), device.lowPort, device.highPort,
                                       SQLU_SOCKET_LISTEN, nullptr, &device.interrupt);
    if (rc == 0) {
        // The sender learns the port, and the secret it must send first,
        // through the controller's queue.
        sqlumSocketPortMessage message{};
        // The first word is the length of what follows it, so it leaves out its own size.
        message.words[0] = int32_t(sizeof message - sizeof message.words[0]);
        message.words[1] = SQLUM_MSG_SOCKET_PORT;
        message.words[2] = 2;
        message.words[3] = int32_t(device.portWord);
        message.words[4] = state->socket->boundPort();
        memcpy(message.secret, state->socket->secret(), sizeof message.secret);
        rc = sqlowque(&block->queues.agent, &message, 15);
    }
    if (rc == 0 && !(state->reader = new (std::nothrow) FormattedDataBuffer)) rc = SQLU_SOCKET_RC_NO_MEMORY;
    // One slot is requested per connection, since sqlusSocketMediaRead uses the sender number in a
    // block's tag as the slot index.
    if (rc == 0) rc = state->reader->alloc(device.connections, kSlotSize, nullptr);
    if (rc == 0) {
        // The device gets the state only when every step succeeded, so a reader of the device does
        // not meet a half-built one. On failure endState releases it, and its own code is dropped
        // in favour of the rc that caused the failure.
        device.state = state;
    } else {
        int ignored = 0;
        endState(state, &ignored);
    }
    result[0] = rc;
    result[1] = 0;
    return rc;
}

// Reads one block into its sender's slot, then copies from that slot to `data`. A device without a
// state or reader gives SQLU_SOCKET_RC_COMM with length 0. `block` and `length` must not be null;
// `result` may be.
extern "C" int sqlusSocketMediaRead(sqlumciblkh* block, void* data, uint32_t* length, int32_t* result) {
    auto* state = static_cast<SocketState*>(block->socketDevice.state);
    *length = 0;
    uint32_t recordBytes = 0;
    int rc = state && state->reader ? state->reader->read(state ? state->socket : nullptr, &recordBytes)
                                    : SQLU_SOCKET_RC_COMM;
    if (rc == 0) {
        FormattedDataBuffer& reader = *state->reader;
        const int32_t* tag = reader.lastTag();
        // The tag of the block just read names its sender. That sender's slot must be current
        // before the copy below, because the copy calls take no slot argument.
        reader.setCurrentSlot(uint32_t(tag[SQLUS_TAG_SENDER]));
        const sqlusDataBuffer* slot = reader.slot(reader.currentSlot());
        auto* to = static_cast<uint8_t*>(data);
        // A partial record carried from the sender's previous block goes in
        // front of the media buffer's data.
        const uint32_t size = reader.slot(0)->size;
        if (slot->length() > size) {
            // With a slot size of 32768 and a length of 33000, the excess is 232 and the copy
            // starts 232 bytes before `data`. The caller's buffer must therefore have writable
            // room in front of `data`.
            const uint32_t excess = slot->length() - size;
            to -= excess;
            // The controller's own pointer moves back by the same amount, so that it still names
            // the first byte copied. It moves only if that buffer is the one being filled.
            if (block->buffer && block->buffer->data == data) block->buffer->data -= excess;
        }
        uint32_t copied = 0;
        // The tag's flag decides between handing over the complete records and flushing the slot.
        rc = (tag[SQLUS_TAG_FLAGS] & SQLUS_TAG_COMPLETE_RECORD) ? reader.sendCompleteToArea(to, &copied)
                                                                : reader.flushToArea(to, false, &copied);
        *length = copied;
        block->socketDevice.trailer = tag[SQLUS_TAG_TRAILER];
    }
    if (result) result[0] = rc, result[1] = 0;
    return rc;
}

// sqlusockClose runs even without a state, because a failed init can leave an information block on
// the device. The returned code is endState's first failure; a null device gives 0.
extern "C" int sqlusSocketMediaClose(void* deviceRecord, int32_t* result) {
    auto* device = static_cast<sqlumSocketDevice*>(deviceRecord);
    int rc = 0;
    if (device && device->state) {
        endState(static_cast<SocketState*>(device->state), &rc);
        device->state = nullptr;
    }
    (void)sqlusockClose(device);
    if (result) result[0] = rc, result[1] = 0;
    return rc;
}
