// The switch of a shadow index object into the place of the table's index,
// run as a pending operation at commit and again by recovery. Every step
// first tests whether an earlier run did it (the object table's LSN and
// words, the page 0 LSNs, whether the shadow still holds pages), so a
// replay after a crash anywhere finishes the switch and a second run
// writes nothing.
//
// In a DMS pool the original's id takes the shadow's extents (the
// preparation deleted the original's own); the object table record of the
// original, updated last, marks the switch done. In an SMS pool both page
// 0s get the switch LSN, the original is cut to nothing, and the shadow's
// file takes the original's name.
#include <cstring>

#include "kvtexport.h"
#include "kvtfault.h"
#include "kvtrecord.h"
#include "shadowpage0.h"
#include "sqli.h"
#include "sqluint.h"

using namespace sqlushadow;

namespace {

constexpr kvtRecordField kWordA{12, 4}, kWordB{16, 4}, kValue1{28, 4}, kValue5{32, 4}, kValue3{36, 4},
    kValue2{40, 4}, kValue4{44, 2}, kFlags{48, 4}, kKind{52, 4};
constexpr uint32_t kLsnAt = 20;

// The index latch of the table descriptors a switch refreshes.
SQLO_LATCH g_indexLatch{};

struct SwitchRecord {
    SQLB_OBJECT_DESC shadow{};
    uint32_t values[6] = {};  // 1 to 5
    uint32_t flags = 0;
    uint32_t kind = 0;
};

uint32_t get32(const uint8_t* r, kvtRecordField f) {
    uint32_t v = 0;
    (void)kvtGet32(r, SQLU_SHADOW_RECORD_SIZE, f, &v);
    return v;
}

SwitchRecord parse(const uint8_t* r) {
    SwitchRecord s;
    std::memcpy(&s.shadow, r, 12);  // pool, object id, the table's pool and id, the kind byte
    s.shadow.wordA = get32(r, kWordA);
    s.shadow.wordB = get32(r, kWordB);
    s.shadow.lifeLSN = getLsnWords(r + kLsnAt);
    s.shadow.flags = SQLB_DESC_SHADOW;
    s.shadow.kind |= SQLB_OBJ_SHADOW;
    s.values[1] = get32(r, kValue1);
    s.values[2] = get32(r, kValue2);
    s.values[3] = get32(r, kValue3);
    uint16_t v4 = 0;
    (void)kvtGet16(r, SQLU_SHADOW_RECORD_SIZE, kValue4, &v4);
    s.values[4] = v4;
    s.values[5] = get32(r, kValue5);
    s.flags = get32(r, kFlags);
    s.kind = get32(r, kKind);
    return s;
}

struct Switch {
    sqle_agent_privatecb* agent = nullptr;
    SQLB_GLOBALS* globals = nullptr;
    int mode = SQLP_REC_MODE_NORMAL;
    const SQLP_LSN* lsn = nullptr;
    SwitchRecord record;
    SQLB_OBJECT_DESC original{};
    SQLB_OBJECT_DESC& shadow() { return record.shadow; }
};

// Pages the object holds; -1 when it is not there.
int64_t pagesOf(const Switch& s, const SQLB_OBJECT_DESC& object) {
    uint32_t pages = 0;
    const int rc = sqlbGetObjSize(s.globals, &object, object.pageSize, &pages);
    return rc == 0 ? int64_t(pages) : -1;
}

int switchVersions(Switch& s) {
    SQLB_VERSION_ENTRY* entry = nullptr;
    // A restart has none in memory: the record names both objects.
    if (sqlbLookUpVersionEntry(s.globals, &s.shadow(), &entry) != 0) {
        if (int rc = sqlbCreateVersionEntry(s.globals, &s.original, &s.shadow())) return rc;
        if (int rc = sqlbLookUpVersionEntry(s.globals, &s.shadow(), &entry)) return rc;
    }
    return sqlbSwitchVersion(s.globals, entry);
}

int flushAndPurge(Switch& s, SQLB_OBJECT_DESC& object, const char* flushText, int flushProbe, const char* purgeText,
                  int purgeProbe) {
    if (int rc = sqlbFlushObject(&object, SQLB_FLUSH_WRITE, s.globals)) return report(flushText, rc, flushProbe);
    if (int rc = sqlbPurgeObject(&object, SQLB_PURGE_LOAD, s.globals)) return report(purgeText, rc, purgeProbe);
    return 0;
}

// The object table's record of the original: `missing` when there is none
// (the preparation deleted it and a crash came before it was made again).
int fetchRecord(Switch& s, SQLD_OTR& otr, bool& missing) {
    missing = false;
    const int rc = sqldoftc(s.globals, &s.original, &otr, SQLD_OTR_OBJECT, SQLD_OTR_CURRENT);
    if (rc == 0) return 0;
    const bool absent = rc == SQLD_RECORD_NOT_FOUND || rc == SQLD_TABLE_NOT_FOUND;
    if (absent && pagesOf(s, s.shadow()) > 0) {
        missing = true;
        return 0;
    }
    if (s.mode == SQLP_REC_MODE_RESTART && (absent || rc == SQLB_POOL_NOT_DEFINED)) return 1;  // nothing to do
    if (s.mode == SQLP_REC_MODE_NORMAL || s.mode == SQLP_REC_MODE_ROLLFORWARD || s.mode == SQLP_REC_MODE_RESTART)
        return report("Failed to fetch OTR for object switching.", rc, 595);
    return 1;
}

int switchDms(Switch& s, bool& done) {
    SQLD_OTR otr{};
    bool missing = false;
    if (int rc = fetchRecord(s, otr, missing)) return rc > 0 ? 0 : rc;
    const bool keepLsn = s.mode == SQLP_REC_MODE_ROLLFORWARD && (s.record.flags & SQLU_SHADOW_KEEP_OTR_LSN);
    if (!missing && otr.wordA == s.shadow().wordA && otr.wordB == s.shadow().wordB &&
        (keepLsn || sameLsn(otr.objectLSN, *s.lsn))) {
        // Done by an earlier run; one that ended before the emptied shadow went leaves it.
        if (pagesOf(s, s.shadow()) == 0) (void)sqlbDMSDeleteObject(&s.shadow(), s.globals);
        return 0;
    }
    if (missing) {
        // The original's id is made again, empty, to take the shadow's extents.
        if (int rc = sqlbCreateObject(&s.original, 0, s.globals); rc && rc != SQLO_FILE_EXISTED)
            return report("Failed to fetch OTR for object switching.", rc, 595);
        if (int rc = sqldoftc(s.globals, &s.original, &otr, SQLD_OTR_OBJECT, SQLD_OTR_CURRENT))
            return report("Failed to fetch OTR for object switching.", rc, 595);
        KVT_KILLPOINT("shadow.recreated");
    }
    if (int rc = flushAndPurge(s, s.original, "Failed to flush index object from bufferpool.", 624,
                               "Failed to purge index object from bufferpool.", 633))
        return rc;
    if (pagesOf(s, s.shadow()) > 0) {
        if (int rc = flushAndPurge(s, s.shadow(), "Failed to flush shadow index from bufferpool.", 651,
                                   "Failed to purge shadow index from bufferpool.", 660))
            return rc;
        // The shadow gives its extents to an empty original: a shadow left
        // empty means an earlier run swapped them already.
        if (pagesOf(s, s.original) > 0) {
            if (int rc = sqlbDMSTruncateObject(&s.original, 0, s.globals)) return report("Object switching failed", rc, 1046);
        }
        if (int rc = switchVersions(s)) return report("Object switching failed", rc, 1046);
        KVT_KILLPOINT("shadow.swapped");
    }
    otr.wordA = s.shadow().wordA;
    otr.wordB = s.shadow().wordB;
    if (!keepLsn) otr.objectLSN = *s.lsn;
    if (int rc = sqldoupd(s.globals, &s.original, &otr, SQLD_OTR_UPDATE_ALL)) return report("Failed to OTR.", rc, 692);
    done = true;
    KVT_KILLPOINT("shadow.recorded");
    // The shadow's id holds nothing now; its entry goes.
    if (pagesOf(s, s.shadow()) == 0) (void)sqlbDMSDeleteObject(&s.shadow(), s.globals);
    if (s.mode == SQLP_REC_MODE_ROLLFORWARD && !(s.record.flags & SQLU_SHADOW_KEEP_OTR_LSN)) {
        if (int rc = sqluShadowInitPage0(&s.original, s.record.kind, nullptr, 0, s.lsn, s.globals))
            return report("Failed to re-initialize SMP0.", rc, 711);
    }
    return 0;
}

// Reads page 0 of the object into `page`: 0, or the read's code (a missing
// or empty object tolerated, without a diagnostic).
int readPage0(Switch& s, SQLB_OBJECT_DESC& object, SQLB_PAGE* page) {
    return sqluDirectRead(s.globals, &object, page, 0, 1, SQLB_ADDR_OBJECT, 0,
                          SQLU_TOLERATE_NOT_FOUND | SQLU_TOLERATE_END_OF_FILE);
}

// Gives page 0 the switch LSN in its page header and its object header.
int rewritePage0(Switch& s, SQLB_OBJECT_DESC& object, SQLB_PAGE* page, uint32_t clear, uint32_t set) {
    const Page0 p0 = page0Of(page, object.pageSize);
    setFlags(p0, (flagsOf(p0) & ~clear) | set);
    setObjectLsn(p0, *s.lsn);
    setPageLsn(page, *s.lsn);
    return sqluDirectWrite(s.globals, &object, page, 0, nullptr);
}

int switchSms(Switch& s, bool& done) {
    if (s.mode == SQLP_REC_MODE_ROLLFORWARD) return 0;
    SQLB_PAGE* pages = nullptr;
    if (int rc = kvtStorageAllocPages(2, s.original.pageSize, &pages))
        return report("Failed to allocate space for 2 page0s.", rc, 802);
    SQLB_PAGE* originalPage = pages;
    auto* shadowPage = reinterpret_cast<SQLB_PAGE*>(reinterpret_cast<uint8_t*>(pages) + s.original.pageSize);
    const bool shadowThere = pagesOf(s, s.shadow()) >= 0;
    int rc = 0;
    if ((rc = sqlbFlushObject(&s.original, SQLB_FLUSH_WRITE, s.globals)) != 0) {
        report("Failed to flush original object.", rc, 830);
    } else if (shadowThere && (rc = sqlbFlushObject(&s.shadow(), SQLB_FLUSH_WRITE, s.globals)) != 0) {
        report("Failed to flush shadow object.", rc, 838);
    } else if ((rc = sqlbPurgeObject(&s.original, SQLB_PURGE_LOAD, s.globals)) != 0) {
        report("Failed to purge original object.", rc, 847);
    } else if (shadowThere && (rc = sqlbPurgeObject(&s.shadow(), SQLB_PURGE_LOAD, s.globals)) != 0) {
        report("Failed to purge shadow object.", rc, 855);
    }
    if (rc) {
        kvtStorageFreePages(pages);
        return rc;
    }
    // An original read empty was cut by an earlier run (after its rewrite).
    const int originalRead = readPage0(s, s.original, originalPage);
    if (originalRead && originalRead != SQLO_END_OF_FILE && originalRead != SQLO_NOT_FOUND) {
        kvtStorageFreePages(pages);
        return report("Failed to read in page0 of the original object.", originalRead, 865);
    }
    // A shadow whose page 0 does not read is switched all the same.
    const bool shadowRead = shadowThere && readPage0(s, s.shadow(), shadowPage) == 0;
    // The LSN alone does not tell: a page the unit changed last carries
    // the LSN its commit record got. The flags say what was done.
    const uint32_t shadowFlags = shadowRead ? flagsOf(page0Of(shadowPage, s.original.pageSize)) : 0;
    if (shadowRead && (!sameLsn(pageLsnOf(shadowPage), *s.lsn) || (shadowFlags & SQLU_PAGE0_SWITCH_PENDING))) {
        if ((rc = rewritePage0(s, s.shadow(), shadowPage, SQLU_PAGE0_SWITCH_PENDING, 0)) != 0)
            report("Failed to write shadow pg0 back to disk.", rc, 892);
        KVT_KILLPOINT("shadow.page0");
    }
    // Once the shadow's file took the original's name, page 0 there is the shadow's.
    const uint32_t originalFlags = originalRead == 0 ? flagsOf(page0Of(originalPage, s.original.pageSize)) : 0;
    if (rc == 0 && shadowThere && originalRead == 0 &&
        (!sameLsn(pageLsnOf(originalPage), *s.lsn) || !(originalFlags & SQLU_PAGE0_SMS_FLAG))) {
        if ((rc = rewritePage0(s, s.original, originalPage, 0, SQLU_PAGE0_SMS_FLAG)) != 0)
            report("Failed to write original page0 back to disk.", rc, 914);
        else if (KVT_KILLPOINT("shadow.rewritten"), (rc = sqlbSMSTruncateObject(&s.original, 0, s.globals)) != 0)
            report("Failed to truncate original object.", rc, 932);
        else
            KVT_KILLPOINT("shadow.cut");
    }
    kvtStorageFreePages(pages);
    if (rc) return rc;
    if (shadowThere) {
        if ((rc = switchVersions(s)) != 0) return report("Object switching failed", rc, 1046);
    }
    done = true;
    return 0;
}

// What the table descriptor takes after a switch, by recovery mode.
int settle(Switch& s, SQLD_TCB* tcb) {
    if (!tcb) return 0;
    SQLB_OBJECT_DESC& index = tcb->indexDesc;
    if (s.mode == SQLP_REC_MODE_NORMAL) {
        index.wordA = s.shadow().wordA;
        index.wordB = s.shadow().wordB;
        index.lifeLSN = *s.lsn;
        index.flags &= ~SQLB_DESC_TCB_VALUES;
        const uint32_t* v = s.record.values;
        if (int rc = sqluInxRefreshTCB(s.agent, tcb, v[1], v[2], v[3], uint16_t(v[4]), v[5], 1))
            return report("Failed to refresh TCB", rc, 1074);
        return 0;
    }
    if (s.mode == SQLP_REC_MODE_RESTART || (s.original.poolType & SQLB_POOL_DMS)) {
        (void)sqloxltcEx(&g_indexLatch);
        index.wordA = index.wordB = 0;
        if (s.mode == SQLP_REC_MODE_ROLLFORWARD) std::memset(&index, 0, sizeof index);
        (void)sqloxultEx(&g_indexLatch);
    }
    kvtIndexForgetBlocks();
    return 0;
}

}  // namespace

extern "C" KVT_EXPORT int sqluSwitchShadowObject(const uint8_t* record, const SQLP_LSN* switchLSN,
                                                 sqle_agent_privatecb* agent) {
    if (!record || !switchLSN || !agent) return SQLO_CALL_FAILED;
    Switch s;
    s.agent = agent;
    s.lsn = switchLSN;
    s.mode = sqlpRecMode(agent);
    s.record = parse(record);
    if (int rc = kvtAgentDatabase(agent, nullptr, 0, &s.globals, nullptr)) return report("Object switching failed", rc, 1000);
    SQLB_OBJECT_DESC head = s.shadow();
    head.kind &= ~SQLB_OBJ_SHADOW;
    SQLD_TCB* tcb = nullptr;
    SQLB_OBJECT_DESC* tcbIndex = nullptr;
    if (int rc = sqldFixTCBObj(agent, &head, &tcb, &tcbIndex, 0)) {
        // Recovery switches before the catalog describes the table again.
        if (s.mode == SQLP_REC_MODE_NORMAL) return report("Failed to fix TCB obj for INX.", rc, 1013);
        tcb = nullptr;
    }
    if (tcbIndex && tcbIndex->objectId) {
        s.original = *tcbIndex;
    } else {
        s.original = head;
        s.original.objectId = head.tableObjectId;
        s.original.kind &= ~SQLB_OBJ_OTHER_POOL;
        s.original.flags = 0;
    }
    s.original.poolType = 0;
    int rc = sqlbSetupObjDesc(&s.original, s.globals);
    if (rc == 0) rc = sqlbSetupObjDesc(&s.shadow(), s.globals);
    bool done = false;
    if (rc == 0) {
        (void)sqloltchInternal(&g_indexLatch, SQLO_LATCH_EXCLUSIVE_LONG);
        rc = (s.original.poolType & SQLB_POOL_DMS) ? switchDms(s, done) : switchSms(s, done);
        (void)sqloulatInternal(&g_indexLatch);
    }
    if (rc) report("Object switching failed", rc, 1046);
    if (rc == 0 && done) rc = settle(s, tcb);
    if (tcb) (void)sqldUnfixTCB(agent, tcb);
    return rc;
}

extern "C" KVT_EXPORT int sqluInxRefreshTCB(sqle_agent_privatecb* agent, SQLD_TCB* tcb, uint32_t value1,
                                            unsigned long, unsigned long, uint16_t, uint32_t, int swapLists) {
    if (!tcb) return SQLO_CALL_FAILED;
    int rc = 0;
    (void)sqloltchInternal(&g_indexLatch, SQLO_LATCH_EXCLUSIVE_LONG);
    // The retired list holds the blocks a rebuild made; with none, the
    // table's definitions stay active (they describe the switched object).
    if (swapLists && tcb->retiredIndexCount) {
        tcb->indexCount = tcb->retiredIndexCount;
        tcb->indexDefs = tcb->retiredIndexDefs;
        tcb->retiredIndexCount = 0;
        tcb->retiredIndexDefs = nullptr;
    }
    if (value1 == 0) {
        SQLB_GLOBALS* globals = nullptr;
        uint32_t pages = 0;
        if ((rc = kvtAgentDatabase(agent, nullptr, 0, &globals, nullptr)) == 0)
            rc = sqliGetObjectSize(globals, &tcb->indexDesc, &pages);
    }
    (void)sqloulatInternal(&g_indexLatch);
    // Index blocks kept from before the switch name the old pages.
    kvtIndexForgetBlocks();
    return rc;
}
