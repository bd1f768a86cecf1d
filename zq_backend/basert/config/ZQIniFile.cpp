#include "ZQIniFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "RegistryKey.h"
#include "cipher.h"
#include "logdir.h"
#include "systemfailure.h"
#include "zqcodes.h"

namespace {

constexpr char16_t kServiceParmsKey[] = u"SOFTWARE\\JQZ\\KVT\\Tarnel\\ServiceParms\\";
constexpr std::size_t kValueBytes = 1024;  // room a value is read with

// UTF-16 units as little-endian bytes, the order the registry and the
// password framing use, whatever the host's order.
std::string littleEndian(std::u16string_view units) {
    std::string bytes;
    bytes.reserve(2 * units.size());
    for (char16_t u : units) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

std::u16string unitsOf(std::string_view bytes) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
    return units;
}

// Enciphers (direction 1) or deciphers (direction 0) a copy of a password's
// units: their little-endian bytes, without terminator, with the system key
// and a zero chaining block. Returns 0, or the error of reading the system
// key with its reason set.
int cipherUnits(std::u16string_view units, int direction, std::u16string& out, std::string& reason) {
    unsigned char key[8];
    if (int err = readSystemKey(key, &reason)) return err;
    std::uint32_t schedule[64];
    initktab(key, schedule);
    std::string bytes = littleEndian(units);
    const unsigned char chain[8] = {};
    encstring(direction, schedule, chain, static_cast<unsigned>(bytes.size()),
              reinterpret_cast<unsigned char*>(bytes.data()));
    out = unitsOf(bytes);
    // The key and its schedule are not left behind in memory.
    explicit_bzero(key, sizeof key);
    explicit_bzero(schedule, sizeof schedule);
    return 0;
}

ZQRC openKey(zqwin::RegistryKey& key, const char* method) {
    if (int err = key.create(kServiceParmsKey)) {
        return systemFailure(zqcode::kRegistryKey, err, method, ZQSTRING(kServiceParmsKey));
    }
    return ZQRC();
}

// The stored bytes of a value, read with room for kValueBytes bytes.
ZQRC readValue(const ZQSTRING& name, const char* method, std::string& bytes) {
    zqwin::RegistryKey key;
    if (ZQRC rc = openKey(key, method); rc != 0) return rc;
    bytes.assign(kValueBytes, '\0');
    std::size_t size = bytes.size();
    if (int err = key.queryValue(name, nullptr, bytes.data(), &size)) {
        return systemFailure(zqcode::kRegistryRead, err, method, name);
    }
    bytes.resize(size);
    return ZQRC();
}

// Stores the units and one zero unit. A value that could not be read back
// (more than kValueBytes bytes) is refused and the stored one kept.
ZQRC writeValue(const ZQSTRING& name, const char* method, zqwin::RegType type,
                std::u16string_view units) {
    zqwin::RegistryKey key;
    if (ZQRC rc = openKey(key, method); rc != 0) return rc;
    const std::string bytes = littleEndian(units) + std::string(2, '\0');
    if (bytes.size() > kValueBytes)
        return systemFailure(zqcode::kRegistryWrite, EOVERFLOW, method, name);
    if (int err = key.setValue(name, type, bytes.data(), bytes.size())) {
        return systemFailure(zqcode::kRegistryWrite, err, method, name);
    }
    return ZQRC();
}

}  // namespace

ZQRC ZQIniFile::ReadRegValue(const ZQSTRING& name, ZQSTRING& value) {
    std::string bytes;
    if (ZQRC rc = readValue(name, "ZQIniFile::ReadRegValue", bytes); rc != 0) return rc;
    const std::u16string units = unitsOf(bytes);
    value = units.substr(0, units.find(u'\0'));
    return ZQRC();
}

ZQRC ZQIniFile::WriteRegValue(const ZQSTRING& name, const ZQSTRING& value) {
    return writeValue(name, "ZQIniFile::WriteRegValue", zqwin::RegType::String, value);
}

ZQRC ZQIniFile::ReadRegBinValue(const ZQSTRING& name, ZQSTRING& value) {
    std::string bytes;
    if (ZQRC rc = readValue(name, "ZQIniFile::ReadRegBinValue", bytes); rc != 0) return rc;
    std::u16string units = unitsOf(bytes);
    if (!units.empty()) units.pop_back();  // the zero unit that ends every stored value
    value = std::move(units);
    return ZQRC();
}

ZQRC ZQIniFile::WriteRegBinValue(const ZQSTRING& name, const ZQSTRING& value) {
    return writeValue(name, "ZQIniFile::WriteRegBinValue", zqwin::RegType::Binary, value);
}

ZQRC ZQIniFile::Read() {
    ZQSTRING value;
    if (ZQRC rc = ReadRegValue("DatabaseName", value); rc != 0) return rc;
    DatabaseName = value;
    if (ZQRC rc = ReadRegValue("Qualifier", value); rc != 0) return rc;
    Qualifier = value;
    if (ZQRC rc = ReadRegValue("Userid", value); rc != 0) return rc;
    Userid = value;
    if (ZQRC rc = ReadRegBinValue("Password", value); rc != 0) return rc;
    std::u16string plain;
    std::string reason;
    if (int err = value.empty() ? 0 : cipherUnits(value, 0, plain, reason)) {
        return systemFailure(zqcode::kRegistryRead, err, "ZQIniFile::Read", "Password")
            .SetComment(reason);
    }
    Password = plain.substr(0, plain.find(u'\0'));
    LogDirectory = setupLogDir();
    return ZQRC();
}

ZQRC ZQIniFile::Write() {
    if (!Qualifier.contains(u"\"")) Qualifier.toUpper();
    if (ZQRC rc = WriteRegValue("DatabaseName", DatabaseName); rc != 0) return rc;
    if (Qualifier != ZQSTRING("&&&")) {
        if (ZQRC rc = WriteRegValue("Qualifier", Qualifier); rc != 0) return rc;
    }
    if (ZQRC rc = WriteRegValue("Userid", Userid); rc != 0) return rc;
    if (ZQRC rc = WriteRegValue("LogDirectory", LogDirectory); rc != 0) return rc;
    if (ZQRC rc = WriteRegValue("InstanceName", InstanceName); rc != 0) return rc;
    // A copy is enciphered: the field keeps the plain password, so a second
    // Write stores the same value and never enciphers it twice.
    std::u16string stored;
    std::string reason;
    if (int err = Password.empty() ? 0 : cipherUnits(Password, 1, stored, reason)) {
        return systemFailure(zqcode::kRegistryWrite, err, "ZQIniFile::Write", "Password")
            .SetComment(reason);
    }
    return WriteRegBinValue("Password", stored);
}
