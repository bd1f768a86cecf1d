// The object header of a page buffer, field by field.
#include <cstring>

#include "kvtrecord.h"
#include "sqlulbm.h"

namespace {
constexpr size_t kSize = SQLU_TBUF_OBJ_HEADER;
// Each pair is an offset and a width, and the width has to match the call: {28, 2} goes with
// kvtGet16 and kvtPut16.
constexpr kvtRecordField kOffset = {16, 4}, kLength = {20, 4}, kPool = {28, 2}, kType = {30, 1},
                         kFirst = {296, 4}, kObject = {300, 4};
}  // namespace

// The results of the reads are ignored; clearing the output first leaves 0 in a field that is not
// filled.
extern "C" void sqlulReadObjHeader(const uint8_t* h, SQLU_OBJ_HEADER_FIELDS* out) {
    *out = SQLU_OBJ_HEADER_FIELDS{};
    (void)kvtGet32(h, kSize, kOffset, &out->dataOffset);
    (void)kvtGet32(h, kSize, kLength, &out->dataLength);
    (void)kvtGet16(h, kSize, kPool, &out->poolId);
    (void)kvtGet8(h, kSize, kType, &out->type);
    (void)kvtGet32(h, kSize, kFirst, &out->firstPage);
    (void)kvtGet32(h, kSize, kObject, &out->objectId);
}

// Writes only the eyecatcher and the six fields; the other header bytes keep what the buffer held.
// The eyecatcher's 15 bytes end just before the first field at 16.
extern "C" void sqlulWriteObjHeader(uint8_t* h, const SQLU_OBJ_HEADER_FIELDS* in) {
    std::memcpy(h, SQLU_OBJHDR_EYECATCHER, sizeof SQLU_OBJHDR_EYECATCHER);  // 14 characters and NUL
    (void)kvtPut32(h, kSize, kOffset, in->dataOffset);
    (void)kvtPut32(h, kSize, kLength, in->dataLength);
    (void)kvtPut16(h, kSize, kPool, in->poolId);
    (void)kvtPut8(h, kSize, kType, in->type);
    (void)kvtPut32(h, kSize, kFirst, in->firstPage);
    (void)kvtPut32(h, kSize, kObject, in->objectId);
}

extern "C" int sqlulObjHeaderValid(const uint8_t* h) {
    return h && std::memcmp(h, SQLU_OBJHDR_EYECATCHER, SQLU_OBJHDR_COMPARE) == 0;
}
