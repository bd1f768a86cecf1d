// One input of the client layer's reply parsers: arbitrary bytes as the
// reply that CreateCCB puts into the reply state, through
// sqljrParseOpenQueryReply and sqljrParseExecuteReply. Properties: each
// answers 1, -1 or SQLEUC_RC_NO_REPLY; 1 exactly when the bytes are a
// well-formed chain holding the parser's code point (0x2205, 0x2219), -1
// exactly when they are not a whole chain; nothing past the reply's
// length is read (the buffer is exactly that long).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ClientReplyParseCheck {
    int openQuery = 0, execute = 0;  // the two answers
    std::string failure;
};

ClientReplyParseCheck checkClientReplyParse(const std::uint8_t* data, std::size_t size);
