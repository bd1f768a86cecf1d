// The load start body (456 bytes) and the temporary-file record body, built
// and read field by field. A reader checks every length and count before
// it reads: a malformed body is refused whole with 0x87040055.
#include <cstring>

#include "loadrecords.h"

namespace {

// Converts the load start body between its byte form and structures, and reads the ids of the
// temporary-file record. sqluBuildLoadStartBody writes a tag, the table's ids, the object slots
// and a pool list closed by an end mark; sqluReadLoadStartBody checks tag, count and list before
// it hands out the slots. The slots stay in the body's bytes and are decoded one at a time by
// sqluSlotObject and sqluSlotFlags.
constexpr char kTag1[] = "LD01";
constexpr char kTag2[] = "LD02";
constexpr size_t kTagLength = 4;

// A failed get would show up as 0, not as an error, so callers check the length beforehand.
uint16_t get16(const uint8_t* body, size_t size, kvtRecordField field) {
    uint16_t v = 0;
    (void)kvtGet16(body, size, field, &v);
    return v;
}

// The descriptor's first 48 bytes, field by field; the rest of the slot stays zero.
void putSlot(uint8_t* slot, const SQLB_OBJECT_DESC& o) {
    const size_t size = SQLU_LOAD_SLOT_SIZE;
    (void)kvtPut16(slot, size, SQLUF_slot_pool, o.poolId);
    (void)kvtPut16(slot, size, SQLUF_slot_object, o.objectId);
    (void)kvtPut16(slot, size, SQLUF_slot_table_pool, o.tablePoolId);
    (void)kvtPut16(slot, size, SQLUF_slot_table_object, o.tableObjectId);
    (void)kvtPut8(slot, size, SQLUF_slot_kind, o.kind);
    // The LSN is copied as plain bytes, with no conversion of byte order.
    std::memcpy(slot + SQLUF_slot_life_lsn.offset, o.lifeLSN.bytes, SQLUF_slot_life_lsn.width);
    (void)kvtPut32(slot, size, SQLUF_slot_word_a, o.wordA);
    (void)kvtPut32(slot, size, SQLUF_slot_word_b, o.wordB);
    (void)kvtPut32(slot, size, SQLUF_slot_key, o.key);
    (void)kvtPut32(slot, size, SQLUF_slot_flags, o.flags);
}

}  // namespace

extern "C" int sqluReadLoadStartBody(const void* body, uint32_t length, SQLU_LOAD_START* out) {
    *out = SQLU_LOAD_START{};
    // The length must match exactly; a longer body is refused too.
    if (!body || length != SQLU_LOAD_START_BODY_SIZE) return SQLU_RC_BAD_LOAD_RECORD;
    const auto* b = static_cast<const uint8_t*>(body);
    const bool v1 = std::memcmp(b, kTag1, kTagLength) == 0;
    const bool v2 = std::memcmp(b, kTag2, kTagLength) == 0;
    if (!v1 && !v2) return SQLU_RC_BAD_LOAD_RECORD;
    uint32_t count = 0;
    (void)kvtGet32(b, length, SQLUF_ls_pool_count, &count);
    // Read as signed, a count of 0xFFFFFFFF becomes -1 and fails the lower bound.
    const int32_t pools = static_cast<int32_t>(count);
    // The bound protects the reads below as well as out->poolIds: three ids and the end mark
    // already fill 2 * 4 = 8 bytes.
    if (pools < 1 || pools > SQLU_LOAD_MAX_POOLS) return SQLU_RC_BAD_LOAD_RECORD;
    // The counted ids, then the end mark, all within the list's eight bytes.
    const uint8_t* ids = b + SQLUF_ls_pool_ids.offset;
    for (int32_t i = 0; i < pools; ++i) {
        // Low byte first whatever the machine: bytes 01 02 give 0x0201, which is 513.
        const uint16_t id = uint16_t(ids[2 * i] | ids[2 * i + 1] << 8);
        if (id == 0 || id == SQLU_POOL_LIST_END) return SQLU_RC_BAD_LOAD_RECORD;
        out->poolIds[i] = id;
    }
    // The mark must follow the last counted id directly, so a count that disagrees with the list
    // is refused.
    if (uint16_t(ids[2 * pools] | ids[2 * pools + 1] << 8) != SQLU_POOL_LIST_END) return SQLU_RC_BAD_LOAD_RECORD;
    out->version2 = v2 ? 1 : 0;
    out->poolId = get16(b, length, SQLUF_ls_pool);
    out->tableId = get16(b, length, SQLUF_ls_table);
    out->version1Flag = b[SQLUF_ls_version1.offset];
    // Points into the body instead of copying, so the body must outlive `out`.
    out->slots = b + SQLUF_ls_slots.offset;
    // Set last: after a refusal poolCount is still 0, even if some ids were already stored.
    out->poolCount = pools;
    return 0;
}

// `objects` must have SQLU_LOAD_OBJECT_SLOTS entries, since each slot is filled; `body` must have
// room for the full body size.
extern "C" void sqluBuildLoadStartBody(uint8_t* body, int version1, uint16_t poolId, uint16_t tableId,
                                       const SQLB_OBJECT_DESC* objects, int32_t poolCount, const uint16_t* poolIds) {
    const size_t size = SQLU_LOAD_START_BODY_SIZE;
    // Bytes that no field covers, such as the rest of each slot, are thereby zero.
    std::memset(body, 0, size);
    std::memcpy(body, version1 ? kTag1 : kTag2, kTagLength);
    (void)kvtPut16(body, size, SQLUF_ls_pool, poolId);
    (void)kvtPut16(body, size, SQLUF_ls_table, tableId);
    (void)kvtPut8(body, size, {SQLUF_ls_version1.offset, 1}, version1 ? 1 : 0);
    for (int n = 0; n < SQLU_LOAD_OBJECT_SLOTS; ++n) putSlot(body + SQLUF_ls_slots.offset + n * SQLU_LOAD_SLOT_SIZE, objects[n]);
    // Ids beyond the maximum are dropped. A count of 0 or less writes the end mark alone, a list
    // the reader does not accept.
    const int32_t count = poolCount < 0 ? 0 : poolCount > SQLU_LOAD_MAX_POOLS ? SQLU_LOAD_MAX_POOLS : poolCount;
    (void)kvtPut32(body, size, SQLUF_ls_pool_count, uint32_t(count));
    // Runs to count inclusive, the last pass writing the end mark: ids 5 and 7 become 5, 7, mark.
    for (int32_t i = 0; i <= count; ++i) {
        const uint16_t id = i < count ? poolIds[i] : uint16_t(SQLU_POOL_LIST_END);
        (void)kvtPut16(body, size, {uint32_t(SQLUF_ls_pool_ids.offset + 2 * i), 2}, id);
    }
}

// Restores the four ids and the kind; the object's other members stay zero, and the flags come
// from sqluSlotFlags. `n` is not checked and must be below SQLU_LOAD_OBJECT_SLOTS.
extern "C" void sqluSlotObject(const uint8_t* slots, int n, SQLB_OBJECT_DESC* object) {
    *object = SQLB_OBJECT_DESC{};
    const uint8_t* slot = slots + n * SQLU_LOAD_SLOT_SIZE;
    object->poolId = get16(slot, SQLU_LOAD_SLOT_SIZE, SQLUF_slot_pool);
    object->objectId = get16(slot, SQLU_LOAD_SLOT_SIZE, SQLUF_slot_object);
    object->tablePoolId = get16(slot, SQLU_LOAD_SLOT_SIZE, SQLUF_slot_table_pool);
    object->tableObjectId = get16(slot, SQLU_LOAD_SLOT_SIZE, SQLUF_slot_table_object);
    object->kind = slot[SQLUF_slot_kind.offset];
}

extern "C" uint32_t sqluSlotFlags(const uint8_t* slots, int n) {
    uint32_t flags = 0;
    (void)kvtGet32(slots + n * SQLU_LOAD_SLOT_SIZE, SQLU_LOAD_SLOT_SIZE, SQLUF_slot_flags, &flags);
    return flags;
}

extern "C" int sqluReadLoadLocBody(const void* body, uint32_t length, uint16_t* poolId, uint16_t* tableId) {
    // Unlike the start body, a longer record is accepted here. On refusal the two outputs are left
    // unwritten.
    if (!body || length < SQLUF_loc_table.offset + SQLUF_loc_table.width) return SQLU_RC_BAD_LOAD_RECORD;
    const auto* b = static_cast<const uint8_t*>(body);
    *poolId = get16(b, length, SQLUF_loc_pool);
    *tableId = get16(b, length, SQLUF_loc_table);
    return 0;
}
