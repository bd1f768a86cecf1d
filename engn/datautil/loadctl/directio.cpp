// Direct page I/O of a load: pages the load built in its own memory go
// straight to the containers (or over a cached page), buffered writes are
// completed before the load switches objects or ends, and pages are read
// back past the buffer pool.
#include <cstring>

#include "kvtexport.h"
#include "kvtrecord.h"
#include "sqloedu.h"
#include "sqlt.h"
#include "sqluint.h"

namespace {

// Moves pages between a load's memory and the containers. A write either replaces the body of the
// page's cached copy through the buffer pool or stamps a checksum and goes directly to disk.
// Direct writes may be buffered, and sqluFlushBufferedIO must then complete them; the per-object
// switches in sqluBufferedIOFlags decide this for the write and the flush alike. Reads turn an
// object page into a pool page where the pool needs it, then verify each page against its expected
// number.
constexpr const char* kModule = "sqluDirIO.C";
// Each pair is an offset and a width in bytes: the LSN takes bytes 10 to 15. The fields all end
// within the first 24 bytes, the bound given to the field accessors.
constexpr kvtRecordField kHeaderLength = {0, 2}, kPoolPage = {4, 4}, kLsn = {10, 6}, kObjectPage = {16, 4},
                         kFlagByte = {22, 1};
constexpr uint8_t kNoChecksumBit = 0x20;
constexpr uint32_t kHeaderBytes = 24;  // what a page check reads of a header

uint8_t* bytesOf(SQLB_PAGE* page) { return reinterpret_cast<uint8_t*>(page); }
const uint8_t* bytesOf(const SQLB_PAGE* page) { return reinterpret_cast<const uint8_t*>(page); }

// The accessor's code is dropped and the value starts at 0, so the page must have a readable
// header of at least kHeaderBytes.
uint32_t field32(const SQLB_PAGE* page, kvtRecordField f) {
    uint32_t v = 0;
    (void)kvtGet32(bytesOf(page), kHeaderBytes, f, &v);
    return v;
}

void report(const char* text, int rc, int probe) { (void)sqluReportErrToDiag(text, rc, probe, __LINE__, kModule); }

// The pool type and page size an object's descriptor caches, fetched once.
int setUp(SQLB_OBJECT_DESC* object, SQLB_GLOBALS* globals) {
    // A nonzero pool type marks a descriptor that is already filled. This has to run before
    // anything reads pageSize or poolType, and it works on the caller's descriptor.
    return object->poolType ? 0 : sqlbSetupObjDesc(object, globals);
}

// A consistency failure of the buffer-pool path: both pages and the thread
// into the logs, then the engine stops (going on would lose a change).
void stopOnPage(const char* text, const SQLB_FIX_REQUEST& fix, const SQLB_PAGE* load, uint32_t size) {
    (void)sqluReportErrToDiag(text, 0, 0, __LINE__, kModule);
    (void)sqluLogErrData("fix request", &fix, sizeof fix, SQLT_LEVEL_SEVERE);
    (void)sqluLogErrData("Page in bp", fix.page, size, SQLT_LEVEL_SEVERE);
    (void)sqluLogErrData("Page in load memory", load, size, SQLT_LEVEL_SEVERE);
    SQLO_STATIC_DATA* data = sqlo_get_static_data();
    sqloDumpEDU(data && data->agent ? static_cast<sqle_agent_privatecb*>(data->agent)->eduId : 0);
    sqle_panic(text);
}

int writeThroughBufferPool(SQLB_GLOBALS* globals, SQLB_OBJECT_DESC* object, SQLB_PAGE* page) {
    SQLB_FIX_REQUEST fix{};
    fix.mode = SQLB_FIX_EXCLUSIVE;
    fix.option = SQLB_FIX_READ | SQLB_FIX_VERIFY | SQLB_FIX_NEW_OK;
    // The page says where it belongs: both numbers come from its own header, which the load must
    // have filled in before the write.
    fix.objectPage = field32(page, kObjectPage);
    fix.poolPage = field32(page, kPoolPage);
    fix.poolId = object->poolId;
    fix.objectId = object->objectId;
    fix.kind = object->kind;
    // A copy is taken, so the descriptor must be set up by now; sqluDirectWrite does that before
    // it comes here.
    fix.object = *object;
    fix.globals = globals;
    if (int rc = sqlbfix(&fix)) {
        report("sqlbfix failed", rc, 40);
        return rc;
    }
    const uint32_t size = object->pageSize;
    // A changed page the load would overwrite would lose that change.
    if (kvtStoragePageDirty(&fix)) {
        stopOnPage("Dirty page fixed by load", fix, page, size);
        return SQLB_DIRTY_PAGE_CACHED;
    }
    // Both numbers must agree before the copy, or the load's rows would land on some other page.
    if (field32(fix.page, kPoolPage) != field32(page, kPoolPage) ||
        field32(fix.page, kObjectPage) != field32(page, kObjectPage)) {
        stopOnPage("Page numbers don't match", fix, page, size);
        return SQLB_BAD_PAGE;
    }
    uint16_t header = 0;
    (void)kvtGet16(bytesOf(page), kHeaderBytes, kHeaderLength, &header);
    // The cached page keeps its own header and takes everything behind it. With a page of 4096
    // bytes and a header of 48, 4048 bytes are copied from offset 48. The header length must not
    // exceed the page size.
    std::memcpy(bytesOf(fix.page) + header, bytesOf(page) + header, size - header);
    // The LSN lies in the header that the copy above skips, so it is carried over separately;
    // otherwise the new content would stand under the old LSN.
    std::memcpy(bytesOf(fix.page) + kLsn.offset, bytesOf(page) + kLsn.offset, kLsn.width);
    if (int rc = sqlbufix(&fix, 1, 1)) {
        report("sqlbufix failed", rc, 30);
        return rc;
    }
    return 0;
}

}  // namespace

extern "C" KVT_EXPORT int sqluBufferedIOEnabled(SQLB_GLOBALS*, const SQLB_OBJECT_DESC* object,
                                                const sqluBufferedIOFlags* flags) {
    // Missing switches or a descriptor without the buffered flag count as not buffered, so a
    // caller may pass null flags.
    if (!object || !flags || !(object->flags & SQLB_DESC_BUFFERED_IO)) return 0;
    const uint8_t kind = object->kind & SQLB_OBJ_KIND_MASK;
    if (kind > 4) {
        sqltData(uint32_t(SQLU_COMPONENT) << 16 | 1, 10, sizeof kind, &kind);
        return 0;
    }
    // An index in another pool has slot 2 to itself, so the kinds from 2 up move one along: kind 1
    // uses slot 1, kind 3 slot 4 and kind 4 slot 5.
    const int slot = kind == SQLB_OBJ_INDEX && (object->kind & SQLB_OBJ_OTHER_POOL) ? 2 : kind >= 2 ? kind + 1 : kind;
    return flags->slot[slot] ? 1 : 0;
}

extern "C" KVT_EXPORT int sqluFlushBufferedIO(sqle_agent_privatecb* agent, const SQLD_TCB* tcb, int wholeTable,
                                              const SQLB_OBJECT_DESC* extra, const sqluBufferedIOFlags* flags) {
    // Remembers whether any object was announced as having buffered writes; if none was, there is
    // nothing to wait for.
    bool flushed = false;
    if (wholeTable && tcb) {
        SQLB_OBJECT_DESC data{};
        data.poolId = data.tablePoolId = uint16_t(tcb->poolId);
        data.objectId = data.tableObjectId = uint16_t(tcb->tableId);
        data.kind = SQLB_OBJ_DATA;
        // The data object's descriptor is built here from the table's control block. Without this
        // flag sqluBufferedIOEnabled would answer 0 and the data pages would be left out of the
        // flush.
        data.flags = tcb->objectFlags & SQLB_DESC_BUFFERED_IO;
        const SQLB_OBJECT_DESC* objects[] = {&data, tcb->indexObject, tcb->longObject, tcb->lobAllocObject};
        const int probes[] = {212, 227, 241, 256};
        for (int i = 0; i < 4; ++i) {
            // A table may lack an index, long or LOB object; its null pointer is skipped. The
            // probe at the same position tells in the log which object failed.
            if (!objects[i] || !sqluBufferedIOEnabled(nullptr, objects[i], flags)) continue;
            if (int rc = sqlbDoingBufferedWriteObj(agent, objects[i]); rc < 0) {
                report("sqlbDoingBufferedWriteObj failed", rc, probes[i]);
                return rc;
            }
            flushed = true;
        }
    }
    if (extra && sqluBufferedIOEnabled(nullptr, extra, flags)) {
        if (int rc = sqlbDoingBufferedWriteObj(agent, extra); rc < 0) report("sqlbDoingBufferedWriteObj failed", rc, 273);
        else flushed = true;
    }
    if (!flushed) return 0;
    // One completion call serves all the objects announced above, so it comes after the last of
    // them.
    if (int rc = sqldCompleteAsyncWrite(agent, agent ? agent->transaction : nullptr, 1); rc < 0) {
        report("Flush buffered IO failed", rc, 294);
        return rc;
    }
    return 0;
}

extern "C" KVT_EXPORT int sqluDirectWrite(SQLB_GLOBALS* globals, SQLB_OBJECT_DESC* object, SQLB_PAGE* page,
                                          uint32_t pageFlags, const sqluBufferedIOFlags* flags) {
    if (!object || !page) return SQLO_CALL_FAILED;
    if (int rc = setUp(object, globals)) return rc;
    // When a copy is cached, a direct write would leave old content in the buffer pool, so such a
    // page goes through the pool. The caller's flag decides; the pool is not searched here.
    if (pageFlags & SQLU_PAGE_IN_BUFFER_POOL) return writeThroughBufferPool(globals, object, page);
    uint8_t flagByte = 0;
    (void)kvtGet8(bytesOf(page), kHeaderBytes, kFlagByte, &flagByte);
    const bool keptBit = flagByte & kNoChecksumBit;
    // The checksum leaves the bit out: it is cleared for the stamp and the
    // write, and the caller's buffer gets it back.
    if (keptBit) (void)kvtPut8(bytesOf(page), kHeaderBytes, kFlagByte, uint8_t(flagByte & ~kNoChecksumBit));
    // Stamped after the last header change and right before the write, because a later change
    // would make the checksum wrong. The stamp stays in the caller's buffer.
    sqlbSetChkSum(page, object->pageSize);
    SQLB_DIRECT_IO_CB io{};
    io.object = object;
    io.addressing = SQLB_ADDR_POOL;
    io.count = 1;
    io.poolUnit = field32(page, kPoolPage);
    io.unit = SQLB_UNIT_PAGES;
    io.buffer = page;
    io.globals = globals;
    // Buffering needs both the caller's consent for this page and the object's switch. Such a
    // write still has to be completed by sqluFlushBufferedIO; otherwise write-through is asked
    // for.
    const bool buffered = (pageFlags & SQLU_PAGE_ASYNC_OK) && sqluBufferedIOEnabled(globals, object, flags);
    io.ioFlags = buffered ? SQLB_IO_BUFFERED : SQLB_IO_WRITE_THROUGH;
    int rc = sqlbDirectWrite(&io);
    if (keptBit) (void)kvtPut8(bytesOf(page), kHeaderBytes, kFlagByte, flagByte);
    if (rc) report("sqlbDirectWrite failed", rc, 476);
    // Runs after a failed write too, but the write's code wins: its own failure is returned only
    // if the write gave 0.
    if (int check = sqlbcres(page, object, 0, globals)) {
        report("sqlbcres() failed.", check, 498);
        if (rc == 0) rc = check;
    }
    return rc;
}

extern "C" KVT_EXPORT int sqluDirectRead(SQLB_GLOBALS* globals, SQLB_OBJECT_DESC* object, SQLB_PAGE* buffer,
                                         unsigned long firstPage, int count, uint16_t addressing,
                                         uint32_t noVerifyOption, uint32_t tolerate) {
    if (!object || !buffer || count <= 0) return SQLO_CALL_FAILED;
    if (int rc = setUp(object, globals)) return rc;
    // The option is a negative one: 0 asks for verification. A nonzero value drops the verify
    // flag, though sqlb_verify_page is still called for each page.
    const uint32_t verify = noVerifyOption ? 0 : SQLB_VERIFY_PAGE;
    SQLB_DIRECT_IO_CB io{};
    io.object = object;
    io.count = uint32_t(count);
    io.unit = SQLB_UNIT_PAGES;
    io.buffer = buffer;
    io.globals = globals;
    if (addressing == SQLB_ADDR_POOL) {
        io.addressing = SQLB_ADDR_POOL;
        io.poolUnit = uint32_t(firstPage);
    } else if (object->poolType & SQLB_POOL_SMS) {
        // Pools of this type are addressed by the object's own page numbers, so no lookup is
        // needed.
        io.addressing = SQLB_ADDR_OBJECT;
        io.objectUnit = uint32_t(firstPage);
    } else {
        io.addressing = SQLB_ADDR_POOL;
        // Only the first page is translated and the others are read on from there, so the run of
        // `count` pages must be contiguous in the pool.
        if (int rc = sqlbLoadGetExtent(globals, object, uint32_t(firstPage), &io.poolUnit, nullptr)) {
            report("sqlbLoadGetExtent failed", rc, 589);
            return rc;
        }
    }
    if (int rc = sqlbDirectRead(&io)) {
        // Tolerating a code only keeps it out of the log. It is still returned, and the pages are
        // not verified.
        const bool tolerated = (rc == SQLO_NOT_FOUND && (tolerate & SQLU_TOLERATE_NOT_FOUND)) ||
                               (rc == SQLO_END_OF_FILE && (tolerate & SQLU_TOLERATE_END_OF_FILE));
        if (!tolerated) report("sqlbDirectRead failed", rc, 589);
        return rc;
    }
    // The number to expect follows the addressing. If object page 10 maps to pool page 330, three
    // pages are checked as 330, 331 and 332; in an SMS pool they are checked as 10, 11 and 12.
    const uint32_t first = io.addressing == SQLB_ADDR_POOL && !(object->poolType & SQLB_POOL_SMS) ? io.poolUnit
                                                                                                     : uint32_t(firstPage);
    for (int i = 0; i < count; ++i) {
        // Pages lie pageSize bytes apart, so the step is counted in bytes and not in SQLB_PAGE
        // elements.
        const auto* page = reinterpret_cast<const SQLB_PAGE*>(bytesOf(buffer) + size_t(i) * object->pageSize);
        if (int rc = sqlb_verify_page(page, object, first + uint32_t(i), verify, globals, nullptr)) {
            report("sqlb_verify_page failed", rc, 602);
            return rc;
        }
    }
    return 0;
}

// Ignores both arguments and reports success, for a caller that needs a function of this shape but
// no work done.
extern "C" KVT_EXPORT int sqluCbCompleteNoop(SQLE_UC_INTERFACE*, int) { return 0; }
