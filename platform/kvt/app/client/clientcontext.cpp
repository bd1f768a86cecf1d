// The client layer's context calls that the JDBC natives' binding makes:
// the thread's record of the layer, the master context, a context's
// attachment, and the callback table whose row 0 holds the cancel routine.
#include <sys/socket.h>

#include <mutex>
#include <set>

#include "clientcomm.h"
#include "clientblock.h"
#include "kvtexport.h"
#include "sqleuc.h"
#include "sqloedu.h"

namespace {

// Every thread's record, so that a freed interface block is taken out of
// each one that names it (a record never names a block that is gone).
std::mutex recordsMutex;
std::set<SQLEUC_THREAD*>& records() {
    static auto* all = new std::set<SQLEUC_THREAD*>;  // never destroyed: threads end after exit handlers
    return *all;
}

struct ThreadRecord {
    SQLEUC_THREAD record;
    ThreadRecord() {
        std::lock_guard<std::mutex> g(recordsMutex);
        records().insert(&record);
    }
    ~ThreadRecord() {
        std::lock_guard<std::mutex> g(recordsMutex);
        records().erase(&record);
    }
};

// The cancel of a client interface: closes the connection's read, so that
// a receive waiting for the peer's answer ends at once; the peer sees the
// connection end and stops the statement it runs.
int cancelRoutine(SQLEUC_UCINTFC* intfc) {
    if (!intfc || !intfc->connectionWord) return -1;
    auto* record = static_cast<SQLEUC_CONNECTION*>(intfc->connectionWord);
    if (!record->commHandle) return -1;
    record->commHandle->cancelled = true;
    record->commHandle->connection.requestClose();
    // The read that waits ends now: the socket takes no more bytes.
    if (sqlcc_tcp_conn_handle* handle = record->commHandle->connection.handle())
        if (handle->socket >= 0) (void)shutdown(handle->socket, SHUT_RDWR);
    return 0;
}

}  // namespace

extern "C" {

KVT_EXPORT SQLEUC_CALLBACK CallbackArray[1][SQLEUC_CALLBACK_COLUMNS] = {
    {cancelRoutine, cancelRoutine, cancelRoutine, cancelRoutine, cancelRoutine, cancelRoutine, cancelRoutine,
     cancelRoutine, cancelRoutine, cancelRoutine, cancelRoutine, cancelRoutine, cancelRoutine}};

KVT_EXPORT SQLEUC_THREAD* sqleucThreadRecord(void) {
    thread_local ThreadRecord own;
    if (SQLO_STATIC_DATA* s = sqlo_get_static_data()) {
        if (!s->clientRecord) s->clientRecord = &own.record;
        return static_cast<SQLEUC_THREAD*>(s->clientRecord);
    }
    return &own.record;
}

// Takes a block that goes out of every thread's record.
void sqleucForgetBlock(SQLEUC_IFBLOCK* block) {
    std::lock_guard<std::mutex> g(recordsMutex);
    for (SQLEUC_THREAD* t : records())
        if (t->currentInterfaceBlock == block) {
            t->currentInterfaceBlock = nullptr;
            t->currentClientInterface = nullptr;
        }
}

KVT_EXPORT int sqleAttachToMasterCtxInternal(bool) {
    sqleucThreadRecord()->contextFlags |= 0x10000;
    return 0;
}

KVT_EXPORT int sqleAttachCtx(SQLEUC_CONTEXT* context) {
    if (!context) return -1;
    // A context owned by another thread is not attached.
    if ((context->flags & SQLEUC_CTX_OWNED) && context->ownerThread != uint64_t(gettid())) return -1;
    return 0;
}

}  // extern "C"
