// The product's level record, from the one table of its version.
#include <cstring>

#include "recordtext.h"
#include "kvtexport.h"
#include "sqle.h"

namespace {

struct ProductLevel {
    int32_t wordWidth;
    const char* internalRelease;
    const char* version;
    const char* buildLevel;
    const char* fixText;
    int32_t fixpack;
    const char* fixpackText;
    int32_t buildDate;
};

// The fix pack stands here as "FP5", 5 and "5", so a change of level must touch all three.
// Designated initializers have to keep the order of the struct's fields.
constexpr ProductLevel kLevel = {
    .wordWidth = 64,
    .internalRelease = "08010500",
    .version = "KVT v8.1.5",
    .buildLevel = "s260101",
    .fixText = "FP5",
    .fixpack = 5,
    .fixpackText = "5",
    .buildDate = 20260101,
};

}  // namespace

extern "C" KVT_EXPORT int sqleGetLevelInfo(int32_t version, struct sqle_level_info* level) {
    // Both checks come before the first write: on -1 a caller's record keeps what it held.
    if (version != SQLE_LEVEL_VERSION || !level) return -1;
    // Clearing the whole record first means that a field not set below reads as zero instead of
    // the caller's old bytes.
    std::memset(level, 0, sizeof *level);
    level->instance_word_width = kLevel.wordWidth;
    kvt::app::putTerminated(level->internal_release, sizeof level->internal_release, kLevel.internalRelease);
    kvt::app::putTerminated(level->version_text, sizeof level->version_text, kLevel.version);
    kvt::app::putTerminated(level->build_level, sizeof level->build_level, kLevel.buildLevel);
    kvt::app::putTerminated(level->fix_text, sizeof level->fix_text, kLevel.fixText);
    level->fixpack_num = kLevel.fixpack;
    kvt::app::putTerminated(level->fixpack_text, sizeof level->fixpack_text, kLevel.fixpackText);
    level->build_date = kLevel.buildDate;
    return 0;
}
