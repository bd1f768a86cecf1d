// The upgrade of older media headers to the current 512-byte layout, step
// by step: 464 -> 468 -> 472 -> 476 -> 512.
#include <cstring>

#include "mediaaccept.h"

namespace {

uint32_t lengthOf(const SQLU_MEDIA_HEADER& h) { return sqluMediaU32(h, KVT_IMG_media_header_length); }
void setLength(SQLU_MEDIA_HEADER& h, uint32_t length) { sqluMediaSetU32(h, KVT_IMG_media_header_length, length); }

// Each step accepts exactly one length and writes the next one, so the steps chain only in order.
// The added bytes are zeroed before the length grows to cover them.
bool step464(SQLU_MEDIA_HEADER& h) {
    if (lengthOf(h) != 464) return false;
    sqluMediaSetU16(h, {464, 2}, 0);
    setLength(h, 468);
    return true;
}

bool step468(SQLU_MEDIA_HEADER& h) {
    if (lengthOf(h) != 468) return false;
    // Bytes 466-467 were already counted in the length of 468 but not cleared by step464, so they
    // are zeroed here together with the new word at 468.
    sqluMediaSetU16(h, {466, 2}, 0);
    sqluMediaSetU32(h, {468, 4}, 0);
    setLength(h, 472);
    return true;
}

bool step472(SQLU_MEDIA_HEADER& h) {
    if (lengthOf(h) != 472) return false;
    sqluMediaSetU32(h, {472, 4}, 0);
    setLength(h, 476);
    return true;
}

// The rebuild into the current layout: the code set name and territory
// get their longer fields, the old fields from 168 move up by 36 and the
// last 28 bytes to 476; bytes 440-447 are dropped.
bool step476(SQLU_MEDIA_HEADER& h) {
    if (lengthOf(h) != 476) return false;
    // Built in a separate zeroed header because the old and new ranges overlap. The zeros also pad
    // the longer text fields, whose old contents may fill all 10 or 6 bytes without a NUL.
    SQLU_MEDIA_HEADER n{};
    const uint8_t* old = h.bytes;
    std::memcpy(n.bytes, old, 150);
    std::memcpy(n.bytes + 150, old + 150, strnlen(reinterpret_cast<const char*>(old + 150), 10));
    std::memcpy(n.bytes + 168, old + 160, strnlen(reinterpret_cast<const char*>(old + 160), 6));
    // Old bytes 168-439 land at 204-475, directly before the tail that starts at 476.
    std::memcpy(n.bytes + 204, old + 168, 272);
    std::memcpy(n.bytes + 476, old + 448, 28);
    // `old` points into `h`, so this assignment must follow the last copy.
    h = n;
    setLength(h, KVT_IMG_MEDIA_HEADER);
    return true;
}

}  // namespace

bool sqlumUpgradeMediaHeader(SQLU_MEDIA_HEADER* header) {
    SQLU_MEDIA_HEADER& h = *header;
    const unsigned level = sqluMediaU16(h, KVT_IMG_media_level) & KVT_IMG_LEVEL_MASK;
    // From this level on the layout is taken as current whatever length the header states; only
    // the length and the two local words are rewritten.
    if (level >= KVT_IMG_LEVEL_A00) {
        setLength(h, KVT_IMG_MEDIA_HEADER);
        sqluMediaSetU32(h, KVT_IMG_media_local1, 0);
        sqluMediaSetU32(h, KVT_IMG_media_local2, 0);
        return true;
    }
    if (level != KVT_IMG_LEVEL_600 && level != KVT_IMG_LEVEL_800 && level != KVT_IMG_LEVEL_900) return false;
    if (level == KVT_IMG_LEVEL_600 && !step464(h)) return false;
    // Levels enter the chain at different points: KVT_IMG_LEVEL_600 must start at 464,
    // KVT_IMG_LEVEL_800 may start at 468, 472 or 476, KVT_IMG_LEVEL_900 at 472 or 476. A length of
    // 512 at KVT_IMG_LEVEL_900 skips step472 and fails in step476.
    if (level <= KVT_IMG_LEVEL_800 && lengthOf(h) < 472 && !step468(h)) return false;
    if (lengthOf(h) <= 475 && !step472(h)) return false;
    return step476(h);
}

bool sqlumIsCrossPlatformImage(const SQLU_MEDIA_HEADER* header, int32_t restoreType) {
    const SQLU_MEDIA_HEADER& h = *header;
    uint8_t incremental = 0, kind = 0;
    kvtGet8(h.bytes, sizeof h.bytes, KVT_IMG_media_incremental, &incremental);
    kvtGet8(h.bytes, sizeof h.bytes, KVT_IMG_media_image_kind, &kind);
    return (sqluMediaU16(h, KVT_IMG_media_level) & KVT_IMG_LEVEL_MASK) >= KVT_IMG_LEVEL_A00 && restoreType != 4 &&
           incremental == 0 && kind == 0 &&
           static_cast<int32_t>(sqluMediaU32(h, KVT_IMG_media_platform)) == SQLU_PLATFORM_CONVERTIBLE;
}
