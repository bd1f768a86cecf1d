// The writes of a restore buffer manipulator: objects by kind through the
// engine's direct writes (the object made when it is missing), the gaps of
// LOB and long-field objects as zeros, table-space pages with the
// incremental range check, the rebalance wait of a load copy's restore,
// and the files of the database folder an image carries.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commonroutines.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "restorebuffer.h"
#include "restorerun.h"
#include "sqlb.h"
#include "sqlofile.h"
#include "sqlotime.h"
#include "sqlt.h"
#include "sqlubufman.h"
#include "sqluint.h"
#include "sqlz.h"

namespace {

constexpr uint32_t kFnWriteObject = 2341, kFnWriteData = 2342, kFnWriteGap = 2343, kFnPoolPages = 2344,
                   kFnPageRange = 2345, kFnRebalance = 2346, kFnRestoredFile = 2347, kFnDatalink = 2348;
constexpr int32_t kPageNotAvailable = int32_t(0x85020021);
constexpr uint32_t kPoolRebalancing = 0x10000000;
constexpr uint32_t kRestoredOpen = 79;  // create or open, read and write, keep

alignas(4096) const uint8_t kZeros[SQLUD_GAP_AREA] = {};

// The storage class and unit of an object kind; false for a kind the
// object write does not take.
struct KindRule {
    uint8_t objectClass;
    uint32_t unit;       // SQLB_UNIT_*
    uint32_t unitBytes;  // 0: the pool's page size
};
bool objectRule(uint8_t kind, KindRule& rule) {
    switch (kind) {
    case 0: case 1: case 2: case 3: case 4: rule = {kind, SQLB_UNIT_PAGES, 0}; return true;
    case 6: rule = {5, SQLB_UNIT_PAGES, 0}; return true;
    case 16: rule = {3, SQLB_UNIT_BLOCKS, 1024}; return true;
    case 17: rule = {2, SQLB_UNIT_SECTORS, 512}; return true;
    default: return false;
    }
}

SQLB_GLOBALS* storageOf(SQLU_BUFMAN_CB* bm) { return bm->agent ? bm->agent->rst.storage : nullptr; }

// -2544 for a full file system, else -2025 with the mapped engine code and
// the table space's name; the result is kept in the block and the record.
int32_t writeFailure(SQLU_BUFMAN_CB* bm, uint32_t function, int32_t result, bool resultToken = false) {
    bm->rst.engineResult = result;
    SQLU_ERR_REC& record = bm->errorRecord;
    if (result == SQLO_DEVICE_FULL) {
        if (resultToken) return sqluSetErrInt(function, 10, 20, &record, SQLUD_SQLCODE_NO_SPACE, result);
        return sqluSetErrRaw(function, 10, 20, &record, SQLUD_SQLCODE_NO_SPACE, uint32_t(result));
    }
    int32_t sqlcode = 0;
    sqlzGetZRCInfo(result, nullptr, nullptr, &sqlcode, nullptr);
    char name[20] = {};
    (void)sqlbGetPoolName(bm->rst.object.poolId, name, storageOf(bm));
    return sqluSetErrULongText(function, 30, 40, &record, SQLUD_SQLCODE_WRITE, (unsigned long)(uint32_t)sqlcode, name);
}

int32_t damaged(SQLU_BUFMAN_CB* bm, uint32_t function, uint32_t probe) {
    return sqluSetErr(function, probe, probe + 1, &bm->errorRecord, SQLUD_SQLCODE_DAMAGED);
}

// Sets up the block's descriptor for the current object: 0 or the engine's code.
int setupObject(SQLU_BUFMAN_CB* bm, uint16_t objectId, uint8_t objectClass) {
    SQLB_OBJECT_DESC& o = bm->rst.object;
    o = SQLB_OBJECT_DESC{};
    o.poolId = o.tablePoolId = uint16_t(bm->rst.header.pool);
    o.objectId = o.tableObjectId = objectId;
    o.kind = objectClass;
    return sqlbSetupObjDesc(&o, storageOf(bm));
}

int directWrite(SQLU_BUFMAN_CB* bm, uint32_t addressing, uint32_t start, uint32_t count, uint32_t unit,
                const void* data) {
    SQLB_DIRECT_IO_CB& io = bm->rst.io;
    io = SQLB_DIRECT_IO_CB{};
    io.object = &bm->rst.object;
    io.addressing = addressing;
    io.count = count;
    io.poolUnit = io.objectUnit = start;
    io.unit = unit;
    io.buffer = const_cast<void*>(data);
    io.globals = storageOf(bm);
    io.ioFlags = SQLB_IO_WRITE_THROUGH;
    return sqlbDirectWrite(&io);
}

// The pages that hold units [0, end) of `unit`.
uint32_t pagesFor(const SQLB_OBJECT_DESC& o, uint64_t end, uint32_t unit) {
    const uint64_t pageSize = o.pageSize ? o.pageSize : 4096;
    const uint64_t unitBytes = unit == SQLB_UNIT_BLOCKS ? 1024 : unit == SQLB_UNIT_SECTORS ? 512 : pageSize;
    return uint32_t((end * unitBytes + pageSize - 1) / pageSize);
}

// A write of an object that is made when it does not exist yet, with the
// pages the write reaches (a count of 1 KB or 512-byte units is no count
// of pages: a LOB object of 4 KB was made 16 KB long).
int writeOrCreate(SQLU_BUFMAN_CB* bm, uint32_t start, uint32_t count, uint32_t unit, const void* data) {
    int rc = directWrite(bm, SQLB_ADDR_OBJECT, start, count, unit, data);
    if (rc == SQLO_NOT_FOUND) {
        const uint32_t pages = pagesFor(bm->rst.object, uint64_t(start) + count, unit);
        const int made = sqlbCreateObject(&bm->rst.object, pages, storageOf(bm));
        if (made == 0 || made == SQLO_FILE_EXISTED) rc = directWrite(bm, SQLB_ADDR_OBJECT, start, count, unit, data);
    }
    if (rc == 0) sqludNoteWritten(bm, false);
    return rc;
}

bool incremental(SQLU_BUFMAN_CB* bm) { return bm->agent && bm->agent->restore.incrementalBits != 0; }

}  // namespace

int32_t sqludWriteObject(SQLU_BUFMAN_CB* bm) {
    const uint8_t kind = bm->rst.header.type;
    KindRule rule{};
    if (objectRule(kind, rule)) return sqludWriteObjectData(bm);
    if (kind == 23 || kind == 24) return sqludWriteGap(bm);
    return damaged(bm, kFnWriteObject, 10);
}

int32_t sqludWriteObjectData(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    KindRule rule{};
    if (!objectRule(r.header.type, rule)) return damaged(bm, kFnWriteData, 10);
    if (const int rc = setupObject(bm, r.header.objectNumber, rule.objectClass)) return writeFailure(bm, kFnWriteData, rc);
    const uint32_t pageSize = r.object.pageSize ? r.object.pageSize : 4096;
    const uint32_t unitBytes = rule.unitBytes ? rule.unitBytes : pageSize;
    const uint32_t start = r.header.position;
    // The piece must be whole units and lie within the object its header announces.
    if (r.dataLength % unitBytes != 0) return damaged(bm, kFnWriteData, 20);
    const uint32_t units = r.dataLength / unitBytes;
    if (uint64_t(start) + units > r.header.objectSize) return damaged(bm, kFnWriteData, 30);
    if (incremental(bm) && start == 0 && r.header.type != 16) {
        const uint32_t perPage = pageSize / unitBytes;
        const uint32_t pages = uint32_t((uint64_t(r.header.objectSize) + perPage - 1) / perPage);
        const int rc = sqlbTruncateObject(&r.object, pages, storageOf(bm), SQLB_TRUNCATE_RELEASE);
        if (rc != 0 && rc != SQLO_NOT_FOUND) {
            char name[20] = {};
            (void)sqlbGetPoolName(r.object.poolId, name, storageOf(bm));
            r.engineResult = rc;
            return sqluSetErrULongText(kFnWriteData, 50, 60, &bm->errorRecord, SQLUD_SQLCODE_WRITE,
                                       (unsigned long)(uint32_t)rc, name);
        }
    }
    if (units == 0) return 0;
    const int rc = writeOrCreate(bm, start, units, rule.unit, r.data);
    if (rc != 0) return writeFailure(bm, kFnWriteData, rc);
    KVT_KILLPOINT("restore.object");
    return 0;
}

int32_t sqludWriteGap(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    const bool lob = r.header.type == 23;
    const uint32_t unitBytes = lob ? 1024 : 512;
    const uint32_t unit = lob ? SQLB_UNIT_BLOCKS : SQLB_UNIT_SECTORS;
    uint32_t gap = r.header.extraLength;
    if (gap % unitBytes != 0) return damaged(bm, kFnWriteGap, 10);
    uint32_t position = r.header.position;
    if (uint64_t(position) + gap / unitBytes > r.header.objectSize) return damaged(bm, kFnWriteGap, 20);
    if (gap == 0) return 0;
    if (const int rc = setupObject(bm, r.header.objectNumber, lob ? 3 : 2)) return writeFailure(bm, kFnWriteGap, rc, true);
    while (gap > 0) {
        const uint32_t bytes = gap < SQLUD_GAP_AREA ? gap : SQLUD_GAP_AREA;
        const int rc = writeOrCreate(bm, position, bytes / unitBytes, unit, kZeros);
        if (rc != 0) return writeFailure(bm, kFnWriteGap, rc, true);
        position += bytes / unitBytes;
        gap -= bytes;
    }
    return 0;
}

uint32_t sqludPagesInImage(const SQLU_POOL_LIST_ENTRY* pools, uint32_t count, uint16_t poolId) {
    for (uint32_t i = 0; i < count; ++i)
        if (uint16_t(pools[i].poolId) == poolId) return pools[i].pagesInImage;
    return 0;
}

int32_t sqludCheckPageRange(SQLU_BUFMAN_CB* bm, uint32_t poolLimit, uint32_t start, uint32_t* count) {
    if (start == 0 && *count == 0) return 0;
    const uint16_t poolId = uint16_t(bm->rst.header.pool);
    const SQLUD_RESTORE_AGENT* a = bm->agent ? &bm->agent->rst : nullptr;
    const uint32_t n = a ? sqludPagesInImage(a->pools, a->poolCount, poolId) : 0;
    const uint64_t end = uint64_t(start) + *count - 1;
    if (start >= n || end >= n) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "Tablespace id:\n%u\nStart page:\n%u\nFinal page:\n%llu\nAvailable pages in image for "
                      "tablespace:\n%u",
                      unsigned(poolId), unsigned(start), (unsigned long long)end, unsigned(n));
        (void)sqlt_logerr_str(SQLU_COMPONENT, kFnPageRange, 10, text, nullptr, 0, SQLT_LEVEL_ERROR);
        return damaged(bm, kFnPageRange, 20);
    }
    if (poolLimit < n) {
        if (start >= poolLimit) return 1;
        if (end >= poolLimit) *count = poolLimit - start;
    }
    return 0;
}

int32_t sqludWritePoolPages(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    const uint8_t kind = r.header.type;
    const uint8_t objectClass = kind == 12 ? 0 : kind == 14 ? 3 : 2;
    const uint32_t unit = kind == 12 ? SQLB_UNIT_PAGES : kind == 14 ? SQLB_UNIT_BLOCKS : SQLB_UNIT_SECTORS;
    if (const int rc = setupObject(bm, 0, objectClass)) return writeFailure(bm, kFnPoolPages, rc);
    const uint32_t unitBytes = kind == 12 ? (r.object.pageSize ? r.object.pageSize : 4096) : kind == 14 ? 1024 : 512;
    if (r.dataLength % unitBytes != 0) return damaged(bm, kFnPoolPages, 10);
    uint32_t count = r.dataLength / unitBytes;
    const uint32_t start = r.header.position;
    if (incremental(bm)) {
        SQLB_POOL_INFO info{};
        if (const int rc = sqlbQryPool(storageOf(bm), r.object.poolId, &info)) return writeFailure(bm, kFnPoolPages, rc);
        const int32_t range = sqludCheckPageRange(bm, info.totalPages, start, &count);
        if (range != 0) return range == 1 ? 0 : range;
    }
    if (count == 0) return 0;
    int rc = directWrite(bm, SQLB_ADDR_POOL, start, count, unit, r.data);
    if (rc == kPageNotAvailable && r.loadCopy) rc = sqludWaitRebalance(bm, r.object.poolId);
    if (rc != 0) return writeFailure(bm, kFnPoolPages, rc);
    sqludNoteWritten(bm, true);
    return 0;
}

void sqludNoteWritten(SQLU_BUFMAN_CB* bm, bool wholePool) {
    SQLUD_RUN* run = bm->agent ? bm->agent->rst.run : nullptr;
    if (!run) return;
    const SQLB_OBJECT_DESC& o = bm->rst.object;
    SQLUD_WRITTEN w;
    w.poolId = o.poolId;
    w.objectId = wholePool ? 0 : o.objectId;
    w.kind = wholePool ? 0 : o.kind;
    w.wholePool = wholePool ? 1 : 0;
    const uint64_t key = uint64_t(w.wholePool) << 48 | uint64_t(w.kind) << 32 | uint64_t(w.poolId) << 16 | w.objectId;
    std::lock_guard<std::mutex> hold(run->writtenMutex);
    if (run->writtenKeys.insert(key).second) run->written.push_back(w);
}

int sqludSyncWritten(SQLU_BAGT_CB* agent) {
    SQLUD_RUN* run = agent->rst.run;
    if (!run) return 0;
    std::vector<SQLUD_WRITTEN> list;
    {
        std::lock_guard<std::mutex> hold(run->writtenMutex);
        list.swap(run->written);
        run->writtenKeys.clear();
    }
    if (list.empty()) return 0;
    // All of it in one call, which syncs the files together: one sync
    // after another would wait for a commit of the file system each.
    SQLB_GLOBALS* storage = agent->rst.storage;
    int first = 0;
    std::vector<SQLB_OBJECT_DESC> objects;
    std::vector<uint16_t> pools;
    for (const SQLUD_WRITTEN& w : list) {
        if (w.wholePool) {
            pools.push_back(w.poolId);
            continue;
        }
        SQLB_OBJECT_DESC o{};
        o.poolId = o.tablePoolId = w.poolId;
        o.objectId = o.tableObjectId = w.objectId;
        o.kind = w.kind;
        if (const int rc = sqlbSetupObjDesc(&o, storage)) {
            if (!first) first = rc;
            continue;
        }
        objects.push_back(o);
    }
    const int rc = kvtStorageFlushTogether(storage, objects.data(), uint32_t(objects.size()), pools.data(),
                                           uint32_t(pools.size()));
    return first ? first : rc;
}

int32_t sqludWaitRebalance(SQLU_BUFMAN_CB* bm, uint16_t poolId) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    int rc = kPageNotAvailable;
    for (uint32_t round = 1;; ++round) {
        const bool held = r.rebalancing && r.rebalancing(r.rebalancingContext, poolId) != 0;
        if (!held || rc != kPageNotAvailable) break;
        if (round % 5 == 1) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "Page requested from tablespace %d but not available due to rebalance.\nWaiting for page "
                          "to be available before proceeding with load copy restore.",
                          int(poolId));
            (void)sqlt_logerr_str(SQLU_COMPONENT, kFnRebalance, 10, text, nullptr, 0, SQLT_LEVEL_WARNING);
        }
        sqlorest(r.rebalanceWaitMs);
        rc = sqlbDirectWrite(&r.io);
    }
    (void)kPoolRebalancing;
    return rc;
}

bool sqludRestorableFileName(const char* name) {
    static const char* const kNames[] = {"kvtpath.cfg", "KVTTSCHG.HIS", "datalink.cfg"};
    if (!name || !*name || std::strchr(name, '/') || std::strchr(name, '\\') || std::strstr(name, "..")) return false;
    for (const char* allowed : kNames)
        if (std::strcmp(name, allowed) == 0) return true;
    if (std::strncmp(name, "SQLODLM.", 8) != 0) return false;
    const char* digits = name + 8;
    const size_t n = std::strlen(digits);
    if (n == 0 || n > 2 || (n == 2 && digits[0] == '0')) return false;
    for (size_t i = 0; i < n; ++i)
        if (digits[i] < '0' || digits[i] > '9') return false;
    return std::atoi(digits) <= 15;
}

namespace {

// "<database folder><name><suffix>" of the current object; false when the
// name is none an image may give.
bool folderFilePath(SQLU_BUFMAN_CB* bm, const char* suffix, char* path, size_t size) {
    const char* name = bm->rst.header.name;
    if (!sqludRestorableFileName(name)) return false;
    const char* folder = bm->agent ? bm->agent->dbPath : "";
    const size_t length = std::strlen(folder);
    const char* separator = length && folder[length - 1] != '/' ? "/" : "";
    const int n = std::snprintf(path, size, "%s%s%s%s", folder, separator, name, suffix);
    return n > 0 && size_t(n) < size;
}

// The current piece into the file of the folder.
int32_t writeFolderFile(SQLU_BUFMAN_CB* bm, const char* suffix) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    const char* name = r.header.name;
    char path[600];
    if (!folderFilePath(bm, suffix, path, sizeof path)) return damaged(bm, kFnRestoredFile, 10);
    auto fail = [&](unsigned long reason) {
        return sqluSetErrULongText(kFnRestoredFile, 20, 30, &bm->errorRecord, SQLUD_SQLCODE_FILE, reason, name);
    };
    // The name came from image bytes: the file is made only in the folder,
    // without following a link, for the owner alone.
    SQLO_FHANDLE handle = -1;
    const int opened = sqloopenp(path, kRestoredOpen | SQLO_OPEN_NO_LINK, 0600, &handle);
    if (opened != 0 && opened != SQLO_FILE_EXISTED) return fail(4);
    int32_t code = 0;
    size_t written = 0;
    // The object's first piece starts the file anew: an older, longer file
    // leaves no tail behind it.
    if ((r.header.position == 0 && sqlonewsize(handle, 0, 0) != 0) ||
        sqlochgfileptr(handle, r.header.position, 0, 0, nullptr) != 0)
        code = fail(4);
    else if (r.dataLength &&
             (sqlowrite(handle, r.data, r.dataLength, &written) != 0 || written != r.dataLength))
        code = fail(4);
    else if (sqlofsync(handle) != 0)
        code = fail(4);
    if (sqloclose(handle) != 0 && code == 0) code = fail(4);
    return code;
}

}  // namespace

int32_t sqludWriteRestoredFile(SQLU_BUFMAN_CB* bm) { return writeFolderFile(bm, ".RESTORED"); }

int32_t sqludWriteDatabaseFile(SQLU_BUFMAN_CB* bm) { return writeFolderFile(bm, ""); }

int32_t sqludDeleteDatabaseFile(SQLU_BUFMAN_CB* bm) {
    char path[600];
    if (!folderFilePath(bm, "", path, sizeof path)) return damaged(bm, kFnRestoredFile, 40);
    const int rc = sqlodelete(path, 0);
    if (rc != 0 && rc != SQLO_NOT_FOUND)
        return sqluSetErrULongText(kFnRestoredFile, 50, 60, &bm->errorRecord, SQLUD_SQLCODE_FILE, 4, bm->rst.header.name);
    return 0;
}

int32_t sqludRestoreDatalinkCfg(SQLU_BUFMAN_CB* bm) {
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    if (r.level >= 0xA00) {
        uint8_t kind = 0;
        if (const int32_t code = sqludSkipObject(bm, &kind)) return code;
        if (kind != 5) return 0;  // the section is absent
        if (const int32_t code = sqludGetNextObject(bm)) return code;
    }
    // Linked files are off: the section's pieces are read and left.
    for (;;) {
        if (r.kind != 5)
            return sqluSetErrInt(kFnDatalink, 10, 20, &bm->errorRecord, SQLUD_SQLCODE_SECTION, int32_t(r.kind));
        if (uint64_t(r.header.position) + r.dataLength >= r.header.objectSize) return 0;
        if (const int32_t code = sqludGetNextObject(bm)) return code;
    }
}
