// The page objects of a table (kinds 0, 1, 4 and 6, sqlubReadObjectPages):
// as many whole pages per read as the slot takes, straight from the
// object's file; each page checked, and one that fails read once more
// after a fix through the buffer pool. A page that still fails is never
// written into the image as if it were sound: the backup fails with -2412.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kvtnumbers.h"
#include "readercommon.h"
#include "sqlt.h"
#include "sqlubackup.h"

namespace {

constexpr uint32_t kFn = SQLUB_FN_READERS;
constexpr uint32_t kCheckMode = 800;
constexpr uint32_t kRefixMode = SQLB_FIX_EXCLUSIVE;

bool endOfObject(int rc) { return rc == int(SQLO_END_OF_FILE) || rc == int(SQLO_NOT_FOUND); }
bool badPage(int rc) { return rc == int(SQLB_BAD_PAGE) || rc == int(SQLB_BAD_CHECKSUM); }

int readPages(SQLU_BUFMAN_CB* bm, SQLB_OBJECT_DESC* object, uint32_t page, uint32_t count, uint8_t* into,
              uint32_t* done) {
    return sqlubrd::directRead(bm, object, SQLB_UNIT_PAGES, page, count, into, done);
}

// -2412 names the object and the engine's code; the entry names the page.
int32_t badPageFailure(SQLU_BUFMAN_CB* bm, uint32_t probe, uint32_t page, int rc) {
    sqlubrd::logRead(bm, probe, "Backup found a page that fails its check", page, 1, rc);
    char code[16];
    std::snprintf(code, sizeof code, "%d", rc);
    return sqlubrd::report(bm, sqluSetErrULongText(kFn, probe, probe, &bm->errorRecord, SQLUB_BAD_PAGE_READ,
                                                   bm->object.objectNumber, code));
}

// A page that fails its check: read again after a fix through the buffer
// pool (which writes a changed copy back first), then checked again.
int32_t reread(SQLU_BUFMAN_CB* bm, SQLB_OBJECT_DESC* object, uint32_t page, uint8_t* into) {
    SQLB_FIX_REQUEST fix{};
    fix.mode = kRefixMode;
    fix.option = SQLB_FIX_READ;
    fix.objectPage = page;
    fix.poolPage = SQLB_NO_PAGE;
    fix.poolId = object->poolId;
    fix.objectId = object->objectId;
    fix.kind = object->kind;
    fix.object = *object;
    fix.globals = sqlubrd::globals(bm);
    if (int rc = sqlbfix(&fix)) return badPage(rc) ? badPageFailure(bm, 30, page, rc) : sqlubrd::reportZrc(bm, 31, rc);
    uint32_t done = 0;
    const int rc = readPages(bm, object, page, 1, into, &done);
    (void)sqlbufix(&fix, 0, 1);
    if (rc != 0 || done != 1) return sqlubrd::reportZrc(bm, 32, rc ? rc : int(SQLO_END_OF_FILE));
    const int check = sqlbcres(reinterpret_cast<const SQLB_PAGE*>(into), object, kCheckMode, fix.globals);
    return check ? badPageFailure(bm, 33, page, check) : 0;
}

int32_t checkPages(SQLU_BUFMAN_CB* bm, SQLB_OBJECT_DESC* object, uint32_t first, uint32_t count, uint8_t* data) {
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* page = data + uint64_t(i) * bm->pageSize;
        if (sqlbcres(reinterpret_cast<const SQLB_PAGE*>(page), object, kCheckMode, sqlubrd::globals(bm)) == 0)
            continue;
        if (int32_t rc = reread(bm, object, first + i, page)) return rc;
    }
    return 0;
}

}  // namespace

int32_t sqlubReadObjectPages(SQLU_BUFMAN_CB* bm, SQLB_OBJECT_DESC* object) {
    const uint32_t ps = bm->pageSize;
    uint32_t size = 0;
    if (int rc = sqlbGetObjSize(sqlubrd::globals(bm), object, ps, &size)) return sqlubrd::reportZrc(bm, 10, rc);
    bm->object.objectSize = size;
    const bool incremental = sqlubrd::incremental(bm);
    bool atZero = false;
    bool last = false;
    for (uint32_t page = 0; !last && page < size;) {
        int64_t room = -1;
        uint8_t* data = nullptr;
        if (int32_t rc = sqlubReserveSlot(bm, &room, &data, ps)) return rc;
        const uint32_t want = uint32_t(std::min<uint64_t>(uint64_t(room) / ps, size - page));
        uint32_t done = 0;
        const int rc = readPages(bm, object, page, want, data, &done);
        if (rc != 0 && !endOfObject(rc)) {
            sqlubrd::logRead(bm, 20, "Backup cannot read the pages of an object", page, done, rc);
            sqlubrd::releaseSlot(bm);
            return badPage(rc) ? badPageFailure(bm, 21, page, rc) : sqlubrd::reportZrc(bm, 22, rc);
        }
        // A file that ends inside a page of the object's size: that page
        // is damaged, and nothing of it goes into the image.
        if (rc != 0 && done < want && page + done < size) {
            sqlubrd::releaseSlot(bm);
            return badPageFailure(bm, 23, page + done, int(SQLB_BAD_PAGE));
        }
        last = rc != 0 || done < want || done == 0;
        if (int32_t rc2 = checkPages(bm, object, page, done, data)) return rc2;
        if (done == 0) {
            sqlubrd::releaseSlot(bm);
        } else if (!incremental) {
            if (int32_t rc2 = sqlubFinishPiece(bm, data, done * ps, page, ps, ps)) return rc2;
        } else {
            auto changed = [bm](uint32_t, const uint8_t* p) { return sqlubrd::pageChanged(bm, p); };
            if (int32_t rc2 = sqlubrd::storeRuns(bm, data, done, page, changed, page == 0 ? &atZero : nullptr))
                return rc2;
        }
        page += done;
    }
    // An incremental object whose first round read nothing still starts at page 0.
    if (incremental && !atZero) return sqlubrd::emptyPiece(bm, 0);
    return 0;
}
