/*
 * Edits the system environment's search paths and stores the service parameters, turning each
 * system error into a ZQRC. AddSystemPath reads a value, extends the text and writes it back
 * through the XNRegi functions, which open the key anew on each call and share no handle.
 * WriteDBParmsToReg takes another way: it fills a ZQIniFile, writes it, and then adds the listen
 * address through the same object.
 */
#include "setupregistry.h"

#include <cstdlib>
#include <string>

#include "RegistryKey.h"
#include "ZQIniFile.h"
#include "failure.h"
#include "listenaddress.h"
#include "passwordcipher.h"
#include "passwordsource.h"
#include "setupcodes.h"

// These constants have external linkage only because the header declares them extern first;
// without that include, const at namespace scope would keep them local to this file.
const char16_t kEnvironmentKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
const char16_t kServiceParmsKey[] = u"SOFTWARE\\JQZ\\KVT\\Tarnel\\ServiceParms\\";

namespace {

constexpr std::size_t kReadBytes = 8192;  // the room a value is read into, its end zero included

// The system's error number goes into the secondary code, so callers such as readOrEmpty can tell
// failures apart by the main code alone.
ZQRC registryFailure(int code, int error, const char* method, const ZQSTRING& token) {
    return makeFailure({.code = code,
                        .secondary = error,
                        .domain = ZQRC::Windows,
                        .method = method,
                        .origin = kProcessOrigin,
                        .tokens = {token}});
}

// getenv gives null for an unset variable, from which no std::string may be built; unset and empty
// therefore look the same to callers.
std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Appends the entry and its separator to a list value, with a separator
// first when the list does not end in one.
void appendEntry(ZQSTRING& list, const ZQSTRING& entry) {
    // "/usr/bin" and "/opt/rzt/bin" give "/usr/bin:/opt/rzt/bin"; an empty list gets no leading
    // separator.
    if (!list.empty() && !list.ends_with(u':')) list += u":";
    list += entry;
}

// The value, or empty when it is missing (9160).
ZQRC readOrEmpty(const ZQSTRING& name, ZQSTRING& value) {
    ZQRC rc = XNRegi::ZQReadRegValue(name, value);
    if (rc == zqcode::kRegistryRead) {
        value = ZQSTRING();
        return ZQRC();
    }
    // Other failures, such as a key that cannot be opened, go back to AddSystemPath, which then
    // ends before it writes that value.
    return rc;
}

}  // namespace

namespace XNRegi {

ZQRC ZQReadRegValue(const ZQSTRING& name, ZQSTRING& value) {
    constexpr const char* kMethod = "XNRegi::ZQReadRegValue";
    zqwin::RegistryKey key;
    if (int err = key.create(kEnvironmentKey))
        return registryFailure(setupcode::kEnvironmentKeyOpen, err, kMethod, ZQSTRING(kEnvironmentKey));
    std::string bytes(kReadBytes, '\0');
    std::size_t size = bytes.size();
    if (int err = key.queryValue(name, nullptr, bytes.data(), &size))
        return registryFailure(zqcode::kRegistryRead, err, kMethod, name);
    // The whole zero-filled buffer is converted, not just the bytes read, so the cut at the first
    // zero unit also removes the unused tail. Without a zero unit, find gives npos and substr
    // keeps everything.
    const std::u16string units = unitsFromLittleEndian(bytes);
    value = units.substr(0, units.find(u'\0'));
    return ZQRC();
}

ZQRC ZQWriteRegValue(const ZQSTRING& name, const ZQSTRING& value) {
    constexpr const char* kMethod = "XNRegi::ZQWriteRegValue";
    zqwin::RegistryKey key;
    if (int err = key.create(kEnvironmentKey))
        return registryFailure(zqcode::kRegistryKey, err, kMethod, ZQSTRING(kEnvironmentKey));
    // The two zero bytes are the text's end unit and count in the stored size: "ab" is written as
    // 6 bytes.
    const std::string bytes = littleEndianBytes(value) + std::string(2, '\0');
    if (int err = key.setValue(name, zqwin::RegType::ExpandString, bytes.data(), bytes.size()))
        return registryFailure(zqcode::kRegistryWrite, err, kMethod, name);
    return ZQRC();
}

ZQRC ZQDeleteRegKey(const ZQSTRING& path) {
    const int err = zqwin::deleteKey(path);
    if (err == 0 || err == zqwin::kErrorFileNotFound) return ZQRC();
    return registryFailure(setupcode::kRegistryKeyDelete, err, "XNRegi::ZQDeleteRegKey", path);
}

}  // namespace XNRegi

ZQRC AddSystemPath(const ZQSTRING& installDirectory) {
    const ZQSTRING& d = installDirectory;
    ZQSTRING path;
    if (ZQRC rc = readOrEmpty("Path", path); rc != 0) return rc;
    if (!path.contains(d)) {
        appendEntry(path, d + "/bin");
        // The entry before ends in "/bin", so the separator needs no test here. An empty Path and
        // "/opt/rzt" give "/opt/rzt/bin:/opt/rzt/odbc32".
        path += ":" + d + "/odbc32";
        if (ZQRC rc = XNRegi::ZQWriteRegValue("Path", path); rc != 0) return rc;
    }
    ZQSTRING locale;
    // Path is already stored by now. If this step fails, a second run finds the folder in Path,
    // leaves it alone and goes on to LOCPATH.
    if (ZQRC rc = readOrEmpty("LOCPATH", locale); rc != 0) return rc;
    if (!locale.contains(d)) {
        appendEntry(locale, d + "/odbc32/locale:");
        return XNRegi::ZQWriteRegValue("LOCPATH", locale);
    }
    return ZQRC();
}

ZQRC RegisterOLE() { return ZQRC(); }

ZQRC RegisterOLECheck() { return ZQRC(); }

namespace {

// The service parameter ListenAddress, from $ZQ_LISTEN_ADDRESS: where the
// services listen (listenaddress.h); empty, on the loopback address. A text
// that names no address is refused and the stored one kept.
ZQRC writeListenAddress(ZQIniFile& parameters) {
    const ZQSTRING address(environmentValue("ZQ_LISTEN_ADDRESS"));
    in_addr_t parsed = 0;
    // Parsing serves only as the check: the number is dropped and the text is stored as given.
    if (!address.empty())
        if (ZQRC rc = parseListenAddress(address, parsed); rc != 0) return rc;
    return parameters.WriteRegValue(ZQIniFile::kListenAddress, address);
}

}  // namespace

ZQRC WriteDBParmsToReg(const ZQSTRING& database, const ZQSTRING& prefix, const ZQSTRING& userId,
                       const ZQSTRING& password, const ZQSTRING& logDirectory) {
    ZQIniFile parameters;
    parameters.DatabaseName = database;
    parameters.Qualifier = prefix;
    parameters.Userid = userId;
    parameters.Password = password;
    if (password.empty()) {
        if (ZQRC rc = passwordFromEnvironment(parameters.Password); rc != 0) return rc;
    } else {
        discardPasswordVariable();
    }
    parameters.LogDirectory = logDirectory == ZQSTRING("NULL") ? ZQSTRING(environmentValue("ZQS_LOGGING")) : logDirectory;
    parameters.InstanceName = environmentValue("KVTINSTANCE");
    // The parameters are stored before the listen address is looked at, so a refused address
    // leaves the new parameters in place.
    if (ZQRC rc = parameters.Write(); rc != 0) return rc;
    return writeListenAddress(parameters);
}
