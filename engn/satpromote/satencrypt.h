// The satellite password block: a password of at most 31 characters and
// its terminator over a filler of decimal text, 32 bytes enciphered with
// DES in CBC mode under the installation's key and a zero chaining value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace satpromote {

constexpr std::size_t kSatBlockSize = 32;
constexpr std::size_t kSatMaxPassword = kSatBlockSize - 1;
constexpr std::size_t kSatKeySize = 8;

// The key setting's file in the instance folder and its default value.
constexpr const char* kSatKeyFile = "cfg/satencrypt.key";
constexpr const char* kSatDefaultKey = "Tm5xKq2r";

struct SatKey {
    std::uint8_t bytes[kSatKeySize];
};

enum class SatKeyStatus {
    Configured,  // read from the instance's key file
    Default,     // no key file: the setting's default
    Unusable,    // a key file that is open to group or others, not the user's, not a file or not 8 characters
};

// The key of the current instance: its file when there is one, else the
// default. The key is never traced.
SatKeyStatus readSatKey(SatKey& key);

// The filler numbers of one call: each draw a number of at least 0.
using SatFillerDraw = std::function<std::uint32_t()>;

// A draw of a generator of its own, seeded from the system's random source,
// so that calls on several threads share nothing.
SatFillerDraw callFiller();

// Builds the plaintext block from the zero-terminated password at the front
// of `storage` (at least kSatBlockSize bytes, the password at most
// kSatMaxPassword characters), enciphers it and writes the 32 cipher bytes
// over the front of `storage`. Answers 0.
int satEncryptBlock(char* storage, const SatKey& key, const SatFillerDraw& draw);

}  // namespace satpromote
