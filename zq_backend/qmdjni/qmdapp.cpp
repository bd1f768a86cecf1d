// The natives of kvt_zq_qmd.QMDApp: the GUI's process-wide operations. All
// are class-level: QMDApp stands for no native object.
#include <malloc.h>

#include <cstdint>
#include <cstdlib>

#include "ZQOdbc.h"
#include "ZQOdbcCursor.h"
#include "databaselogon.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDApp.h"
#include "launch.h"
#include "peers.h"
#include "qmdjnitrace.h"

namespace {

using qmdjni::QMDApp;

// QMDTRACE with a leading number above 0 raises both levels to 5; nothing
// else changes them.
constexpr auto traceFromEnvironment = [] {
    const char* value = std::getenv("QMDTRACE");
    if (value && std::strtol(value, nullptr, 10) > 0) qmdjni::setQMDTrace(5);
};

// The control connection of the process's ODBC environment (made, not
// connected, when there is none): an unconnected one reports its failure.
constexpr auto commitWork = [] { return ZQOdbc::getEnv()->connections[0].commit(); };
constexpr auto rollbackWork = [] { return ZQOdbc::getEnv()->connections[0].rollback(); };

constexpr auto executeCount = [] { return static_cast<std::int32_t>(ZQOdbcCursor::executeCount.load()); };
// The handles of the binding's table that name a live object: what wrappers
// can still reach (0 once every owner is finalised and every borrowed
// object's owner freed).
constexpr auto liveHandles = [] { return static_cast<std::int32_t>(qmdjni::peers().size()); };

// The heap as the allocator reports it, in 64 bits: in use (small blocks
// and mapped ones), and all it holds, free blocks included.
constexpr auto memUsage = [] {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<std::int64_t>(heap.uordblks + heap.hblkhd);
};
constexpr auto memTotal = [] {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<std::int64_t>(heap.arena + heap.hblkhd);
};

constexpr auto launchLine = [](const ZQSTRING& commandLine) { return qmdjni::launch(commandLine); };

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_kvt_1zq_1qmd_QMDApp_setQMDTrace(JNIEnv* env, jclass cls) {
    qmdjni::call<QMDApp, traceFromEnvironment>(env, cls);
}

JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDApp_doDatabaseLogon(JNIEnv* env, jclass cls, jstring database,
                                                                  jstring controlDatabaseId, jstring prefix,
                                                                  jstring user, jstring password,
                                                                  jstring warehouseUser, jstring extra,
                                                                  jboolean manualCommit) {
    return qmdjni::zqrc<QMDApp, &qmdjni::databaseLogon>(env, cls, database, controlDatabaseId, prefix, user,
                                                       password, warehouseUser, extra, manualCommit);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDApp_commit(JNIEnv* env, jclass cls) {
    return qmdjni::zqrc<QMDApp, commitWork>(env, cls);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDApp_rollback(JNIEnv* env, jclass cls) {
    return qmdjni::zqrc<QMDApp, rollbackWork>(env, cls);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDApp_doDatabaseLogoff(JNIEnv* env, jclass cls) {
    return qmdjni::zqrc<QMDApp, &qmdjni::databaseLogoff>(env, cls);
}

JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDApp_launch(JNIEnv* env, jclass cls, jstring commandLine) {
    return qmdjni::value<QMDApp, launchLine>(env, cls, commandLine);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDApp_getSQLExecuteCount(JNIEnv* env, jclass cls) {
    return qmdjni::value<QMDApp, executeCount>(env, cls);
}
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDApp_getMemUsage(JNIEnv* env, jclass cls) {
    return qmdjni::value<QMDApp, memUsage>(env, cls);
}
JNIEXPORT jlong JNICALL Java_kvt_1zq_1qmd_QMDApp_getMemTotal(JNIEnv* env, jclass cls) {
    return qmdjni::value<QMDApp, memTotal>(env, cls);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDApp_getLiveHandles(JNIEnv* env, jclass cls) {
    return qmdjni::value<QMDApp, liveHandles>(env, cls);
}

}  // extern "C"
