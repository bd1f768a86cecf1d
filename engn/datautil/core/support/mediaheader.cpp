// sqluvInitMediaHeader: the backup media header of a load copy (the
// backup images' format): eye-catcher, names, time stamp and the fixed
// words; what the load knows nothing of stays zero.
#include <cstring>

#include "kvtrecord.h"
#include "sqloinst.h"
#include "sqlt.h"
#include "sqluint.h"

namespace {

constexpr char kEyeCatcher[] = "SQLUBRMEDHEAD ";
constexpr uint32_t kAliasAt = 16, kStampAt = 25, kNodeAt = 40, kInstanceAt = 42, kSequenceAt = 52;
constexpr uint32_t kLengthAt = 56, kLevelAt = 60, kNameAt = 62, kCodesetAt = 150, kPlatformAt = 476;
constexpr uint32_t kImageKindAt = 149, kWholeAt = 480, kRequestNameAt = 482;
constexpr uint16_t kLevel = 0xA00;  // the format level of the images this system writes
constexpr uint8_t kImageKindLoadCopy = 4;
constexpr uint32_t kPlatform = 5;
constexpr size_t kNameField = 9;

// An 8-character name cut at its first blank, zero-terminated in its 9 bytes.
void putName(uint8_t* header, uint32_t at, const char* name) {
    size_t length = 0;
    while (name && length < kNameField - 1 && name[length] && name[length] != ' ') ++length;
    std::memset(header + at, 0, kNameField);
    if (length) std::memcpy(header + at, name, length);
}

}  // namespace

extern "C" int sqluvInitMediaHeader(sqle_agent_privatecb* agent, uint8_t* header) {
    std::memset(header, 0, SQLU_MEDIA_HEADER_SIZE);
    char instance[SQLO_INSTANCE_NAME_SIZE] = {};
    if (const int rc = sqlogins(instance)) {
        (void)sqluLogErrData("rc", &rc, sizeof rc, SQLT_LEVEL_SEVERE);
        (void)sqluLogErrData("kvtinstance", instance, sizeof instance, SQLT_LEVEL_SEVERE);
        if (agent) (void)sqluLogErrData("ACB", agent, sizeof *agent, SQLT_LEVEL_SEVERE);
        return rc;
    }
    const size_t size = SQLU_MEDIA_HEADER_SIZE;
    std::memcpy(header, kEyeCatcher, sizeof kEyeCatcher);
    const sqle_dbcb* db = agent ? agent->database : nullptr;
    putName(header, kAliasAt, db ? db->name : nullptr);
    putName(header, kRequestNameAt, db ? db->name : nullptr);
    char stamp[15] = {};
    sqluv_gen_timestamp(stamp, nullptr, nullptr);
    std::memcpy(header + kStampAt, stamp, sizeof stamp);
    (void)kvtPut16(header, size, {kNodeAt, 2}, 0);
    putName(header, kInstanceAt, instance);
    (void)kvtPut16(header, size, {kSequenceAt, 2}, 1);
    (void)kvtPut32(header, size, {kLengthAt, 4}, SQLU_MEDIA_HEADER_SIZE);
    (void)kvtPut16(header, size, {kLevelAt, 2}, kLevel);
    putName(header, kNameAt, db ? db->name : nullptr);
    header[kImageKindAt] = kImageKindLoadCopy;
    static_assert(kCodesetAt + 52 <= kPlatformAt, "the code set area stays zero");
    (void)kvtPut32(header, size, {kPlatformAt, 4}, kPlatform);
    (void)kvtPut16(header, size, {kWholeAt, 2}, 0);
    return 0;
}
