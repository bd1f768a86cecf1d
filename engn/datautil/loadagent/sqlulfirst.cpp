// First slices of the routines the message loop calls for inputs and
// services whose owners come later (cursor input): each answers -2038
// with its own name as token, so that a load that needs one ends with a
// clear error instead of a silent success.
#include <cstdio>

#include "sqlulloop.h"
#include "sqluvld.h"

namespace {

int notThere(sqlucacb* c, const char* name) {
    sqluReportErrToDiag("not served by this build", SQLU_SQLCODE_INTERNAL, 0, __LINE__, "sqlulfirst.C");
    const char* t = name;
    if (c && c->pSqlca) (void)sqlulumw(c, SQLU_SQLCODE_INTERNAL, 1, nullptr, &t, name, c->pSqlca, 1);
    return SQLU_SQLCODE_INTERNAL;
}

}  // namespace

extern "C" int sqlulMoreClientWork(const sqle_agent_privatecb* agent) {
    (void)agent;  // no client work is queued on an agent of this build
    return 0;
}
extern "C" int sqlulxldLobFree(sqlucacb* c, int32_t count, int32_t first) {
    (void)count;
    (void)first;
    return notThere(c, "sqlulxldLobFree");
}
extern "C" int sqlulxldLobReset(sqlucacb* c) { return notThere(c, "sqlulxldLobReset"); }
extern "C" int sqlulKernelFlag(const sqlucacb* c) {
    (void)c;  // the engine of this build keeps no such flag
    return 0;
}
