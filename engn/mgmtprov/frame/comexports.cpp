// The library's COM exports: the class object, the unload question and the
// class's registration under HKEY_LOCAL_MACHINE (the registry stand-in's
// root).
#include <string>

#include "RegistryKey.h"
#include "connection.h"
#include "kvtexport.h"
#include "oleauto.h"
#include "wmiClassFactory.h"
#include "wmimodule.h"

namespace {

constexpr int kPathUnits = 260;

// "Software\classes\CLSID\{...}".
constexpr std::u16string_view kClassesKey = u"Software\\classes\\CLSID";

std::u16string clsidText() {
    OLECHAR text[128];
    StringFromGUID2(&CLSID_KvtWmiProvider, text, 128);
    return text;
}

// A REG_SZ value: the text with its terminating zero.
void setText(zqwin::RegistryKey& key, std::u16string_view name, std::u16string_view text) {
    std::u16string value(text);
    (void)key.setValue(name, zqwin::RegType::String, value.c_str(), (value.size() + 1) * sizeof(char16_t));
}

std::u16string wide(const char* text) {
    OLECHAR buffer[kPathUnits];
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, kPathUnits);
    return n > 0 ? std::u16string(buffer, size_t(n - 1)) : std::u16string();
}

}  // namespace

extern "C" {

KVT_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (clsid != CLSID_KvtWmiProvider) return E_FAIL;
    return wmiCreateClassFactory(iid, object);
}

// An open database connection keeps the library: its thread runs the
// library's code, and ending it under the loader's lock could not finish
// (the driver's own unload waits for that lock).
KVT_EXPORT HRESULT DllCanUnloadNow(void) {
    return wmiObjectCount.load() == 0 && wmiLockCount.load() == 0 && wmiConnectionState.load() == wmiNotConnected
               ? S_OK
               : S_FALSE;
}

KVT_EXPORT HRESULT DllRegisterServer(void) {
    const std::u16string classKey = std::u16string(kClassesKey) + u"\\" + clsidText();
    zqwin::RegistryKey key;
    if (key.create(classKey) == zqwin::kErrorSuccess) setText(key, u"", wide(kProviderDisplayName));
    // A path cut to the buffer would name another file: it is not written.
    char path[kPathUnits];
    SetLastError(0);
    const DWORD length = GetModuleFileNameA(wmiModule, path, sizeof path);
    const bool whole = length > 0 && GetLastError() != ERROR_INSUFFICIENT_BUFFER;
    zqwin::RegistryKey server;
    if (whole && server.create(classKey + u"\\InprocServer32") == zqwin::kErrorSuccess) {
        setText(server, u"", wide(path));
        setText(server, u"ThreadingModel", u"Both");
    }
    return S_OK;
}

KVT_EXPORT HRESULT DllUnregisterServer(void) {
    const std::u16string clsid = clsidText();
    const std::u16string classKey = std::u16string(kClassesKey) + u"\\" + clsid;
    zqwin::RegistryKey key;
    if (key.open(classKey) == zqwin::kErrorSuccess) (void)zqwin::deleteKey(classKey + u"\\InProcServer32");
    zqwin::RegistryKey classes;
    if (classes.open(kClassesKey) == zqwin::kErrorSuccess) (void)zqwin::deleteKey(classKey);
    return S_OK;
}

}  // extern "C"
