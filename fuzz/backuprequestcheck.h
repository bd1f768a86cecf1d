// One input for the backup's request-block entry: random bytes as the body
// of a UTILITY frame, read by the engine's frame reader into a request
// block and handed to sqlubcka_route_in on a thread with no database, so
// that only the unpacking and the checks run. A body the frame reader takes
// must be answered (never crash, never write past a triplet): a start is
// refused (-2032 naming a field, -1024 with no database), a follow-up finds
// no backup (-2008, or status 2 alone for a terminate), and the abort
// action writes none of the requester's outputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct BackupRequestCheck {
    bool accepted = false;  // the frame reader took the body
    int32_t sqlcode = 0;
    std::string failure;    // empty when every property held
};

BackupRequestCheck checkBackupRequestInput(const std::uint8_t* data, std::size_t size);
