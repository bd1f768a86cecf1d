// The class factory of the provider's one class: creates wmiProvider
// objects. A factory does not count as a live object (DllCanUnloadNow);
// LockServer does.
#pragma once

#include <atomic>

#include "wbemdefs.h"
#include "wmimodule.h"

class wmiClassFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

    // The live factories of the process (tests check that none is left).
    static LONG liveCount();

private:
    template <class T, class... Args>
    friend T* wmiNew(Args&&... args);
    template <class T>
    friend void wmiDelete(T* object);
    wmiClassFactory();
    ~wmiClassFactory();

    std::atomic<LONG> references_{0};
};

// DllGetClassObject's part: a new factory, answered through its
// QueryInterface for iid; destroyed when that fails.
HRESULT wmiCreateClassFactory(REFIID iid, void** object);
