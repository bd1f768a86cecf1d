// The load's long-field and LOB values. The engine's long-field and LOB
// managers place a value (they keep the allocation pages in the buffer
// pool) and hand its bytes to the load through sqlul_load_write_lf and
// sqlul_load_write_lob; the bytes are appended to transfer buffers that a
// formatter holds, one per object, which the buffer manipulators write
// straight into the object (header types 14 to 17). A formatter hands its
// buffers on before each record list it passes on, so that every row a
// consistency point counts has its value bytes queued ahead of the point's
// barrier; the point then syncs the objects.
#pragma once

#include <stdint.h>

#include "sqlb.h"
#include "sqldlob.h"
#include "sqleagent.h"
#include "sqlulcb.h"
#include "sqlultbuf.h"

#ifdef __cplusplus
extern "C" {
#endif

struct sqlulFRMCB;

#define SQLU_LONG_LF 0
#define SQLU_LONG_LOB 1
#define SQLU_LONG_KINDS 2
#define SQLU_LF_OPTION 264    // the long-field work area's load option
#define SQLU_LOB_OPTION 260   // the LOB work area's load option

// A formatter's current buffer of one object.
typedef struct SQLU_LONG_BUF {
    SQLU_TBUF* buf;
    uint32_t nextUnit;      // the object-relative unit after the buffer's last
    int32_t extentEnded;    // the last piece filled its extent: the next goes in another buffer
} SQLU_LONG_BUF;

// One formatter's work areas and buffers; the work areas' loadContext.
typedef struct SQLU_LONG_FRM {
    sqlucacb* cacb;
    struct sqlca* ca;       // the formatter's, for the messages of a failed write
    SQLD_LF_WORKAREA lf;
    SQLDX_LOB_WORKAREA lob;
    int32_t lfOpen, lobOpen;
    SQLU_LONG_BUF cur[SQLU_LONG_KINDS];
    SQLU_QUEUE_REC* freeQ;
    SQLU_QUEUE_REC* bmQ;
    struct sqlca own;       // used until a formatter takes the areas
} SQLU_LONG_FRM;

// The load's long-value state (the agent block's longState).
typedef struct SQLU_LONG_STATE {
    int32_t formatters;
    SQLU_LONG_FRM* frms;
    SQLB_OBJECT_DESC lfObj, lobObj, lbaObj;   // set up; objectId 0 where the table has none
    int32_t hasLf, hasLob;
    int32_t replaced;                         // the objects were emptied for this load
    uint8_t* lfPage0;                         // the long-field object's page 0 at the load's start
    uint8_t* lbaPage0;                        // the LOB allocation object's page 0 at the load's start
    uint32_t lfPageSize, lobPageSize;
    uint32_t lfNextAllocPage;                 // the long-field object's pages before the load
    uint32_t lobNext[2];                      // the LOB objects' pages before the load (data, allocation)
    volatile uint32_t lfAllocHigh;            // the highest long-field allocation page the load took
    uint32_t copyRequested;
    int32_t imagesOffered;                    // the page 0 images went to the control file's first point
} SQLU_LONG_STATE;

// The fit of a piece at object unit `unit` of an object addressed by pool
// (DMS): the object's extent holding it ends `*fitUnits` units on; the
// pool-relative unit into `*poolUnit`. Pure, for the tests.
void sqlulLongExtentFit(uint32_t unit, uint32_t unitsPerPage, uint32_t extentPages, uint32_t poolPageOfUnit,
                        uint32_t* fitUnits, uint32_t* poolUnit);

// The shared append of both write callbacks: `kind` SQLU_LONG_LF (512-byte
// sectors, types 15/17) or SQLU_LONG_LOB (1 KB blocks, types 14/16).
int sqlulLongAppend(SQLU_LONG_FRM* f, int kind, uint32_t unit, uint32_t length, const void* data);
// Hands the formatter's current buffer of `kind` to the buffer manipulators.
int sqlulLongHandOn(SQLU_LONG_FRM* f, int kind);

// The objects' set-up of sqlulInitLongObjects (sqluint.h): the work areas
// of every formatter, the objects emptied when the state says replaced.
int sqlulInitLF(sqlucacb* c, SQLU_LONG_STATE* s, struct sqlca* ca);
int sqlulInitLOB(sqlucacb* c, SQLU_LONG_STATE* s, struct sqlca* ca);

// The objects' page 0 before a load's first run (INSERT), kept for its
// control file: a TERMINATE writes them back. 0 or the read's failure.
int sqlulLongKeepPage0s(sqlucacb* c, SQLU_LONG_STATE* s, struct sqlca* ca);

// The managers' callbacks (the engine's hook table takes them by name).
int sqlul_load_write_lf(SQLD_LF_WORKAREA* area, uint32_t sector, uint32_t length, const void* data);
int sqlullfb(void* common, SQLD_LF_WORKAREA* area, uint32_t* segments);
int sqlulNextAllocPg(void* common, SQLD_LF_WORKAREA* area, uint32_t page, uint32_t isNew);
int sqlul_load_write_lob(SQLDX_LOB_WORKAREA* area, uint32_t block, uint32_t length, const void* data);
int sqlul_load_read_apg(SQLDX_LOB_WORKAREA* area, uint32_t page, void** pageImage, uint32_t isNew, uint32_t kind,
                        uint32_t index);
int sqlul_load_pop_apg(SQLDX_LOB_WORKAREA* area, uint32_t write, void** pageImage, int32_t a, int32_t b, void* entry);

#ifdef __cplusplus
}  // extern "C"

// The same callbacks put into a hook table, for a host that links datautil
// and registers its hooks itself instead of resolving them by name.
inline void sqlulSetLobHooks(KVT_DATAUTIL_HOOKS& hooks) {
    hooks.sqlul_load_write_lf = reinterpret_cast<void*>(sqlul_load_write_lf);
    hooks.sqlul_load_write_lob = reinterpret_cast<void*>(sqlul_load_write_lob);
    hooks.sqlullfb = reinterpret_cast<void*>(sqlullfb);
    hooks.sqlulNextAllocPg = reinterpret_cast<void*>(sqlulNextAllocPg);
    hooks.sqlul_load_read_apg = reinterpret_cast<void*>(sqlul_load_read_apg);
    hooks.sqlul_load_pop_apg = reinterpret_cast<void*>(sqlul_load_pop_apg);
}
#endif
