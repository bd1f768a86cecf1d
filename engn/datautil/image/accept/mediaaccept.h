// The upgrade of a media header to the current layout, and the restore's
// acceptance check of each medium's header.
#pragma once

#include <cstdint>

#include "imageformat.h"
#include "sqlubagt.h"

// Brings a header of an older level to the current 512-byte layout in
// place; true when it is current now, false when its level and length fit
// no known layout (the steps done so far stay done).
bool sqlumUpgradeMediaHeader(SQLU_MEDIA_HEADER* header);

// True when the image may be restored across platforms: level 0xA00 or
// higher, not a table-space restore (type 4), a full whole-database image
// and platform code 23.
bool sqlumIsCrossPlatformImage(const SQLU_MEDIA_HEADER* header, int32_t restoreType);

// The platform code of the image platform that can be converted.
inline constexpr int32_t SQLU_PLATFORM_CONVERTIBLE = 23;
// The administration-log message of a database identity mismatch.
inline constexpr int32_t SQLU_ADMIN_IDENTITY_MISMATCH = 8002;

// A refusal of the check: the code and its tokens.
struct sqlumVerdict {
    int32_t code = 0;
    int32_t tokenCount = 0;
    char tokens[2][70] = {};
};

// The check of one medium's header against the restore's request:
// `verdict.code` 0 when the image is accepted, else the refusal with its
// tokens. A first medium (sequence number 1) that is accepted is copied
// into the agent, with the noted database flags and the cross-platform
// conversion; a -2531 refusal writes the administration-log entry.
// Answers the code.
int32_t sqlumJudgeMediaHeader(SQLU_BAGT_CB* agent, const SQLU_MEDIA_HEADER* header, sqlumVerdict& verdict);
