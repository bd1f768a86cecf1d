#include "WbemHost.h"

#include <dlfcn.h>

#include <atomic>
#include <thread>

#include "RegistryKey.h"
#include "sinkrecorder.h"
#include "utf8.h"
#include "wintoken.h"

using kvt::wbem::ComRef;
using kvt::wbem::Variant;

namespace wbemhost {

namespace {

std::atomic<bool> g_lastClosed{false};
// The recorder's word for a call that set no status.
const std::string kNoStatus = "the call ended without SetStatus";

// A BSTR for a call's argument, freed at the end.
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

std::u16string textOf(IWbemClassObject* object, const char16_t* name) {
    Variant v;
    if (FAILED(object->Get(name, 0, &v, nullptr, nullptr)) || v.vt != VT_BSTR || !v.bstrVal) return {};
    return std::u16string(v.bstrVal, SysStringLen(v.bstrVal));
}

// The fields of an object of class __ExtendedStatus; not present for another.
ExtendedStatusFields fieldsOf(IWbemClassObject* object) {
    ExtendedStatusFields f;
    if (!object || textOf(object, u"__CLASS") != u"__ExtendedStatus") return f;
    f.present = true;
    Variant code;
    if (SUCCEEDED(object->Get(u"StatusCode", 0, &code, nullptr, nullptr)) && code.vt == VT_I4) f.statusCode = code.lVal;
    f.providerName = textOf(object, u"ProviderName");
    f.description = textOf(object, u"Description");
    f.operation = textOf(object, u"Operation");
    f.parameterInfo = textOf(object, u"ParameterInfo");
    return f;
}

// The status object, else an indicated object's ReturnValue.
ExtendedStatusFields extendedOf(const CallResult& r) {
    if (r.statusObject) return fieldsOf(r.statusObject.get());
    for (const ComRef<IWbemClassObject>& o : r.objects) {
        Variant v;
        if (FAILED(o->Get(u"ReturnValue", 0, &v, nullptr, nullptr)) || v.vt != VT_UNKNOWN || !v.punkVal) continue;
        ComRef<IWbemClassObject> status;
        if (SUCCEEDED(v.punkVal->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(status.out()))))
            return fieldsOf(status.get());
    }
    return {};
}

// The class identifier of the schema's provider registration.
std::u16string providerClsid(const kvt::wbem::Namespace& ns) {
    for (const kvt::wbem::SchemaInstance& instance : ns.SchemaInstances()) {
        if (instance.className != u"__Win32Provider") continue;
        for (const auto& [name, value] : instance.values)
            if (name == u"CLSID" && value.kind == kvt::wbem::SchemaValue::Kind::String) return value.text;
    }
    return {};
}

void* entry(void* library, const char* name, std::string& why) {
    void* address = dlsym(library, name);
    if (!address) why = std::string("the library has no ") + name;
    return address;
}

}  // namespace

std::string registeredLibrary(std::u16string_view clsid) {
    zqwin::RegistryKey server;
    if (server.open(u"Software\\classes\\CLSID\\" + std::u16string(clsid) + u"\\InprocServer32") != 0) return {};
    char16_t path[1024] = {};
    size_t size = sizeof path - sizeof(char16_t);
    zqwin::RegType type{};
    if (server.queryValue(u"", &type, path, &size) != 0 || type != zqwin::RegType::String) return {};
    return rw::utf16ToUtf8(std::u16string_view(path));
}

HRESULT registerLibrary(const std::string& library, bool unregister, std::string& why) {
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        why = dlerror();
        return E_FAIL;
    }
    auto call = reinterpret_cast<HRESULT (*)(void)>(
        entry(handle, unregister ? "DllUnregisterServer" : "DllRegisterServer", why));
    const HRESULT hr = call ? call() : E_FAIL;
    dlclose(handle);
    return hr;
}

HRESULT Host::open(const std::string& schemaFile, std::unique_ptr<Host>& host, std::string& why) {
    std::unique_ptr<Host> h(new Host);
    kvt::wbem::SchemaError error;
    HRESULT hr = kvtWbemOpenNamespaceFile(schemaFile.c_str(), h->ns_.out(), &error);
    if (FAILED(hr)) {
        why = schemaFile + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": " + error.message;
        return hr;
    }
    const std::u16string clsidText = providerClsid(*h->ns_.get());
    CLSID clsid{};
    if (clsidText.empty() || FAILED(CLSIDFromString(clsidText.c_str(), &clsid))) {
        why = "the schema registers no provider class";
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    const std::string library = registeredLibrary(clsidText);
    if (library.empty()) {
        why = "no library is registered for " + rw::utf16ToUtf8(clsidText);
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    h->library_ = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h->library_) {
        why = dlerror();
        return E_FAIL;
    }
    auto getClassObject = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(
        entry(h->library_, "DllGetClassObject", why));
    h->canUnloadNow_ = reinterpret_cast<HRESULT (*)(void)>(entry(h->library_, "DllCanUnloadNow", why));
    if (!getClassObject || !h->canUnloadNow_) return E_FAIL;

    ComRef<IClassFactory> factory;
    if (FAILED(hr = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.out())))) {
        why = "DllGetClassObject";
        return hr;
    }
    if (FAILED(hr = factory->CreateInstance(nullptr, IID_IWbemServices, reinterpret_cast<void**>(h->provider_.out())))) {
        why = "CreateInstance";
        return hr;
    }
    ComRef<IWbemProviderInit> init;
    ComRef<kvt::wbem::InitSinkRecorder> initSink;
    if (FAILED(hr = h->provider_->QueryInterface(IID_IWbemProviderInit, reinterpret_cast<void**>(init.out()))) ||
        FAILED(hr = kvtWbemCreateInitSinkRecorder(initSink.out()))) {
        why = "IWbemProviderInit";
        return hr;
    }
    std::u16string nameSpace = u"root\\kvt";
    hr = init->Initialize(nullptr, 0, nameSpace.data(), nullptr, h->ns_.get(), nullptr, initSink.get());
    if (FAILED(hr) || initSink->StatusCount() != 1 || initSink->LastStatus() != WBEM_S_INITIALIZED) {
        why = "Initialize";
        return FAILED(hr) ? hr : WBEM_E_FAILED;
    }
    host = std::move(h);
    return S_OK;
}

Host::~Host() {
    provider_.reset();
    ns_.reset();
    // COM asks the library before it unloads it; a library with live
    // objects stays loaded.
    const bool closes = library_ && canUnloadNow_ && canUnloadNow_() == S_OK;
    if (closes) dlclose(library_);
    g_lastClosed = closes;
}

bool Host::lastLibraryClosed() { return g_lastClosed; }

template <class Call>
CallResult Host::run(const win::LogonToken& who, Bound bound, Call call) {
    CallResult r;
    ComRef<kvt::wbem::SinkRecorder> sink;
    if (FAILED(r.returned = kvtWbemCreateSinkRecorder(TRUE, sink.out()))) return r;
    {
        kvt::wbem::ClientCall client(who);
        r.returned = call(sink.get());
    }
    // A call whose method failed is over; one that succeeded ends with its status.
    if (SUCCEEDED(r.returned)) {
        const auto deadline = bound ? std::chrono::steady_clock::now() + *bound : std::chrono::steady_clock::time_point::max();
        while (!sink->Status().set && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!sink->Status().set) r.violations.push_back("the call set no status within its bound");
    }
    // Copies, so that the recorder's audit of the provider's references
    // sees none of the host's.
    for (IWbemClassObject* o : sink->Objects()) {
        ComRef<IWbemClassObject> copy;
        if (SUCCEEDED(o->Clone(copy.out()))) r.objects.push_back(std::move(copy));
        else r.violations.push_back("an indicated object cannot be copied");
    }
    const kvt::wbem::RecordedStatus status = sink->Status();
    r.statusSet = status.set;
    r.status = status.result;
    if (status.object) {
        status.object->AddRef();
        r.statusObject = ComRef<IWbemClassObject>(status.object);
    }
    r.extended = extendedOf(r);
    // A call whose method failed ends without a status, as it should.
    for (std::string& v : sink->Close())
        if (SUCCEEDED(r.returned) || v != kNoStatus) r.violations.push_back(std::move(v));
    return r;
}

CallResult Host::enumInstances(const win::LogonToken& who, std::u16string_view className, Bound bound) {
    Text name(className);
    return run(who, bound, [&](IWbemObjectSink* s) { return provider_->CreateInstanceEnumAsync(name, 0, nullptr, s); });
}

CallResult Host::getObject(const win::LogonToken& who, std::u16string_view path, Bound bound) {
    Text p(path);
    return run(who, bound, [&](IWbemObjectSink* s) { return provider_->GetObjectAsync(p, 0, nullptr, s); });
}

CallResult Host::putInstance(const win::LogonToken& who, IWbemClassObject* instance, LONG flags,
                             IWbemContext* context, Bound bound) {
    return run(who, bound, [&](IWbemObjectSink* s) { return provider_->PutInstanceAsync(instance, flags, context, s); });
}

CallResult Host::deleteInstance(const win::LogonToken& who, std::u16string_view path, Bound bound) {
    Text p(path);
    return run(who, bound, [&](IWbemObjectSink* s) { return provider_->DeleteInstanceAsync(p, 0, nullptr, s); });
}

CallResult Host::execMethod(const win::LogonToken& who, std::u16string_view path, std::u16string_view method,
                            IWbemClassObject* inParameters, Bound bound) {
    Text p(path), m(method);
    return run(who, bound,
               [&](IWbemObjectSink* s) { return provider_->ExecMethodAsync(p, m, 0, nullptr, inParameters, s); });
}

}  // namespace wbemhost
