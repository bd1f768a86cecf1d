// The tape device class through the provider: any device name, the three
// methods matched without regard to case, absent numbers as 0, and the
// tape calls' results as codes of the command-line message set (the tape
// fault hook reaches those the layer never answers).
#include <dlfcn.h>

#include <mutex>

#include "ServerTesting.h"
#include "kvtfault.h"

namespace {

// The tape calls the provider made, with their arguments; each is passed
// on to the engine layer's own call.
struct TapeCall {
    std::string function, device;
    uint32_t value;
};
std::mutex g_mutex;
std::vector<TapeCall> g_calls;

template <class Real>
int forward(const char* function, const char* device, uint32_t value) {
    {
        std::lock_guard lock(g_mutex);
        g_calls.push_back({function, device ? device : "", value});
    }
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, function));
    return real ? real(device, value) : -1;
}

}  // namespace

extern "C" int sqloInitTape(const char* device, uint32_t blockSize) {
    return forward<int (*)(const char*, uint32_t)>("sqloInitTape", device, blockSize);
}
extern "C" int sqloSetTapePosition(const char* device, uint32_t position) {
    return forward<int (*)(const char*, uint32_t)>("sqloSetTapePosition", device, position);
}

namespace {

using namespace mgmtprovtest;

class TapeDeviceClass : public testing::Test {
protected:
    void SetUp() override {
        kvtFaultReset();
        std::lock_guard lock(g_mutex);
        g_calls.clear();
    }
    void TearDown() override { kvtFaultReset(); }
    Call exec(const std::u16string& path, const std::u16string& method, IWbemClassObject* in) {
        return callOn([&](IWbemObjectSink* sink) {
            return provider_->ExecMethodAsync(Text(path), Text(method), 0, nullptr, in, sink);
        });
    }
    std::vector<TapeCall> calls() {
        std::lock_guard lock(g_mutex);
        return g_calls;
    }
    ComRef<kvt::wbem::Namespace> ns_ = providerNamespace();
    ComRef<IWbemServices> provider_ = provider(ns_.get());
    const std::u16string path_ = u"JQZKVT_TapeBackupDevice.Name=\"\\\\\\\\.\\\\TAPE0\"";
};

TEST_F(TapeDeviceClass, GetObjectAnswersAnyNameWithDoubledBackslashesCollapsed) {
    const struct {
        std::u16string path, name;
    } cases[] = {{path_, u"\\\\.\\TAPE0"}, {u"JQZKVT_TapeBackupDevice.Name=\"/dev/nst0\"", u"/dev/nst0"},
                 {u"JQZKVT_TapeBackupDevice", u""}};
    for (const auto& c : cases) {
        const Call call = callOn([&](IWbemObjectSink* s) { return provider_->GetObjectAsync(Text(c.path), 0, nullptr, s); });
        EXPECT_EQ(call.returned, S_OK) << narrow(c.path);
        EXPECT_EQ(call.status, S_OK);
        ASSERT_EQ(call.objects.size(), 1u) << narrow(c.path);
        EXPECT_EQ(property(call.objects[0].get(), u"Name"), c.name);
        EXPECT_TRUE(call.violations.empty());
    }
}

TEST_F(TapeDeviceClass, TapeResultsBecomeCommandCodesInTheReturnValue) {
    const struct {
        const char* hook;  // null: the layer's own answer, a device error
        const char16_t* method;
        int32_t code;
        const char16_t *operation, *parameter;
    } cases[] = {
        {"tape:1:90", u"InitTape", 1057, u"InitTape", u"BlockSize"},
        {"tape:1:91", u"SetTapePosition", 1059, u"SetTapePosition", u"Position"},
        {"tape:1:92", u"Rewind", 1058, u"SetTapePosition", u"Position"},
        {"tape:1:7", u"InitTape", 1060, u"InitTape", u"BlockSize"},
        {nullptr, u"SetTapePosition", 1060, u"SetTapePosition", u"Position"},
    };
    for (const auto& c : cases) {
        kvtFaultReset();
        if (c.hook) {
            ASSERT_EQ(kvtFaultSet(c.hook), 0);
        }
        const Call call = exec(path_, c.method, nullptr);
        const std::string what = c.hook ? c.hook : "no hook";
        EXPECT_EQ(call.returned, WBEM_S_NO_ERROR) << what;
        EXPECT_EQ(call.status, WBEM_S_NO_ERROR) << what;
        EXPECT_EQ(call.returned_(u"StatusCode"), wide(std::to_string(c.code))) << what;
        EXPECT_EQ(call.returned_(u"Operation"), c.operation) << what;
        EXPECT_EQ(call.returned_(u"ParameterInfo"), c.parameter) << what;
        EXPECT_EQ(call.returned_(u"ProviderName"), u"KVT WMI");
        EXPECT_TRUE(call.violations.empty()) << what;
    }
}

TEST_F(TapeDeviceClass, RewindPassesZeroAndAbsentNumbersAreZero) {
    ComRef<IWbemClassObject> position = inParameters(ns_.get(), u"JQZKVT_TapeBackupDevice", u"SetTapePosition");
    putInt(position.get(), u"Position", 77);
    ComRef<IWbemClassObject> block = inParameters(ns_.get(), u"JQZKVT_TapeBackupDevice", u"InitTape");
    putInt(block.get(), u"BlockSize", 4096);
    ComRef<IWbemClassObject> empty = inParameters(ns_.get(), u"JQZKVT_TapeBackupDevice", u"InitTape");
    exec(path_, u"rewind", position.get());  // any Position is ignored
    exec(path_, u"SETTAPEPOSITION", position.get());
    exec(path_, u"InitTape", block.get());
    exec(path_, u"InitTape", empty.get());
    exec(path_, u"InitTape", nullptr);
    const std::vector<TapeCall> seen = calls();
    ASSERT_EQ(seen.size(), 5u);
    const std::pair<std::string, uint32_t> expected[] = {{"sqloSetTapePosition", 0},
                                                         {"sqloSetTapePosition", 77},
                                                         {"sqloInitTape", 4096},
                                                         {"sqloInitTape", 0},
                                                         {"sqloInitTape", 0}};
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].function, expected[i].first) << i;
        EXPECT_EQ(seen[i].value, expected[i].second) << i;
        EXPECT_EQ(seen[i].device, "\\\\.\\TAPE0") << i;
    }
}

TEST_F(TapeDeviceClass, AnotherMethodIsNotSupportedAndALongNameIsRefused) {
    const Call other = exec(path_, u"Eject", nullptr);
    EXPECT_EQ(other.returned, WBEM_S_NO_ERROR);
    EXPECT_EQ(other.status, WBEM_E_NOT_SUPPORTED);
    EXPECT_TRUE(other.objects.empty());
    // A name of more than 256 bytes never reaches the tape call cut.
    const std::u16string longName = u"JQZKVT_TapeBackupDevice.Name=\"" + std::u16string(200, u'\u00e9') + u"\"";
    const Call refused = exec(longName, u"Rewind", nullptr);
    EXPECT_EQ(refused.status, WBEM_S_NO_ERROR);
    EXPECT_EQ(refused.returned_(u"StatusCode"), u"87");
    EXPECT_TRUE(calls().empty());
}

}  // namespace
