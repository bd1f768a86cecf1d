// The transfer buffers as the input readers take and give them: the next
// full buffer from the formatter's queue, a used one to the receiver's.
#include <cstdio>
#include <cstring>

#include "kvtnumbers.h"
#include "sqloque.h"
#include "sqluint.h"
#include "utilmessages.h"

namespace {

constexpr const char* kProbe = "SQLULBUF";
constexpr int32_t kQueueFailed = -2044;

// The record a buffer's address travels in: the four head words, then the
// address at the process's native width.
struct BufferMessage {
    SQLU_MSG_HEAD head;
    SQLU_TBUF* buffer;
};

// A queue call that failed, or a message that is no buffer: -2044 with the
// layer's code as its token.
int queueFailure(sqlucacb* cb, sqlca* ca, int32_t reason) {
    char text[16];
    const uint16_t length = static_cast<uint16_t>(std::snprintf(text, sizeof text, "%d", reason));
    const char* token = text;
    return sqlulumw(cb, kQueueFailed, 1, &length, &token, kProbe, ca, 1);
}

}  // namespace

extern "C" int sqlulGetBuff(sqlucacb* cb, SQLU_TBUF** slot, sqluTbufRequest* request, sqlca* ca) {
    BufferMessage message{};
    message.head.length = sizeof message;
    const int rc = sqlorque2(request->inputQueue, &message, SQLO_QUE_READ_NEXT_BUFFER, -1);
    if (rc != 0) {
        const int written = queueFailure(cb, ca, rc);
        return written < 0 ? written : kQueueFailed;
    }
    if (message.head.kind == sqluKind::SQLU_END_OF_DATA_MSG) return SQLUL_END_OF_BUFFERS;
    // The media reader's failure, already reported by it: its code.
    if (message.head.kind == sqluKind::SQLU_ERROR_MSG && message.head.action < 0) return message.head.action;
    if (message.head.kind != sqluKind::SQLU_BUFADDR_MSG || message.head.length + 4 != sizeof message ||
        !message.buffer) {
        const int written = queueFailure(cb, ca, 0);
        return written < 0 ? written : kQueueFailed;
    }
    *slot = message.buffer;
    return 0;
}

extern "C" int sqlulPutBuff(sqlucacb* cb, SQLU_TBUF* buffer, SQLO_QUE_DESC* receiver, sqlca* ca) {
    if (!buffer) return 0;
    BufferMessage message{};
    message.head.length = sizeof message - 4;  // the layer's length word counts the bytes after it
    message.head.kind = sqluKind::SQLU_BUFADDR_MSG;
    message.head.action = 2;
    message.buffer = buffer;
    const int rc = sqlowque(receiver, &message, SQLO_QUE_PRIORITY_BUFFER);
    if (rc == 0) return 0;
    const int written = queueFailure(cb, ca, rc);
    return written < 0 ? written : kQueueFailed;
}
