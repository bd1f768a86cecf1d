// One input for satencrypt: the bytes are the argument (its 16-bit length
// is the input's size, at most 65535). The answer must be a 32-byte result
// that deciphers to the password in front of the argument's first zero
// byte and its terminator, or, for a password longer than 31 characters, a
// null result with SQLSTATE 22001; nothing may be written past the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SatEncryptArgumentCheck {
    bool nullResult = false;
    std::string failure;  // empty when every property held
};

SatEncryptArgumentCheck checkSatEncryptArgument(const std::uint8_t* data, std::size_t size);
