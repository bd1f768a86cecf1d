// One input for the readers of the back end's replies, and the properties
// they must keep. Byte 0 picks the reader: 0 the answered control block, 1
// the message lines, 2 the message lines and the block after them. The rest
// is cut into elements, each a byte of kind (0: of the control block's
// length, 1: of a message line's, else of the byte's own value times 13
// bytes), two bytes whose value fills the element's head (words such as
// msgline_last and the sqlca's token length come from them), then up to 64
// bytes copied over the element from offset 4 on (the rest of the input when
// fewer). The elements go into the reply queue as a back end writes them
// (each element's first word its own length), followed by a last message
// line and a control block, so that no read waits without end.
//
// The reader answers 0 or 1; after it the control block's token length is
// within 70, no block is held from a reply's address words, the message
// text ends within its area, and the connection display and the result
// report of what came back run without fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ClpReplyCheck {
    int result = 0;       // the reader's answer
    int elements = 0;     // the elements written
    std::string failure;  // empty when every property held
};

ClpReplyCheck checkClpReplyInput(const std::uint8_t* data, std::size_t size);
