// Test support of the provider's tests: the provider's schema as a
// namespace, a provider object made through the COM exports and
// initialised with it, and recording sinks.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "comref.h"
#include "sinkrecorder.h"
#include "wbemcli.h"
#include "wmimodule.h"

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
extern "C" HRESULT DllCanUnloadNow(void);

namespace mgmtprovtest {

using kvt::wbem::ComRef;

inline ComRef<kvt::wbem::Namespace> providerNamespace() {
    ComRef<kvt::wbem::Namespace> ns;
    kvt::wbem::SchemaError error;
    const HRESULT hr = kvtWbemOpenNamespaceFile(MGMTPROV_SCHEMA, ns.out(), &error);
    EXPECT_EQ(hr, S_OK) << error.line << ":" << error.column << " " << error.message;
    return ns;
}

inline ComRef<kvt::wbem::SinkRecorder> recorder() {
    ComRef<kvt::wbem::SinkRecorder> sink;
    EXPECT_EQ(kvtWbemCreateSinkRecorder(TRUE, sink.out()), S_OK);
    return sink;
}

// A BSTR freed at the end.
class Text {
public:
    explicit Text(std::u16string_view text) : s_(SysAllocStringLen(text.data(), UINT(text.size()))) {}
    ~Text() { SysFreeString(s_); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    operator BSTR() const { return s_; }

private:
    BSTR s_;
};

inline std::u16string str(BSTR s) { return s ? std::u16string(s, SysStringLen(s)) : std::u16string(); }
// A text for a failure message (ASCII as it is, anything else as '?').
inline std::string narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
    return out;
}

inline ComRef<IWbemClassObject> instanceOf(IWbemServices* ns, const char16_t* className) {
    ComRef<IWbemClassObject> c, i;
    EXPECT_EQ(ns->GetObject(Text(className), 0, nullptr, c.out(), nullptr), S_OK);
    if (c) {
        EXPECT_EQ(c->SpawnInstance(0, i.out()), S_OK);
    }
    return i;
}

inline ComRef<IClassFactory> factory() {
    ComRef<IClassFactory> f;
    EXPECT_EQ(DllGetClassObject(CLSID_KvtWmiProvider, IID_IClassFactory, reinterpret_cast<void**>(f.out())), S_OK);
    return f;
}

// A provider's IWbemServices, initialised with ns unless it is null.
inline ComRef<IWbemServices> provider(IWbemServices* ns) {
    ComRef<IWbemServices> p;
    ComRef<IClassFactory> f = factory();
    EXPECT_EQ(f->CreateInstance(nullptr, IID_IWbemServices, reinterpret_cast<void**>(p.out())), S_OK);
    if (!ns || !p) return p;
    ComRef<IWbemProviderInit> init;
    EXPECT_EQ(p->QueryInterface(IID_IWbemProviderInit, reinterpret_cast<void**>(init.out())), S_OK);
    ComRef<kvt::wbem::InitSinkRecorder> initSink;
    EXPECT_EQ(kvtWbemCreateInitSinkRecorder(initSink.out()), S_OK);
    EXPECT_EQ(init->Initialize(nullptr, 0, nullptr, nullptr, ns, nullptr, initSink.get()), S_OK);
    EXPECT_EQ(initSink->StatusCount(), 1);
    return p;
}

// A reference count as it is now.
inline ULONG refCount(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

}  // namespace mgmtprovtest
