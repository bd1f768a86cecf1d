// The restore agent's initialisation (sqludaInit): the caller's authority,
// the target database in the system and local database directories, the
// buffer size, the expected media header, the restore's table-space list
// and whether an incremental restore is already under way.
#pragma once

#include <cstdint>

struct SQLU_BAGT_CB;

// The values of the request the initialisation reads.
struct sqludInitRequest {
    const char* dbAlias = "";        // the request's database alias ("": the target alias)
    const char* targetAlias = "";
    const char* sourceAlias = "";    // the alias of the image's database
    const char* timestamp = "";      // the image time stamp given ("" none)
    uint32_t restoreFlags = 0;       // 0x80: no authority check
    uint32_t bufferPages = 0;        // 0: the instance's default
    int32_t restoreType = 0;
    uint32_t incrementalBits = 0;
    int32_t callerAction = 0;
    const char* const* tablespaces = nullptr;  // the caller's table-space names
    uint32_t tablespaceCount = 0;
    int32_t translate = 0;           // names come in the application's code page
};

inline constexpr int32_t SQLUD_SQLCODE_NOT_FOUND = -2418;
inline constexpr int32_t SQLUD_SQLCODE_DIRECTORY = -2013;
inline constexpr int32_t SQLUD_SQLCODE_NO_AUTHORITY = -2018;
inline constexpr int32_t SQLUD_SQLCODE_REFUSED = -1092;
inline constexpr uint32_t SQLUD_MAX_POOL_ID = 0x7FFF;

// 0 or the recorded sqlcode (the agent's error state 2 where it fails).
int32_t sqludaInit(SQLU_BAGT_CB* agent, const sqludInitRequest& request);
// The list's names resolved to the target's pool ids and identity LSNs.
int32_t sqludResolvePoolIds(SQLU_BAGT_CB* agent);
