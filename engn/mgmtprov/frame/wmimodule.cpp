#include "wmimodule.h"

#include <dlfcn.h>

#include "sqloenv.h"
#include "wmiProtectedRegion.h"

// {5E1D7A30-94C2-4B8E-A6F1-3C0B2D9E7F14}
const CLSID CLSID_KvtWmiProvider = {0x5E1D7A30, 0x94C2, 0x4B8E, {0xA6, 0xF1, 0x3C, 0x0B, 0x2D, 0x9E, 0x7F, 0x14}};

HMODULE wmiModule = nullptr;
std::atomic<LONG> wmiObjectCount{0};
std::atomic<LONG> wmiLockCount{0};
HRESULT (*wmiCoImpersonateClient)(void) = nullptr;
HRESULT (*wmiCoRevertToSelf)(void) = nullptr;
CRITICAL_SECTION wmiInstanceLock;
DWORD wmiJumpSlot = TLS_OUT_OF_INDEXES;

namespace {

// The impersonation calls of an NT system of version 4 or later whose
// "ole32.dll" is already loaded; otherwise the provider works in its own
// security context.
void bindImpersonation() {
    wmiCoImpersonateClient = nullptr;
    wmiCoRevertToSelf = nullptr;
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(&version) || version.dwPlatformId != VER_PLATFORM_WIN32_NT || version.dwMajorVersion < 4)
        return;
    HMODULE ole32 = GetModuleHandleA("ole32.dll");
    if (!ole32) return;
    wmiCoImpersonateClient = reinterpret_cast<HRESULT (*)(void)>(GetProcAddress(ole32, "CoImpersonateClient"));
    wmiCoRevertToSelf = reinterpret_cast<HRESULT (*)(void)>(GetProcAddress(ole32, "CoRevertToSelf"));
}

// The CLI library keeps process-wide state that it never destroys (calls
// may still come from exit handlers): it stays loaded when a host unloads
// the provider, which would otherwise take it along and leave that state
// behind, unreachable, once per load of the provider.
void keepCliLoaded() { (void)dlopen("libkvtcli.so", RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE); }

}  // namespace

void wmiRunLoadSteps() {
    wmiModule = kvtWbemModuleOf(reinterpret_cast<const void*>(&wmiRunLoadSteps));
    bindImpersonation();
    InitializeCriticalSection(&wmiInstanceLock);
    if (wmiJumpSlot == TLS_OUT_OF_INDEXES) wmiJumpSlot = TlsAlloc();
    (void)sqloProcessEnvVarFile(nullptr);
    keepCliLoaded();
}

namespace {

// Process attach and detach. The critical section is not deleted at
// unload: a thread of the host may still be leaving it.
__attribute__((constructor)) void wmiAttach() { wmiRunLoadSteps(); }
__attribute__((destructor)) void wmiDetach() {
    wmiRestoreFaultHandlers();
    if (wmiJumpSlot != TLS_OUT_OF_INDEXES) TlsFree(wmiJumpSlot);
    wmiJumpSlot = TLS_OUT_OF_INDEXES;
}

}  // namespace
