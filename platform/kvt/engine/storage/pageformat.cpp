// Pages: their header, checksum and checks, and the page calls of sqlb.h.
#include "pageformat.h"

#include <cstring>

#include "crc32c.h"
#include "kvtexport.h"
#include "records.h"
#include "storagelog.h"

namespace kvt::storage {

namespace {

constexpr uint8_t kUnsummedFlag = 0x20;  // byte 22's bit that the checksum leaves out

uint32_t get32(const uint8_t* page, kvtRecordField field) {
    uint32_t v = 0;
    kvtGet32(page, SQLB_PAGE_HEADER_SIZE, field, &v);
    return v;
}

}  // namespace

uint32_t pageChecksum(const uint8_t* page, uint32_t size) {
    // The bytes before the flag byte, the flag byte without its unsummed
    // bit and the byte after it, the checksum word as zero, then the rest.
    static_assert(SQLBF_page_flags.offset + 2 == SQLBF_page_checksum.offset, "the flag byte's word precedes the checksum");
    const uint32_t flags = SQLBF_page_flags.offset, sum = SQLBF_page_checksum.offset;
    const uint8_t middle[6] = {static_cast<uint8_t>(page[flags] & ~kUnsummedFlag), page[flags + 1], 0, 0, 0, 0};
    uint32_t crc = crc32c(0, page, flags);
    crc = crc32c(crc, middle, sizeof middle);
    return crc32c(crc, page + sum + 4, size - sum - 4);
}

bool blankPage(const uint8_t* page, uint32_t size) {
    // Word by word: a page read back is scanned whole only when it is blank.
    for (uint32_t i = 0; i < size; i += 8) {
        uint64_t word;
        std::memcpy(&word, page + i, 8);
        if (word != 0) return false;
    }
    return true;
}

void formatPage(uint8_t* page, uint32_t size, uint32_t objectPage, uint32_t poolPage, const SQLP_LSN& lsn) {
    std::memset(page, 0, size);
    kvtPut16(page, size, SQLBF_page_header_length, SQLB_PAGE_HEADER_SIZE);
    kvtPut16(page, size, SQLBF_page_body_length, static_cast<uint16_t>(size - SQLB_PAGE_HEADER_SIZE));
    kvtPut32(page, size, SQLBF_page_pool_page, poolPage);
    kvtPut32(page, size, SQLBF_page_object_page, objectPage);
    writeLsn(place(page, SQLBF_page_lsn), lsn);
}

void stampChecksum(uint8_t* page, uint32_t size) {
    kvtPut32(page, size, SQLBF_page_checksum, pageChecksum(page, size));
}

uint32_t pageObjectNumber(const uint8_t* page) { return get32(page, SQLBF_page_object_page); }
uint32_t pagePoolNumber(const uint8_t* page) { return get32(page, SQLBF_page_pool_page); }
SQLP_LSN pageLsn(const uint8_t* page) { return readLsn(place(page, SQLBF_page_lsn)); }

bool soundReadPage(const uint8_t* page, uint32_t size, uint32_t objectPage, uint32_t poolPage) {
    return get32(page, SQLBF_page_checksum) == pageChecksum(page, size) && pageObjectNumber(page) == objectPage &&
           (poolPage == SQLB_NO_PAGE || pagePoolNumber(page) == poolPage);
}

int checkReadPage(const uint8_t* page, uint32_t size, uint16_t pool, uint16_t object, uint32_t objectPage,
                  uint32_t poolPage) {
    if (soundReadPage(page, size, objectPage, poolPage) || blankPage(page, size)) return 0;
    if (get32(page, SQLBF_page_checksum) != pageChecksum(page, size)) {
        logFailure(kLogPageCheck, 1, "page fails its checksum: " + pageName(pool, object, objectPage), SQLB_BAD_CHECKSUM);
        return SQLB_BAD_CHECKSUM;
    }
    const uint32_t ownObject = pageObjectNumber(page), ownPool = pagePoolNumber(page);
    if (ownObject != objectPage || (poolPage != SQLB_NO_PAGE && ownPool != poolPage)) {
        logFailure(kLogPageCheck, 2,
                   "page carries object page " + std::to_string(ownObject) + ", pool page " + std::to_string(ownPool) +
                       ": " + pageName(pool, object, objectPage),
                   SQLB_BAD_PAGE);
        return SQLB_BAD_PAGE;
    }
    return 0;
}

}  // namespace kvt::storage

using namespace kvt::storage;

extern "C" KVT_EXPORT int sqlbpini(SQLB_PAGE* page, const SQLB_OBJECT_DESC* object, uint32_t objectPage,
                                   uint32_t poolPage) {
    if (!page || !object || !validPageSize(object->pageSize)) return SQLB_REQUEST_NOT_VALID;
    formatPage(bytesOf(page), object->pageSize, objectPage, poolPage, object->lifeLSN);
    return 0;
}

extern "C" KVT_EXPORT void sqlbSetChkSum(SQLB_PAGE* page, uint32_t pageSize) {
    if (page && validPageSize(pageSize)) stampChecksum(bytesOf(page), pageSize);
}

extern "C" KVT_EXPORT void sqlbUnSetChkSum(SQLB_PAGE* page, uint32_t pageSize) {
    if (page && validPageSize(pageSize)) kvtPut32(bytesOf(page), pageSize, SQLBF_page_checksum, 0);
}

extern "C" KVT_EXPORT uint32_t sqlbCheckSum(const void* data, uint32_t length) {
    return data ? crc32c(0, data, length) : 0;
}

extern "C" KVT_EXPORT int sqlbcres(const SQLB_PAGE* page, const SQLB_OBJECT_DESC* object, uint32_t, SQLB_GLOBALS*) {
    if (!page || !object || !validPageSize(object->pageSize)) return SQLB_REQUEST_NOT_VALID;
    const uint8_t* bytes = bytesOf(page);
    if (blankPage(bytes, object->pageSize)) return 0;
    if (get32(bytes, SQLBF_page_checksum) == pageChecksum(bytes, object->pageSize)) return 0;
    logFailure(kLogPageCheck, 3,
               "page fails its checksum: " + pageName(object->poolId, object->objectId, pageObjectNumber(bytes)),
               SQLB_BAD_CHECKSUM);
    return SQLB_BAD_CHECKSUM;
}

extern "C" KVT_EXPORT int sqlb_verify_page(const SQLB_PAGE* page, const SQLB_OBJECT_DESC* object, uint32_t pageNumber,
                                           uint32_t verifyOption, SQLB_GLOBALS* globals, uint32_t* result) {
    if (!page || !object || !validPageSize(object->pageSize)) return SQLB_REQUEST_NOT_VALID;
    const uint8_t* bytes = bytesOf(page);
    const bool byPool = object->poolType == SQLB_POOL_DMS;
    const uint32_t own = byPool ? pagePoolNumber(bytes) : pageObjectNumber(bytes);
    if (result) *result = own;
    if (verifyOption & SQLB_VERIFY_PAGE)
        if (int rc = sqlbcres(page, object, 0, globals)) return rc;
    if (blankPage(bytes, object->pageSize) || own == pageNumber) return 0;
    logFailure(kLogPageCheck, 4,
               "page carries page number " + std::to_string(own) + ": " +
                   pageName(object->poolId, object->objectId, pageNumber),
               SQLB_BAD_PAGE);
    return SQLB_BAD_PAGE;
}
