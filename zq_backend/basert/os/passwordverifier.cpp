#include "passwordverifier.h"

#include <crypt.h>
#include <openssl/sha.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "passwordcipher.h"

namespace {

// The phrase that crypt hashes: the hexadecimal SHA-512 digest of the
// units' little-endian bytes (128 characters, no zero byte).
std::string phraseOf(std::u16string_view password) {
    std::string bytes = littleEndianBytes(password);
    unsigned char digest[SHA512_DIGEST_LENGTH];
    SHA512(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    explicit_bzero(bytes.data(), bytes.size());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string phrase;
    phrase.reserve(2 * sizeof digest);
    for (unsigned char b : digest) {
        phrase += kHex[b >> 4];
        phrase += kHex[b & 0x0F];
    }
    explicit_bzero(digest, sizeof digest);
    return phrase;
}

// crypt's work area (about 32 KiB), zeroed before use and wiped after,
// since it holds the phrase and intermediate state.
struct CryptArea {
    std::unique_ptr<crypt_data> data = std::make_unique<crypt_data>();
    CryptArea() { std::memset(data.get(), 0, sizeof *data); }
    ~CryptArea() { explicit_bzero(data.get(), sizeof *data); }
    CryptArea(const CryptArea&) = delete;
    CryptArea& operator=(const CryptArea&) = delete;
};

// crypt_rn of the phrase under the setting (a salt, or a whole verifier);
// empty when crypt refuses it. The phrase is wiped.
std::string hashPhrase(std::string& phrase, const char* setting) {
    CryptArea area;
    const char* hashed = crypt_rn(phrase.c_str(), setting, area.data.get(), sizeof *area.data);
    explicit_bzero(phrase.data(), phrase.size());
    // libxcrypt marks a refused setting with a text that starts with '*'.
    if (hashed == nullptr || hashed[0] == '*') return std::string();
    return hashed;
}

}  // namespace

int makePasswordVerifier(std::u16string_view password, std::string& verifier, std::string& reason) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // Count 0: libxcrypt's default cost; null random bytes: it draws them itself.
    errno = 0;
    if (crypt_gensalt_rn(kVerifierPrefix.data(), 0, nullptr, 0, salt, sizeof salt) == nullptr) {
        const int err = errno != 0 ? errno : EINVAL;
        reason = std::string("crypt_gensalt_rn: ") + std::strerror(err);
        return err;
    }
    std::string phrase = phraseOf(password);
    errno = 0;
    std::string made = hashPhrase(phrase, salt);
    if (made.empty()) {
        const int err = errno != 0 ? errno : EINVAL;
        reason = std::string("crypt_rn: ") + std::strerror(err);
        return err;
    }
    verifier = std::move(made);
    return 0;
}

bool passwordMatchesVerifier(std::u16string_view password, std::string_view verifier) {
    const std::string setting(verifier);
    std::string phrase = phraseOf(password);
    const std::string hashed = hashPhrase(phrase, setting.c_str());
    return !hashed.empty() && constantTimeEqual(hashed, verifier);
}

bool constantTimeEqual(std::string_view a, std::string_view b) {
    // Every byte of the longer value is visited whatever the contents.
    const std::size_t n = a.size() > b.size() ? a.size() : b.size();
    unsigned diff = a.size() == b.size() ? 0U : 1U;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}
