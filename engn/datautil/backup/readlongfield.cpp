// The long-field object of a table (kind 2, sqlubReadLongField): groups of
// pages, each led by its allocation page, which stays fixed in the buffer
// pool while its group is read so that no value is placed in the group
// meanwhile. The object's size comes from its first allocation page; every
// figure taken from that page is checked before it sizes anything.
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

#include "kvtnumbers.h"
#include "readercommon.h"
#include "sqldlob.h"
#include "sqlt.h"
#include "sqlubackup.h"

namespace {

constexpr uint32_t kFixMode = 258;
constexpr uint32_t kSector = 512;
constexpr uint32_t kDataHeaderBytes = 16;  // the segment count and what follows it
constexpr const char* kEofText =
    "\nUnexpected EOF during the backup of a LF object may indicate\nthe existence of an invalid LF hole.  This "
    "may require a\nreorg of this object.\n";

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

class AllocFix {
public:
    AllocFix(SQLU_BUFMAN_CB* bm, const SQLB_OBJECT_DESC& object, uint32_t page) {
        fix_.mode = kFixMode;
        fix_.option = SQLB_FIX_READ;
        fix_.objectPage = page;
        fix_.poolPage = SQLB_NO_PAGE;
        fix_.poolId = object.poolId;
        fix_.objectId = object.objectId;
        fix_.kind = object.kind;
        fix_.object = object;
        fix_.globals = sqlubrd::globals(bm);
    }
    ~AllocFix() { (void)release(); }
    AllocFix(const AllocFix&) = delete;
    AllocFix& operator=(const AllocFix&) = delete;
    int fix() {
        const int rc = sqlbfix(&fix_);
        fixed_ = rc == 0;
        return rc;
    }
    int release() {
        if (!fixed_) return 0;
        fixed_ = false;
        return sqlbufix(&fix_, 0, 1);
    }
    const uint8_t* page() const { return reinterpret_cast<const uint8_t*>(fix_.page); }

private:
    SQLB_FIX_REQUEST fix_{};
    bool fixed_ = false;
};

int32_t readFailure(SQLU_BUFMAN_CB* bm, uint32_t page, uint32_t done, int rc) {
    sqlubrd::logRead(bm, 40, "Backup cannot read the pages of a long-field object", page, done, rc);
    if (rc == int(SQLO_END_OF_FILE)) {
        (void)sqlt_logerr_str(SQLU_COMPONENT, SQLUB_FN_READERS, 41, "Unexpected EOF", nullptr, 0, SQLT_LEVEL_ERROR);
        (void)sqlt_logerr_str(SQLU_COMPONENT, SQLUB_FN_READERS, 42, kEofText, nullptr, 0, SQLT_LEVEL_ERROR);
    }
    return sqlubrd::reportReason(bm, 43, "5");
}

int readPages(SQLU_BUFMAN_CB* bm, SQLB_OBJECT_DESC* object, uint32_t first, uint32_t count, uint32_t unit,
              uint8_t* into, uint32_t* done) {
    return sqlubrd::directRead(bm, object, unit, first, count, into, done);
}

// The object's values are sectors: its file may end inside its last page.
// That page's sectors are read and the rest of it is zero; true when the
// page held any.
bool partialPage(SQLU_BUFMAN_CB* bm, SQLB_OBJECT_DESC* object, uint32_t page, uint8_t* into) {
    const uint32_t perPage = bm->pageSize / kSector;
    uint32_t sectors = 0;
    const int rc = readPages(bm, object, page * perPage, perPage, SQLB_UNIT_SECTORS, into, &sectors);
    if (rc != 0 && rc != int(SQLO_END_OF_FILE)) return false;
    std::memset(into + uint64_t(sectors) * kSector, 0, uint64_t(perPage - sectors) * kSector);
    return sectors > 0;
}

constexpr int32_t kFileEnded = 1;

// The pages from `page` to `end` of one group, in slot-sized pieces; 1
// when the object's file ended before `end`. Segments are written as their
// values fill them, so the file of a sound object may end anywhere in its
// last segment: the pages it holds are the object's, a last partial page
// completed with zeros. A file that ends before its last segment is
// damaged.
int32_t readGroup(SQLU_BUFMAN_CB* bm, SQLB_OBJECT_DESC* object, uint32_t page, uint32_t end, uint64_t lastSegment) {
    const uint32_t ps = bm->pageSize;
    while (page < end) {
        int64_t room = -1;
        uint8_t* data = nullptr;
        if (int32_t rc = sqlubReserveSlot(bm, &room, &data, ps)) return rc;
        const uint32_t want = uint32_t(std::min<uint64_t>(uint64_t(room) / ps, end - page));
        uint32_t done = 0;
        int rc = readPages(bm, object, page, want, SQLB_UNIT_PAGES, data, &done);
        bool ended = false;
        if (rc == int(SQLO_END_OF_FILE) && done < want && page + done >= lastSegment) {
            if (partialPage(bm, object, page + done, data + uint64_t(done) * ps)) ++done;
            ended = true;
            rc = 0;
        }
        if (rc != 0 || (done != want && !ended)) {
            sqlubrd::releaseSlot(bm);
            return readFailure(bm, page, done, rc ? rc : int(SQLO_END_OF_FILE));
        }
        if (done == 0) {
            sqlubrd::releaseSlot(bm);
            return kFileEnded;
        }
        if (int32_t rc2 = sqlubFinishPiece(bm, data, done * ps, page, ps, ps)) return rc2;
        if (ended) return kFileEnded;
        page += want;
    }
    return 0;
}

}  // namespace

uint32_t sqlubLongFieldGroup(uint32_t pageSize) {
    SQLD_LF_GEOMETRY g{};
    return sqldlGeometry(pageSize, &g) == 0 ? g.pagesPerGroup : 0;
}

int32_t sqlubLongFieldSize(const uint8_t* page, uint32_t pageSize, uint64_t* pages) {
    SQLD_LF_GEOMETRY g{};
    if (!page || sqldlGeometry(pageSize, &g) != 0) return -1;
    // The page holds the position of its data header and, there, the
    // segment count; a segment's sectors and the entries of one
    // allocation page are the object's layout for the page size.
    const uint32_t at = get16(page);
    if (uint64_t(at) + kDataHeaderBytes > pageSize) return -1;
    const uint64_t b = get32(page + at);
    const uint64_t s = SQLD_LF_SEGMENT_SECTORS;
    const uint64_t e = g.segmentsPerGroup;
    if (s == 0 || e == 0) return -1;
    const uint64_t perPage = pageSize / kSector;
    const uint64_t allocPages = std::max<uint64_t>(1, (b + e - 1) / e);
    const uint64_t size = (s * b + perPage * allocPages) / perPage;
    if (size > UINT32_MAX) return -1;
    *pages = size;
    return 0;
}

int32_t sqlubLongFieldWalk(uint64_t size, uint32_t group, const std::function<int32_t(uint32_t, uint32_t)>& each) {
    if (group == 0 || size > UINT32_MAX) return -1;
    for (uint64_t first = 0; first < size; first += group)
        if (int32_t rc = each(uint32_t(first), uint32_t(std::min<uint64_t>(first + group, size)))) return rc;
    return 0;
}

int32_t sqlubReadLongField(SQLU_BUFMAN_CB* bm, SQLB_OBJECT_DESC* object) {
    constexpr int32_t kObjectEnded = 1;
    const uint32_t group = sqlubLongFieldGroup(bm->pageSize);
    if (group == 0) return sqlubrd::reportReason(bm, 5, "5");
    auto fixFailure = [&](uint32_t page, int rc) {
        sqlubrd::logRead(bm, 10, "Backup cannot fix a long-field allocation page", page, 0, rc);
        return sqlubrd::report(bm, sqluSetErrULongText(SQLUB_FN_READERS, 10, 10, &bm->errorRecord,
                                                        SQLUB_READER_FAILED, bm->object.objectNumber, "2"));
    };
    AllocFix first(bm, *object, 0);
    if (int rc = first.fix()) return rc == int(SQLO_END_OF_FILE) ? 0 : fixFailure(0, rc);
    uint64_t size = 0;
    if (sqlubLongFieldSize(first.page(), bm->pageSize, &size) != 0) {
        (void)sqlt_logerr_str(SQLU_COMPONENT, SQLUB_FN_READERS, 20, "A long-field allocation page holds no sound size",
                              first.page(), std::min<uint32_t>(bm->pageSize, 64), SQLT_LEVEL_ERROR);
        return sqlubrd::reportReason(bm, 20, "5");
    }
    bm->object.objectSize = uint32_t(size);
    SQLD_LF_GEOMETRY g{};
    (void)sqldlGeometry(bm->pageSize, &g);
    const uint64_t lastSegment = size > g.pagesPerSegment ? size - g.pagesPerSegment : 0;
    const int32_t rc = sqlubLongFieldWalk(size, group, [&](uint32_t page, uint32_t end) -> int32_t {
        std::optional<AllocFix> later;
        AllocFix* alloc = &first;
        if (page != 0) {
            alloc = &later.emplace(bm, *object, page);
            if (int rc2 = alloc->fix()) return rc2 == int(SQLO_END_OF_FILE) ? kObjectEnded : fixFailure(page, rc2);
        }
        const int32_t read = readGroup(bm, object, page, end, lastSegment);
        if (read != 0 && read != kFileEnded) return read;
        if (int rc2 = alloc->release()) {
            sqlubrd::logRead(bm, 30, "Backup cannot unfix a long-field allocation page", page, 0, rc2);
            return sqlubrd::report(bm, sqluSetErrULongText(SQLUB_FN_READERS, 30, 30, &bm->errorRecord,
                                                            SQLUB_READER_FAILED, bm->object.objectNumber, "3"));
        }
        return read == kFileEnded ? kObjectEnded : 0;
    });
    return rc == kObjectEnded ? 0 : rc;
}
