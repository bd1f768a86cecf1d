// The shadow-index switch record in the load's control file: read back at
// the end of the RID phase through a control file manager of its own, made
// into the delete phase's switch block, and written back with the index
// values the build left.
#include <cstring>
#include <new>

#include "kvtexport.h"
#include "kvtrecord.h"
#include "shadowpage0.h"
#include "sqlulCtrlFileMgr.h"
#include "sqlt.h"
#include "sqlulcb.h"
#include "sqluint.h"
#include "sqlz.h"

using namespace sqlushadow;

namespace {

constexpr int kSwitchKind = 1;
constexpr size_t kRecordSize = SQLU_SHADOW_RECORD_SIZE;
// Offset and length of each field. The values do not lie in the order of their numbers: value5 at
// 32 sits between value1 and value3. The parse function in shadowswitch.cpp uses the same offsets,
// so the two must change together.
constexpr kvtRecordField kObjectId{2, 2}, kWordA{12, 4}, kWordB{16, 4}, kValue1{28, 4}, kValue5{32, 4},
    kValue3{36, 4}, kValue2{40, 4}, kValue4{44, 2};
constexpr uint32_t kLsnAt = 20;
constexpr const char* kIndexToken = "SQLULINX";
constexpr const char* kDeleteToken = "SQLULDEL";
constexpr int32_t kNoMemory = -3011, kMissing = -3012;

uint32_t get32(const uint8_t* r, kvtRecordField f) {
    uint32_t v = 0;
    (void)kvtGet32(r, kRecordSize, f, &v);
    return v;
}

void setToken(sqlca* ca, int32_t sqlcode, const char* token) {
    if (!ca) return;
    const uint16_t length = uint16_t(std::strlen(token));
    sqlegsca(sqlcode, 1, &length, &token, ca);
}

// A failure to get memory in the delete phase, into an sqlca that holds no
// error yet: a memory class code is -3011, others the engine's mapping.
void deletePhaseFailed(sqle_agent_privatecb* agent, sqlca* ca, int32_t rc) {
    if (!ca || ca->sqlcode < 0) return;
    const uint32_t u = uint32_t(rc);
    // The mask drops the top bit, so 0x8B0F0000 gives 0x8B, then 0x0B, and becomes -3011. The one
    // code excluded here goes to sqlzerdm although its class is also 0x0B.
    if (((u >> 24) & 0x7F) == 0x0B && u != 0x8B0F0003u)
        setToken(ca, kNoMemory, kDeleteToken);
    else
        sqlzerdm(agent, ca, kDeleteToken, rc);
    // If the mapping left the sqlcode at 0, the failure would look like success to whoever reads
    // the sqlca.
    if (ca->sqlcode == 0) (void)sqlulers(ca, kDeleteToken, rc);
}

// The control file's kind-1 record, or none.
const uint8_t* switchRecordOf(sqlulCtrlFileMgr* mgr) {
    // A null manager counts as no record, so a record found here also proves that the manager
    // exists.
    return mgr ? sqlulCtlGetShadowInfo(mgr->image(), kSwitchKind) : nullptr;
}

}  // namespace

// A control file without a switch record is no error: the call returns 0 with *found at 0. Test
// the return code before *found, since a failed close or term after a good read returns an error
// with *found already 1.
extern "C" int sqluShadowFromCtrlFile(sqlucacb* cacb, sqle_agent_privatecb* agent, SQLB_OBJECT_DESC* shadow,
                                      int* found, uint8_t* head, sqlca* ca) {
    if (!cacb || !cacb->pLoadACB || !cacb->tableTCB || !shadow || !found || !head) return SQLO_CALL_FAILED;
    *found = 0;
    sqlulacb* acb = cacb->pLoadACB;
    const SQLD_TCB* table = cacb->tableTCB;
    void* memory = nullptr;
    if (sqlogmblk(acb->memPool, sizeof(sqlulCtrlFileMgr), 0, &memory) != 0 || !memory) {
        const uint16_t length = uint16_t(std::strlen(kIndexToken));
        (void)sqlulumw(cacb, kNoMemory, 1, &length, &kIndexToken, kIndexToken, ca, 1);
        (void)sqluReportErrToDiag("No memory for a control file manager", kNoMemory, 150, __LINE__, kModule);
        (void)sqluLogErrData("commacb", cacb, sizeof *cacb, SQLT_LEVEL_SEVERE);
        return kNoMemory;
    }
    // Built in place in memory from the load's pool, which is why the end of the function calls
    // the destructor by hand before giving the block back.
    auto* mgr = new (memory) sqlulCtrlFileMgr();
    char minName[SQLU_NAME_SIZE] = {};
    sqluGetMinFileName(minName, uint16_t(table->poolId), uint16_t(table->tableId), agent);
    // Takes the prefix of the load's own manager, if there is one, so that both name the same
    // control file.
    const char* prefix = acb->ctlFileMgr ? acb->ctlFileMgr->prefix() : "";
    int rc = mgr->init(acb->memPool, nullptr, prefix, 0, minName);
    if (rc == 0) rc = mgr->create(2, uint32_t(table->poolId), uint32_t(table->tableId), 'I', 0, 0, nullptr, nullptr, nullptr);
    if (rc) {
        (void)sqluReportErrToDiag("Failed to open the control file", rc, 160, __LINE__, kModule);
        int32_t sqlcode = 0;
        (void)mgr->reportError(rc, ca, &sqlcode);
    } else if (const uint8_t* record = switchRecordOf(mgr)) {
        // Copied out because the manager holding the record is destroyed before this function
        // returns.
        std::memcpy(head, record, SQLU_SHADOW_HEAD_SIZE);
        uint16_t objectId = 0;
        (void)kvtGet16(record, kRecordSize, kObjectId, &objectId);
        const SQLP_LSN lsn = getLsnWords(record + kLsnAt);
        const uint16_t pool = uint16_t(record[0] | record[1] << 8);
        SQLB_GLOBALS* globals = nullptr;
        (void)kvtAgentDatabase(agent, nullptr, 0, &globals, nullptr);
        // The record names a pool in every case, but the descriptor call wants one only if it
        // differs from the index's. With the index in pool 5, a record naming 5 passes
        // SQLB_NO_POOL_ID and one naming 7 passes 7.
        const uint16_t other = pool == uint16_t(table->indexDesc.poolId) ? uint16_t(SQLB_NO_POOL_ID) : pool;
        rc = sqluInitShadowObjectDescriptor(shadow, &table->indexDesc, other, objectId, get32(record, kWordA),
                                            get32(record, kWordB), globals, &lsn);
        if (rc) {
            (void)sqluReportErrToDiag("Failed to build the shadow descriptor", rc, 175, __LINE__, kModule);
            // The caller sees -3012 whatever the descriptor call returned; the first code survives
            // only in the diagnostic log.
            setToken(ca, kMissing, kIndexToken);
            rc = kMissing;
        } else {
            *found = 1;
        }
    }
    // Closed and ended whatever happened; their failures count only alone.
    const int closed = mgr->close();
    if (closed && rc == 0) {
        (void)sqluReportErrToDiag("Failed to close the control file", closed, 490, __LINE__, kModule);
        rc = closed;
    }
    const int ended = mgr->term();
    if (ended && rc == 0) {
        (void)sqluReportErrToDiag("Failed to end the control file manager", ended, 500, __LINE__, kModule);
        rc = ended;
    }
    mgr->~sqlulCtrlFileMgr();
    (void)sqlofmblkEx(memory);
    return rc;
}

// Reads the record through the load's own manager and leaves the block in acb->shadowSwitch, where
// sqluShadowSwitchRecord expects it.
extern "C" int sqluShadowSwitchPrepare(sqlulacb* acb, sqle_agent_privatecb* agent, const SQLB_OBJECT_DESC* shadow,
                                       int* switchPending, sqlca* ca) {
    if (!acb || !shadow || !switchPending) return SQLO_CALL_FAILED;
    const uint8_t* record = switchRecordOf(acb->ctlFileMgr);
    if (!record) {
        setToken(ca, kMissing, kDeleteToken);
        (void)sqluReportErrToDiag("Info missing for shadow index switch", kMissing, 1521, __LINE__, kModule);
        return kMissing;
    }
    void* memory = nullptr;
    // A zero code with a null block is treated as SQLO_NO_MEMORY, so the caller cannot take it for
    // success.
    if (int rc = sqlogmblk(acb->memPool, sizeof(SQLU_SHADOW_SWITCH_BLOCK), 0, &memory); rc || !memory) {
        deletePhaseFailed(agent, ca, rc ? rc : SQLO_NO_MEMORY);
        return rc ? rc : SQLO_NO_MEMORY;
    }
    auto* block = static_cast<SQLU_SHADOW_SWITCH_BLOCK*>(memory);
    *block = SQLU_SHADOW_SWITCH_BLOCK{};
    block->value1 = get32(record, kValue1);
    block->value2 = get32(record, kValue2);
    block->value3 = get32(record, kValue3);
    (void)kvtGet16(record, kRecordSize, kValue4, &block->value4);
    block->value5 = get32(record, kValue5);
    block->shadow = *shadow;
    // Published only once the block is filled; the failures above leave both acb->shadowSwitch and
    // *switchPending untouched.
    acb->shadowSwitch = block;
    *switchPending = 1;
    return 0;
}

// Depends on sqluShadowSwitchPrepare having set acb->shadowSwitch; without the block, or without a
// stored record, it answers -3012 and writes nothing.
extern "C" int sqluShadowSwitchRecord(sqlulacb* acb, sqlucacb*, sqlca* ca) {
    if (!acb) return SQLO_CALL_FAILED;
    const uint8_t* stored = switchRecordOf(acb->ctlFileMgr);
    if (!stored || !acb->shadowSwitch) {
        setToken(ca, kMissing, kDeleteToken);
        (void)sqluReportErrToDiag("Info missing for shadow index switch", kMissing, 1613, __LINE__, kModule);
        return kMissing;
    }
    // Works on a full copy so that the fields not overwritten below, such as the object id, the
    // words and the LSN, go back as they were read. Only the five values come from the block; its
    // shadow descriptor is not written.
    uint8_t record[kRecordSize];
    std::memcpy(record, stored, sizeof record);
    const SQLU_SHADOW_SWITCH_BLOCK& b = *acb->shadowSwitch;
    (void)kvtPut32(record, kRecordSize, kValue1, b.value1);
    (void)kvtPut32(record, kRecordSize, kValue5, b.value5);
    (void)kvtPut32(record, kRecordSize, kValue3, b.value3);
    (void)kvtPut32(record, kRecordSize, kValue2, b.value2);
    (void)kvtPut16(record, kRecordSize, kValue4, b.value4);
    (void)sqlulCtlSetShadowInfo(acb->ctlFileMgr->image(), kSwitchKind, record);
    // Setting the record changed only the manager's image; this call writes it out, so on failure
    // the image already holds the new values.
    if (int rc = acb->ctlFileMgr->writeRecord(SQLUL_CTL_PENDING)) {
        (void)sqluReportErrToDiag("Failed to write the shadow switch record", rc, 200, __LINE__, kModule);
        int32_t sqlcode = 0;
        (void)acb->ctlFileMgr->reportError(rc, ca, &sqlcode);
        return rc;
    }
    return 0;
}
