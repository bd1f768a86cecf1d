// The block cipher itself is libcrypto's; this file only chains it over
// whole blocks with a schedule that no other call shares.
#define OPENSSL_SUPPRESS_DEPRECATED  // DES_* is the provider-free single-DES interface
#include "descbc.h"

#include <openssl/crypto.h>
#include <openssl/des.h>

#include <cstring>

namespace satpromote {

namespace {

void run(const std::uint8_t key[8], const std::uint8_t iv[8], const std::uint8_t* in, std::uint8_t* out,
         std::size_t length, int direction) {
    DES_cblock k, chain;
    std::memcpy(k, key, 8);
    std::memcpy(chain, iv, 8);
    DES_key_schedule schedule;
    DES_set_key_unchecked(&k, &schedule);
    DES_ncbc_encrypt(in, out, static_cast<long>(length), &schedule, &chain, direction);
    OPENSSL_cleanse(&schedule, sizeof schedule);
    OPENSSL_cleanse(k, sizeof k);
}

}  // namespace

void desCbcEncipher(const std::uint8_t key[8], const std::uint8_t iv[8], const std::uint8_t* in,
                    std::uint8_t* out, std::size_t length) {
    run(key, iv, in, out, length, DES_ENCRYPT);
}

void desCbcDecipher(const std::uint8_t key[8], const std::uint8_t iv[8], const std::uint8_t* in,
                    std::uint8_t* out, std::size_t length) {
    run(key, iv, in, out, length, DES_DECRYPT);
}

}  // namespace satpromote
