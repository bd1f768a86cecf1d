// The hooks that route a load's long-field and LOB writes through the load's
// own routines, for tests and benches that register datautil's hooks by hand
// instead of loading the library by name.
#pragma once

#include "sqleagent.h"
#include "sqlullong.h"

inline void routeLoadLobWrites(KVT_DATAUTIL_HOOKS& hooks) {
    hooks.sqlul_load_write_lf = reinterpret_cast<void*>(sqlul_load_write_lf);
    hooks.sqlul_load_write_lob = reinterpret_cast<void*>(sqlul_load_write_lob);
    hooks.sqlullfb = reinterpret_cast<void*>(sqlullfb);
    hooks.sqlulNextAllocPg = reinterpret_cast<void*>(sqlulNextAllocPg);
    hooks.sqlul_load_read_apg = reinterpret_cast<void*>(sqlul_load_read_apg);
    hooks.sqlul_load_pop_apg = reinterpret_cast<void*>(sqlul_load_pop_apg);
}
