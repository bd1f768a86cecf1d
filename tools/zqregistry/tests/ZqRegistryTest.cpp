// zqregistry run as a process: the value it writes is the one the set-up
// reads (ReadRegValueCurrentVersion's key, found through the stand-in), and
// a wrong command line is refused with the usage status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "RegistryKey.h"
#include "ScratchFolder.h"
#include "programrun.h"
#include "targetpaths.h"
#include "utf8.h"

namespace {

// Points ZQ_REGISTRY_ROOT at a scratch folder for the length of one test, so that RegistryKey in
// the test process looks in the same tree that the child process writes to.
class ZqRegistry : public testing::Test {
protected:
    ZqRegistry() {
        // Copied into a string before setenv, because setenv may invalidate the pointer that
        // getenv returned.
        if (const char* root = std::getenv("ZQ_REGISTRY_ROOT")) before_ = root;
        setenv("ZQ_REGISTRY_ROOT", root_.path().c_str(), 1);
    }
    ~ZqRegistry() override {
        if (before_.empty()) unsetenv("ZQ_REGISTRY_ROOT");
        else setenv("ZQ_REGISTRY_ROOT", before_.c_str(), 1);
    }
    zqtest::ProgramEnd run(std::vector<std::string> words) {
        words.insert(words.begin(), ZQ_REGISTRY_TOOL);
        return zqtest::ProgramRun(root_, "zqregistry").run(words, {{"ZQ_REGISTRY_ROOT", root_.path().string()}});
    }
    zqtest::ScratchFolder root_{"zqregistrytool"};
    std::string before_;
};

TEST_F(ZqRegistry, SetWritesATextValueThatReadsBack) {
    const char* key = "SOFTWARE\\JQZ\\KVT\\Tarnel\\CurrentVersion";
    // The second round writes over the value of the first, so replacement is checked along with a
    // blank and letters outside ASCII.
    for (const char* folder : {"/opt/first", "/data/install größe"}) {
        const zqtest::ProgramEnd end = run({"set", key, "Install Path", folder});
        ASSERT_EQ(end.status, 0) << end.err;
        zqwin::RegistryKey opened;
        ASSERT_EQ(opened.open(u"SOFTWARE\\JQZ\\KVT\\Tarnel\\CurrentVersion"), 0);
        char16_t value[128] = {};
        std::size_t size = sizeof value;
        zqwin::RegType type{};
        // Asks in lower case for what was written as "Install Path": the lookup has to ignore
        // case. The size is in bytes, 256 for the 128 units.
        ASSERT_EQ(opened.queryValue(u"install path", &type, value, &size), 0);
        EXPECT_EQ(type, zqwin::RegType::String);
        EXPECT_EQ(std::u16string(value), rw::utf8ToUtf16(folder));
    }
}

TEST_F(ZqRegistry, AWrongCommandLineIsRefused) {
    // No words fail on the count, "get" has the right count (argc 5) and fails on the verb alone,
    // and "set K V" is one word short.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{}, {"get", "K", "V", "T"}, {"set", "K", "V"}}) {
        const zqtest::ProgramEnd end = run(words);
        EXPECT_EQ(end.status, 1) << end.err;
        EXPECT_NE(end.err.find("Usage:"), std::string::npos) << end.err;
    }
}

}  // namespace
