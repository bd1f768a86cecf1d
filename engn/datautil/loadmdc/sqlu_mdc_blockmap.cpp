// The block map of an MDC load: a block's load bits set as the load takes
// it (through the engine's block-map calls, which log each change), the
// repair when the load ends, restarts or is terminated, and the two replay
// hooks the engine calls for the load's records: a block's pages laid out
// anew, the map's page and entry counts set.
#include <algorithm>
#include <cstring>

#include "ctllayout.h"
#include "kvtexport.h"
#include "kvtfault.h"
#include "mdcresume.h"
#include "sqlofile.h"
#include "sqluint.h"
#include "sqlumdc.h"

namespace {

constexpr const char* kModule = "sqlu_mdc_cache.C";
constexpr uint8_t kLoadBits = SQLDB_IN_USE;  // 0x90
constexpr uint8_t kTerminateClear = 0xF8, kKeepFullClear = 0x18, kRestartClear = 0x78;

constexpr uint32_t kOpenRead = 20;

// The table's pages as the load's ".min" file counts them at its last
// consistency point, or 0 when there is no such file or its image does not
// check: its checksum, the bit that marks a MIN image, the table's ids (a
// file that was only made holds zeros).
uint32_t minFilePages(sqle_agent_privatecb* agent, const SQLD_TCB* table) {
    char name[SQLU_NAME_SIZE] = {};
    sqluGetMinFileName(name, uint16_t(table->poolId), uint16_t(table->tableId), agent);
    if (!name[0]) return 0;
    SQLO_FHANDLE h = -1;
    if (sqloopenp(name, kOpenRead, 0, &h) != 0) return 0;
    uint8_t image[SQLUL_CTL_FIXED_SIZE];
    size_t got = 0;
    const int rc = sqloread(h, image, sizeof image, &got);
    (void)sqloclose(h);
    if (rc != 0 || got != sizeof image) return 0;
    if (ctlGet32(image, ctlfield::checksum) != sqlulCtlChecksum(image) ||
        !sqlulCtlTestBit(image, SQLUL_CTL_BIT_MIN_RECV_ON) || ctlGet32(image, ctlfield::poolId) != table->poolId ||
        ctlGet32(image, ctlfield::objectId) != table->tableId)
        return 0;
    return ctlGet32(image, ctlfield::datPages);
}

uint8_t loadBits(const SQLD_TCB* t) { return (t->flags2 & SQLD_TCB2_MDC_ALL_BITS) ? SQLDB_IN_USE_ALL : kLoadBits; }

void raiseLsn(uint8_t* page, const SQLP_LSN* lsn) {
    if (lsn && std::memcmp(page + 10, lsn->bytes, 6) < 0) std::memcpy(page + 10, lsn->bytes, 6);
}

bool notOlder(const uint8_t* page, const SQLP_LSN* lsn) { return lsn && std::memcmp(page + 10, lsn->bytes, 6) >= 0; }

// One page of `object` fixed exclusively for the call.
struct Fixed {
    SQLB_FIX_REQUEST r{};
    int rc = 0;
    bool dirty = false;
    Fixed(SQLB_GLOBALS* globals, const SQLB_OBJECT_DESC& object, uint32_t page) {
        r.mode = SQLB_FIX_EXCLUSIVE;
        r.option = SQLB_FIX_READ | SQLB_FIX_VERIFY | SQLB_FIX_NEW_OK;
        r.objectPage = page;
        r.poolPage = SQLB_NO_PAGE;
        r.poolId = object.poolId;
        r.objectId = object.objectId;
        r.kind = object.kind;
        r.object = object;
        r.globals = globals;
        rc = sqlbfix(&r);
    }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(r.page); }
    // The release's failure after a success is the result; after a failure it is
    // only reported.
    int release(int result) {
        if (rc) return result ? result : rc;
        const int u = sqlbufix(&r, dirty ? 1 : 0, 1);
        rc = SQLB_REQUEST_NOT_VALID;
        if (u && result == 0) return u;
        if (u) sqluReportErrToDiag("sqlbufix", u, 0, __LINE__, kModule);
        return result;
    }
    ~Fixed() { (void)release(0); }
};

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

int mapFailure(int rc) {
    sqluReportErrToDiag("Unable to update the block map", SQLU_MDC_DIAG_MAP_UPDATE, rc, __LINE__, kModule);
    return rc;
}

// A block's clear in the repair: its own savepoint is the engine's call's.
int clearBits(SQLDB_WORK* work, uint32_t block, uint8_t bits, uint8_t clear) {
    if ((bits & clear) == 0) return 0;
    const int rc = sqldb_updateBitsForBlockNum(work, block, clear, 0);
    return rc ? mapFailure(rc) : 0;
}

// A block the load took from the table's free ones, free again: its load
// bits cleared and, logged as a block appended, its pages laid out empty.
int freeLoadBlock(sqle_agent_privatecb* agent, SQLDB_WORK* work, SQLD_TCB* table, uint32_t block, uint8_t bits) {
    if (int rc = clearBits(work, block, bits, kTerminateClear)) return rc;
    SQLP_LSN lsn{};
    if (int rc = sqluMDCLogExtentAlloc(agent, table->blockMapDesc.poolId, table->blockMapDesc.objectId, block, &lsn))
        return rc;
    return sqluMDCInitBlock(table, nullptr, &lsn, block, 0);
}

}  // namespace

extern "C" int sqluMDCUpdateBlockMap(SQLU_MDC_STAGE* s, uint32_t firstPage, int32_t full) {
    SQLDB_WORK* work = &s->load->ridderInfo->mapWork;
    const uint8_t bits = loadBits(s->table);
    const uint32_t block = firstPage / s->extentSize;
    uint32_t blocks = 0;
    if (int rc = sqldbBlockCount(work, &blocks)) return mapFailure(rc);
    if (block >= blocks) {
        if (!full) return 0;
        // The map grows to the block; the blocks between stay free.
        for (uint32_t b = blocks; b <= block; ++b) {
            uint32_t got = 0;
            if (int rc = sqldbAppendBlock(work, b == block ? bits : uint8_t(SQLDB_FREE), &got)) return mapFailure(rc);
        }
        return 0;
    }
    const int rc = sqldb_updateBitsForBlockNum(work, block, bits, full ? 1 : 0);
    return rc ? mapFailure(rc) : 0;
}

extern "C" int sqluMDCCleanupBlockMap(sqle_agent_privatecb* agent, SQLD_TCB* table, int32_t mode, uint32_t minValue,
                                      uint32_t highWaterPage) {
    SQLDB_WORK work{};
    if (int rc = sqldbInitWork(agent, table, &work)) return mapFailure(rc);
    uint32_t blocks = 0;
    if (int rc = sqldbBlockCount(&work, &blocks)) return mapFailure(rc);
    const uint32_t es = std::max<uint32_t>(table->extentSize, 1);
    const bool terminate = mode == SQLU_MDC_CLEANUP_TERMINATE;
    for (uint32_t b = 0; b < blocks; ++b) {
        uint8_t bits = 0;
        if (int rc = sqldbBlockBits(&work, b, &bits)) return mapFailure(rc);
        if (terminate) {
            if (!(bits & 0x10)) continue;
            // A block the load took from the table's free ones: its pages empty again.
            if (int rc = b == 0 || b * es >= highWaterPage ? clearBits(&work, b, bits, kTerminateClear)
                                                           : freeLoadBlock(agent, &work, table, b, bits))
                return rc;
        } else if (int rc = clearBits(&work, b, bits, (bits & 0x80) ? kKeepFullClear : kRestartClear)) {
            return rc;
        }
    }
    uint32_t lastValid = 0;
    if (terminate) {
        lastValid = highWaterPage ? (highWaterPage - 1) / es : 0;
    } else if (mode == SQLU_MDC_CLEANUP_RESTART) {
        if (minValue == 0) {
            // Never shrunk on a guess: a block dropped could hold rows.
            sqluReportErrToDiag("The .min file could not be read: the block map is not shrunk", 0, 0, __LINE__,
                                kModule);
            return 0;
        }
        lastValid = (minValue - 1) / es;
    } else {
        return 0;
    }
    if (lastValid + 1 >= blocks) return 0;
    const int rc = sqldbTruncate(&work, lastValid + 1);
    if (rc == 0) KVT_KILLPOINT("mdc.shrink");  // the shrink logged, the load's end not yet committed
    return rc ? mapFailure(rc) : 0;
}

extern "C" int sqluMDCFreeAttemptBlocks(sqle_agent_privatecb* agent, SQLD_TCB* table, uint32_t startPage) {
    if (!table || !table->extentSize || (table->flags2 & SQLD_TCB2_MDC_ALL_BITS)) return 0;
    SQLDB_WORK work{};
    if (int rc = sqldbInitWork(agent, table, &work)) return mapFailure(rc);
    uint32_t blocks = 0;
    if (int rc = sqldbBlockCount(&work, &blocks)) return mapFailure(rc);
    const uint32_t es = table->extentSize;
    bool laidOut = false;
    for (uint32_t b = 1; b < blocks && (b + 1) * es <= startPage; ++b) {
        uint8_t bits = 0;
        if (int rc = sqldbBlockBits(&work, b, &bits)) return mapFailure(rc);
        if (!(bits & 0x10)) continue;
        if (int rc = freeLoadBlock(agent, &work, table, b, bits)) return rc;
        laidOut = true;
    }
    // The pages on disk before the load writes any of them directly.
    const int rc = laidOut ? sqlbFlushObject(&table->dataObject, 0, nullptr) : 0;
    if (rc) sqluReportErrToDiag("The blocks laid out again are not written", rc, 0, __LINE__, kModule);
    return rc;
}

extern "C" int sqluMDCLoadEndRepair(sqle_agent_privatecb* agent, SQLD_TCB* table, char action, int terminate,
                                    uint32_t initialPages) {
    // A restart's map ends with the table's pages its ".min" file counts:
    // the blocks a killed attempt took behind them hold no row of the table.
    const int32_t mode =
        terminate ? SQLU_MDC_CLEANUP_TERMINATE : (action == ' ' ? SQLU_MDC_CLEANUP_RESTART : SQLU_MDC_CLEANUP_END);
    const uint32_t minValue = mode == SQLU_MDC_CLEANUP_RESTART ? minFilePages(agent, table) : 0;
    // The rows a terminated load added to earlier loads' blocks go first:
    // the list of those pages is removed only once they are empty on disk.
    if (terminate)
        if (int rc = sqlumdc::undoResumedPages(agent, table)) return rc;
    if (int rc = sqluMDCCleanupBlockMap(agent, table, mode, minValue, initialPages)) return rc;
    sqlumdc::removeResumeList(agent, table);
    return 0;
}

namespace {

// Pages first to end - 1 laid out empty; in redo mode the first page not
// older than `lsn` ends the call.
int layOut(SQLD_TCB* table, SQLB_GLOBALS* globals, SQLP_LSN* lsn, uint32_t first, uint32_t end, int redo) {
    // Block 0 keeps the table's page 0, which is never laid out as a data page.
    for (uint32_t p = std::max<uint32_t>(first, 1); p < end; ++p) {
        Fixed f(globals, table->dataObject, p);
        if (f.rc) return f.rc;
        if (redo && notOlder(f.bytes(), lsn)) return 0;
        sqluMDCInitPageHeader(f.bytes(), table->dataObject.pageSize, p, table, table->extentSize);
        raiseLsn(f.bytes(), lsn);
        f.dirty = true;
        if (int rc = f.release(0)) return rc;
    }
    return 0;
}

}  // namespace

extern "C" int sqluMDCLayOutPages(SQLD_TCB* table, SQLB_GLOBALS* globals, uint32_t first, uint32_t end) {
    if (!table || !table->extentSize) return SQLB_REQUEST_NOT_VALID;
    return layOut(table, globals, nullptr, first, end, 0);
}

extern "C" KVT_EXPORT int sqluMDCInitBlock(SQLD_TCB* table, SQLB_GLOBALS* globals, SQLP_LSN* lsn, uint32_t block,
                                           int redo) {
    if (!table || !table->extentSize) return SQLB_REQUEST_NOT_VALID;
    const uint32_t es = table->extentSize;
    return layOut(table, globals, lsn, block * es, (block + 1) * es, redo);
}

extern "C" KVT_EXPORT int sqluMDCSetFullBit(sqluMDCLoadCB* load, SQLD_TCB* table, SQLI_KEYDATA* key,
                                            unsigned indexFlags) {
    constexpr unsigned kCellIndex = SQLD_IDEF_BLOCK | SQLD_IDEF_CELL;
    if ((indexFlags & kCellIndex) != kCellIndex) return 0;
    if (!table || !key || !table->extentSize) return SQLB_REQUEST_NOT_VALID;
    // The engine's row ids name the table's own pages, in either kind of pool.
    const uint32_t block = (key->rid >> 8) / table->extentSize;
    SQLDB_WORK own{};
    SQLDB_WORK* work = load && load->ridderInfo && load->ridderInfo->mapWork.table == table ? &load->ridderInfo->mapWork
                                                                                           : &own;
    if (work == &own)
        if (int rc = sqldbInitWork(nullptr, table, &own)) return rc;
    uint8_t bits = 0;
    const int rc = sqldbBlockBits(work, block, &bits);
    if (rc == int(SQLD_RECORD_NOT_FOUND)) return 0;  // past the map: not full
    if (rc) return rc;
    if (bits & SQLDB_FULL) key->flags |= SQLI_KEYDATA_FULL;
    return 0;
}

extern "C" KVT_EXPORT int sqluModifyBlockMap(SQLD_TCB* table, SQLDB_WORK* work, SQLP_LSN* lsn, int samePages,
                                             uint32_t mapPages, unsigned long mapPage, int entries, int redo) {
    if (!table) return SQLB_REQUEST_NOT_VALID;
    SQLB_GLOBALS* globals = nullptr;
    if (!samePages) {
        Fixed zero(globals, table->blockMapDesc, 0);
        if (zero.rc) return zero.rc;
        if (!(redo && notOlder(zero.bytes(), lsn))) {
            put32(zero.bytes() + SQLB_PAGE_HEADER_SIZE + 4, mapPages);
            raiseLsn(zero.bytes(), lsn);
            zero.dirty = true;
        }
        if (int rc = zero.release(0)) return rc;
        if (work) work->mapPages = mapPages;
    }
    Fixed page(globals, table->blockMapDesc, uint32_t(mapPage));
    if (page.rc) return page.rc;
    if (redo && notOlder(page.bytes(), lsn)) return page.release(0);
    put32(page.bytes() + SQLB_PAGE_HEADER_SIZE + 8, uint32_t(entries));
    raiseLsn(page.bytes(), lsn);
    page.dirty = true;
    return page.release(0);
}
