// The provider library's process-wide state, set up once by the load steps
// when the library is loaded (a load-time constructor) and torn down when it
// is unloaded: the module handle, the live-object and server-lock counts
// that DllCanUnloadNow reads, the impersonation calls bound from
// "ole32.dll", the lock that serialises switching the engine's current
// instance, and the thread-local slot of the active protected region.
#pragma once

#include <atomic>
#include <new>
#include <utility>

#include "winbase32.h"
#include "wintoken.h"

// The provider's one class: its identifier, the same in the library's COM
// registration and in the provider's registration in the schema.
extern const CLSID CLSID_KvtWmiProvider;
// The class key's default value.
inline constexpr const char* kProviderDisplayName = "KVT WMI Provider";

extern HMODULE wmiModule;
extern std::atomic<LONG> wmiObjectCount;  // live wmiProvider objects
extern std::atomic<LONG> wmiLockCount;    // LockServer(TRUE) calls not yet matched
// Bound at load when the system offers them; every caller checks for null.
extern HRESULT (*wmiCoImpersonateClient)(void);
extern HRESULT (*wmiCoRevertToSelf)(void);
extern CRITICAL_SECTION wmiInstanceLock;
extern DWORD wmiJumpSlot;  // TLS_OUT_OF_INDEXES when none could be had

// The load steps, in order; run once, by the library's constructor.
void wmiRunLoadSteps();

// Impersonates the client around engine work, when the calls are bound.
class wmiImpersonation {
public:
    wmiImpersonation() {
        if (wmiCoImpersonateClient) (void)wmiCoImpersonateClient();
    }
    ~wmiImpersonation() { revert(); }
    void revert() {
        if (!reverted_ && wmiCoRevertToSelf) (void)wmiCoRevertToSelf();
        reverted_ = true;
    }
    wmiImpersonation(const wmiImpersonation&) = delete;
    wmiImpersonation& operator=(const wmiImpersonation&) = delete;

private:
    bool reverted_ = false;
};

// COM objects of the library come from the task allocator, so that the
// fault hooks can make a creation fail (null: out of memory).
template <class T, class... Args>
T* wmiNew(Args&&... args) {
    void* memory = CoTaskMemAlloc(sizeof(T));
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}
template <class T>
void wmiDelete(T* object) {
    object->~T();
    CoTaskMemFree(object);
}
