// The system calls of a provider's load steps.
#include <gtest/gtest.h>

#include <cstring>

#include "wbemtesting.h"
#include "winbase32.h"
#include "wintoken.h"

namespace {

TEST(WbemLoadSteps, VersionModulesAndProcedures) {
    OSVERSIONINFOA version{};
    EXPECT_FALSE(GetVersionExA(&version));
    version.dwOSVersionInfoSize = sizeof version;
    ASSERT_TRUE(GetVersionExA(&version));
    EXPECT_EQ(version.dwPlatformId, DWORD(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(version.dwMajorVersion, 6u);
    HMODULE ole = GetModuleHandleA("OLE32.DLL");
    ASSERT_NE(ole, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(ole, "CoImpersonateClient")),
              reinterpret_cast<void*>(&CoImpersonateClient));
    EXPECT_EQ(GetProcAddress(ole, "NoSuchCall"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(GetModuleHandleA("notloaded.dll"), nullptr);  // never a load
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    char path[4096];
    DWORD n = GetModuleFileNameA(kvtWbemModuleOf(reinterpret_cast<const void*>(&SysAllocString)), path, sizeof path);
    ASSERT_GT(n, 0u);
    EXPECT_NE(std::strstr(path, "libole32.so"), nullptr) << path;
    char small[4];
    EXPECT_EQ(GetModuleFileNameA(ole, small, sizeof small), 4u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small[3], 0);
}

TEST(WbemLoadSteps, ThreadLocalSlotsAndCriticalSections) {
    DWORD slot = TlsAlloc();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    int here = 0;
    EXPECT_TRUE(TlsSetValue(slot, &here));
    void* other = &here;
    std::thread([&] { other = TlsGetValue(slot); }).join();
    EXPECT_EQ(other, nullptr);  // each thread its own value
    EXPECT_EQ(TlsGetValue(slot), &here);
    EXPECT_TRUE(TlsFree(slot));
    EXPECT_FALSE(TlsFree(slot));
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);  // recursive
    bool taken = true;
    std::thread([&] { taken = TryEnterCriticalSection(&section); }).join();
    EXPECT_FALSE(taken);
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    DeleteCriticalSection(&section);
}

TEST(WbemLoadSteps, SystemMessagesAndIdentifiers) {
    char16_t text[2050];
    for (DWORD code : {0u, 2u, 5u, 8u, 87u, 258u, 259u, 1008u, 1060u, 1314u}) {
        DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                 LANG_USER_DEFAULT, text, 2050, nullptr);
        EXPECT_GT(n, 2u) << code;
    }
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 4242, 0, text, 2050, nullptr), 0u);
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 87, 0, text, 3, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    OLECHAR guidText[39];
    EXPECT_EQ(StringFromGUID2(&IID_IWbemServices, guidText, 38), 0);
    ASSERT_EQ(StringFromGUID2(&IID_IWbemServices, guidText, 39), 39);
    EXPECT_EQ(guidText[0], u'{');
    EXPECT_EQ(guidText[37], u'}');
    CLSID back;
    ASSERT_EQ(CLSIDFromString(guidText, &back), S_OK);
    EXPECT_TRUE(IsEqualGUID(back, IID_IWbemServices));
    EXPECT_EQ(CLSIDFromString(u"{nonsense}", &back), CO_E_CLASSSTRING);
}

}  // namespace
