/*
 * Calls satencrypt once with a length-prefixed argument and checks the indicator, state, return
 * value and output buffer. A password that fits is checked by deciphering the block with the
 * default key and a zero initial vector.
 */
#include "satencryptargumentcheck.h"

#include <cstring>
#include <vector>

#include "descbc.h"
#include "satencrypt.h"

extern "C" int satencrypt(void*, void*, std::int16_t*, std::int16_t*, char*, char*, char*, char*);

using namespace satpromote;

SatEncryptArgumentCheck checkSatEncryptArgument(const std::uint8_t* data, std::size_t size) {
    SatEncryptArgumentCheck result;
    const std::size_t length = size > 65535 ? 65535 : size;
    // The argument in a block of its own length.
    std::vector<char> argument(2 + length);
    const auto n = static_cast<std::uint16_t>(length);
    std::memcpy(argument.data(), &n, 2);
    std::memcpy(argument.data() + 2, data, length);
    // Two length bytes, the block, and eight bytes of 0xEE that must survive the call.
    std::vector<std::uint8_t> out(2 + kSatBlockSize + 8, 0xEE);
    // The indicator starts at 99, a value neither outcome accepts, so one left unset is noticed.
    std::int16_t argumentIndicator = 0, indicator = 99;
    char state[6] = "00000", name[] = "SATENCRYPT", message[71] = {};
    const int returned =
        satencrypt(argument.data(), out.data(), &argumentIndicator, &indicator, state, name, name, message);
    for (std::size_t i = 2 + kSatBlockSize; i < out.size(); ++i)
        if (out[i] != 0xEE) return {false, "written past the result"};
    const void* zero = std::memchr(data, 0, length);
    // The bytes "ab", zero, "c" hold a password of length 2; without a zero the whole argument
    // counts.
    const std::size_t password = zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data) : length;
    if (password > kSatMaxPassword) {
        result.nullResult = true;
        if (indicator != -1 || std::strcmp(state, "22001") != 0 || returned != 0) result.failure = "a long password was taken";
        return result;
    }
    std::uint16_t resultLength = 0;
    std::memcpy(&resultLength, out.data(), 2);
    if (indicator != 0 || returned != 32 || resultLength != 32) return {false, "no 32-byte result"};
    static constexpr std::uint8_t iv[8] = {};
    std::uint8_t plain[kSatBlockSize];
    desCbcDecipher(reinterpret_cast<const std::uint8_t*>(kSatDefaultKey), iv, out.data() + 2, plain, kSatBlockSize);
    // A password of 31 characters has its zero at index 31, the last byte of the block.
    if (std::memcmp(plain, data, password) != 0 || plain[password] != 0) result.failure = "the block is not the password";
    return result;
}
