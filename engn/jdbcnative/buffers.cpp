// The request and reply buffers: sendBuff fills the client layer's send
// buffer and sends it when full, recvBuff sends what waits and receives
// into a Java array, CreateCCB hands a reply to the layer's parser for a
// package section. Every length Java gives is checked before a copy, and a
// handle that names no record answers the natives' failure.
#include <jni.h>

#include <algorithm>
#include <cstring>

#include "com_jqz_kvt_vnx_uw_UWConnection.h"
#include "com_jqz_kvt_vnx_uw_UWReply.h"
#include "com_jqz_kvt_vnx_uw_UWRequest.h"
#include "jdbcconnect.h"
#include "connections.h"
#include "jdbcids.h"
#include "kvtnumbers.h"
#include "sqlectx.h"
#include "sqlo.h"
#include "sqlt.h"

namespace jdbcnative {

namespace {

// Moves request and reply bytes between Java arrays and the buffers of a connection record.
// sendBuff only gathers bytes and sends full buffers; a part-filled one stays until recvBuff sends
// it, so a request goes out completely once its reply is asked for. recvBuff serves unread bytes
// of the last receive before it receives again. CreateCCB works apart from both: it copies a reply
// that Java already holds into the layer's reply state, runs a parser on it and then puts the
// borrowed pointers back.
constexpr uint32_t kTraceCreateCcb = 0x19B80158;
constexpr jint kBadRequest = -1;  // a send refused before any byte moved (no record, a bad length)
constexpr int kSendMode = 121, kReceiveMode = 144;

// The send step: whatever the send answers, the buffer is empty after it.
int jdbcFlushSend(SQLEUC_CONNECTION& r) {
    SQLEUC_BUFFER_DESC& d = *r.sendDescriptor;
    uint32_t sent = 0;
    const int rc = sqlccsend(r.commHandle, d.start, d.waiting, &sent, kSendMode, 0, nullptr);
    // The buffer is emptied before the result is looked at, so after a failed send the same bytes
    // are not sent again by the next call. The descriptor's count, the room and the position
    // describe one buffer and must be reset together.
    d.waiting = 0;
    for (uint32_t& w : r.sendBookkeeping) w = 0;
    r.sendRoom = r.bufferSize;
    r.sendPosition = d.start;
    ++r.sendCount;
    r.bytesSent += sent;
    return rc;
}

// recvBuff asks this too, because it may have to send waiting bytes before it receives.
bool canSend(const SQLEUC_CONNECTION* r) { return r && r->commHandle && r->sendDescriptor && r->sendDescriptor->start; }

}  // namespace

}  // namespace jdbcnative

using namespace jdbcnative;

extern "C" {

JNIEXPORT jint JNICALL Java_com_jqz_kvt_vnx_uw_UWRequest_sendBuff(JNIEnv* env, jobject, jbyteArray data, jint length,
                                                                  jlong handle) {
    SQLEUC_CONNECTION* r = connectionOf(handle);
    if (!canSend(r) || !data || length < 0 || length > env->GetArrayLength(data)) return kBadRequest;
    jint offset = 0, left = length;
    while (left > 0) {
        // With 100 bytes of room, a buffer size of 200 and a length of 250, the first pass copies
        // 100 and sends, the second copies 150 and leaves them waiting with 50 bytes of room.
        const jint n = std::min<jint>(left, jint(r->sendRoom));
        env->GetByteArrayRegion(data, offset, n, reinterpret_cast<jbyte*>(r->sendPosition));
        r->sendDescriptor->waiting += uint32_t(n);
        r->sendPosition += n;
        r->sendRoom -= uint32_t(n);
        left -= n;
        offset += n;
        // A buffer filled to the last byte is sent at once, so the next pass or call finds room.
        // If the send fails, the rest of the array is not copied and the layer's code goes back to
        // Java.
        if (r->sendRoom == 0)
            if (const int rc = jdbcFlushSend(*r)) return rc;
    }
    return 0;
}

JNIEXPORT jint JNICALL Java_com_jqz_kvt_vnx_uw_UWReply_recvBuff(JNIEnv* env, jobject, jint offset, jbyteArray buffer,
                                                                jint capacity, jint minimum, jlong handle,
                                                                jobject error) {
    SQLEUC_CONNECTION* r = connectionOf(handle);
    // minimum may not exceed capacity, or the loop below could fill the array's share and still
    // not be allowed to return. The sum is taken as jlong because offset plus capacity can pass
    // the range of a jint.
    if (!canSend(r) || !buffer || offset < 0 || capacity < 0 || minimum < 0 || minimum > capacity ||
        jlong(offset) + capacity > env->GetArrayLength(buffer)) {
        setIntegerValue(env, error, SQLCC_RC_BAD_LENGTH);
        return -1;
    }
    if (cApplicationEnvironmentInited == 1) jdbcBindContext(r);
    // The server cannot answer a request that still waits here, so it is sent before any receive.
    if (r->sendDescriptor->waiting > 0)
        if (const int rc = jdbcFlushSend(*r)) {
            setIntegerValue(env, error, rc);
            return -1;
        }
    jint total = 0, left = capacity;
    // With capacity 100, minimum 10 and receives of 6 and then 50 bytes, the first pass gives 6,
    // which is too few, and the second brings the total to 56, which is returned.
    for (;;) {
        // A new receive happens only when the last one is used up, as it replaces the area that
        // readPosition points into. With minimum 0 and nothing unread, one receive is still made.
        if (r->unreadCount == 0) {
            uint32_t received = 0;
            const int rc = sqlccrecv(r->commHandle, &r->receiveArea, 0, &received, kReceiveMode,
                                     r->waitFlag == 1 ? 1 : 0, 0, 0, nullptr);
            if (rc) {
                setIntegerValue(env, error, rc);
                return -1;
            }
            r->receiveWord = 0;
            // The receive is given the address of receiveArea and may change it, so the read
            // position is taken from it afterwards.
            r->readPosition = r->receiveArea;
            r->unreadCount = r->lastReceiveLength = received;
        }
        const jint n = std::min<jint>(jint(r->unreadCount), left);
        env->SetByteArrayRegion(buffer, offset, n, reinterpret_cast<const jbyte*>(r->readPosition));
        total += n;
        offset += n;
        r->readPosition += n;
        left -= n;
        // What does not fit into capacity stays counted as unread and is served first by the next
        // call.
        r->unreadCount -= uint32_t(n);
        if (total >= minimum) return total;
    }
}

JNIEXPORT jint JNICALL Java_com_jqz_kvt_vnx_uw_UWConnection_CreateCCB(JNIEnv* env, jobject, jlong handle,
                                                                      jbyteArray collection, jshort collectionLength,
                                                                      jbyteArray packageName,
                                                                      jshort packageNameLength, jbyteArray token,
                                                                      jshort section, jbyteArray reply,
                                                                      jint replyLength, jint codePoint, jint) {
    SQLEUC_CONNECTION* record = connectionOf(handle);
    SQLEUC_IFBLOCK* b = record ? record->interfaceBlock : nullptr;
    SQLEUC_UCINTFC* u = b ? b->clientInterface : nullptr;
    SQLEUC_REPLY* r = u ? u->replyState : nullptr;
    auto length = [&](jbyteArray a) { return a ? env->GetArrayLength(a) : 0; };
    // The copies below go by the arrays' own lengths while the section record stores the length
    // arguments, so both are checked. A refusal here comes before any of the reply state is
    // changed.
    if (!r || !r->defaultDescriptor || !reply || replyLength < 0 || replyLength > length(reply) ||
        uint32_t(replyLength) > r->replyBufferSize || length(collection) > 18 || length(packageName) > 18 ||
        length(token) > 8 || collectionLength < 0 || collectionLength > 18 || packageNameLength < 0 ||
        packageNameLength > 18)
        return SQLEUC_RC_NO_REPLY;
    // This pointer and sectionAddress are changed for the parse and put back at the end; a new
    // early return in between would skip that.
    SQLEUC_SECTION_DESC* keptDescriptor = r->currentDescriptor;
    SQLEUC_SECTION sectionRecord{};
    if (collection) env->GetByteArrayRegion(collection, 0, length(collection), reinterpret_cast<jbyte*>(sectionRecord.collection));
    if (packageName)
        env->GetByteArrayRegion(packageName, 0, length(packageName), reinterpret_cast<jbyte*>(sectionRecord.package));
    if (token) env->GetByteArrayRegion(token, 0, length(token), reinterpret_cast<jbyte*>(sectionRecord.token));
    u->connectionWord = record;
    SQLEUC_SECTION_DESC* d = r->currentDescriptor ? r->currentDescriptor : r->defaultDescriptor;
    r->currentDescriptor = d;
    d->kind = 11;
    d->word0 = d->word12 = d->word4 = d->word8 = d->flags = 0;
    d->flags |= 0x40;
    r->word720 = r->level26;
    void* keptSection = u->sectionAddress;
    sectionRecord.section = uint16_t(section);
    // A length below 8 is raised to 8, so 5 becomes 8 and 18 stays 18. The record starts zeroed,
    // so bytes the array did not supply are zero.
    sectionRecord.collectionLength = uint16_t(std::max<jshort>(collectionLength, 8));
    sectionRecord.packageLength = uint16_t(packageNameLength);
    // This points into the stack frame of this call, so it must be replaced before the function
    // returns.
    u->sectionAddress = &sectionRecord;
    env->GetByteArrayRegion(reply, 0, replyLength, reinterpret_cast<jbyte*>(r->replyBuffer));
    r->replyPosition = r->replyBuffer;
    r->replyLength = r->replyLength2 = uint32_t(replyLength);
    r->word1072 = r->word1080 = 0;
    r->byte1101 = 0;
    int result;
    int32_t word = 0;
    if (const uint16_t rc = sqleuApplicationInit(0, &word, nullptr)) {
        result = rc;
    } else {
        sqlca ca;
        sqloinca(&ca);
        u->sqlcaAddress = &ca;
        if (SQLT_TRACE_WORD(220) & 0x81) sqltEntry(kTraceCreateCcb);
        // keepFlag works once: it is cleared here, and the code pages, reply area and other reply
        // flags of the earlier state are kept for this parse. Without it they are set up afresh.
        if (r->keepFlag) {
            r->keepFlag = 0;
            u->replyFlags[1] &= ~0x40u;
        } else {
            const SQLEUC_ATTRIBUTES* a = b->attributes;
            if (a) {
                // The first two code pages change places: server entry 1 goes to slot 0 and entry
                // 0 to slot 1.
                r->replyCodePages[0] = a->serverCodePages[1];
                r->replyCodePages[1] = a->serverCodePages[0];
                r->replyCodePages[2] = a->serverCodePages[2];
            }
            r->attributeWord716 = r->contextWord;
            std::memset(r->replyArea, 0, sizeof r->replyArea);
            u->replyFlags[0] = u->replyFlags[1] = 0;
        }
        r->word580 = 0;
        r->currentDescriptor = r->defaultDescriptor;
        if (SQLT_TRACE_WORD(220) & 0x82) sqltExit(kTraceCreateCcb, 0);
        if (codePoint == 0x2205) {
            result = sqljrParseOpenQueryReply(u);
        } else if (codePoint == 0x2219) {
            result = sqljrParseExecuteReply(u);
        } else {
            result = SQLEUC_RC_NO_REPLY;
        }
        // Java gets 0 for a parser result of 1 as well as for 0; other results pass unchanged.
        if (result == 1) result = 0;
        // ca ends with this block, so the layer must not keep its address.
        u->sqlcaAddress = nullptr;
    }
    // A failed application init also comes through here, so the borrowed pointers are put back on
    // that path too.
    u->sectionAddress = keptSection;
    r->currentDescriptor = keptDescriptor;
    if (keptDescriptor) keptDescriptor->flags = 0;
    return result;
}

}  // extern "C"
