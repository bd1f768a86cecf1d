// The host with the real provider: registration found as COM would, the
// provider's answers as a client sees them, calls from several threads, and
// the library closed only when it may be unloaded.
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "targetpaths.h"
#include "WbemHost.h"
#include "peeraccount.h"

namespace {

// A registry of the test's own, the provider registered in it.
class WbemHost : public ::testing::Test {
protected:
    void SetUp() override {
        const char* root = std::getenv("ZQ_REGISTRY_ROOT");
        saved_ = root ? root : "";
        setenv("ZQ_REGISTRY_ROOT", registry_.path().c_str(), 1);
        std::string why;
        ASSERT_EQ(wbemhost::registerLibrary(MGMTPROV_LIBRARY, false, why), S_OK) << why;
        ASSERT_EQ(wbemhost::Host::open(MGMTPROV_SCHEMA, host_, why), S_OK) << why;
    }
    void TearDown() override {
        host_.reset();
        if (saved_.empty()) unsetenv("ZQ_REGISTRY_ROOT");
        else setenv("ZQ_REGISTRY_ROOT", saved_.c_str(), 1);
    }

    zqtest::ScratchFolder registry_{"wbemhostreg"};
    std::string saved_;
    std::unique_ptr<wbemhost::Host> host_;
    const win::LogonToken me_ = win::processAccount();
};

TEST_F(WbemHost, AClassNoRowServesEndsWithSuccessAndNoObject) {
    const wbemhost::CallResult r = host_->enumInstances(me_, u"JQZKVT_Nothing", std::chrono::seconds(10));
    EXPECT_EQ(r.returned, WBEM_S_NO_ERROR);
    EXPECT_TRUE(r.statusSet);
    EXPECT_EQ(r.status, WBEM_S_NO_ERROR);
    EXPECT_TRUE(r.objects.empty());
    EXPECT_FALSE(r.extended.present);
    EXPECT_TRUE(r.violations.empty());
}

TEST_F(WbemHost, ACallWhoseMethodFailsIsCompleteAtOnce) {
    const std::u16string overlong = u"JQZKVT_Database.Name=\"" + std::u16string(240, u'D') + u"\"";
    struct Case {
        wbemhost::CallResult result;
        HRESULT expected;
    };
    const Case cases[] = {
        {host_->enumInstances(me_, u"JQZKVT_Column"), WBEM_E_NOT_SUPPORTED},
        {host_->enumInstances(me_, u"jqzkvt_tapebackupdevice"), WBEM_E_NOT_SUPPORTED},
        {host_->deleteInstance(me_, u"JQZKVT_Column.Name=\"C1\""), WBEM_E_NOT_SUPPORTED},
        {host_->execMethod(me_, u"JQZKVT_Column.Name=\"C1\"", u"Alter", nullptr), WBEM_E_NOT_SUPPORTED},
        {host_->getObject(me_, overlong), WBEM_E_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.returned, c.expected);
        EXPECT_EQ(c.result.outcome(), c.expected);
        EXPECT_FALSE(c.result.statusSet);
        EXPECT_TRUE(c.result.violations.empty());
    }
}

TEST_F(WbemHost, CallsFromSeveralThreadsAtOnceEachGetTheirOwnAnswer) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                if (host_->enumInstances(me_, u"JQZKVT_Nothing", std::chrono::seconds(10)).outcome() != S_OK) ++wrong;
                if (host_->enumInstances(me_, u"JQZKVT_Column").outcome() != WBEM_E_NOT_SUPPORTED) ++wrong;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(WbemHost, TheLibraryIsClosedWhenItMayBeUnloaded) {
    host_.reset();
    EXPECT_TRUE(wbemhost::Host::lastLibraryClosed());
    EXPECT_EQ(dlopen(MGMTPROV_LIBRARY, RTLD_LAZY | RTLD_NOLOAD), nullptr) << "the library is no longer loaded";
    std::string why;
    ASSERT_EQ(wbemhost::Host::open(MGMTPROV_SCHEMA, host_, why), S_OK) << "it loads again: " << why;
    EXPECT_EQ(host_->enumInstances(me_, u"JQZKVT_Nothing", std::chrono::seconds(10)).outcome(), S_OK);
}

TEST_F(WbemHost, WithoutARegisteredLibraryOrReadableSchemaNothingOpens) {
    host_.reset();
    std::string why;
    std::unique_ptr<wbemhost::Host> other;
    EXPECT_EQ(wbemhost::Host::open(registry_.file("missing.mof"), other, why), WBEM_E_NOT_FOUND);
    const std::string noProvider = registry_.write("plain.mof", "class Plain { [key] string Name; };\n");
    EXPECT_EQ(wbemhost::Host::open(noProvider, other, why), CLASS_E_CLASSNOTAVAILABLE);
    const std::string truncated = registry_.write("cut.mof", "class Cut { [key] string Na");
    EXPECT_EQ(wbemhost::Host::open(truncated, other, why), WBEM_E_INVALID_PARAMETER);
    ASSERT_EQ(wbemhost::registerLibrary(MGMTPROV_LIBRARY, true, why), S_OK);
    EXPECT_EQ(wbemhost::Host::open(MGMTPROV_SCHEMA, other, why), CLASS_E_CLASSNOTAVAILABLE) << why;
    EXPECT_FALSE(other);
    EXPECT_EQ(wbemhost::registerLibrary(registry_.file("nolib.so"), false, why), E_FAIL);
}

}  // namespace
