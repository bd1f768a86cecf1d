#include "currentversion.h"

#include <string>

#include "RegistryKey.h"
#include "failure.h"
#include "passwordcipher.h"
#include "zqcodes.h"

namespace {

constexpr char16_t kCurrentVersionKey[] = u"SOFTWARE\\JQZ\\KVT\\Tarnel\\CurrentVersion";
constexpr std::size_t kValueBytes = 1024;  // the room a value is read into, its end zero included
constexpr const char* kMethod = "ReadRegValueCurrentVersion";

ZQRC registryFailure(int code, int error, const ZQSTRING& token) {
    return makeFailure({.code = code,
                        .secondary = error,
                        .domain = ZQRC::Windows,
                        .method = kMethod,
                        .origin = kProcessOrigin,
                        .tokens = {token}});
}

}  // namespace

ZQRC ReadRegValueCurrentVersion(const ZQSTRING& valueName, ZQSTRING& value) {
    zqwin::RegistryKey key;
    if (int err = key.open(kCurrentVersionKey))
        return registryFailure(zqcode::kRegistryKey, err, ZQSTRING(kCurrentVersionKey));
    // Zero-filled beyond what the value fills, so an odd size or a value
    // without its end zero still ends in one.
    std::string bytes(kValueBytes, '\0');
    std::size_t size = bytes.size();
    if (int err = key.queryValue(valueName, nullptr, bytes.data(), &size))
        return registryFailure(zqcode::kRegistryRead, err, valueName);
    const std::u16string units = unitsFromLittleEndian(bytes);
    value = units.substr(0, units.find(u'\0'));
    return ZQRC();
}
