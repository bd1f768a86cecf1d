// The natives of UWConnection: connect (local, remote or XA), attach inside
// a stored procedure, liveness, disconnect and release, cancel and the
// stored-procedure nesting level.
#include <jni.h>

#include <algorithm>
#include <cstring>

#include "com_jqz_kvt_vnx_uw_UWConnection.h"
#include "jdbcconnect.h"
#include "connections.h"
#include "conversion.h"
#include "jdbcids.h"
#include "jdbcstate.h"
#include "sqlectx.h"
#include "kvtcli.h"
#include "sqlo.h"
#include "sqloedu.h"

namespace jdbcnative {

namespace {

// A converted text in a CLI block, freed (zeroed first: it may be a password) at its end.
struct Text {
    // Owned by this object; null means that it holds nothing. A Text must not be copied, as both
    // copies would free the same block.
    char* p = nullptr;
    ~Text() {
        if (p) {
            // A plain memset just before a free may be removed by the compiler; explicit_bzero is
            // not.
            explicit_bzero(p, std::strlen(p));
            void* block = p;
            CLI_memFreeJDBC(&block);
        }
    }
    void take(char* converted) {
        // Frees the text held so far, so a property given twice leaks nothing and its last value
        // counts.
        this->~Text();
        p = converted;
    }
};

// The connect's outputs (step 2.6) on the object and the arrays.
void giveOutputs(JNIEnv* env, jobject self, SQLEUC_CONNECTION* record, jintArray attributes, jobjectArray strings,
                 uint32_t codepage) {
    const JdbcIds& ids = jdbcInitIds(env);
    ServerAttributes a;
    // Without the attributes the arrays and fields stay untouched. DBConnect still returns its
    // handle, as the connection itself was made.
    if (jdbcGetServerAttributes(a, record) != kConnected) return;
    // String 4 comes from the interface block when there is one. The length is limited to 19, so
    // the copy ends even if the field has no terminator.
    if (record->interfaceBlock)
        a.strings[4].assign(record->interfaceBlock->serverString4,
                            strnlen(record->interfaceBlock->serverString4, 19));
    if (attributes) {
        // A shorter Java array gets only the first values, and a longer one keeps its elements
        // from 19 on.
        const jsize n = std::min<jsize>(env->GetArrayLength(attributes), 19);
        env->SetIntArrayRegion(attributes, 0, n, a.values);
    }
    if (strings) {
        const jsize length = env->GetArrayLength(strings);
        for (int i : {4, 3, 0, 1, 2}) {
            // An index beyond the array is passed over: with a length of 3, indexes 4 and 3 are
            // skipped and 0, 1 and 2 are filled.
            if (i >= length) continue;
            jstring s = jdbcConvertToUCS2(env, a.strings[i].data(), uint16_t(a.strings[i].size()), codepage, 0,
                                          nullptr);
            // A failed conversion may have left a Java exception pending, so no further JNI call
            // is made; the strings after it and both fields below stay unset.
            if (!s) return;
            env->SetObjectArrayElement(strings, i, s);
            env->DeleteLocalRef(s);
        }
    }
    if (ids.cmnMgr) env->SetLongField(self, ids.cmnMgr, a.cmnMgr);
    if (ids.serverFlag) env->SetCharField(self, ids.serverFlag, jchar(a.serverFlag));
}

}  // namespace

}  // namespace jdbcnative

using namespace jdbcnative;

extern "C" {

// Pairs names and values by index, keeps the five known properties and picks one of three ways to
// connect. The converted texts, the password among them, are zeroed and freed on every return by
// the destructors of Text.
JNIEXPORT jlong JNICALL Java_com_jqz_kvt_vnx_uw_UWConnection_DBConnect(JNIEnv* env, jobject self, jstring database,
                                                                       jintArray attributes, jobjectArray strings,
                                                                       jobjectArray names, jobjectArray values,
                                                                       jint rmid, jboolean xa) {
    const JdbcIds& ids = jdbcInitIds(env);
    const uint32_t codepage = libraryState(env).applicationCodePage;
    // The position here is the index into props used below: 0 user, 1 password, 2 databaseName, 3
    // serviceName, 4 serverName. Reordering the names means changing those uses too.
    static const char* const kNames[] = {"user", "password", "databaseName", "serviceName", "serverName"};
    Text props[5], db;
    const jsize count = names ? env->GetArrayLength(names) : 0;
    const jsize valueCount = values ? env->GetArrayLength(values) : 0;
    // The loop ends at a pending exception, because most JNI functions must not be called while
    // there is one.
    for (jsize i = 0; i < count && !env->ExceptionCheck(); ++i) {
        auto name = static_cast<jstring>(env->GetObjectArrayElement(names, i));
        Text converted;
        converted.take(jdbcConvertFromUCS2(env, name, codepage));
        env->DeleteLocalRef(name);
        if (!converted.p) continue;
        for (int k = 0; k < 5; ++k) {
            // A name without a value at its index is ignored: with three names and two values, the
            // third name has no effect.
            if (std::strcmp(converted.p, kNames[k]) != 0 || i >= valueCount) continue;
            auto value = static_cast<jstring>(env->GetObjectArrayElement(values, i));
            props[k].take(jdbcConvertFromUCS2(env, value, codepage));
            env->DeleteLocalRef(value);
        }
    }
    // Java sees the pending exception when this returns, so returnErrorCode is not set on this
    // path.
    if (env->ExceptionCheck()) return 0;
    db.take(jdbcConvertFromUCS2(env, database, codepage));
    const char* user = props[0].p;
    const char* password = props[1].p;
    jlong handle = 0;
    int result;
    if (xa) {
        // xa decides first: server and service names are not looked at then.
        result = jdbcConnectXA(db.p, user, password, rmid, &handle);
    } else if (props[3].p && props[4].p) {
        // Remote needs both serviceName and serverName; with only one of them the connect is
        // local. The databaseName property goes before the database argument, in this branch only.
        result = jdbcConnectRemote(props[2].p ? props[2].p : db.p, user, password, props[4].p, props[3].p, &handle);
    } else {
        result = jdbcConnectLocal(db.p, user, password, &handle);
    }
    if (result != kConnected) {
        // The number returned beside this is whatever the connect left in handle, 0 if it set
        // nothing, so returnErrorCode is what tells a failure.
        if (ids.returnErrorCode) env->SetIntField(self, ids.returnErrorCode, result);
        return handle;
    }
    giveOutputs(env, self, connectionOf(handle), attributes, strings, codepage);
    return handle;
}

JNIEXPORT jlong JNICALL Java_com_jqz_kvt_vnx_uw_UWConnection_SPConnect(JNIEnv* env, jobject self, jintArray,
                                                                       jobjectArray) {
    const JdbcIds& ids = jdbcInitIds(env);
    // No stored procedure of this process hands its connection to Java:
    // the layer refuses mode 4, and what was obtained goes at once.
    SQLEUC_CONNECTION* record = newConnectionRecord();
    // Stays the result when no record could be allocated.
    int result = kNoMemory;
    if (record) {
        record->spFlag = 1;
        SQLEUC_IFBLOCK* none = nullptr;
        sqlca ca{};
        result = sqleUCgetConHandle(&none, &ca, SQLEUC_MODE_STORED_PROCEDURE, nullptr) == 0 ? kConnected : kRefused;
        freeConnectionRecord(record);
    }
    // The record is gone by now and 0 is returned in any case, so even a granted handle is
    // reported as kRefused, never as a connection.
    if (ids.returnErrorCode) env->SetIntField(self, ids.returnErrorCode, result == kConnected ? kRefused : result);
    return 0;
}

JNIEXPORT jboolean JNICALL Java_com_jqz_kvt_vnx_uw_UWConnection_isAlive(JNIEnv*, jobject, jlong handle) {
    const SQLEUC_CONNECTION* record = connectionOf(handle);
    // Reads only the state kept in the record and sends nothing to the server, so a broken link
    // shows only once that state has changed. An unknown handle counts as not alive.
    return record && record->state == SQLEUC_CONNECTED ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_com_jqz_kvt_vnx_uw_UWConnection_DBDisconnect(JNIEnv*, jobject, jlong handle, jint rmid,
                                                                         jboolean xa) {
    SQLEUC_CONNECTION* record = connectionOf(handle);
    if (!record) return -1;
    // The result is taken before the record is freed, and the record is freed even when the
    // disconnect failed. Java must not use the handle again after either outcome.
    const int result = jdbcDisconnect(record, rmid, xa);
    (void)jdbcFreeConnection(record, xa);
    return result;
}

JNIEXPORT jint JNICALL Java_com_jqz_kvt_vnx_uw_UWConnection_DBDisconnect2(JNIEnv*, jobject, jlong handle, jint rmid,
                                                                          jboolean xa, jboolean releaseOnly) {
    SQLEUC_CONNECTION* record = connectionOf(handle);
    if (!record) return -1;
    // releaseOnly leaves out the disconnect and answers 0, but the record is freed all the same.
    const int result = releaseOnly ? 0 : jdbcDisconnect(record, rmid, xa);
    (void)jdbcFreeConnection(record, xa);
    return result;
}

JNIEXPORT jint JNICALL Java_com_jqz_kvt_vnx_uw_UWConnection_StatementCancel(JNIEnv*, jobject, jlong handle) {
    SQLEUC_CONNECTION* record = connectionOf(handle);
    // Each step may be missing, so the nulls are carried down to one test: no record, no interface
    // block or no client interface all give -1.
    SQLEUC_IFBLOCK* b = record ? record->interfaceBlock : nullptr;
    SQLEUC_UCINTFC* u = b ? b->clientInterface : nullptr;
    if (!u) return -1;
    int32_t word = 0;
    if (sqleuApplicationInit(0, &word, nullptr) != 0) return -1;
    if (!u->callbackTable || !u->callbackTable->cancel) return -1;
    // The callback gets only u, so the sqlca and the connection have to be stored in it before the
    // call.
    u->sqlcaAddress = &record->ca;
    u->connectionWord = record;
    return u->callbackTable->cancel(u) == 0 ? 0 : -1;
}

JNIEXPORT jint JNICALL Java_com_jqz_kvt_vnx_uw_UWConnection_currentSPNestLevel(JNIEnv*, jobject) {
    // The thread record is asked for only when the static data exists. Level 0 is also the answer
    // when the data, the record or a current client interface is missing.
    if (!sqlo_get_static_data()) return 0;
    SQLEUC_THREAD* s = sqleucThreadRecord();
    return s && s->currentClientInterface ? s->currentClientInterface->nestingLevel : 0;
}

JNIEXPORT jint JNICALL Java_com_jqz_kvt_vnx_uw_UWConnection_liveHandles(JNIEnv*, jclass) { return jint(liveHandles()); }

}  // extern "C"
