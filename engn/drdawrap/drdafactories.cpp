// The connection's operation factories: each makes its operation and hands
// it over only when its construction succeeded.
#include "drdatrace.h"
#include "drdawrap.h"
#include "sqlqg.h"

using namespace drda;

namespace {

constexpr const char* kRoutine = "sqlqg_drda_connection";

// Makes an operation of class T; the out pointer is set only when its
// construction succeeded.
template <class T, class Base>
int makeOperation(sqlqg_drda_connection* connection, Runtime_Operation* op, Base** out, const char* nullToken) {
    int rc = 0;
    T* made = new (&rc) T(connection, op, &rc);
    if (!made) return rc != 0 ? rc : sqlqgError(kRoutine, -1822, 1, -1, nullToken);
    if (rc != 0) {
        delete made;
        return rc;
    }
    *out = made;
    return 0;
}

}  // namespace

int sqlqg_drda_connection::create_remote_query(Runtime_Operation* op, Remote_Query** query) {
    Trace trace(kFnCreateQuery);
    return trace.result(makeOperation<DRDA_Query>(this, op, query, "NULL Query"));
}

// An allocation that yields NULL fails here too, rather than report
// success without an object.
int sqlqg_drda_connection::create_remote_lock(Runtime_Operation* op, Remote_Lock** lock) {
    Trace trace(kFnCreateLock);
    return trace.result(makeOperation<DRDA_Lock>(this, op, lock, "NULL Lock"));
}

int sqlqg_drda_connection::create_remote_passthru(Runtime_Operation* op, Remote_Passthru** passthru) {
    Trace trace(kFnCreateOther);
    return trace.result(makeOperation<DRDA_Passthru>(this, op, passthru, "NULL Passthru"));
}

int sqlqg_drda_connection::create_remote_iud(Runtime_Operation* op, Remote_IUD** iud) {
    Trace trace(kFnCreateOther);
    return trace.result(makeOperation<DRDA_IUD>(this, op, iud, "Null remote IUD"));
}

int sqlqg_drda_connection::create_remote_svpt(Runtime_Operation* op, Remote_SVPT** svpt) {
    Trace trace(kFnCreateOther);
    return trace.result(makeOperation<DRDA_SVPT>(this, op, svpt, "Null remote savepoint"));
}
