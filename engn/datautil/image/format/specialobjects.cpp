// The fixed contents of the special objects: LIST.OF.DATA.POOLS entries,
// the head of COMPRESSION.USER.DATA, the DL.CONTROL.INFO record and the
// start marker.
#include <cstring>

#include "imageformat.h"

// Writes the layout of KVT_IMG_POOL_ENTRY bytes whatever the image's level; out must have that
// much room. sqluGetPoolEntry reads it back under a level with this entry size.
void sqluPutPoolEntry(const sqluPoolEntryFields& e, uint8_t* out) {
    constexpr size_t n = KVT_IMG_POOL_ENTRY;
    std::memset(out, 0, n);
    kvtPutText(out, n, KVT_IMG_pool_name, e.name, strnlen(e.name, sizeof e.name));
    kvtPut16(out, n, KVT_IMG_pool_id, e.poolId);
    kvtPut32(out, n, KVT_IMG_pool_class, e.classBits);
    kvtPut32(out, n, KVT_IMG_pool_flags, e.defFlags);
    kvtPut32(out, n, KVT_IMG_pool_lsn_high, e.lsnHigh);
    kvtPut16(out, n, KVT_IMG_pool_lsn_low, e.lsnLow);
    kvtPut32(out, n, KVT_IMG_pool_pages, e.pages);
    kvtPut32(out, n, KVT_IMG_pool_value6, e.value6);
}

int sqluGetPoolEntry(const uint8_t* b, size_t room, uint16_t levelWord, sqluPoolEntryFields& e) {
    const kvtImageLevel* level = kvtImageLevelOf(levelWord);
    // Room is measured against the level's own entry size, so a shorter entry at the end of a
    // buffer is still accepted.
    if (!level || room < level->poolEntrySize) return KVT_IMG_DAMAGED;
    const size_t n = level->poolEntrySize;
    e = sqluPoolEntryFields{};
    // The name, the number and the two words at 24 and 28 sit alike in every level.
    std::memcpy(e.name, b, sizeof e.name);
    // The copy takes the field's bytes as they are, so the last one is forced to zero; a name that
    // fills the array loses its last character.
    e.name[sizeof e.name - 1] = 0;
    kvtGet16(b, n, KVT_IMG_pool_id, &e.poolId);
    kvtGet32(b, n, KVT_IMG_pool_class, &e.classBits);
    kvtGet32(b, n, KVT_IMG_pool_flags, &e.defFlags);
    // From here the entry size, not the level word, tells the layouts apart.
    if (n == KVT_IMG_POOL_ENTRY) {
        kvtGet32(b, n, KVT_IMG_pool_lsn_high, &e.lsnHigh);
        kvtGet16(b, n, KVT_IMG_pool_lsn_low, &e.lsnLow);
        kvtGet32(b, n, KVT_IMG_pool_pages, &e.pages);
        kvtGet32(b, n, KVT_IMG_pool_value6, &e.value6);
        return 0;
    }
    kvtGet32(b, n, KVT_IMG_pool600_lsn_high, &e.lsnHigh);
    kvtGet16(b, n, KVT_IMG_pool600_lsn_low, &e.lsnLow);
    // In a smaller entry these fields would lie past the end, so pages and value6 keep their start
    // values.
    if (n >= 72) {  // levels 0x800 and 0x900 carry the page count and the further value
        kvtGet32(b, n, KVT_IMG_pool900_pages, &e.pages);
        kvtGet32(b, n, KVT_IMG_pool900_value6, &e.value6);
    }
    return 0;
}

// The length must be a whole number of entries. With 72-byte entries, 216 gives 3, 220 gives -1
// and 0 gives 0, so an empty list differs from a bad one.
int32_t sqluPoolListCount(uint32_t objectLength, uint16_t levelWord) {
    const kvtImageLevel* level = kvtImageLevelOf(levelWord);
    if (!level || objectLength % level->poolEntrySize != 0) return -1;
    return static_cast<int32_t>(objectLength / level->poolEntrySize);
}

// The head length is the fixed 12 that sqluGetComprHead insists on; h.length counts the bytes that
// follow the head.
void sqluPutComprHead(const sqluComprHead& h, uint8_t* out) {
    constexpr size_t n = KVT_IMG_COMPRESSION_HEAD;
    kvtPut32(out, n, KVT_IMG_compression_head_length, 12);
    kvtPut32(out, n, KVT_IMG_compression_options, h.options);
    kvtPut32(out, n, KVT_IMG_compression_flags, h.flags);
    kvtPut32(out, n, KVT_IMG_compression_length, h.length);
}

int sqluGetComprHead(const uint8_t* b, size_t room, sqluComprHead& h) {
    if (room < KVT_IMG_COMPRESSION_HEAD) return KVT_IMG_DAMAGED;
    uint32_t headLength = 0;
    kvtGet32(b, room, KVT_IMG_compression_head_length, &headLength);
    kvtGet32(b, room, KVT_IMG_compression_options, &h.options);
    kvtGet32(b, room, KVT_IMG_compression_flags, &h.flags);
    kvtGet32(b, room, KVT_IMG_compression_length, &h.length);
    // Room is known to cover the head, so the subtraction cannot wrap, while adding the head to a
    // huge length could. With 100 bytes after the head, a length of 101 is refused. h is already
    // filled by then and holds nothing usable after a failure.
    if (headLength != 12 || h.length > room - KVT_IMG_COMPRESSION_HEAD) return KVT_IMG_DAMAGED;
    return 0;
}

// The service record is copied whole and must have KVT_IMG_DLCONTROL bytes. The time stamp and
// host go in afterwards, since the copy would overwrite them.
void sqluPutDlControl(const uint8_t* serviceRecord, const char* timestamp, const char* host, uint8_t* out) {
    constexpr size_t n = KVT_IMG_DLCONTROL;
    std::memcpy(out, serviceRecord, n);
    kvtPutText(out, n, KVT_IMG_dlcontrol_timestamp, timestamp, strnlen(timestamp, 14));
    // At most one character less than the field's width is taken; a longer host name is cut.
    kvtPutText(out, n, KVT_IMG_dlcontrol_host, host, strnlen(host, KVT_IMG_dlcontrol_host.width - 1));
}

// The field is made up for each word: i of 0, 1 and 2 gives offsets 0, 4 and 8, each 4 bytes wide.
void sqluPutStartMarker(const uint32_t words[3], uint8_t* out) {
    for (uint32_t i = 0; i < 3; ++i) kvtPut32(out, KVT_IMG_START_MARKER, kvtRecordField{4 * i, 4}, words[i]);
}

void sqluGetStartMarker(const uint8_t* bytes, uint32_t words[3]) {
    for (uint32_t i = 0; i < 3; ++i) kvtGet32(bytes, KVT_IMG_START_MARKER, kvtRecordField{4 * i, 4}, &words[i]);
}
