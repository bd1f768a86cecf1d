// The media header, written and read field by field.
#include <cstring>

#include "imageformat.h"
#include "mediaaccept.h"

namespace {

// Bound handed to each kvtPut and kvtGet call on a header in this file, and the number of bytes
// cleared before a fill. A header's bytes must therefore be at least this long.
constexpr size_t kSize = KVT_IMG_MEDIA_HEADER;

// capacity is the size of the source array, not the width of the field. strnlen stops there, so a
// text that fills its array without a closing zero is not read past its end.
void putText(uint8_t* bytes, kvtRecordField field, const char* text, size_t capacity) {
    kvtPutText(bytes, kSize, field, text, strnlen(text, capacity));
}

// N is deduced from the destination array, so the size passed on cannot differ from the real one.
// A plain pointer would not compile here.
template <size_t N>
void getText(const uint8_t* bytes, kvtRecordField field, char (&out)[N]) {
    kvtGetText(bytes, kSize, field, out, N);
}

// The length comes from the field alone: raw must hold field.width bytes, and the header must
// reach to field.offset + field.width. Nothing is converted and no zero is added.
void putRaw(uint8_t* bytes, kvtRecordField field, const uint8_t* raw) { std::memcpy(bytes + field.offset, raw, field.width); }
void getRaw(const uint8_t* bytes, kvtRecordField field, uint8_t* raw) { std::memcpy(raw, bytes + field.offset, field.width); }

}  // namespace

// v starts at 0, so a read that stores nothing answers 0, and the caller cannot tell that from a
// stored 0.
uint32_t sqluMediaU32(const SQLU_MEDIA_HEADER& header, kvtRecordField field) {
    uint32_t v = 0;
    kvtGet32(header.bytes, kSize, field, &v);
    return v;
}

uint16_t sqluMediaU16(const SQLU_MEDIA_HEADER& header, kvtRecordField field) {
    uint16_t v = 0;
    kvtGet16(header.bytes, kSize, field, &v);
    return v;
}

// Changes one field in place and leaves the rest of the header alone, unlike sqluPutMediaHeader,
// which clears everything first.
void sqluMediaSetU32(SQLU_MEDIA_HEADER& header, kvtRecordField field, uint32_t value) {
    kvtPut32(header.bytes, kSize, field, value);
}

void sqluMediaSetU16(SQLU_MEDIA_HEADER& header, kvtRecordField field, uint16_t value) {
    kvtPut16(header.bytes, kSize, field, value);
}

void sqluPutMediaHeader(const sqluMediaHeaderFields& f, SQLU_MEDIA_HEADER& header) {
    uint8_t* b = header.bytes;
    // Has to come first: bytes that belong to no field then go out as zeros instead of what the
    // caller's memory held, and a later clear would wipe the fields.
    std::memset(b, 0, kSize);
    // The - 1 keeps the closing zero of the text constant out of the header.
    std::memcpy(b, KVT_IMG_MEDIA_EYECATCHER, sizeof KVT_IMG_MEDIA_EYECATCHER - 1);
    putText(b, KVT_IMG_media_alias, f.alias, sizeof f.alias);
    putText(b, KVT_IMG_media_timestamp, f.timestamp, sizeof f.timestamp);
    // Stored as a 16-bit pattern: -1 goes out as 65535, and the int16_t cast in sqluGetMediaHeader
    // turns it back into -1. The sequence and the catalog node travel the same way, the platform
    // likewise in 32 bits.
    kvtPut16(b, kSize, KVT_IMG_media_node, static_cast<uint16_t>(f.node));
    putText(b, KVT_IMG_media_instance, f.instance, sizeof f.instance);
    kvtPut16(b, kSize, KVT_IMG_media_sequence, static_cast<uint16_t>(f.sequence));
    kvtPut32(b, kSize, KVT_IMG_media_header_length, f.headerLength);
    kvtPut16(b, kSize, KVT_IMG_media_level, f.level);
    putText(b, KVT_IMG_media_database, f.database, sizeof f.database);
    kvtPut32(b, kSize, KVT_IMG_media_db_config, f.dbConfig);
    kvtPut16(b, kSize, KVT_IMG_media_local_codepage, f.localCodepage);
    // Copied over the field's full width, zeros included, where putText would stop at the first
    // zero.
    putRaw(b, KVT_IMG_media_local_text, f.localText);
    kvtPut16(b, kSize, KVT_IMG_media_system_codepage, f.systemCodepage);
    putRaw(b, KVT_IMG_media_system_text, f.systemText);
    kvtPut8(b, kSize, KVT_IMG_media_dir_byte, f.dirByte);
    kvtPut8(b, kSize, KVT_IMG_media_image_flags, f.imageFlags);
    kvtPut8(b, kSize, KVT_IMG_media_compressed, f.compressed);
    kvtPut16(b, kSize, KVT_IMG_media_db_flags, f.dbFlags);
    kvtPut8(b, kSize, KVT_IMG_media_incremental, f.incremental);
    kvtPut8(b, kSize, KVT_IMG_media_image_kind, f.imageKind);
    putText(b, KVT_IMG_media_codeset, f.codeset, sizeof f.codeset);
    putText(b, KVT_IMG_media_territory, f.territory, sizeof f.territory);
    kvtPut32(b, kSize, KVT_IMG_media_transfer_size, f.transferSize);
    kvtPut32(b, kSize, KVT_IMG_media_sessions, f.sessions);
    kvtPut32(b, kSize, KVT_IMG_media_platform, static_cast<uint32_t>(f.platform));
    kvtPut16(b, kSize, KVT_IMG_media_whole_database, f.wholeDatabase);
    putText(b, KVT_IMG_media_alias_name, f.aliasName, sizeof f.aliasName);
    kvtPut16(b, kSize, KVT_IMG_media_catalog_node, static_cast<uint16_t>(f.catalogNode));
    kvtPut16(b, kSize, KVT_IMG_media_identity_flag, f.identityFlag);
    kvtPut32(b, kSize, KVT_IMG_media_identity, f.identity);
    kvtPut32(b, kSize, KVT_IMG_media_backup_time, f.backupTime);
}

// Checks neither the eyecatcher nor the length, so the header should come from a successful
// sqluReadMediaHeader or from sqluPutMediaHeader. A field added to one of the put and get
// functions must be added to the other.
void sqluGetMediaHeader(const SQLU_MEDIA_HEADER& header, sqluMediaHeaderFields& f) {
    const uint8_t* b = header.bytes;
    // Clears what an earlier header left when the caller uses f again, and gives a start value to
    // a field whose read stores nothing.
    f = sqluMediaHeaderFields{};
    getText(b, KVT_IMG_media_alias, f.alias);
    getText(b, KVT_IMG_media_timestamp, f.timestamp);
    f.node = static_cast<int16_t>(sqluMediaU16(header, KVT_IMG_media_node));
    getText(b, KVT_IMG_media_instance, f.instance);
    f.sequence = static_cast<int16_t>(sqluMediaU16(header, KVT_IMG_media_sequence));
    f.headerLength = sqluMediaU32(header, KVT_IMG_media_header_length);
    f.level = sqluMediaU16(header, KVT_IMG_media_level);
    getText(b, KVT_IMG_media_database, f.database);
    f.dbConfig = sqluMediaU32(header, KVT_IMG_media_db_config);
    f.localCodepage = sqluMediaU16(header, KVT_IMG_media_local_codepage);
    getRaw(b, KVT_IMG_media_local_text, f.localText);
    f.systemCodepage = sqluMediaU16(header, KVT_IMG_media_system_codepage);
    getRaw(b, KVT_IMG_media_system_text, f.systemText);
    kvtGet8(b, kSize, KVT_IMG_media_dir_byte, &f.dirByte);
    kvtGet8(b, kSize, KVT_IMG_media_image_flags, &f.imageFlags);
    kvtGet8(b, kSize, KVT_IMG_media_compressed, &f.compressed);
    f.dbFlags = sqluMediaU16(header, KVT_IMG_media_db_flags);
    kvtGet8(b, kSize, KVT_IMG_media_incremental, &f.incremental);
    kvtGet8(b, kSize, KVT_IMG_media_image_kind, &f.imageKind);
    getText(b, KVT_IMG_media_codeset, f.codeset);
    getText(b, KVT_IMG_media_territory, f.territory);
    f.transferSize = sqluMediaU32(header, KVT_IMG_media_transfer_size);
    f.sessions = sqluMediaU32(header, KVT_IMG_media_sessions);
    f.platform = static_cast<int32_t>(sqluMediaU32(header, KVT_IMG_media_platform));
    f.wholeDatabase = sqluMediaU16(header, KVT_IMG_media_whole_database);
    getText(b, KVT_IMG_media_alias_name, f.aliasName);
    f.catalogNode = static_cast<int16_t>(sqluMediaU16(header, KVT_IMG_media_catalog_node));
    f.identityFlag = sqluMediaU16(header, KVT_IMG_media_identity_flag);
    f.identity = sqluMediaU32(header, KVT_IMG_media_identity);
    f.backupTime = sqluMediaU32(header, KVT_IMG_media_backup_time);
}

// KVT_IMG_NO_MEDIA_HEADER means the block does not begin as a media header at all;
// KVT_IMG_BAD_MEDIA_HEADER means it does, but its length, its size or its upgrade fails. The
// caller's header stays unchanged until the length checks have passed.
int sqluReadMediaHeader(const uint8_t* block, size_t size, SQLU_MEDIA_HEADER& header) {
    if (!block || !kvtImageEyecatcher(block, size, KVT_IMG_MEDIA_EYECATCHER)) return KVT_IMG_NO_MEDIA_HEADER;
    // The length word must lie wholly inside the block before it is read; 4 is its width.
    if (size < KVT_IMG_media_header_length.offset + 4) return KVT_IMG_BAD_MEDIA_HEADER;
    uint32_t length = 0;
    kvtGet32(block, size, KVT_IMG_media_header_length, &length);
    // The lengths of the known levels; anything else is refused before it
    // is used to size a copy.
    if (length != 464 && length != 468 && length != 472 && length != 476 && length != KVT_IMG_MEDIA_HEADER_WRITTEN &&
        length != KVT_IMG_MEDIA_HEADER)
        return KVT_IMG_BAD_MEDIA_HEADER;
    // The header's own length must be there in full: a block of 470 bytes that claims 472 is
    // refused, as the copy below would read past its end.
    if (size < length) return KVT_IMG_BAD_MEDIA_HEADER;
    // A shorter header fills just the front of the structure. With a length of 464, the bytes from
    // 464 on stay zero, so the upgrade does not meet leftovers of an earlier read.
    std::memset(header.bytes, 0, kSize);
    std::memcpy(header.bytes, block, length);
    // The upgrade works on the copy, so the block itself is not changed. When it fails, the header
    // has already been overwritten and must not be used.
    return sqlumUpgradeMediaHeader(&header) ? 0 : KVT_IMG_BAD_MEDIA_HEADER;
}
