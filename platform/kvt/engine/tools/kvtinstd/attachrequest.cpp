/*
 * Splits an ATTACH body into user and password, which together must fill it exactly, and passes a
 * named user's password to the log-on; malformed bodies and failed log-ons get the same code.
 */
#include "attachrequest.h"

#include <cstring>

#include "kvtchannel.h"
#include "logon.h"

namespace kvtinstd {

namespace {

// Low byte first, at any alignment: bytes 2C 01 give 300.
uint16_t readU16(const unsigned char* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

// The two texts of the body, bounded by their limits and by the body.
bool splitBody(const unsigned char* body, uint32_t length, std::string& user, uint32_t& passwordAt,
               uint16_t& passwordLength) {
    if (length < 2) return false;
    const uint16_t userLength = readU16(body);
    // Makes sure the second length lies inside the body before it is read.
    if (userLength > KVT_CHANNEL_MAX_USER || 2u + userLength + 2u > length) return false;
    passwordLength = readU16(body + 2 + userLength);
    passwordAt = 2u + userLength + 2u;
    // No trailing bytes: user "bob" puts the password at 7, so 4 password bytes need length 11.
    if (passwordLength > KVT_CHANNEL_MAX_PASSWORD || passwordAt + passwordLength != length) return false;
    user.assign(reinterpret_cast<const char*>(body + 2), userLength);
    return true;
}

}  // namespace

int32_t checkAttach(unsigned char* body, uint32_t length, std::string& user) {
    uint32_t passwordAt = 0;
    uint16_t passwordLength = 0;
    const bool valid = splitBody(body, length, user, passwordAt, passwordLength);
    int32_t result = valid ? 0 : kSqlLogonRefused;
    if (valid && !user.empty()) {
        std::string password(reinterpret_cast<const char*>(body + passwordAt), passwordLength);
        result = checkLogon(user, password);
        explicit_bzero(password.data(), password.size());
    }
    // Runs for a malformed body too, as it may still hold a password.
    explicit_bzero(body, length);
    return result;
}

int32_t checkLogon(const std::string& user, const std::string& password) {
    if (user.empty()) return 0;
    win::LogonToken token;
    std::string reason;
    return win::logonUser(user, "", password, token, reason) == 0 ? 0 : kSqlLogonRefused;
}

}  // namespace kvtinstd
