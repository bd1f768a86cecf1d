// A media controller's information block: the first slice, with the fields
// of the restore's search for image files (sqluMatchBackupFile1). The
// media controller adds the rest of its fields.
#pragma once

#include <cstdint>

// The sequence slots of the search: the numbers found, ascending, then -1.
inline constexpr uint32_t SQLUM_SEQUENCE_SLOTS = 1000;

struct sqlumciblkh {
    char targetPath[256] = {};     // where to search (up to 255 characters)
    char alias[9] = {};            // the database alias
    int16_t node = 0;              // the node number
    int16_t catalogNode = 0;       // the catalog node number
    char searchTimestamp[15] = {}; // 0 to 14 digits: a prefix of the image's time stamp
    char deviceType = 0;           // 'D' disk, 'K' diskette
    int32_t sessionCount = 0;      // device type 'D': the number of images found
    char foundPrefix[512] = {};    // the first image's path up to its "hhmmss" part
    int32_t sequenceSlots[SQLUM_SEQUENCE_SLOTS] = {};
    int32_t savedSystemCode = 0;   // the layer's code of a listing that failed otherwise
};
