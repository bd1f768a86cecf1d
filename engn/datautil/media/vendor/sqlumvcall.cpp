// The guarded callers of a vendor library's entry points: each call runs
// under the layer's interruptible-call guard, so that a fault inside the
// library comes back as the library result 30 with a log line naming the
// entry point, and the process goes on.
#include "kvtnumbers.h"
#include "sqlomod.h"
#include "sqlt.h"
#include "sqlumedia.h"

namespace {

// Set when this thread's last guarded call ended in a signal.
thread_local bool tInterrupted = false;

// One argument block per entry point: the function, its arguments, its result.
struct IntCall {
    sqluvint_fn fn;
    SQLU_VENDOR_INIT_IN* in;
    SQLU_VENDOR_INIT_OUT* out;
    SQLU_VENDOR_RETURN* rc;
    int result;
};
struct DataCall {
    int (*fn)(void*, SQLU_VENDOR_DATA*, SQLU_VENDOR_RETURN*);
    void* handle;
    SQLU_VENDOR_DATA* data;
    SQLU_VENDOR_RETURN* rc;
    int result;
};
struct EndCall {
    sqluvend_fn fn;
    int32_t action;
    void* handle;
    SQLU_VENDOR_INIT_OUT* out;
    SQLU_VENDOR_RETURN* rc;
    int result;
};
struct DelCall {
    sqluvdel_fn fn;
    SQLU_VENDOR_INIT_IN* in;
    SQLU_VENDOR_DEL_IN* del;
    SQLU_VENDOR_RETURN* rc;
    int result;
};

// Runs `callback` on `block`; the entry point's result, or 30 with the log
// line when the guard came back with a signal or failed.
template <typename Block>
int guarded(void (*callback)(void*), Block& block, const char* signalText) {
    const int rc = sqloInvokeInterruptibleFunction(callback, SQLO_GUARD_FAULTS, SQLO_GUARD_VERSION, &block,
                                                   SQLO_GUARD_ONE_BLOCK);
    if (rc == 0) return block.result;
    tInterrupted = rc == SQLO_SIGNAL_IN_CALL;
    const char* text = rc == SQLO_SIGNAL_IN_CALL ? signalText : "Unexpected OSS error\n";
    sqlt_logerr_str(SQLUM_COMPONENT, SQLUM_FN_VENDOR, 10, text, &rc, sizeof rc, SQLT_LEVEL_ERROR);
    return KVT_VENDOR_UNEXPECTED;
}

}  // namespace

bool sqlumVendorCallInterrupted() {
    const bool was = tInterrupted;
    tInterrupted = false;
    return was;
}

int sqlumCallSqluvint(sqluvint_fn fn, SQLU_VENDOR_INIT_IN* in, SQLU_VENDOR_INIT_OUT* out, SQLU_VENDOR_RETURN* rc) {
    IntCall c{fn, in, out, rc, 0};
    return guarded(
        [](void* p) {
            auto* a = static_cast<IntCall*>(p);
            a->result = a->fn(a->in, a->out, a->rc);
        },
        c, "Signal encountered in sqluvint\n");
}

int sqlumCallSqluvget(sqluvget_fn fn, void* handle, SQLU_VENDOR_DATA* data, SQLU_VENDOR_RETURN* rc) {
    DataCall c{fn, handle, data, rc, 0};
    return guarded(
        [](void* p) {
            auto* a = static_cast<DataCall*>(p);
            a->result = a->fn(a->handle, a->data, a->rc);
        },
        c, "Signal encountered in sqluvget\n");
}

int sqlumCallSqluvput(sqluvput_fn fn, void* handle, SQLU_VENDOR_DATA* data, SQLU_VENDOR_RETURN* rc) {
    DataCall c{fn, handle, data, rc, 0};
    return guarded(
        [](void* p) {
            auto* a = static_cast<DataCall*>(p);
            a->result = a->fn(a->handle, a->data, a->rc);
        },
        c, "Signal encountered in sqluvput\n");
}

int sqlumCallSqluvend(sqluvend_fn fn, int32_t action, void* handle, SQLU_VENDOR_INIT_OUT* out,
                      SQLU_VENDOR_RETURN* rc) {
    EndCall c{fn, action, handle, out, rc, 0};
    return guarded(
        [](void* p) {
            auto* a = static_cast<EndCall*>(p);
            a->result = a->fn(a->action, a->handle, a->out, a->rc);
        },
        c, "Signal encountered in sqluvend\n");
}

int sqlumCallSqluvdel(sqluvdel_fn fn, SQLU_VENDOR_INIT_IN* in, SQLU_VENDOR_DEL_IN* del, SQLU_VENDOR_RETURN* rc) {
    DelCall c{fn, in, del, rc, 0};
    return guarded(
        [](void* p) {
            auto* a = static_cast<DelCall*>(p);
            a->result = a->fn(a->in, a->del, a->rc);
        },
        c, "Signal encountered in sqluvdel\n");
}
