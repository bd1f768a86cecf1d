// The load's long-value state from the object initialisation to the end:
// the objects set up (emptied for REPLACE), one pair of work areas per
// formatter made on the agent's thread before any formatter runs, a
// formatter's binding to them, the hand-on of its buffers and the sync of
// the objects at a consistency point.
#include <cstring>
#include <initializer_list>

#include "ctllayout.h"
#include "sqleagent.h"
#include "sqlulfrm.h"
#include "sqluint.h"
#include "sqlullong.h"

namespace {

constexpr const char* kModule = "sqlulini.C";

SQLU_LONG_STATE* stateOf(const sqlucacb* c) { return c && c->pLoadACB ? c->pLoadACB->longState : nullptr; }

}  // namespace

namespace {

// The state of a table with long-field or LOB columns and `n` formatters'
// slots; null (with `ca` set) when memory fails.
SQLU_LONG_STATE* newState(sqlucacb* c, int32_t n, int32_t replace, struct sqlca* ca) {
    sqlulacb* acb = c->pLoadACB;
    const SQLD_TCB* tcb = c->tableTCB;
    void *state = nullptr, *frms = nullptr;
    if (sqlogmblk(acb->memPool, sizeof(SQLU_LONG_STATE), SQLO_MEM_CLEAR, &state) != 0 ||
        (n > 0 && sqlogmblk(acb->memPool, sizeof(SQLU_LONG_FRM) * size_t(n), SQLO_MEM_CLEAR, &frms) != 0)) {
        if (state) (void)sqlofmblkEx(state);
        (void)sqlulumw(c, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, "SQLULINI", ca, 1);
        return nullptr;
    }
    SQLU_LONG_STATE* s = static_cast<SQLU_LONG_STATE*>(state);
    acb->longState = s;
    s->frms = static_cast<SQLU_LONG_FRM*>(frms);
    s->formatters = n;
    s->replaced = replace;
    s->copyRequested = acb->copyRequested ? 1 : 0;
    for (int32_t i = 0; i < n; ++i) {
        s->frms[i].cacb = c;
        sqloinca(&s->frms[i].own);
        s->frms[i].ca = &s->frms[i].own;
    }
    s->hasLf = tcb->longColumnCount > 0;
    s->hasLob = tcb->lobColumnCount > 0;
    return s;
}

bool hasLongValues(const SQLD_TCB* tcb) { return tcb && (tcb->longColumnCount > 0 || tcb->lobColumnCount > 0); }

}  // namespace

extern "C" int sqlulInitLongObjects(sqlucacb* c, int32_t replace, struct sqlca* ca) {
    sqlulacb* acb = c->pLoadACB;
    if (!hasLongValues(c->tableTCB) || acb->longState) return 0;
    const int32_t n = c->queueTable && c->queueTable->numFormatters > 0 ? c->queueTable->numFormatters : 1;
    SQLU_LONG_STATE* s = newState(c, n, replace, ca);
    if (!s) return SQLU_SQLCODE_NO_MEMORY;
    // The engine's fast format takes no long-field or LOB value: the load's
    // builders store them through the managers.
    acb->formatMode = SQLU_FORMAT_BUILDERS;
    if (s->hasLf)
        if (int rc = sqlulInitLF(c, s, ca)) return rc;
    if (s->hasLob)
        if (int rc = sqlulInitLOB(c, s, ca)) return rc;
    return sqlulLongKeepPage0s(c, s, ca);
}

extern "C" int sqlulTerminateLongObjects(sqlucacb* c, struct sqlca* ca) {
    sqlulacb* acb = c->pLoadACB;
    if (!hasLongValues(c->tableTCB) || !c->pDbCB || acb->longState) return 0;
    // A load that replaced: the objects emptied again (no work area is
    // made; the managers format them when they next open them).
    const int32_t replaced = sqlulCtlBit(acb, SQLUL_CTL_BIT_REPLACE) ? 1 : 0;
    SQLU_LONG_STATE* s = newState(c, 0, replaced, ca);
    if (!s) return SQLU_SQLCODE_NO_MEMORY;
    int rc = 0;
    if (replaced) {
        if (s->hasLf) rc = sqlulInitLF(c, s, ca);
        if (rc == 0 && s->hasLob) rc = sqlulInitLOB(c, s, ca);
    } else {
        const SQLD_TCB* tcb = c->tableTCB;
        SQLB_GLOBALS* globals = c->pDbCB->globals;
        const SQLB_OBJECT_DESC* from[] = {&tcb->longDesc, &tcb->lobDesc, &tcb->lobAllocDesc};
        SQLB_OBJECT_DESC* to[] = {&s->lfObj, &s->lobObj, &s->lbaObj};
        const bool present[] = {s->hasLf != 0, s->hasLob != 0, s->hasLob != 0};
        for (int i = 0; i < 3 && rc == 0; ++i) {
            if (!present[i]) continue;
            *to[i] = *from[i];
            rc = sqlbSetupObjDesc(to[i], globals);
        }
        if (rc == 0) rc = sqlulRestAPgs(c, 0, 1);
        if (rc) rc = sqlulErrToSqlca(c, ca, "SQLULINI", rc);
    }
    sqlulEndLongObjects(c);
    return rc;
}

extern "C" int sqlulLongBindFormatter(sqlucacb* c, sqlulFRMCB* frm) {
    SQLU_LONG_STATE* s = stateOf(c);
    if (!s || !frm->agent) return 0;
    if (frm->number < 0 || frm->number >= s->formatters) {
        sqluReportErrToDiag("formatter without long-field and LOB work areas", SQLU_SQLCODE_INTERNAL, frm->number,
                            __LINE__, kModule);
        return SQLU_SQLCODE_INTERNAL;
    }
    SQLU_LONG_FRM& f = s->frms[frm->number];
    f.ca = &frm->ca;
    f.freeQ = &frm->queues[SQLU_FRMQ_FREE];
    f.bmQ = &frm->queues[SQLU_FRMQ_BM];
    if (f.lfOpen) {
        f.lf.agent = frm->agent;
        frm->agent->lfWorkArea = &f.lf;
    }
    if (f.lobOpen) {
        f.lob.agent = frm->agent;
        frm->agent->lobWorkArea = &f.lob;
    }
    return 0;
}

extern "C" int sqlulLongShipBuffers(sqlucacb* c, sqlulFRMCB* frm) {
    SQLU_LONG_STATE* s = stateOf(c);
    if (!s || frm->number < 0 || frm->number >= s->formatters) return 0;
    SQLU_LONG_FRM& f = s->frms[frm->number];
    for (int kind = 0; kind < SQLU_LONG_KINDS; ++kind)
        if (int rc = sqlulLongHandOn(&f, kind)) return rc;
    return 0;
}

extern "C" int sqlulLongPoint(sqlucacb* c) {
    SQLU_LONG_STATE* s = stateOf(c);
    if (!s) return 0;
    SQLB_GLOBALS* globals = c->pDbCB->globals;
    // The manipulators have written every value the point counts: their
    // files synced, the allocation pages the managers changed written.
    SQLB_OBJECT_DESC* objects[] = {s->hasLf ? &s->lfObj : nullptr, s->hasLob ? &s->lobObj : nullptr,
                                   s->hasLob ? &s->lbaObj : nullptr};
    for (SQLB_OBJECT_DESC* o : objects) {
        if (o == nullptr) continue;
        if (int rc = sqlbFlushObject(o, 0, globals)) {
            sqluReportErrToDiag("sqlbFlushObject", rc, o->kind, __LINE__, kModule);
            return rc;
        }
    }
    return 0;
}

extern "C" void sqlulEndLongObjects(sqlucacb* c) {
    SQLU_LONG_STATE* s = stateOf(c);
    if (!s) return;
    for (int32_t i = 0; i < s->formatters && s->frms; ++i) {
        SQLU_LONG_FRM& f = s->frms[i];
        if (f.lfOpen) (void)sqldlTermWorkArea(&f.lf);
        if (f.lobOpen) (void)sqldxTermWorkArea(&f.lob);
        f.lfOpen = f.lobOpen = 0;
    }
    for (uint8_t* page : {s->lfPage0, s->lbaPage0})
        if (page) kvtStorageFreePages(reinterpret_cast<SQLB_PAGE*>(page));
    if (s->frms) (void)sqlofmblkEx(s->frms);
    (void)sqlofmblkEx(s);
    c->pLoadACB->longState = nullptr;
}
