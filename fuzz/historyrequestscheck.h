// One input for the history requests: its first byte chooses what the rest
// is. 0 to 6: the body of a UTILITY frame, read by the engine's frame
// reader into a request block and handed to one of the history route-ins
// (open, next entry, entry data, close, prune, log-file prune, update) on a
// thread with no database; a body the reader takes is answered with 64
// exactly when the reply sqlca carries a code, and a refusal of the
// route-in's own (-2032) writes none of the requester's outputs. 7: the rest
// is a recovery history file (its first 14 bytes the target's time stamp,
// a further byte the table-space count of the ".BRI") given to the
// automatic restore's history scan and, when the scan keeps a chain, to its
// slots and backup matrix: each answers 0 or a code, the history list
// stays within what the file can hold, and every matrix cell is one of
// 'X', 'F', 'I', 'D'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct HistoryRequestsCheck {
    bool accepted = false;  // the frame reader (or the scan) took the input
    int32_t sqlcode = 0;
    std::string failure;    // empty when every property held
};

HistoryRequestsCheck checkHistoryRequestsInput(const std::uint8_t* data, std::size_t size);
