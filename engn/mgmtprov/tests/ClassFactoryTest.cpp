// The COM shell: the load steps, the class object, the factory, the unload
// question and the class's registration.
#include <cstdlib>
#include <string>

#include "MgmtprovTesting.h"
#include "RegistryKey.h"
#include "ScratchFolder.h"
#include "kvtfault.h"
#include "wmiClassFactory.h"

using namespace mgmtprovtest;

extern "C" HRESULT DllRegisterServer(void);
extern "C" HRESULT DllUnregisterServer(void);

namespace {

class ClassFactory : public ::testing::Test {
protected:
    // Clears a fault that a test armed but did not use up, which would otherwise strike the next
    // test.
    void TearDown() override { kvtFaultReset(); }
};

TEST_F(ClassFactory, TheLoadStepsBoundWhatTheSystemOffers) {
    // The expected module is looked up from the address of one of the library's own functions.
    EXPECT_EQ(wmiModule, kvtWbemModuleOf(reinterpret_cast<const void*>(&wmiRunLoadSteps)));
    EXPECT_EQ(wmiCoImpersonateClient, &CoImpersonateClient);
    EXPECT_EQ(wmiCoRevertToSelf, &CoRevertToSelf);
    EXPECT_NE(wmiJumpSlot, TLS_OUT_OF_INDEXES);
    // Entering without waiting shows that the lock is initialised and that the load steps did not
    // leave it held by another thread. It is left again at once for the tests that follow.
    EXPECT_TRUE(TryEnterCriticalSection(&wmiInstanceLock));
    LeaveCriticalSection(&wmiInstanceLock);
}

TEST_F(ClassFactory, AnotherClassIsRefusedWithEFailAndTheOutPointerUntouched) {
    CLSID other = CLSID_KvtWmiProvider;
    // Flips one bit in the last byte, so a comparison that stops short of the full identifier
    // would accept it.
    other.Data4[7] ^= 1;
    // A recognisable non-null value tells an untouched pointer from a cleared one. A wrong class
    // leaves it as it was, while a wrong interface, tested below, sets it to null.
    void* object = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(DllGetClassObject(other, IID_IClassFactory, &object), E_FAIL);
    EXPECT_EQ(object, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(wmiClassFactory::liveCount(), 0);
}

TEST_F(ClassFactory, TheFactoryHasOneReferenceAndEndsAtTheLastRelease) {
    for (const IID* iid : {&IID_IClassFactory, &IID_IUnknown}) {
        IClassFactory* f = nullptr;
        ASSERT_EQ(DllGetClassObject(CLSID_KvtWmiProvider, *iid, reinterpret_cast<void**>(&f)), S_OK);
        // The caller holds the only reference. One more, kept from the creation, would let the
        // factory outlive the Release below.
        EXPECT_EQ(refCount(f), 1u);
        EXPECT_EQ(wmiClassFactory::liveCount(), 1);
        EXPECT_EQ(f->Release(), 0u);
        EXPECT_EQ(wmiClassFactory::liveCount(), 0);
    }
}

TEST_F(ClassFactory, AnInterfaceItLacksLeavesNoFactoryAndNoObject) {
    void* object = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(DllGetClassObject(CLSID_KvtWmiProvider, IID_IWbemServices, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(wmiClassFactory::liveCount(), 0);

    ComRef<IClassFactory> f = factory();
    // The factory itself is fine here; it is the service object that lacks the interface. The zero
    // count shows that the object made for the query is gone again.
    EXPECT_EQ(f->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(wmiObjectCount.load(), 0);
}

TEST_F(ClassFactory, AggregationIsRefusedWithANullOutPointer) {
    ComRef<IClassFactory> f = factory();
    void* object = reinterpret_cast<void*>(0x1234);
    // The factory merely stands in as a non-null outer object.
    EXPECT_EQ(f->CreateInstance(f.get(), IID_IWbemServices, &object), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(wmiObjectCount.load(), 0);
}

TEST_F(ClassFactory, OutOfMemoryLeavesNothingAllocated) {
    kvtFaultFailAllocation(1, nullptr, 0);
    void* object = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(DllGetClassObject(CLSID_KvtWmiProvider, IID_IClassFactory, &object), E_OUTOFMEMORY);
    EXPECT_EQ(wmiClassFactory::liveCount(), 0);

    // This must succeed, so the failure armed above has to be spent by then. The next one is armed
    // only after the factory exists, so that it hits the service object instead.
    ComRef<IClassFactory> f = factory();
    kvtFaultFailAllocation(1, nullptr, 0);
    EXPECT_EQ(f->CreateInstance(nullptr, IID_IWbemServices, &object), E_OUTOFMEMORY);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(wmiObjectCount.load(), 0);
}

TEST_F(ClassFactory, TheLibraryMayBeUnloadedOnlyWithoutObjectsAndLocks) {
    ComRef<IClassFactory> f = factory();
    EXPECT_EQ(DllCanUnloadNow(), S_OK) << "a factory does not hold the library";
    {
        // An object without a namespace counts as well: existing is enough to hold the library.
        ComRef<IWbemServices> p = provider(nullptr);
        EXPECT_EQ(wmiObjectCount.load(), 1);
        EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    }
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    // Two locks tell a count from a flag: after TRUE, TRUE, FALSE one is left and the library has
    // to stay.
    EXPECT_EQ(f->LockServer(TRUE), S_OK);
    EXPECT_EQ(f->LockServer(TRUE), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    EXPECT_EQ(f->LockServer(FALSE), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "one lock is still outstanding";
    EXPECT_EQ(f->LockServer(FALSE), S_OK);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// The class's keys in a registry of the test's own.
class ClassFactoryRegistration : public ClassFactory {
protected:
    // Points the registry at a scratch folder through the environment, so registering does not
    // touch the keys of the machine. The former setting is kept for TearDown.
    void SetUp() override {
        const char* root = std::getenv("ZQ_REGISTRY_ROOT");
        saved_ = root ? root : "";
        setenv("ZQ_REGISTRY_ROOT", scratch_.path().c_str(), 1);
        OLECHAR text[64];
        StringFromGUID2(&CLSID_KvtWmiProvider, text, 64);
        classKey_ = u"Software\\classes\\CLSID\\" + std::u16string(text);
    }
    void TearDown() override {
        // An unset variable was saved as empty text, so it is removed again and not set to an
        // empty value.
        if (saved_.empty()) unsetenv("ZQ_REGISTRY_ROOT");
        else setenv("ZQ_REGISTRY_ROOT", saved_.c_str(), 1);
        // The override replaces the base version, so the fault reset has to be called explicitly.
        ClassFactory::TearDown();
    }
    static std::u16string text(const zqwin::RegistryKey& key, std::u16string_view name) {
        char16_t value[512] = {};
        // The size goes in as bytes, 1024 for 512 characters. The zeroed buffer ends the text even
        // if the stored value has no terminator, provided it is shorter than the buffer.
        size_t size = sizeof value;
        zqwin::RegType type{};
        if (key.queryValue(name, &type, value, &size) != zqwin::kErrorSuccess) return u"<none>";
        EXPECT_EQ(type, zqwin::RegType::String);
        return value;
    }

    zqtest::ScratchFolder scratch_{"mgmtprovreg"};
    std::string saved_;
    std::u16string classKey_;
};

TEST_F(ClassFactoryRegistration, RegisterWritesTheClassKeysAndUnregisterRemovesThem) {
    // A neighbour under the same CLSID parent. It shows that unregistering removes the class's own
    // key and not the parent with everything in it.
    zqwin::RegistryKey other;
    ASSERT_EQ(other.create(u"Software\\classes\\CLSID\\{00000000-0000-0000-0000-000000000001}"), 0);
    EXPECT_EQ(DllRegisterServer(), S_OK);

    zqwin::RegistryKey key, server;
    ASSERT_EQ(key.open(classKey_), zqwin::kErrorSuccess);
    EXPECT_EQ(text(key, u""), u"KVT WMI Provider");
    ASSERT_EQ(server.open(classKey_ + u"\\InprocServer32"), zqwin::kErrorSuccess);
    char path[260];
    ASSERT_GT(GetModuleFileNameA(wmiModule, path, sizeof path), 0u);
    std::u16string widePath;
    // Widens byte by byte. Without the cast to unsigned char, a signed char of 0xE9 would become
    // 0xFFE9 instead of 0x00E9.
    for (const char* c = path; *c; ++c) widePath += char16_t(static_cast<unsigned char>(*c));
    EXPECT_EQ(text(server, u""), widePath);
    EXPECT_EQ(text(server, u"ThreadingModel"), u"Both");

    EXPECT_EQ(DllUnregisterServer(), S_OK);
    EXPECT_NE(key.open(classKey_), zqwin::kErrorSuccess);
    EXPECT_EQ(other.open(u"Software\\classes\\CLSID\\{00000000-0000-0000-0000-000000000001}"), 0)
        << "another class's key stays";
}

TEST_F(ClassFactoryRegistration, UnregisterWithoutTheKeysAnswersSOk) {
    // The scratch registry is still empty here, and the last call below finds the keys already
    // removed. Both must count as success, so unregistering can be repeated.
    EXPECT_EQ(DllUnregisterServer(), S_OK);
    EXPECT_EQ(DllRegisterServer(), S_OK);
    EXPECT_EQ(DllUnregisterServer(), S_OK);
    EXPECT_EQ(DllUnregisterServer(), S_OK);
}

}  // namespace
