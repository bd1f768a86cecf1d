// One input for the SOCKS version 4 client's reply reader: the bytes are
// all that a SOCKS server answers to a connect request before it ends its
// side of the stream. What the client must keep with any answer: the
// request it sent is the 8-byte head and the user id with its zero byte;
// fewer than 8 bytes are a failed exchange; of more, exactly the 8 bytes
// of the reply are read and the rest is left in the stream; and the reply
// is a grant exactly when its version byte is 0 or 4 and its code 90.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SocksReplyCheck {
    bool granted = false;  // the verdict was a grant
    bool complete = false; // a whole 8-byte reply was read
    std::string failure;   // empty when every property held
};

SocksReplyCheck checkSocksReplyInput(const std::uint8_t* data, std::size_t size);
