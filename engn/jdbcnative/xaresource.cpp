// The natives of UWXAResource: each XID native rebuilds the XID from its
// Java parts, calls its entry of the product's XA switch and reports the
// connection's transaction state; xaRecover turns the switch's XIDs into
// KVTXid objects. The lengths Java gives are checked before anything is
// copied or the switch is called: a negative length, one above 64 or a sum
// above 128 is XAER_INVAL (the resource manager would read past the XID's
// 128 bytes), and so is a handle that names no connection record.
#include <jni.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "com_jqz_kvt_vnx_uw_UWXAResource.h"
#include "connections.h"
#include "jdbcids.h"
#include "jdbcstate.h"
#include "kvtxa.h"

namespace jdbcnative {

namespace {

// The switch, taken when the library is loaded.
xa_switch_t* const xaSwitch = &kvtxa_switch;

constexpr jint kFailOnly = 0x100;  // the driver's flag of xaEnd: end the branch as failed
constexpr int kRecoverChunk = 10;

// Builds the XID: false when a length is out of bounds or an array is
// shorter than its length.
bool jdbcBuildXid(JNIEnv* env, jint formatId, jint gtridLength, jbyteArray gtrid, jint bqualLength, jbyteArray bqual,
                  XID& xid) {
    // Each length is bounded before the two are added, so the sum cannot overflow a jint.
    if (gtridLength < 0 || bqualLength < 0 || gtridLength > MAXGTRIDSIZE || bqualLength > MAXBQUALSIZE ||
        gtridLength + bqualLength > XIDDATASIZE)
        return false;
    // A null array is accepted when its length is 0, and a longer array is fine because only its
    // leading bytes are copied.
    if ((gtridLength > 0 && (!gtrid || env->GetArrayLength(gtrid) < gtridLength)) ||
        (bqualLength > 0 && (!bqual || env->GetArrayLength(bqual) < bqualLength)))
        return false;
    std::memset(&xid, 0, sizeof xid);
    xid.formatID = formatId;
    xid.gtrid_length = gtridLength;
    xid.bqual_length = bqualLength;
    if (gtridLength > 0) env->GetByteArrayRegion(gtrid, 0, gtridLength, reinterpret_cast<jbyte*>(xid.data));
    // The bqual follows the gtrid with no gap: with lengths 20 and 8, the gtrid fills bytes 0 to
    // 19 and the bqual bytes 20 to 27.
    if (bqualLength > 0)
        env->GetByteArrayRegion(bqual, 0, bqualLength, reinterpret_cast<jbyte*>(xid.data + gtridLength));
    // A copy that raised a Java exception also yields false, so the switch never sees a
    // half-filled XID.
    return !env->ExceptionCheck();
}

// The transaction state of the connection's interface block, as Java reads it.
jint jdbcXaStateCode(const SQLEUC_CONNECTION* record) {
    // State 1 is reported as 0 and 2 to 8 go through unchanged; a missing record or interface
    // block, state 0 and anything above 8 give 10.
    if (!record || !record->interfaceBlock) return 10;
    const uint32_t state = record->interfaceBlock->transactionState;
    if (state == 1) return 0;
    return state >= 2 && state <= 8 ? jint(state) : 10;
}

void jdbcSetXaState(JNIEnv* env, const SQLEUC_CONNECTION* record, jobject holder) {
    setIntegerValue(env, holder, jdbcXaStateCode(record));
}

// A rollback code (XA_RBBASE to XA_RBEND) leaves the branch to be rolled back.
void jdbcXaRollbackOnRb(XID& xid, jint rmid, int result) {
    // The result of this rollback is dropped, since the caller still reports the code that led to
    // it.
    if (result >= XA_RBBASE && result <= XA_RBEND) (void)xaSwitch->xa_rollback_entry(&xid, rmid, TMNOFLAGS);
}

// Names the results after which xidNative omits its follow-up rollback; Always omits it whatever
// the entry returned.
enum class Skip { None, NotA, ReadOnly, Always };

using XidEntry = int (*)(XID*, int, long);

// Shared path of the six XID natives. It returns the entry's own result even when a rollback
// followed, and a call refused with XAER_INVAL leaves the state holder untouched.
jint xidNative(JNIEnv* env, XidEntry entry, jint formatId, jint rmid, jint gtridLength, jbyteArray gtrid,
               jint bqualLength, jbyteArray bqual, long flags, jlong handle, jobject holder, Skip skip) {
    (void)jdbcInitIds(env);
    SQLEUC_CONNECTION* record = connectionOf(handle);
    XID xid;
    if (!record || !jdbcBuildXid(env, formatId, gtridLength, gtrid, bqualLength, bqual, xid)) return XAER_INVAL;
    const int result = entry(&xid, rmid, flags);
    const bool skipped = skip == Skip::Always || (skip == Skip::NotA && result == XAER_NOTA) ||
                         (skip == Skip::ReadOnly && result == XA_RDONLY);
    if (result != 0 && !skipped) jdbcXaRollbackOnRb(xid, rmid, result);
    // The state is read after the possible rollback, so Java gets the state the connection is left
    // in.
    jdbcSetXaState(env, record, holder);
    return result;
}

void throwNoMemory(JNIEnv* env) {
    if (jclass cls = libraryState(env).sqlException) env->ThrowNew(cls, "Not enough memory, in xaRecover, xids");
}

// A length of 0 gives an empty array and not null, so null from here means that the allocation
// failed.
jbyteArray bytesOf(JNIEnv* env, const char* data, jint length) {
    jbyteArray array = env->NewByteArray(length);
    if (array && length > 0) env->SetByteArrayRegion(array, 0, length, reinterpret_cast<const jbyte*>(data));
    return array;
}

}  // namespace

}  // namespace jdbcnative

using namespace jdbcnative;

extern "C" {

JNIEXPORT jint JNICALL Java_com_jqz_kvt_vnx_uw_UWXAResource_xaStart(JNIEnv* env, jobject, jint formatId, jint rmid,
                                                                    jint gtridLength, jbyteArray gtrid,
                                                                    jint bqualLength, jbyteArray bqual, jint flags,
                                                                    jlong handle, jobject state) {
    // The cast through uint32_t prevents sign extension: where long has 64 bits, a Java flag word
    // of -2147483648 reaches the switch as 0x80000000.
    return xidNative(env, xaSwitch->xa_start_entry, formatId, rmid, gtridLength, gtrid, bqualLength, bqual,
                     long(uint32_t(flags)), handle, state, Skip::None);
}

JNIEXPORT jint JNICALL Java_com_jqz_kvt_vnx_uw_UWXAResource_xaEnd(JNIEnv* env, jobject, jint formatId, jint rmid,
                                                                  jint gtridLength, jbyteArray gtrid,
                                                                  jint bqualLength, jbyteArray bqual, jint flags,
                                                                  jlong handle, jobject state) {
    // The bit is not passed on to the switch: the whole flag word is replaced by TMFAIL.
    // Skip::Always then keeps xidNative from rolling back, even when the switch answers with a
    // rollback code.
    const bool failOnly = (flags & kFailOnly) != 0;
    return xidNative(env, xaSwitch->xa_end_entry, formatId, rmid, gtridLength, gtrid, bqualLength, bqual,
                     failOnly ? TMFAIL : long(uint32_t(flags)), handle, state, failOnly ? Skip::Always : Skip::None);
}

JNIEXPORT jint JNICALL Java_com_jqz_kvt_vnx_uw_UWXAResource_xaPrepare(JNIEnv* env, jobject, jint formatId, jint rmid,
                                                                      jint gtridLength, jbyteArray gtrid,
                                                                      jint bqualLength, jbyteArray bqual,
                                                                      jlong handle, jobject state) {
    // XA_RDONLY is a good outcome of prepare: the branch changed nothing and is already finished,
    // so nothing is left to roll back.
    return xidNative(env, xaSwitch->xa_prepare_entry, formatId, rmid, gtridLength, gtrid, bqualLength, bqual,
                     TMNOFLAGS, handle, state, Skip::ReadOnly);
}

JNIEXPORT jint JNICALL Java_com_jqz_kvt_vnx_uw_UWXAResource_xaCommit(JNIEnv* env, jobject, jint formatId, jint rmid,
                                                                     jint gtridLength, jbyteArray gtrid,
                                                                     jint bqualLength, jbyteArray bqual, jint flags,
                                                                     jlong handle, jobject state) {
    // XAER_NOTA says that the resource manager does not know the XID, so there is no branch for a
    // rollback to act on.
    return xidNative(env, xaSwitch->xa_commit_entry, formatId, rmid, gtridLength, gtrid, bqualLength, bqual,
                     long(uint32_t(flags)), handle, state, Skip::NotA);
}

JNIEXPORT jint JNICALL Java_com_jqz_kvt_vnx_uw_UWXAResource_xaRollback(JNIEnv* env, jobject, jint formatId, jint rmid,
                                                                       jint gtridLength, jbyteArray gtrid,
                                                                       jint bqualLength, jbyteArray bqual,
                                                                       jlong handle, jobject state) {
    return xidNative(env, xaSwitch->xa_rollback_entry, formatId, rmid, gtridLength, gtrid, bqualLength, bqual,
                     TMNOFLAGS, handle, state, Skip::None);
}

JNIEXPORT jint JNICALL Java_com_jqz_kvt_vnx_uw_UWXAResource_xaForget(JNIEnv* env, jobject, jint formatId, jint rmid,
                                                                     jint gtridLength, jbyteArray gtrid,
                                                                     jint bqualLength, jbyteArray bqual,
                                                                     jlong handle, jobject state) {
    return xidNative(env, xaSwitch->xa_forget_entry, formatId, rmid, gtridLength, gtrid, bqualLength, bqual,
                     TMNOFLAGS, handle, state, Skip::None);
}

JNIEXPORT jobjectArray JNICALL Java_com_jqz_kvt_vnx_uw_UWXAResource_xaRecover(JNIEnv* env, jobject, jint rmid,
                                                                              jobject count, jint flags) {
    (void)jdbcInitIds(env);
    jclass xidClass = env->FindClass("com/jqz/kvt/vnx/KVTXid");
    if (!xidClass) return nullptr;
    jmethodID constructor = env->GetMethodID(xidClass, "<init>", "(I[B[B)V");
    if (!constructor) return nullptr;

    std::vector<XID> room;
    long scanFlags = long(uint32_t(flags));
    int total = 0, result = 0;
    for (;;) {
        try {
            // Adds room for one more chunk behind the XIDs already read. The exception is caught
            // here because a C++ exception must not pass through the JNI frame into the JVM.
            room.resize(std::size_t(total) + kRecoverChunk);
        } catch (const std::bad_alloc&) {
            throwNoMemory(env);
            setIntegerValue(env, count, -1);
            return nullptr;
        }
        result = xaSwitch->xa_recover_entry(room.data() + total, kRecoverChunk, rmid, scanFlags);
        // Anything but a full chunk ends the scan: 23 XIDs arrive as 10, 10 and 3, so total is 20
        // when the loop ends and 23 once the last chunk is added.
        if (result != kRecoverChunk) break;
        // TMSTARTRSCAN puts the cursor at the start of the list; sent again, it would return the
        // same first ten XIDs.
        if (scanFlags == TMSTARTRSCAN) scanFlags = TMNOFLAGS;
        total += kRecoverChunk;
    }
    // The cap keeps total within room should the switch report more than it was asked for. A
    // negative result adds nothing, and XIDs from earlier full chunks are still handed over.
    if (result > 0) total += std::min(result, kRecoverChunk);

    jobjectArray xids = env->NewObjectArray(total, xidClass, nullptr);
    for (int i = 0; xids && i < total && !env->ExceptionCheck(); ++i) {
        // The switch's lengths are bounded before they size Java arrays.
        const XID& xid = room[std::size_t(i)];
        const jint g = std::clamp<jint>(xid.gtrid_length, 0, MAXGTRIDSIZE);
        // The bqual may use only what the gtrid leaves of the 128 bytes: with g at 20, a length of
        // 120 is cut to 108.
        const jint b = std::clamp<jint>(xid.bqual_length, 0, XIDDATASIZE - g);
        jbyteArray gtrid = bytesOf(env, xid.data, g);
        jbyteArray bqual = gtrid ? bytesOf(env, xid.data + g, b) : nullptr;
        if (!bqual) break;
        jobject object = env->NewObject(xidClass, constructor, jint(xid.formatID), gtrid, bqual);
        if (object) env->SetObjectArrayElement(xids, i, object);
        // Releasing the references in each round keeps a long list from piling up three of them
        // per XID until the native returns.
        env->DeleteLocalRef(object);
        env->DeleteLocalRef(gtrid);
        env->DeleteLocalRef(bqual);
    }
    // A plain memset of memory about to be freed may be optimised away; explicit_bzero is not.
    explicit_bzero(room.data(), room.size() * sizeof(XID));
    if (env->ExceptionCheck()) return nullptr;
    // The holder gets the result of the last switch call, negative on an error; the number of XIDs
    // is the array's length.
    setIntegerValue(env, count, result);
    return xids;
}

JNIEXPORT jboolean JNICALL Java_com_jqz_kvt_vnx_uw_UWXAResource_xaIsSameRM(JNIEnv*, jobject, jlong handle1,
                                                                           jlong handle2) {
    const SQLEUC_CONNECTION* a = connectionOf(handle1);
    const SQLEUC_CONNECTION* b = connectionOf(handle2);
    if (!a || !b || !a->interfaceBlock || !b->interfaceBlock) return JNI_FALSE;
    const char* x = a->interfaceBlock->databaseName;
    const char* y = b->interfaceBlock->databaseName;
    // Only the database names decide. The compare stops at the field's size, so a name that fills
    // it without a terminator is not overrun.
    return strncmp(x, y, sizeof a->interfaceBlock->databaseName) == 0 ? JNI_TRUE : JNI_FALSE;
}

// The timeout passed in is not stored; the answer is 0 for any value.
JNIEXPORT jint JNICALL Java_com_jqz_kvt_vnx_uw_UWXAResource_xaSetTransTimeOut(JNIEnv*, jobject, jint) { return 0; }

JNIEXPORT jint JNICALL Java_com_jqz_kvt_vnx_uw_UWXAResource_xaGetTransTimeOut(JNIEnv*, jobject, jint) { return 0; }

}  // extern "C"
