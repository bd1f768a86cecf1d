// The object header of a piece and the tail record, field by field.
#include <cstring>

#include "imageformat.h"

// Clears and fills KVT_IMG_SLOT bytes, so the slot must have that much room. The long layout is
// written with its flags, extra length and check value; sqluGetObjectHeader gets them all back
// when the level word names a level without the short header and with objectHeaderFlags.
void sqluPutObjectHeader(const sqluboh& o, uint8_t* slot) {
    constexpr size_t n = KVT_IMG_SLOT;
    std::memset(slot, 0, n);
    std::memcpy(slot, KVT_IMG_OBJECT_EYECATCHER, sizeof KVT_IMG_OBJECT_EYECATCHER - 1);
    kvtPut32(slot, n, KVT_IMG_object_header_length, o.headerLength);
    kvtPut32(slot, n, KVT_IMG_object_piece_length, o.pieceLength);
    kvtPut32(slot, n, KVT_IMG_object_size, o.objectSize);
    kvtPut16(slot, n, KVT_IMG_object_number, o.objectNumber);
    kvtPut8(slot, n, KVT_IMG_object_type, o.type);
    kvtPut16(slot, n, KVT_IMG_object_online, o.online);
    kvtPutText(slot, n, KVT_IMG_object_name, o.name, strnlen(o.name, sizeof o.name));
    kvtPut16(slot, n, KVT_IMG_object_flags, o.flags);
    kvtPut32(slot, n, KVT_IMG_object_position, o.position);
    kvtPut32(slot, n, KVT_IMG_object_pool, o.pool);
    kvtPut32(slot, n, KVT_IMG_object_extra, o.extraLength);
    kvtPut32(slot, n, KVT_IMG_object_check, o.checkValue);
}

// The level word picks the layout, as the slot is not asked for it. An unknown level, too little
// room or a wrong eyecatcher answers KVT_IMG_DAMAGED and leaves o as it was.
int sqluGetObjectHeader(const uint8_t* slot, size_t room, uint16_t levelWord, sqluboh& o) {
    const kvtImageLevel* level = kvtImageLevelOf(levelWord);
    if (!level || room < KVT_IMG_SLOT || !kvtImageEyecatcher(slot, room, KVT_IMG_OBJECT_EYECATCHER))
        return KVT_IMG_DAMAGED;
    constexpr size_t n = KVT_IMG_SLOT;
    // Fields that the level does not carry keep these start values instead of those of the object
    // read before.
    o = sqluboh{};
    kvtGet32(slot, n, KVT_IMG_object_header_length, &o.headerLength);
    kvtGet32(slot, n, KVT_IMG_object_piece_length, &o.pieceLength);
    kvtGet32(slot, n, KVT_IMG_object_size, &o.objectSize);
    kvtGet16(slot, n, KVT_IMG_object_number, &o.objectNumber);
    kvtGet8(slot, n, KVT_IMG_object_type, &o.type);
    kvtGet16(slot, n, KVT_IMG_object_online, &o.online);
    // The six fields above are read alike for all levels. The short header has its own places for
    // name, position and pool, and returns before the flags, extra length and check value, which
    // it does not carry.
    if (level->shortObjectHeader) {
        kvtGetText(slot, n, KVT_IMG_object600_name, o.name, sizeof o.name);
        kvtGet32(slot, n, KVT_IMG_object600_position, &o.position);
        kvtGet32(slot, n, KVT_IMG_object600_pool, &o.pool);
        return 0;
    }
    kvtGetText(slot, n, KVT_IMG_object_name, o.name, sizeof o.name);
    kvtGet32(slot, n, KVT_IMG_object_position, &o.position);
    kvtGet32(slot, n, KVT_IMG_object_pool, &o.pool);
    // Some long headers lack these three fields, so their bytes are read only when the level says
    // they are there.
    if (level->objectHeaderFlags) {
        kvtGet16(slot, n, KVT_IMG_object_flags, &o.flags);
        kvtGet32(slot, n, KVT_IMG_object_extra, &o.extraLength);
        kvtGet32(slot, n, KVT_IMG_object_check, &o.checkValue);
    }
    return 0;
}

// The count is not checked here: 0, or more than KVT_IMG_MAX_MEDIA, would be written and then
// refused by sqluGetTail.
void sqluPutTail(uint32_t mediaCount, uint8_t* slot) {
    std::memset(slot, 0, KVT_IMG_TAIL);
    std::memcpy(slot, KVT_IMG_TAIL_EYECATCHER, sizeof KVT_IMG_TAIL_EYECATCHER - 1);
    kvtPut32(slot, KVT_IMG_TAIL, KVT_IMG_tail_length, KVT_IMG_TAIL);
    kvtPut32(slot, KVT_IMG_TAIL, KVT_IMG_tail_media_count, mediaCount);
}

int sqluGetTail(const uint8_t* bytes, size_t room, uint32_t& mediaCount) {
    if (room < KVT_IMG_TAIL || !kvtImageEyecatcher(bytes, room, KVT_IMG_TAIL_EYECATCHER)) return KVT_IMG_DAMAGED;
    uint32_t length = 0, count = 0;
    kvtGet32(bytes, room, KVT_IMG_tail_length, &length);
    kvtGet32(bytes, room, KVT_IMG_tail_media_count, &count);
    // The record must state its own size exactly, and the count must lie from 1 to
    // KVT_IMG_MAX_MEDIA. mediaCount is set after this test, so a refused tail leaves the caller's
    // value alone.
    if (length != KVT_IMG_TAIL || count < 1 || count > KVT_IMG_MAX_MEDIA) return KVT_IMG_DAMAGED;
    mediaCount = count;
    return 0;
}
