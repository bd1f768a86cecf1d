// One input for the back end's readers of a command's record and its
// attached blocks (platform/peers/bprecord.h), and the properties they must
// keep. Byte 0 picks the reader: 0 a media list of local paths, 1 of server
// locations, 2 of client locations, 3 of sessions only, 4 a table-space
// list, 5 a column method record, 6 a counted text; bytes 1-4 the count
// written into the record, bytes 5-6 the counted text's length, byte 7 the
// entry width (220 or 260); the rest is the attached block, and also fills
// the record's first bytes.
//
// The readers take no entry past the block, never more than the count; a
// path is terminated within its field, one that does not fit is marked
// too long; the list's count is the entries'; a column record holds at
// most 1012 entries; a counted text stays within its room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct BpRecordCheck {
    int reader = 0;
    size_t taken = 0;     // the entries, columns or bytes read
    std::string failure;  // empty when every property held
};

BpRecordCheck checkBpRecordInput(const std::uint8_t* data, std::size_t size);
