#include "wmiClassFactory.h"

#include "wmiProvider.h"
#include "wmimodule.h"

namespace {
std::atomic<LONG> g_liveFactories{0};
}

wmiClassFactory::wmiClassFactory() { g_liveFactories.fetch_add(1); }
wmiClassFactory::~wmiClassFactory() { g_liveFactories.fetch_sub(1); }

LONG wmiClassFactory::liveCount() { return g_liveFactories.load(); }

HRESULT wmiClassFactory::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

ULONG wmiClassFactory::AddRef() { return static_cast<ULONG>(references_.fetch_add(1) + 1); }

ULONG wmiClassFactory::Release() {
    const LONG left = references_.fetch_sub(1) - 1;
    if (left == 0) wmiDelete(this);
    return static_cast<ULONG>(left);
}

HRESULT wmiClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return wmiCreateProvider(iid, object);
}

HRESULT wmiClassFactory::LockServer(BOOL lock) {
    if (lock) wmiLockCount.fetch_add(1);
    else wmiLockCount.fetch_sub(1);
    return S_OK;
}

HRESULT wmiCreateClassFactory(REFIID iid, void** object) {
    wmiClassFactory* factory = wmiNew<wmiClassFactory>();
    if (!factory) return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, object);
    if (FAILED(hr)) wmiDelete(factory);
    return hr;
}
