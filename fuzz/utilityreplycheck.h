// One input for the readers of a node's answers to the utility calls of the
// administration API (utilityrequests.h), and the properties they keep.
//
// Byte 0 picks the call (backup, restore, roll-forward's query, history
// open, history next entry, load, roll-forward that runs), byte 1 the caller's room (roll-forward reply slots,
// history table-space slots), byte 2 bit 0 the answer's form: set, the rest
// is the whole answer as it came; clear, the rest fills the sqlca and the
// outputs' rooms in order (zeros past its end), so that the answer has the
// request's length and its contents reach the readers.
//
// Properties: an answer of another length is refused and nothing reaches
// the caller's buffers. An accepted one is copied only into buffers of the
// sizes sqlu.h gives them (the sanitizers see a write past one), every text
// terminated inside its buffer; a reply count is at most the caller's slots
// or the call fails naming the field, its count untouched; a history
// entry's table-space count is at most its slots; the sqlca the caller gets
// is well formed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct UtilityReplyCheck {
    bool accepted = false;  // the answer had the request's length
    std::string failure;    // empty when every property held
};

UtilityReplyCheck checkUtilityReplyInput(const std::uint8_t* data, std::size_t size);
