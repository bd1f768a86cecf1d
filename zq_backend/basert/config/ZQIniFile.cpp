#include "ZQIniFile.h"

#include <cerrno>
#include <string>

#include "RegistryKey.h"
#include "logdir.h"
#include "passwordcipher.h"
#include "systemfailure.h"
#include "zqcodes.h"

namespace {

constexpr char16_t kServiceParmsKey[] = u"SOFTWARE\\JQZ\\KVT\\Tarnel\\ServiceParms\\";
constexpr std::size_t kValueBytes = 1024;  // room a value is read with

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
    const std::string bytes = littleEndianBytes(units) + std::string(2, '\0');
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
    const std::u16string units = unitsFromLittleEndian(bytes);
    value = units.substr(0, units.find(u'\0'));
    return ZQRC();
}

ZQRC ZQIniFile::WriteRegValue(const ZQSTRING& name, const ZQSTRING& value) {
    return writeValue(name, "ZQIniFile::WriteRegValue", zqwin::RegType::String, value);
}

ZQRC ZQIniFile::ReadRegBinValue(const ZQSTRING& name, ZQSTRING& value) {
    std::string bytes;
    if (ZQRC rc = readValue(name, "ZQIniFile::ReadRegBinValue", bytes); rc != 0) return rc;
    std::u16string units = unitsFromLittleEndian(bytes);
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
