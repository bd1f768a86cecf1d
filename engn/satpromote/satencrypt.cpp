// satencrypt, the external scalar function (parameter style SQL) that turns
// a satellite password into its 32-byte enciphered block.
#include "satencrypt.h"

#include <sys/random.h>

#include <cstdio>
#include <cstring>
#include <random>

#include "descbc.h"
#include "sqlt.h"

namespace satpromote {

namespace {

// The trace of the password block: function 120 of the promotion's
// component, gated by the component's flag word (its low byte).
constexpr std::uint32_t kTraceComponent = 0x1838;
constexpr int kTraceWord = kTraceComponent & 0xFF;
constexpr std::uint32_t kBlockTraceId = (kTraceComponent << 16) | 120;

constexpr int kFillerFields = 7;
constexpr std::uint32_t kFillerModulus = 32767;

// The seed of a call's generator, from the system's random source (the
// standard library's device when it cannot be read at once).
std::uint64_t freshSeed() {
    std::uint64_t seed = 0;
    if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
        std::random_device device;
        seed = (static_cast<std::uint64_t>(device()) << 32) | device();
    }
    return seed;
}

}  // namespace

SatFillerDraw callFiller() {
    const std::uint64_t seed = freshSeed();
    std::seed_seq sequence{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)};
    std::mt19937 generator(sequence);
    return [generator]() mutable { return static_cast<std::uint32_t>(generator() & 0x7FFFFFFF); };
}

int satEncryptBlock(char* storage, const SatKey& key, const SatFillerDraw& draw) {
    if (SQLT_WANTS_ENTRY(kTraceWord)) sqltEntry(kBlockTraceId);
    // Seven fields of five characters; the terminator of the last is not
    // part of the block.
    char filler[kFillerFields * 5 + 1] = {};
    for (int i = 0; i < kFillerFields; ++i)
        std::snprintf(filler + 5 * i, sizeof filler - 5 * i, "%5i", static_cast<int>(draw() % kFillerModulus));
    const std::size_t length = strnlen(storage, kSatMaxPassword);
    std::uint8_t plain[kSatBlockSize];
    std::memcpy(plain, filler, kSatBlockSize);
    std::memcpy(plain, storage, length);
    plain[length] = 0;
    static constexpr std::uint8_t zeroIv[8] = {};
    std::uint8_t cipher[kSatBlockSize];
    desCbcEncipher(key.bytes, zeroIv, plain, cipher, kSatBlockSize);
    explicit_bzero(plain, sizeof plain);
    std::memcpy(storage, cipher, kSatBlockSize);
    const std::int32_t result = 0;
    if (SQLT_WANTS_DATA(kTraceWord)) sqltData(kBlockTraceId, 1, sizeof result, &result);
    if (SQLT_WANTS_EXIT(kTraceWord)) sqltExit(kBlockTraceId, result);
    return result;
}

}  // namespace satpromote

namespace {

// A null result with the SQLSTATE of parameter style SQL (5 characters and
// the terminator).
int nullResult(std::int16_t* resultIndicator, char* sqlstate, const char* state) {
    if (resultIndicator) *resultIndicator = -1;
    if (sqlstate) std::memcpy(sqlstate, state, 6);
    return 0;
}

}  // namespace

// The argument is a 16-bit length and its bytes, the result a 16-bit length
// and 32 bytes. A password longer than the block holds (22001) and an
// unusable key file (39001) give a null result: a shortened password would
// decipher to another one.
extern "C" __attribute__((visibility("default"))) int satencrypt(void* argument, void* result, std::int16_t*,
                                                                 std::int16_t* resultIndicator, char* sqlstate, char*,
                                                                 char*, char*) {
    using namespace satpromote;
    if (!argument || !result || !resultIndicator) return 0;
    std::uint16_t length = 0;
    std::memcpy(&length, argument, sizeof length);
    const char* bytes = static_cast<const char*>(argument) + sizeof length;
    const char* end = static_cast<const char*>(std::memchr(bytes, 0, length));
    const std::size_t password = end ? static_cast<std::size_t>(end - bytes) : length;
    if (password > kSatMaxPassword) return nullResult(resultIndicator, sqlstate, "22001");
    SatKey key;
    if (readSatKey(key) == SatKeyStatus::Unusable) return nullResult(resultIndicator, sqlstate, "39001");
    char storage[kSatBlockSize] = {};
    std::memcpy(storage, bytes, password);
    satEncryptBlock(storage, key, callFiller());
    explicit_bzero(key.bytes, sizeof key.bytes);
    const std::uint16_t size = kSatBlockSize;
    std::memcpy(result, &size, sizeof size);
    std::memcpy(static_cast<char*>(result) + sizeof size, storage, kSatBlockSize);
    explicit_bzero(storage, sizeof storage);
    *resultIndicator = 0;
    return static_cast<int>(kSatBlockSize);
}
